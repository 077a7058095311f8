// The XML subset that layout files are written in.
//
// The reader takes UTF-8 bytes and gives a tree of elements with their attributes, each carrying the
// line and column where it starts, so that tools can point at the place of a fault. What it accepts:
//   - a leading byte-order mark EF BB BF is skipped; the encoding of the XML declaration is not read;
//   - wherever an element may begin, processing instructions ("<?" to the next "?>"), comments ("<!" to
//     the next "->") and every character up to U+0020 are skipped;
//   - names are made of ASCII letters, digits, "_" and ":" and are compared case-sensitively;
//   - attribute values stand in double quotes only (a single quote is an ordinary character inside
//     them); &amp; &lt; &gt; &quot; &apos; are decoded, every other "&" (numeric references included)
//     stays as written;
//   - the content of an element may begin with text, which is ignored; after its first child element
//     only white space, comments and processing instructions may stand between elements;
//   - elements after the root element are read (and must be well formed) but not kept; text there is
//     an error;
//   - elements nest at most kMaxDepth deep; deeper nesting fails the parse.
// No exception leaves the reader: the result carries an error kind and its position.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qv::markup {

// 1-based line and column. Lines end at LF, CR LF or a lone CR; columns count characters (UTF-8
// sequences), not bytes.
struct Position {
  int line = 0;
  int column = 0;
};

struct Attribute {
  std::string name;
  std::string value;  // UTF-8, entity references decoded
  Position pos;       // where the name begins
};

struct Element {
  std::string name;
  std::vector<Attribute> attributes;  // in document order; a repeated name is kept twice
  std::vector<Element> children;      // child elements in document order
  Position pos;                       // where "<" of the start tag stands

  // The value of the last attribute of that name, or null.
  const std::string* Attr(std::string_view attrName) const;
};

enum class XmlError {
  None,
  NoRootElement,        // nothing but white space, comments and processing instructions
  UnexpectedEnd,        // the bytes end inside a tag, a value or before an end tag
  UnterminatedComment,  // "<!" without a following "->"
  UnterminatedPI,       // "<?" without a following "?>"
  BadName,              // an element or attribute name is empty or holds another character
  MissingEquals,        // an attribute name not followed by "="
  BadQuote,             // an attribute value not in double quotes (single quotes included)
  BadTagEnd,            // a start tag not closed by ">" or "/>"
  MismatchedEndTag,     // the end tag names another element
  TextNotAllowed,       // text after a first child element, before or after the root element
  TooDeep,              // elements nested deeper than kMaxDepth
};

inline constexpr int kMaxDepth = 256;

struct ParseResult {
  XmlError error = XmlError::None;
  Position errorPos;  // where the fault was found (valid when error != None)
  Element root;       // the root element (valid when error == None)

  bool ok() const { return error == XmlError::None; }
};

ParseResult ParseXml(std::string_view bytes);

// A short English name of the error kind ("MismatchedEndTag" and so on) for tools and tests.
const char* XmlErrorName(XmlError e);

}  // namespace qv::markup
