/*
 * Checks the layouts and pictures of a skin archive and turns each finding into a Problem with a
 * rule name and, where one is known, a line and column. CheckLayout reads a layout and builds it
 * with an Observer that notes what the build skipped and which element each control came from,
 * then places the controls and runs the picture, font, value and name checks over them. Those
 * checks append to one shared list of warnings, which is sorted by position at the end; a failed
 * build returns earlier with an error. PackageProblems fills the set of unlisted names that
 * CheckLayout accepts, so it has to run first if pictures are to be reported as unlisted. The
 * remaining functions format a problem, dump a placed control tree as text and look for scaled
 * pictures without a 1x picture.
 */
#include "skintools/check.h"

#include <algorithm>
#include <map>
#include <set>

#include "toolkit/base/utf8.h"
#include "toolkit/layout/image_desc.h"
#include "toolkit/layout/picture_variant.h"
#include "toolkit/layout/scale.h"
#include "toolkit/layout/values.h"
#include "toolkit/picture/picture.h"
#include "skin/layout_names.h"
#include "skintools/value_check.h"

namespace qv::skintools {
namespace {

using markup::Attribute;
using markup::Element;
using markup::XmlError;

// The switch has no default, so a compiler that warns about unhandled enumerators will point here
// when XmlError gains a code. MarkupMessage needs the same addition.
std::string MarkupRule(XmlError e) {
  switch (e) {
    case XmlError::NoRootElement: return "no-root-element";
    case XmlError::UnexpectedEnd: return "unexpected-end";
    case XmlError::UnterminatedComment: return "unterminated-comment";
    case XmlError::UnterminatedPI: return "unterminated-pi";
    case XmlError::BadName: return "bad-name";
    case XmlError::MissingEquals: return "missing-equals";
    case XmlError::BadQuote: return "single-quote";
    case XmlError::BadTagEnd: return "bad-tag-end";
    case XmlError::MismatchedEndTag: return "mismatched-end-tag";
    case XmlError::TextNotAllowed: return "text-after-child";
    case XmlError::TooDeep: return "too-deep";
    case XmlError::None: break;
  }
  return "unexpected-end";  // not reached: every fault has its code above
}

// The general text for a markup fault. CheckLayout replaces the one for MismatchedEndTag when it
// can name both tags.
std::string MarkupMessage(XmlError e) {
  switch (e) {
    case XmlError::NoRootElement: return "the file holds no element";
    case XmlError::UnexpectedEnd: return "the file ends inside a tag, a value or before an end tag";
    case XmlError::UnterminatedComment: return "a comment \"<!--\" is not closed by \"-->\"";
    case XmlError::UnterminatedPI: return "a processing instruction \"<?\" is not closed by \"?>\"";
    case XmlError::BadName:
      return "an element or attribute name is empty or holds a character other than letters, "
             "digits, \"_\" and \":\"";
    case XmlError::MissingEquals: return "an attribute name is not followed by \"=\"";
    case XmlError::BadQuote:
      return "an attribute value must stand in double quotes (single quotes are not accepted "
             "around values)";
    case XmlError::BadTagEnd: return "a start tag is not closed by \">\" or \"/>\"";
    case XmlError::MismatchedEndTag: return "the end tag names another element than its start tag";
    case XmlError::TextNotAllowed:
      return "text after the first child element (or outside the root element); only "
             "white space, comments and processing instructions may stand there";
    case XmlError::TooDeep: return "elements nest too deep";
    case XmlError::None: break;
  }
  return "the document is not in the accepted form";
}

// Used for the layout file itself; read errors of pictures get their wording in LookPicture. Codes
// without a sentence here fall through to the archive's own name for the error.
std::string ArchiveMessage(qv::archive::ArchiveError e) {
  switch (e) {
    case qv::archive::ArchiveError::NotFound: return "the layout file is not in the skin";
    case qv::archive::ArchiveError::Unusable: return "the skin is not a readable ZIP archive";
    case qv::archive::ArchiveError::EmptyLayout: return "the layout file is empty";
    // The limit is part of the text (4194304 = 4 × 1024 × 1024), so it does not follow a change of
    // the limit in the archive reader.
    case qv::archive::ArchiveError::LayoutTooLong: return "the layout file is longer than 4194304 bytes";
    default: break;
  }
  return std::string("the layout file cannot be read from the archive (") + qv::archive::ArchiveErrorName(e) + ")";
}

// Values of these attributes are parsed as image descriptions by CheckControl. The comparison is
// exact, including case.
bool IsImageAttribute(const std::string& name) {
  return name == "bkimage" || name == "normalimage" || name == "hotimage" || name == "pushedimage";
}

// Picture names are UTF-16 while messages are UTF-8, so the conversion is done here.
std::string Quote(const std::u16string& s) { return "\"" + Utf16ToUtf8(s) + "\""; }

std::string SizeText(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// An attribute copied out of the parsed document (which does not outlive the build), with its
// position.
struct BuiltAttribute {
  std::string name;
  std::string value;
  markup::Position pos;
};

// A built control with a copy of its element's name and attributes.
struct Built {
  std::string element;
  std::vector<BuiltAttribute> attributes;
  // Not owned: it points into the tree held by the build result, so a Built must not be used after
  // that result is gone.
  CControlUI* control;
  markup::Position pos;  // of the element's "<"
};

// Collects the build's silent decisions as problems, and which element each control came from.
class Observer : public layout::IBuildObserver {
 public:
  // Keeps a view of the bytes and the pointer to the list, so both must outlive the observer. The
  // bytes are needed to turn element offsets into lines and columns.
  Observer(const std::string& file, std::string_view bytes, std::vector<Problem>* out)
      : m_file(file), m_bytes(bytes), m_pOut(out) {}
  // In the order the build reports controls. CheckControl runs in this order too, which decides
  // the place where a picture's variants are reported.
  std::vector<Built> built;

  void OnUnknownElement(const Element& e) override {
    Add(e.offset, "unknown-element",
        "element <" + std::string(e.name) + "> names no control class; it and its subtree are skipped");
  }
  void OnUnknownAttribute(const Element& e, const Attribute& a) override {
    Add(a.offset, "unknown-attribute",
        "<" + std::string(e.name) + "> does not know the attribute \"" + std::string(a.name) + "\"; it is ignored");
  }
  void OnIgnoredElement(const Element& e) override {
    Add(e.offset, "ignored-element",
        "element <" + std::string(e.name) +
            "> is not built here (only a container's children and the first control element of "
            "Window are built)");
  }
  // Only records the control. Its pictures cannot be compared with its size yet, because the
  // rectangles are set later, when the whole tree is placed.
  void OnControlBuilt(const Element& e, CControlUI& c) override {
    Built b{std::string(e.name), {}, &c, markup::PositionAt(m_bytes, e.offset)};
    for (const Attribute& a : e.attributes)
      b.attributes.push_back(
          BuiltAttribute{std::string(a.name), std::string(a.value), markup::PositionAt(m_bytes, a.offset)});
    built.push_back(std::move(b));
  }

 private:
  // Findings from the build are warnings because the build carries on past them.
  void Add(size_t offset, const char* rule, std::string message) {
    const markup::Position p = markup::PositionAt(m_bytes, offset);
    m_pOut->push_back(Problem{m_file, p.line, p.column, Severity::Warning, rule, std::move(message)});
  }
  std::string m_file;
  std::string_view m_bytes;
  std::vector<Problem>* m_pOut;
};

// The result of looking up one picture. With `found` false the rule and message say why and the
// size stays 0x0; with `found` true both texts are empty and the size is that of the decoded
// picture.
struct PictureInfo {
  bool found = false;
  std::string problemRule;
  std::string problemMessage;
  int width = 0;
  int height = 0;
};

// The archive's spelling of an entry name: "/" for "\\", small letters (the lookup takes either
// case), as UnlistedFiles holds them.
std::string EntryKey(std::string name) {
  // "Img\\Btn.PNG" becomes "img/btn.png". The bytes of multi-byte UTF-8 characters lie outside A
  // to Z, so such characters stay as they are.
  for (char& c : name) {
    if (c == '\\') c = '/';
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return name;
}

// Reads and then decodes the picture, and returns at the first step that fails. The mask is passed
// to the decoder, which is why the caller's cache keeps results per name and mask. A null
// `unlisted` turns off the picture-unlisted rule.
PictureInfo LookPicture(const qv::archive::SkinArchive& archive, const std::u16string& name, uint32_t mask,
                        const UnlistedFiles* unlisted) {
  PictureInfo info;
  qv::archive::ArchiveReadResult read = archive.Read(name);
  if (!read.ok()) {
    // The rule for a plain NotFound; the unlisted and unreadable branches overwrite it.
    info.problemRule = "picture-missing";
    // Being unlisted can explain only a NotFound. Any other read error goes to picture-unreadable,
    // even if the name is in the set. Both sides go through EntryKey, so spelling differences in
    // case and slashes do not matter.
    if (read.error == qv::archive::ArchiveError::NotFound && unlisted && unlisted->count(EntryKey(Utf16ToUtf8(name)))) {
      info.problemRule = "picture-unlisted";
      info.problemMessage = "picture " + Quote(name) +
                            " is in the skin folder but package.txt does not list it, "
                            "so the build leaves it out of the archive; list it in package.txt";
    } else if (read.error == qv::archive::ArchiveError::NotFound) {
      // One character of 0x80 or above is enough to add the hint about the code page.
      bool ascii = std::all_of(name.begin(), name.end(), [](char16_t c) { return c < 0x80; });
      info.problemMessage = "picture " + Quote(name) + " is not in the skin" +
                            (ascii ? ""
                                   : " (a name with non-ASCII characters is looked up in the ANSI code page "
                                     "of the player's Windows)");
    } else {
      info.problemRule = "picture-unreadable";
      info.problemMessage = "picture " + Quote(name) + " cannot be read from the archive (" +
                            qv::archive::ArchiveErrorName(read.error) + ")";
    }
    return info;
  }
  // The picture is decoded in full, so a file with an intact header but broken data is not taken
  // as found merely because its size can be read.
  picture::PictureResult decoded = picture::DecodePicture(read.bytes.data(), read.bytes.size(), mask);
  if (!decoded.ok()) {
    // The two formats that are refused on purpose get rules of their own; every other failure
    // carries the decoder's name for the error.
    if (decoded.error == picture::PictureError::Png16Bit) {
      info.problemRule = "picture-16bit";
      info.problemMessage = "picture " + Quote(name) + " is a PNG with 16 bits per sample, which is refused";
    } else if (decoded.error == picture::PictureError::ProgressiveJpeg) {
      info.problemRule = "picture-progressive";
      info.problemMessage = "picture " + Quote(name) + " is a progressive JPEG, which is refused";
    } else {
      info.problemRule = "picture-undecodable";
      info.problemMessage =
          "picture " + Quote(name) + " cannot be decoded (" + picture::PictureErrorName(decoded.error) + ")";
    }
    return info;
  }
  info.found = true;
  info.width = int(decoded.picture.width);
  info.height = int(decoded.picture.height);
  return info;
}

// "1.5x" for the suffix "@1.5x", and its multiplier "1.5".
std::string FactorText(std::u16string_view suffix) { return Utf16ToUtf8(suffix.substr(1)); }
// Drops the first and the last character: "@1.5x" has five, so substr(1, 3) gives "1.5". The
// suffix must have at least two characters, or the length would wrap around.
std::string Multiplier(std::u16string_view suffix) { return Utf16ToUtf8(suffix.substr(1, suffix.size() - 2)); }

// The scaled variants of the 1x picture `pic` (found, width × height) that the archive holds:
// each must decode and be the 1x size times its factor, each side rounded as the launcher rounds
// every scaled length (to the nearest, a half up). `add` reports at the layout place that names
// the picture.
template <typename Add>
void CheckVariants(const qv::archive::SkinArchive& archive, const std::u16string& pic, const PictureInfo& base,
                   uint32_t mask, const Add& add) {
  for (const layout::PictureVariantKind& kind : layout::kPictureVariants) {
    // The entry for the base DPI stands for the 1x picture itself, which the caller has already
    // looked up.
    if (kind.dpi == layout::kBaseDpi) continue;
    const std::u16string name = layout::PictureVariantName(pic, kind.suffix);
    // Variants are optional, so a missing one is no problem.
    if (archive.Find(name) < 0) continue;
    // The entry was just found in the archive, so it cannot be an unlisted file and no set is
    // passed.
    const PictureInfo v = LookPicture(archive, name, mask, nullptr);
    if (!v.found) {
      add(v.problemRule.c_str(),
          v.problemMessage + "; it is the " + FactorText(kind.suffix) + " variant of " + Quote(pic));
      continue;
    }
    // For a 1x picture of 15x9 and a factor of 1.5 the sides are 22.5 and 13.5, so the variant
    // must be 23x14. Using the same scaling function as the layout code keeps the rounding equal
    // to it.
    const UiSize want = layout::ScaleSize(UiSize{base.width, base.height}, layout::UiScale{kind.dpi});
    if (v.width != want.cx || v.height != want.cy)
      add("picture-variant-size", "variant " + Quote(name) + " is " + SizeText(v.width, v.height) + " but " +
                                      Quote(pic) + " is " + SizeText(base.width, base.height) + ", so its " +
                                      FactorText(kind.suffix) + " variant must be " + SizeText(want.cx, want.cy) +
                                      " (each side times " + Multiplier(kind.suffix) +
                                      ", a half rounded up); at a display scale that draws from it the picture is "
                                      "drawn out of proportion");
  }
}

// Checks the pictures and fonts of one built control. `variantsChecked` holds the archive entries
// whose variants were checked already: they are reported at the first place that names them.
void CheckControl(const qv::archive::SkinArchive& archive, const std::string& file, const Built& b, size_t fontCount,
                  bool placed, std::map<std::u16string, PictureInfo>& cache, std::set<long>& variantsChecked,
                  const UnlistedFiles* unlisted, std::vector<Problem>* out) {
  CControlUI& c = *b.control;
  for (const BuiltAttribute& a : b.attributes) {
    std::u16string name = Utf8ToUtf16(a.name);
    // An attribute this control does not know has no effect, so its value is not examined for
    // pictures or fonts.
    if (!layout::KnowsAttribute(c, name)) continue;
    // Fixes the position to the current attribute. CheckVariants receives this function too, so a
    // faulty variant is reported where the layout names the 1x picture.
    auto add = [&](const char* rule, std::string message) {
      out->push_back(Problem{file, a.pos.line, a.pos.column, Severity::Warning, rule, std::move(message)});
    };
    if (a.name == "font") {
      int index = layout::ParseInt(Utf8ToUtf16(a.value));
      // -1 passes without a warning. With two fonts declared, 0, 1 and -1 are accepted, while 2
      // and -5 are reported.
      if (index != -1 && (index < 0 || size_t(index) >= fontCount))
        add("font-index", "font " + std::to_string(index) + " names no font (the layout declares " +
                              std::to_string(fontCount) + "); the window's default font is used");
      continue;
    }
    if (!IsImageAttribute(a.name)) continue;
    // One value can describe several draws, and each is checked on its own.
    for (const layout::ImageDraw& draw : layout::ParseImageDescription(Utf8ToUtf16(a.value))) {
      if (!draw.restype.empty()) continue;  // a resource of the program, not a skin picture
      const std::u16string& pic = layout::PictureName(draw);
      // The key is the name, a zero as separator, and the 32-bit mask split into two 16-bit
      // halves: mask 0xFFFF00FF adds 0xFFFF and 0x00FF. The same picture with another mask is
      // decoded again.
      std::u16string key = pic + u'\0' + char16_t(draw.mask >> 16) + char16_t(draw.mask & 0xFFFF);
      auto it = cache.find(key);
      // Failures are cached as well, so a missing picture is looked up once per mask but still
      // reported at each attribute that names it.
      if (it == cache.end()) it = cache.emplace(key, LookPicture(archive, pic, draw.mask, unlisted)).first;
      const PictureInfo& info = it->second;
      if (!info.found) {
        // The text for an unlisted picture already ends with what to do about it, so it gets no
        // addition.
        add(info.problemRule.c_str(),
            info.problemMessage + (info.problemRule == "picture-unlisted" ? "" : "; nothing is drawn in its place"));
        continue;
      }
      // The archive index is the key, so two spellings that resolve to one entry count as the same
      // picture. This must stay after the test of `found`, since the variant sizes are computed
      // from the picture's own size.
      if (variantsChecked.insert(archive.Find(pic)).second) CheckVariants(archive, pic, info, draw.mask, add);
      // Nine-part and tiled drawing are meant to fit any size; only plain stretching is checked.
      bool plain = draw.corner == UiRect{} && !draw.xtiled && !draw.ytiled;
      if (!plain) continue;
      int pw = info.width, ph = info.height;
      const UiRect& s = draw.source;
      // An all-zero source rectangle means the whole picture is drawn.
      if (!(s == UiRect{})) {
        // A source that reaches past the picture counts only up to its edge: with a width of 40, a
        // source from 30 to 50 gives 40 - 30 = 10.
        pw = std::min(s.right, info.width) - s.left;
        ph = std::min(s.bottom, info.height) - s.top;
      }
      // A dest rectangle decides the drawn size by itself, so this comparison works even if the
      // layout has no size of its own.
      if (draw.hasDest) {
        int dw = draw.dest.right - draw.dest.left, dh = draw.dest.bottom - draw.dest.top;
        if (dw != pw || dh != ph)
          add("picture-size", "picture " + Quote(pic) + " is " + SizeText(pw, ph) + " but its dest rectangle is " +
                                  SizeText(dw, dh) + "; it is drawn stretched");
      } else if (placed) {
        // The rectangle means something only after PlaceLayout has run, hence the `placed`
        // condition.
        const UiRect& r = c.GetRect();
        int cw = r.right - r.left, ch = r.bottom - r.top;
        if (cw <= 0 || ch <= 0) continue;  // no area: nothing is drawn at all
        if (cw != pw || ch != ph)
          add("picture-size", "picture " + Quote(pic) + " is " + SizeText(pw, ph) + " but <" + b.element + "> is " +
                                  SizeText(cw, ch) + " at the layout's own size; it is drawn stretched");
      }
    }
  }
}

// The syntax of each attribute the builder applies: Window's, Font's, and the control classes'
// (whose names are unique across the chain).
struct Syntaxes {
  // Window and Font have their own tables because the same attribute name may have another syntax
  // there than on a control.
  std::map<std::string, layout::ValueSyntax> window, font, control;
  // Sorts the vocabulary by owner. Entries owned by "image" go into none of the tables, and a name
  // that comes up again in a table keeps its first syntax.
  Syntaxes() {
    for (const layout::AttributeInfo& a : layout::LayoutVocabulary()) {
      if (a.owner == "Window")
        window.emplace(a.name, a.syntax);
      else if (a.owner == "Font")
        font.emplace(a.name, a.syntax);
      else if (a.owner != "image")
        control.emplace(a.name, a.syntax);
    }
  }
};

// The raw text of an attribute's value (before entities are decoded) and its offset.
std::string_view RawValue(std::string_view source, const Attribute& a, size_t* at) {
  // The attribute's offset is that of its name. In text="a&b" at offset 0 the search starts at 4,
  // finds the quote at 5 and sets `at` to 6; the "&" is at index 1 of the value, so the caller
  // reports it at 7. The decoded value could not give this position, because decoding shortens the
  // text.
  size_t i = a.offset + a.name.size();
  while (i < source.size() && source[i] != '"') ++i;  // white space, "=", white space
  const size_t start = i + 1;
  const size_t end = source.find('"', start);
  *at = start;
  // Without an opening quote `start` lies one past the end, and without a closing one `end` is
  // npos. Both give an empty text, in which the caller finds no "&".
  if (start > source.size() || end == std::string_view::npos) return {};
  return source.substr(start, end - start);
}

// Matches the five named entities exactly, with the semicolon and in small letters. A numeric
// reference such as "&#65;" or an unfinished "&amp" therefore counts as a bare ampersand.
bool StartsAnEntity(std::string_view rest) {
  for (std::string_view e : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
    if (rest.substr(0, e.size()) == e) return true;
  return false;
}

// Repeated attributes, bare "&" and the values of every attribute the builder applies, for the
// element and its subtree. `depth` 0 is the root element.
void CheckValues(const markup::ParseResult& doc, const Element& e, int depth, const Syntaxes& syntaxes,
                 const CControlFactory& factory, const std::string& file, std::vector<Problem>* out) {
  auto add = [&](size_t offset, const char* rule, std::string message) {
    const markup::Position p = markup::PositionAt(doc.source, offset);
    out->push_back(Problem{file, p.line, p.column, Severity::Warning, rule, std::move(message)});
  };
  // Stays null when the root is not a Window. Repeated attributes and bare ampersands are still
  // reported then, but values are not checked.
  const std::map<std::string, layout::ValueSyntax>* table = nullptr;
  std::unique_ptr<CControlUI> control;
  if (depth == 0 && e.name == "Window") {
    // Window is special only as the root, and Font only directly below it; anywhere deeper the
    // name goes to the control factory like any other.
    table = &syntaxes.window;
  } else if (depth == 1 && e.name == "Font") {
    table = &syntaxes.font;
  } else if (depth > 0) {
    // A temporary control, created to ask which attributes its class knows and whether it can hold
    // children. It is not part of the built tree and is freed on return.
    control = factory.Create(Utf8ToUtf16(e.name));
    if (!control) return;  // reported as unknown-element; its subtree is skipped
    table = &syntaxes.control;
  }
  for (size_t i = 0; i < e.attributes.size(); ++i) {
    const Attribute& a = e.attributes[i];
    // Compares with the earlier attributes and stops at the first match. If a name is given three
    // times, the second and the third each get one problem, and both point to the first.
    for (size_t j = 0; j < i; ++j) {
      if (e.attributes[j].name != a.name) continue;
      const markup::Position first = markup::PositionAt(doc.source, e.attributes[j].offset);
      add(a.offset, "duplicate-attribute",
          "<" + std::string(e.name) + "> gives \"" + std::string(a.name) + "\" twice (first at line " +
              std::to_string(first.line) + ", column " + std::to_string(first.column) +
              "); the later value is applied over the earlier one");
      break;
    }
    size_t at = 0;
    const std::string_view raw = RawValue(doc.source, a, &at);
    // Searches the raw text, since in the decoded value "&amp;" and a bare "&" look the same.
    for (size_t k = raw.find('&'); k != std::string_view::npos; k = raw.find('&', k + 1)) {
      if (StartsAnEntity(raw.substr(k))) continue;
      add(at + k, "bare-ampersand",
          "\"&\" in the value of \"" + std::string(a.name) +
              "\" starts none of &amp; &lt; &gt; &quot; &apos; and "
              "stands for itself; write &amp; for an ampersand");
    }
    if (!table) continue;
    const std::string name(a.name);
    auto it = table->find(name);
    if (it == table->end()) continue;  // unknown-attribute, reported by the build
    // The control table covers the attributes of all classes, so this control must be asked
    // whether it takes this one. Otherwise the value of an ignored attribute would be reported
    // too.
    if (control && !control->KnowsAttribute(Utf8ToUtf16(name))) continue;
    for (const ValueProblem& p : CheckValue(name, it->second, a.value)) add(a.offset, p.rule.c_str(), p.message);
    // "#FF8800" has six digits and so no alpha; the message proposes "#FFFF8800". An eight-digit
    // value is left alone, even with alpha 00.
    if (name == "bkcolor" && it->second == layout::ValueSyntax::Colour) {
      std::string_view digits = a.value;
      if (!digits.empty() && digits[0] == '#') digits.remove_prefix(1);
      const bool hex = std::all_of(digits.begin(), digits.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      });
      // The length test also excludes an empty value, for which all_of is true.
      if (digits.size() == 6 && hex)
        add(a.offset, "transparent-colour",
            "bkcolor=\"" + std::string(a.value) +
                "\" has alpha 0 (no \"AA\" digits), so nothing is drawn; write "
                "\"#FF" +
                std::string(digits) + "\" for an opaque colour");
    }
  }
  if (control && !control->AsContainer()) return;  // children of a leaf are not built (ignored-element)
  // The parser refuses elements that nest too deep, which bounds this recursion.
  for (const Element& child : e.children) CheckValues(doc, child, depth + 1, syntaxes, factory, file, out);
}

// Compares without regard to the case of ASCII letters. Slashes and backslashes are not treated as
// equal.
bool SameLayoutName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// "Control" accepts whatever was found, and WebBrowser is told by its exact class name. For the
// rest the control is asked for the interface of that name, so it passes if it answers, whatever
// its own class is called.
bool IsOfElement(CControlUI& c, std::string_view element) {
  if (element == "Control") return true;
  if (element == "WebBrowser") return c.GetClass() == std::u16string_view(u"WebBrowser");
  return c.GetInterface(Utf8ToUtf16(element)) != nullptr;
}

// The names the launcher's window looks up in this layout file (skin/layout_names.h): missing, or
// given to a control of another class.
void CheckNeededNames(const std::string& file, CControlUI* root, markup::Position rootPos,
                      const std::vector<Built>& built, std::vector<Problem>* out) {
  for (const qv::skin::NeededControl& need : qv::skin::kNeededControls) {
    // A layout for which the launcher needs no names passes through the whole loop without a
    // problem.
    if (!SameLayoutName(need.layout, file)) continue;
    const std::string name = Utf16ToUtf8(need.name);
    // Without a root, each name needed in this layout is reported as missing. There is no element
    // to point at, so the problem takes the root element's position.
    CControlUI* found = root ? root->FindByName(need.name) : nullptr;
    if (!found) {
      out->push_back(Problem{file, rootPos.line, rootPos.column, Severity::Warning, "missing-control",
                             "no control is named \"" + name + "\"; the launcher looks it up in " +
                                 std::string(need.layout) + ", where it " + std::string(need.role) + " (a <" +
                                 std::string(need.element) + ">); without it that does not happen"});
      continue;
    }
    if (IsOfElement(*found, need.element)) continue;
    // The root's position is the fallback for a control that the observer did not record.
    markup::Position pos = rootPos;
    for (const Built& b : built)
      if (b.control == found) pos = b.pos;
    out->push_back(Problem{file, pos.line, pos.column, Severity::Warning, "control-class",
                           "\"" + name + "\" is a <" + Utf16ToUtf8(std::u16string(found->GetClass())) +
                               ">, but the launcher needs a <" + std::string(need.element) + "> of that name, which " +
                               std::string(need.role) + "; as it is, that does not happen"});
  }
}

}  // namespace

std::string FormatProblem(const Problem& p) {
  std::string s = p.file;
  if (p.line > 0) s += ":" + std::to_string(p.line) + ":" + std::to_string(p.column);
  s += p.severity == Severity::Error ? ": error: " : ": warning: ";
  s += p.message + " [" + p.rule + "]";
  return s;
}

void PlaceLayout(layout::BuildResult& build, int width, int height) {
  if (build.root) layout::PlaceRoot(build.root.get(), width, height);
}

// Hides the restore button. CheckLayout calls this before PlaceLayout, so that the placement
// already sees the button as hidden.
void ApplyWindowBaseDefaults(CControlUI* root) {
  if (!root) return;
  CControlUI* restore = root->FindByName(u"btn_sys_restore");
  // A control of that name that is not a Button stays visible.
  if (restore && restore->GetInterface(u"Button")) restore->SetVisible(false);
}

namespace {
// Writes one line per control: class, name or "-", left, top, width, height and visibility. A
// rectangle from 10,20 to 110,50 gives "10 20 100 30". Parents come before their children, without
// indentation, and hidden controls are listed with a 0.
void DumpControl(CControlUI* c, std::string* out) {
  const UiRect& r = c->GetRect();
  std::string name = c->GetName().empty() ? "-" : Utf16ToUtf8(c->GetName());
  *out += Utf16ToUtf8(std::u16string(c->GetClass())) + " " + name + " " + std::to_string(r.left) + " " +
          std::to_string(r.top) + " " + std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top) +
          " " + (c->IsVisible() ? "1" : "0") + "\n";
  if (IContainerUI* box = c->AsContainer())
    for (int i = 0; i < box->GetCount(); ++i) DumpControl(box->GetItemAt(i), out);
}
}  // namespace

// Places the tree again at the given size, so the rectangles from an earlier placement are lost.
// It does not apply the window's defaults; a tree that did not come from CheckLayout needs
// ApplyWindowBaseDefaults first. A null root gives just the Window line.
std::string DumpLayout(CControlUI* root, int width, int height) {
  std::string out = "Window " + std::to_string(width) + " " + std::to_string(height) + "\n";
  if (root) {
    layout::PlaceRoot(root, width, height);
    DumpControl(root, &out);
  }
  return out;
}

// A failed read or build returns early with `built` still unset; otherwise the problems are
// warnings in document order. The build result is handed back as well, already placed if the
// layout has a size, so the caller can dump it.
LayoutCheck CheckLayout(const qv::archive::SkinArchive& archive, const std::string& name,
                        const UnlistedFiles* unlisted) {
  LayoutCheck check;
  qv::archive::LayoutReadResult read = qv::archive::ReadLayoutBytes(archive, Utf8ToUtf16(name));
  if (!read.ok()) {
    check.problems.push_back(Problem{name, 0, 0, Severity::Error, "layout-unreadable", ArchiveMessage(read.error)});
    return check;
  }
  // Kept apart from check.problems so that each failure path can decide whether the warnings
  // gathered so far belong in the result.
  std::vector<Problem> warnings;
  // The observer holds a view of read.bytes, so `read` must stay alive and unchanged until the
  // checks are done.
  Observer observer(name, read.bytes, &warnings);
  check.build = layout::BuildLayout(read.bytes, CControlFactory::Standard(), &observer);
  if (!check.build.ok()) {
    const markup::Position& p = check.build.errorPos;
    if (check.build.error == layout::BuildError::Markup) {
      std::string message = MarkupMessage(check.build.markupError);
      if (check.build.markupError == XmlError::MismatchedEndTag) {
        // Parses once more to learn the names of both tags and where the start tag is. If the
        // parser gives no start name, the general message stays.
        const markup::ParseResult doc = markup::ParseXml(read.bytes);
        if (!doc.mismatch.startName.empty()) {
          const markup::Position start = markup::PositionAt(read.bytes, doc.mismatch.startOffset);
          message = "the end tag </" + std::string(doc.mismatch.endName) + "> does not close <" +
                    std::string(doc.mismatch.startName) + ">, whose start tag is at line " +
                    std::to_string(start.line) + ", column " + std::to_string(start.column);
        }
      }
      check.problems.push_back(
          Problem{name, p.line, p.column, Severity::Error, MarkupRule(check.build.markupError), message});
    } else if (check.build.error == layout::BuildError::NoRootControl) {
      // The warnings are passed on here because they can explain the error: a misspelt control
      // name is skipped as an unknown element and may leave the window without a root control.
      check.problems.insert(check.problems.end(), warnings.begin(), warnings.end());
      check.problems.push_back(Problem{name, p.line, p.column, Severity::Error, "no-root-control",
                                       "the root element has no child element that names a control class"});
    } else {
      check.problems.push_back(
          Problem{name, 0, 0, Severity::Error, "out-of-memory", "the layout is too large to build"});
    }
    return check;
  }
  check.built = true;
  const layout::WindowAttributes& w = check.build.window;
  // Both sides must be positive. Otherwise nothing is placed, and pictures are compared with their
  // dest rectangles but not with the size of their control.
  bool placed = w.hasSize && w.size.cx > 0 && w.size.cy > 0;
  ApplyWindowBaseDefaults(check.build.root.get());
  if (placed) PlaceLayout(check.build, w.size.cx, w.size.cy);
  // Both containers live for one layout and are shared by its controls, so a picture used by many
  // buttons is decoded once per mask.
  std::map<std::u16string, PictureInfo> cache;
  std::set<long> variantsChecked;
  for (const Built& b : observer.built)
    CheckControl(archive, name, b, check.build.fonts.size(), placed, cache, variantsChecked, unlisted, &warnings);
  {
    // Built on the first call that gets this far and then reused for later layouts, as neither
    // table nor factory depends on the skin.
    static const Syntaxes syntaxes;
    static const CControlFactory factory = CControlFactory::Standard();
    // The values are checked on a fresh parse, because the document used by the build is gone by
    // now. Its texts point into read.bytes.
    const markup::ParseResult doc = markup::ParseXml(read.bytes);
    if (doc.ok()) {
      CheckValues(doc, doc.root, 0, syntaxes, factory, name, &warnings);
      CheckNeededNames(name, check.build.root.get(), markup::PositionAt(read.bytes, doc.root.offset), observer.built,
                       &warnings);
    }
  }
  // The checks run one after another, so their warnings arrive grouped by check. A stable sort
  // brings them into document order and keeps the order of those that share a position, which
  // makes the output repeatable.
  std::stable_sort(warnings.begin(), warnings.end(), [](const Problem& a, const Problem& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  check.problems = std::move(warnings);
  return check;
}

namespace {
bool IsLayoutName(std::string_view name) {
  // Keeps the subtraction below from wrapping around for short names.
  if (name.size() < 4) return false;
  std::string ext(name.substr(name.size() - 4));
  for (char& c : ext) c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
  return ext == ".xml";
}
}  // namespace

// A missing file is an error because it stops the build; an unlisted one is a warning because it
// is merely left out. `unlisted` must point to a set if the skin has unlisted files, and names are
// added to what the set already holds.
std::vector<Problem> PackageProblems(const LoadedSkin& skin, UnlistedFiles* unlisted) {
  std::vector<Problem> problems;
  for (const PackageLine& m : skin.missing)
    problems.push_back(Problem{"package.txt", m.line, m.column, Severity::Error, "package-missing-file",
                               "\"" + m.name +
                                   "\" is listed, but the skin folder has no such file; the build stops "
                                   "here (add the file or take the line out)"});
  for (const std::string& name : skin.unlisted) {
    // Stored in the same form in which LookPicture searches, so a layout may spell the name with
    // other case or slashes.
    unlisted->insert(EntryKey(name));
    problems.push_back(Problem{name, 0, 0, Severity::Warning, "unlisted-file",
                               "\"" + name +
                                   "\" is in the skin folder, but package.txt does not list it, so the "
                                   "build leaves it out of the archive"});
  }
  return problems;
}

// Looks at the archive's entries, not at the layouts, so it also finds variants that no layout
// refers to.
std::vector<Problem> CheckVariantOrphans(const qv::archive::SkinArchive& archive) {
  std::vector<Problem> problems;
  for (const qv::archive::ArchiveEntryInfo& e : archive.entries()) {
    const std::string_view name = e.name;
    // Folder entries and layout files are not pictures and are passed over.
    if (name.empty() || name.back() == '/' || IsLayoutName(name)) continue;
    const size_t lastSep = name.find_last_of("\\/");
    const size_t partStart = lastSep == std::string_view::npos ? 0 : lastSep + 1;
    size_t dot = name.rfind('.');
    // A dot in a folder name is no extension: in "a.b/pic@2x" the last dot lies before the file
    // name, so the name is taken to end without one.
    if (dot == std::string_view::npos || dot < partStart) dot = name.size();
    for (const layout::PictureVariantKind& kind : layout::kPictureVariants) {
      if (kind.dpi == layout::kBaseDpi) continue;
      const std::string suffix = Utf16ToUtf8(kind.suffix);
      // At least one character must stand before the suffix, so "@2x.png" is not taken for a
      // variant. The test also keeps the subtraction in the next line within the file name.
      if (dot - partStart <= suffix.size()) continue;
      const std::string_view stemEnd = name.substr(dot - suffix.size(), suffix.size());
      // The archive's lookup takes the letters in either case, so "@2X" is a variant too.
      bool match = std::equal(stemEnd.begin(), stemEnd.end(), suffix.begin(),
                              [](char a, char b) { return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b; });
      if (!match) continue;
      const std::string base = std::string(name.substr(0, dot - suffix.size())) + std::string(name.substr(dot));
      if (archive.Find(base, base.size()) >= 0) continue;
      problems.push_back(Problem{std::string(name), 0, 0, Severity::Warning, "picture-variant-orphan",
                                 "picture variant \"" + std::string(name) + "\" has no 1x picture \"" + base +
                                     "\" in the skin; layouts name the 1x picture, so this variant is never drawn"});
    }
  }
  return problems;
}

}  // namespace qv::skintools
