/*
 * Turns the text of an image value into pictures with their drawing keys, and then one such
 * picture into pairs of source and target rectangles. ParseImageDescription fills ImageDraw
 * records through the key table; ComputeDrawPieces later reads one record together with the
 * picture's pixel size and the control's rectangle. The same table drives ImageDescriptionKeys, so
 * a key added there is both parsed and listed. Nothing is kept between calls, and input that
 * cannot be used gives fewer pictures or pieces, not an error.
 */
#include "toolkit/layout/image_desc.h"

#include <algorithm>

#include "toolkit/layout/controls.h"
#include "toolkit/layout/picture_variant.h"
#include "toolkit/layout/values.h"

namespace qv::layout {

namespace {

bool IsSpace(char16_t c) { return c <= 0x20; }

// The keys other than `file`, which ends one picture and names the next (ApplyKey).
const UiAttribute<ImageDraw> kImageKeys[] = {
    {u"dest", ValueSyntax::Position,
     [](ImageDraw& d, std::u16string_view v) {
       // The flag is needed because a zero rectangle is itself a value here: it makes an empty
       // target, which draws nothing, whereas a zero `source` stands for the whole picture.
       d.hasDest = true;
       d.dest = ParseRect(v);
     }},
    {u"source", ValueSyntax::Edges, [](ImageDraw& d, std::u16string_view v) { d.source = ParseRect(v); }},
    {u"corner", ValueSyntax::Edges, [](ImageDraw& d, std::u16string_view v) { d.corner = ParseRect(v); }},
    {u"hole", ValueSyntax::Boolean, [](ImageDraw& d, std::u16string_view v) { d.hole = ParseBool(v); }},
    {u"xtiled", ValueSyntax::Boolean, [](ImageDraw& d, std::u16string_view v) { d.xtiled = ParseBool(v); }},
    {u"ytiled", ValueSyntax::Boolean, [](ImageDraw& d, std::u16string_view v) { d.ytiled = ParseBool(v); }},
    {u"fade", ValueSyntax::Opacity,
     [](ImageDraw& d, std::u16string_view v) { d.fade = uint8_t(std::clamp(ParseInt(v), 0, 255)); }},
    {u"mask", ValueSyntax::Colour, [](ImageDraw& d, std::u16string_view v) { d.mask = ParseColor(v); }},
    {u"res", ValueSyntax::Text, [](ImageDraw& d, std::u16string_view v) { d.res.assign(v); }},
    {u"restype", ValueSyntax::Text, [](ImageDraw& d, std::u16string_view v) { d.restype.assign(v); }},
};

// Keys outside the table are ignored, and a later pair overwrites an earlier one for the same
// picture.
void ApplyKey(std::u16string_view key, std::u16string_view value, ImageDraw& cur, bool& haveFile,
              std::vector<ImageDraw>& out) {
  if (value.empty()) return;  // a pair with an empty value counts as absent
  if (key == u"file") {
    // Only the name is replaced below, so the next picture inherits the other keys: file='a'
    // fade='128' file='b' gives both pictures fade 128.
    if (haveFile) out.push_back(cur);  // the picture named so far is drawn with the keys so far
    cur.file.assign(value);
    haveFile = true;
  } else if (const auto* k = FindAttribute(kImageKeys, key)) {
    k->apply(cur, value);
  }
}

}  // namespace

std::vector<AttributeInfo> ImageDescriptionKeys() {
  std::vector<AttributeInfo> out{AttributeInfo{"image", "file", ValueSyntax::Text}};
  for (const auto& k : kImageKeys)
    out.push_back(AttributeInfo{"image", std::string(k.name.begin(), k.name.end()), k.syntax});
  return out;
}

std::vector<ImageDraw> ParseImageDescription(std::u16string_view desc) {
  std::vector<ImageDraw> out;
  if (desc.empty()) return out;
  ImageDraw cur;
  // The whole text is the provisional name; it stays when no `file` pair is read.
  cur.file.assign(desc);

  size_t n = desc.size();
  // The first space or "=" decides the form: "my pic.png" stops at the space and is a bare name,
  // while "file='a'" stops at "=" and is read as pairs.
  size_t first = 0;
  while (first < n && !IsSpace(desc[first]) && desc[first] != u'=') ++first;
  if (first >= n || desc[first] != u'=') {  // bare: the whole value is the picture name
    out.push_back(cur);
    return out;
  }

  bool haveFile = false;
  size_t pos = 0;
  for (;;) {
    size_t k = pos;
    while (k < n && desc[k] != u'=' && !IsSpace(desc[k])) ++k;
    if (k == pos || k >= n || desc[k] != u'=') break;  // no key, or a key without "="
    std::u16string_view key = desc.substr(pos, k - pos);
    ++k;
    if (k >= n || desc[k] != u'\'') break;  // value without its opening quote
    size_t valueStart = k + 1;
    size_t valueEnd = desc.find(u'\'', valueStart);
    if (valueEnd == std::u16string_view::npos) break;  // value without its closing quote
    ApplyKey(key, desc.substr(valueStart, valueEnd - valueStart), cur, haveFile, out);
    pos = valueEnd + 1;
    // After two spaces the next key would start with a space and be empty, so the pairs behind
    // them are ignored too.
    if (pos >= n || desc[pos] != u' ') break;  // the end, or a separator other than one space
    ++pos;
  }
  // A malformed pair only ends the reading; the picture built up to there is still returned.
  out.push_back(cur);
  return out;
}

namespace {

// Splits [a, b) of a source or target axis at the corner widths, keeping the lines in order.
struct Axis {
  int64_t p[4];
};
// With a=0, b=10, lead=4, trail=3 the lines are 0, 4, 7, 10. When the corners don't fit, the
// leading one wins: lead 8 and trail 5 give 0, 8, 8, 10, an empty centre and a trailing part of 2.
Axis SplitAxis(int64_t a, int64_t b, int64_t lead, int64_t trail) {
  Axis x;
  x.p[0] = a;
  x.p[3] = b;
  x.p[1] = std::min(a + lead, b);
  x.p[2] = std::max(b - trail, x.p[1]);
  return x;
}

UiRect MakeRect(int64_t l, int64_t t, int64_t r, int64_t b) {
  return UiRect{UiClamp(l), UiClamp(t), UiClamp(r), UiClamp(b)};
}

}  // namespace

std::vector<DrawPiece> ComputeDrawPieces(const ImageDraw& draw, const UiRect& control, int pictureWidth,
                                         int pictureHeight) {
  return ComputeDrawPieces(draw, ExactOfRect(control), UiScale{}, pictureWidth, pictureHeight, UiScale{});
}

namespace {

// a × num / den rounded to the nearest (a half up), for a ≥ 0 and num, den > 0.
int64_t MulDivRound(int64_t a, int64_t num, int64_t den) { return (2 * a * num + den) / (2 * den); }

}  // namespace

std::vector<DrawPiece> ComputeDrawPieces(const ImageDraw& draw, const UiExactRect& controlExact, UiScale layout,
                                         int pictureWidth, int pictureHeight, UiScale picture) {
  std::vector<DrawPiece> out;
  const UiRect control = RoundRect(controlExact);
  if (pictureWidth <= 0 || pictureHeight <= 0 || control.IsEmpty()) return out;
  layout = ScaleOfDpi(layout.dpi);
  picture = ScaleOfDpi(picture.dpi);

  UiRect target = control;
  if (draw.hasDest) {
    // All four `dest` edges are offsets from the control's top-left corner, so right and bottom
    // are not sizes. They are added before rounding, so each edge is rounded once.
    target = RoundRect(UiExactRect{AddExact(controlExact.left, ExactOf(draw.dest.left, layout)),
                                   AddExact(controlExact.top, ExactOf(draw.dest.top, layout)),
                                   AddExact(controlExact.left, ExactOf(draw.dest.right, layout)),
                                   AddExact(controlExact.top, ExactOf(draw.dest.bottom, layout))});
  }
  // The target is shortened but the source is not, so an untiled picture is squeezed into what
  // remains instead of being cut.
  target.right = std::min(target.right, control.right);
  target.bottom = std::min(target.bottom, control.bottom);
  // This also catches an empty target, since Intersects is false for an empty rectangle.
  if (!target.Intersects(control)) return out;

  UiRect source = draw.source;
  if (source == UiRect{}) {
    source = UiRect{0, 0, pictureWidth, pictureHeight};
  } else {
    source = SourceInPicture(source, picture);
    source.right = std::min(source.right, pictureWidth);
    source.bottom = std::min(source.bottom, pictureHeight);
    // A source reaching left of or above the picture would read outside its pixels.
    source.left = std::max(source.left, 0);
    source.top = std::max(source.top, 0);
  }
  if (source.IsEmpty()) return out;

  auto widths = [&](UiScale s, int64_t* l, int64_t* t, int64_t* r, int64_t* b) {
    *l = ScaleLength(std::max(draw.corner.left, 0), s);
    *t = ScaleLength(std::max(draw.corner.top, 0), s);
    *r = ScaleLength(std::max(draw.corner.right, 0), s);
    *b = ScaleLength(std::max(draw.corner.bottom, 0), s);
  };
  int64_t scl, sct, scr, scb, tcl, tct, tcr, tcb;
  // Corners are cut from the source at the picture's scale and placed at the layout's scale.
  // Negative widths count as zero, which SplitAxis needs to keep its lines in order.
  widths(picture, &scl, &sct, &scr, &scb);
  widths(layout, &tcl, &tct, &tcr, &tcb);
  bool hasCorner = draw.corner.left > 0 || draw.corner.top > 0 || draw.corner.right > 0 || draw.corner.bottom > 0;
  Axis sx = SplitAxis(source.left, source.right, scl, scr), sy = SplitAxis(source.top, source.bottom, sct, scb);
  Axis tx = SplitAxis(target.left, target.right, tcl, tcr), ty = SplitAxis(target.top, target.bottom, tct, tcb);

  auto add = [&](int64_t sl, int64_t st, int64_t sr, int64_t sb, int64_t tl, int64_t tt, int64_t tr, int64_t tb) {
    if (sr <= sl || sb <= st || tr <= tl || tb <= tt) return;
    if (out.size() >= kMaxDrawPieces) return;
    out.push_back(DrawPiece{MakeRect(sl, st, sr, sb), MakeRect(tl, tt, tr, tb)});
  };

  // Without corners the outer rows and columns are empty and `add` drops them, leaving the centre
  // as the whole picture. Borders are stretched even when tiling is on.
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      int64_t sl = sx.p[col], sr = sx.p[col + 1], st = sy.p[row], sb = sy.p[row + 1];
      int64_t tl = tx.p[col], tr = tx.p[col + 1], tt = ty.p[row], tb = ty.p[row + 1];
      bool centre = row == 1 && col == 1;
      if (!centre || (!draw.xtiled && !draw.ytiled)) {
        // `hole` leaves out the centre only when there are corners; otherwise it would remove the
        // entire picture.
        if (centre && hasCorner && draw.hole) continue;
        add(sl, st, sr, sb, tl, tt, tr, tb);
        continue;
      }
      if (hasCorner && draw.hole) continue;
      // The centre repeated at its own size (at the layout scale) along the tiled directions, the
      // last tile cut, its source cut in proportion.
      int64_t sw = sr - sl, sh = sb - st;
      // The clamps below need sw and sh to be at least 1.
      if (sw <= 0 || sh <= 0 || tr <= tl || tb <= tt) continue;
      // A 10 pixel centre with layout.dpi 144 and picture.dpi 96 gives a step of 15. The minimum
      // of 1 keeps the loop advancing when the step rounds to 0; an untiled direction takes one
      // step over its full length.
      int64_t stepX = draw.xtiled ? std::max<int64_t>(1, MulDivRound(sw, layout.dpi, picture.dpi)) : tr - tl;
      int64_t stepY = draw.ytiled ? std::max<int64_t>(1, MulDivRound(sh, layout.dpi, picture.dpi)) : tb - tt;
      for (int64_t y = tt; y < tb && out.size() < kMaxDrawPieces; y += stepY) {
        int64_t h = std::min(stepY, tb - y);
        // With a step of 15 from 10 source rows, a last tile 5 high takes 3 rows. The lower bound
        // keeps a thin tile from being dropped as empty, the upper one keeps rounding inside the
        // centre.
        int64_t srcB = draw.ytiled ? st + std::clamp<int64_t>(MulDivRound(h, picture.dpi, layout.dpi), 1, sh) : sb;
        for (int64_t x = tl; x < tr && out.size() < kMaxDrawPieces; x += stepX) {
          int64_t w = std::min(stepX, tr - x);
          int64_t srcR = draw.xtiled ? sl + std::clamp<int64_t>(MulDivRound(w, picture.dpi, layout.dpi), 1, sw) : sr;
          add(sl, st, srcR, srcB, x, y, x + w, y + h);
        }
      }
    }
  }
  return out;
}

}  // namespace qv::layout
