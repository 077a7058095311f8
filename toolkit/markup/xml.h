// The XML subset that layout files are written in.
//
// The reader takes UTF-8 bytes and gives a tree of elements with their attributes, each carrying the
// byte offset where it starts, so that tools can point at the place of a fault. What it accepts:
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
//
// Names and values are views: into the bytes given to ParseXml (which must outlive the result), or,
// for a value that held an entity reference, into the result's own store. Elements and attributes
// carry the byte offset where they start; the line and column of an offset are counted from the
// start of the bytes only when asked for (PositionAt, ParseResult::PositionOf).
#pragma once
#include <cstddef>
#include <forward_list>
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

// The line and column of a byte offset of `bytes` (a leading byte-order mark takes no column).
Position PositionAt(std::string_view bytes, size_t offset);

struct Attribute {
  std::string_view name;
  std::string_view value;  // UTF-8, entity references decoded
  size_t offset = 0;       // where the name begins
};

struct Element;

// The attributes of an element, in document order.
class AttributeRange {
 public:
  AttributeRange() = default;
  AttributeRange(const Attribute* first, const Attribute* last) : m_first(first), m_last(last) {}
  const Attribute* begin() const { return m_first; }
  const Attribute* end() const { return m_last; }
  size_t size() const { return size_t(m_last - m_first); }
  bool empty() const { return m_first == m_last; }
  const Attribute& operator[](size_t i) const { return m_first[i]; }

 private:
  const Attribute* m_first = nullptr;
  const Attribute* m_last = nullptr;
};

// The child elements of an element, in document order. The document keeps every element in one
// array in document order, each followed by its subtree; a child's next sibling follows its subtree.
class ElementRange {
 public:
  class iterator {
   public:
    explicit iterator(const Element* e) : m_e(e) {}
    const Element& operator*() const { return *m_e; }
    const Element* operator->() const { return m_e; }
    iterator& operator++();
    bool operator==(const iterator& o) const { return m_e == o.m_e; }
    bool operator!=(const iterator& o) const { return m_e != o.m_e; }

   private:
    const Element* m_e;
  };
  ElementRange() = default;
  ElementRange(const Element* first, const Element* last) : m_first(first), m_last(last) {}
  iterator begin() const { return iterator(m_first); }
  iterator end() const { return iterator(m_last); }
  bool empty() const { return m_first == m_last; }
  size_t size() const;                        // counts the children
  const Element& operator[](size_t i) const;  // the i-th child, counted from the first
  const Element& back() const;                // the last child

 private:
  const Element* m_first = nullptr;
  const Element* m_last = nullptr;
};

struct Element {
  std::string_view name;
  AttributeRange attributes;  // in document order; a repeated name is kept twice
  ElementRange children;      // child elements in document order
  size_t offset = 0;          // where "<" of the start tag stands
  size_t descendants = 0;     // elements in the subtree below this one

  // The value of the last attribute of that name, or null.
  const std::string_view* Attr(std::string_view attrName) const;
};

inline ElementRange::iterator& ElementRange::iterator::operator++() {
  m_e += 1 + m_e->descendants;
  return *this;
}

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

// For MismatchedEndTag: the element left open, where its start tag's "<" stands, and the name the
// end tag gave instead (views into the bytes read).
struct MismatchedTags {
  std::string_view startName;
  size_t startOffset = 0;
  std::string_view endName;
};

struct ParseResult {
  XmlError error = XmlError::None;
  Position errorPos;  // where the fault was found (valid when error != None)
  MismatchedTags mismatch;
  Element root;  // the root element (valid when error == None)

  bool ok() const { return error == XmlError::None; }
  // Line and column of an element's "<" or an attribute's name, counted from the start.
  Position PositionOf(const Element& e) const { return PositionAt(source, e.offset); }
  Position PositionOf(const Attribute& a) const { return PositionAt(source, a.offset); }

  ParseResult() = default;
  ParseResult(ParseResult&&) = default;
  ParseResult& operator=(ParseResult&&) = default;
  // The tree points into its own arrays: a copy would point into the original's.
  ParseResult(const ParseResult&) = delete;
  ParseResult& operator=(const ParseResult&) = delete;

  std::string_view source;        // the bytes read
  std::vector<Element> elements;  // the root and its subtree in document order
  std::vector<Attribute> attributes;
  std::forward_list<std::string> decoded;  // values that held entity references (nodes never move)
};

ParseResult ParseXml(std::string_view bytes);

// A short English name of the error kind ("MismatchedEndTag" and so on) for tools and tests.
const char* XmlErrorName(XmlError e);

}  // namespace qv::markup
