#include "toolkit/markup/xml.h"

#include <utility>

namespace qv::markup {

const std::string* Element::Attr(std::string_view attrName) const {
  const std::string* found = nullptr;
  for (const Attribute& a : attributes)
    if (a.name == attrName) found = &a.value;
  return found;
}

const char* XmlErrorName(XmlError e) {
  switch (e) {
    case XmlError::None: return "None";
    case XmlError::NoRootElement: return "NoRootElement";
    case XmlError::UnexpectedEnd: return "UnexpectedEnd";
    case XmlError::UnterminatedComment: return "UnterminatedComment";
    case XmlError::UnterminatedPI: return "UnterminatedPI";
    case XmlError::BadName: return "BadName";
    case XmlError::MissingEquals: return "MissingEquals";
    case XmlError::BadQuote: return "BadQuote";
    case XmlError::BadTagEnd: return "BadTagEnd";
    case XmlError::MismatchedEndTag: return "MismatchedEndTag";
    case XmlError::TextNotAllowed: return "TextNotAllowed";
    case XmlError::TooDeep: return "TooDeep";
  }
  return "?";
}

namespace {

bool IsSpace(unsigned char c) { return c <= 0x20; }
bool IsNameChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':';
}

// A recursive-descent reader over the byte span. Every failure records the first error and
// unwinds by returning false.
class Reader {
 public:
  explicit Reader(std::string_view s) : m_s(s) {}

  ParseResult Run() {
    ParseResult r;
    if (m_s.size() >= 3 && (unsigned char)m_s[0] == 0xEF && (unsigned char)m_s[1] == 0xBB &&
        (unsigned char)m_s[2] == 0xBF) {
      m_pos = 3;  // the byte-order mark takes no column
    }
    bool haveRoot = false;
    for (;;) {
      if (!SkipMisc()) break;
      if (AtEnd()) break;
      if (Peek() != '<') {
        Fail(XmlError::TextNotAllowed);
        break;
      }
      if (!haveRoot) {
        if (!ReadElement(r.root, 1)) break;
        haveRoot = true;
      } else {
        Element ignored;  // read to check its form, then dropped
        if (!ReadElement(ignored, 1)) break;
      }
    }
    if (m_error == XmlError::None && !haveRoot) Fail(XmlError::NoRootElement);
    r.error = m_error;
    r.errorPos = m_errorPos;
    if (m_error != XmlError::None) r.root = Element{};
    return r;
  }

 private:
  bool AtEnd() const { return m_pos >= m_s.size(); }
  unsigned char Peek(size_t ahead = 0) const {
    return m_pos + ahead < m_s.size() ? (unsigned char)m_s[m_pos + ahead] : 0;
  }
  bool StartsWith(std::string_view t) const { return m_s.substr(m_pos, t.size()) == t; }
  Position Here() const { return Position{m_line, m_column}; }

  // Advances one byte, keeping line and column.
  void Advance() {
    unsigned char c = (unsigned char)m_s[m_pos++];
    if (c == '\n') {
      if (!m_afterCR) NewLine();
      m_afterCR = false;
      return;
    }
    m_afterCR = false;
    if (c == '\r') {
      NewLine();
      m_afterCR = true;
      return;
    }
    if ((c & 0xC0) != 0x80) ++m_column;  // continuation bytes belong to the character before
  }
  void AdvanceBy(size_t n) {
    while (n-- > 0 && !AtEnd()) Advance();
  }
  void NewLine() {
    ++m_line;
    m_column = 1;
  }

  bool Fail(XmlError e) { return Fail(e, Here()); }
  bool Fail(XmlError e, Position p) {
    if (m_error == XmlError::None) {
      m_error = e;
      m_errorPos = p;
    }
    return false;
  }

  // Skips white space, comments and processing instructions. False on an unterminated one.
  bool SkipMisc() {
    for (;;) {
      while (!AtEnd() && IsSpace(Peek())) Advance();
      if (StartsWith("<?")) {
        Position p = Here();
        size_t end = m_s.find("?>", m_pos + 2);
        if (end == std::string_view::npos) return Fail(XmlError::UnterminatedPI, p);
        AdvanceBy(end + 2 - m_pos);
      } else if (StartsWith("<!")) {
        Position p = Here();
        size_t end = m_s.find("->", m_pos + 2);
        if (end == std::string_view::npos) return Fail(XmlError::UnterminatedComment, p);
        AdvanceBy(end + 2 - m_pos);
      } else {
        return true;
      }
    }
  }

  bool ReadName(std::string& out) {
    size_t start = m_pos;
    while (!AtEnd() && IsNameChar(Peek())) Advance();
    if (m_pos == start) return Fail(XmlError::BadName);
    out.assign(m_s.substr(start, m_pos - start));
    return true;
  }

  // The value between double quotes, with the five entity references decoded.
  bool ReadValue(std::string& out) {
    if (AtEnd()) return Fail(XmlError::UnexpectedEnd);
    if (Peek() != '"') return Fail(XmlError::BadQuote);
    Advance();
    out.clear();
    for (;;) {
      if (AtEnd()) return Fail(XmlError::UnexpectedEnd);
      unsigned char c = Peek();
      if (c == '"') {
        Advance();
        return true;
      }
      if (c == '&') {
        static const struct {
          std::string_view ref;
          char ch;
        } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        bool decoded = false;
        for (const auto& e : kEntities) {
          if (StartsWith(e.ref)) {
            out.push_back(e.ch);
            AdvanceBy(e.ref.size());
            decoded = true;
            break;
          }
        }
        if (decoded) continue;
      }
      out.push_back(char(c));
      Advance();
    }
  }

  // One element starting at "<"; depth 1 is the root level.
  bool ReadElement(Element& el, int depth) {
    if (depth > kMaxDepth) return Fail(XmlError::TooDeep);
    el.pos = Here();
    Advance();  // "<"
    if (!ReadName(el.name)) return false;
    for (;;) {
      while (!AtEnd() && IsSpace(Peek())) Advance();
      if (AtEnd()) return Fail(XmlError::UnexpectedEnd);
      unsigned char c = Peek();
      if (c == '/') {
        if (Peek(1) != '>') {
          if (m_pos + 1 >= m_s.size()) return Fail(XmlError::UnexpectedEnd);
          return Fail(XmlError::BadTagEnd);
        }
        AdvanceBy(2);
        return true;  // empty element
      }
      if (c == '>') {
        Advance();
        break;
      }
      if (!IsNameChar(c)) return Fail(XmlError::BadTagEnd);
      Attribute a;
      a.pos = Here();
      if (!ReadName(a.name)) return false;
      while (!AtEnd() && IsSpace(Peek())) Advance();
      if (AtEnd()) return Fail(XmlError::UnexpectedEnd);
      if (Peek() != '=') return Fail(XmlError::MissingEquals);
      Advance();
      while (!AtEnd() && IsSpace(Peek())) Advance();
      if (!ReadValue(a.value)) return false;
      el.attributes.push_back(std::move(a));
    }
    // Content: leading text is ignored; after the first child only white space, comments and
    // processing instructions.
    bool leading = true;
    for (;;) {
      if (leading) {
        // Text up to the first "<" is ignored.
        while (!AtEnd() && Peek() != '<') Advance();
      }
      if (!SkipMisc()) return false;
      if (AtEnd()) return Fail(XmlError::UnexpectedEnd);
      if (Peek() != '<') {
        if (leading) continue;  // text after a comment before the first child: still leading text
        return Fail(XmlError::TextNotAllowed);
      }
      if (Peek(1) == '/') {
        Position p = Here();
        AdvanceBy(2);
        std::string endName;
        if (!ReadName(endName)) return false;
        if (endName != el.name) return Fail(XmlError::MismatchedEndTag, p);
        while (!AtEnd() && IsSpace(Peek())) Advance();
        if (AtEnd()) return Fail(XmlError::UnexpectedEnd);
        if (Peek() != '>') return Fail(XmlError::BadTagEnd);
        Advance();
        return true;
      }
      el.children.emplace_back();
      if (!ReadElement(el.children.back(), depth + 1)) return false;
      leading = false;
    }
  }

  std::string_view m_s;
  size_t m_pos = 0;
  int m_line = 1;
  int m_column = 1;  // column of the next character
  bool m_afterCR = false;
  XmlError m_error = XmlError::None;
  Position m_errorPos;
};

}  // namespace

ParseResult ParseXml(std::string_view bytes) {
  try {
    return Reader(bytes).Run();
  } catch (...) {  // allocation failure: report it as a document that cannot be read
    ParseResult r;
    r.error = XmlError::UnexpectedEnd;
    return r;
  }
}

}  // namespace qv::markup
