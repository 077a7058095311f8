// Image descriptions: the value of bkimage, normalimage, hotimage and pushedimage, and how a
// described picture is cut into pieces (source rectangle of the picture, target rectangle of the
// window) that a surface draws.
//
// Two forms:
//   bare   "title\btn_hide_nor.png": the first word is not followed by "="; the whole value (spaces
//          included) names the picture;
//   keyed  "file='title\btn_cz_nor.png' dest='0,0,28,28'": pairs key='value' separated by exactly
//          one space. Keys are case-sensitive; an unknown key is ignored; a pair with an empty value
//          is ignored. Parsing stops at the first deviation (another separator such as a tab, a key
//          without "=", a value without its quotes); the pairs read before it count. A `file` key
//          after the first one ends the picture named so far (it is drawn with the keys read so far)
//          and names the next one; keys are not reset between pictures.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/layout/geometry.h"
#include "toolkit/layout/scale.h"
#include "toolkit/layout/values.h"

namespace qv::layout {

// One picture of a description with the keys in force for it.
struct ImageDraw {
  std::u16string file;     // picture name; default: the whole description
  bool hasDest = false;    // `dest` given
  UiRect dest;             // relative to the control's top-left corner
  UiRect source;           // all 0: the whole picture
  UiRect corner;           // l,t,r,b widths of the nine-part border; all 0: none
  bool hole = false;       // with corner: the centre part is not drawn
  bool xtiled = false;     // centre repeated horizontally at its own size
  bool ytiled = false;     // centre repeated vertically at its own size
  uint8_t fade = 255;      // constant opacity, values outside 0..255 clamped
  uint32_t mask = 0;       // colour made transparent when the picture is loaded
  std::u16string res;      // resource name; when given it names the picture instead of `file`
  std::u16string restype;  // resource type; empty: the picture is a skin package entry
};

// The pictures of a description, in drawing order. Never empty for a non-empty description; an
// empty description gives no picture.
std::vector<ImageDraw> ParseImageDescription(std::u16string_view desc);

// The keys of the keyed form, with the syntax of their values ("file" first, owner "image").
std::vector<AttributeInfo> ImageDescriptionKeys();

// The name the picture of `draw` is obtained by: `res` when given, else `file`.
inline const std::u16string& PictureName(const ImageDraw& draw) { return draw.res.empty() ? draw.file : draw.res; }

// One piece of a described picture: the part `source` of the picture stretched into `target`.
struct DrawPiece {
  UiRect source;
  UiRect target;
  bool operator==(const DrawPiece& o) const { return source == o.source && target == o.target; }
};

// At most this many pieces are produced for one picture (tiling a 1-pixel centre over a large
// control would otherwise produce millions); tiles beyond it are left out.
inline constexpr size_t kMaxDrawPieces = 65536;

// The pieces to draw for one picture of width × height pixels into the control rectangle `control`:
//   - the target is `dest` moved by the control's top-left corner (or the control rectangle without
//     `dest`), its right and bottom cut back to the control's right and bottom;
//   - the source is `source` (all 0: the whole picture), cut to the picture;
//   - nothing when the target does not meet the control or either rectangle is empty;
//   - with `corner`: four unscaled corners, four edges stretched along their length and the centre
//     stretched both ways (left out with `hole`); pieces of no area are left out;
//   - `xtiled` / `ytiled`: the centre repeated at its own width / height, the last tile cut.
std::vector<DrawPiece> ComputeDrawPieces(const ImageDraw& draw, const UiRect& control, int pictureWidth,
                                         int pictureHeight);

// The same for a control placed at exact edges (toolkit/layout/scale.h) at the layout scale
// `layout`, for a picture whose pixels are at `picture` (UiPicture::dpi):
//   - `dest` is a rectangle of 1x lengths from the control's exact top-left corner at the layout
//     scale, its edges rounded as the control's are; the cut is to the control's rounded rectangle;
//   - `source` is in 1x units, multiplied by the picture's scale (edges rounded), then cut;
//   - the corner widths are scaled lengths: at the layout scale on the target, at the picture's
//     scale on the source;
//   - a tile is the centre's width (height) times layout / picture, the last one cut.
// At 96 and 96 the pieces are exactly those of the form above.
std::vector<DrawPiece> ComputeDrawPieces(const ImageDraw& draw, const UiExactRect& control, UiScale layout,
                                         int pictureWidth, int pictureHeight, UiScale picture);

}  // namespace qv::layout
