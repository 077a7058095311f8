#include "toolkit/markup/xml.h"

#include <utility>

namespace qv::markup {

const std::string_view* Element::Attr(std::string_view attrName) const {
  const std::string_view* found = nullptr;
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

size_t ElementRange::size() const {
  size_t n = 0;
  for (auto it = begin(); it != end(); ++it) ++n;
  return n;
}

const Element& ElementRange::operator[](size_t i) const {
  auto it = begin();
  while (i-- > 0) ++it;
  return *it;
}

const Element& ElementRange::back() const {
  const Element* last = m_first;
  for (auto it = begin(); it != end(); ++it) last = &*it;
  return *last;
}

Position PositionAt(std::string_view bytes, size_t offset) {
  size_t i = 0;
  if (bytes.size() >= 3 && (unsigned char)bytes[0] == 0xEF && (unsigned char)bytes[1] == 0xBB &&
      (unsigned char)bytes[2] == 0xBF)
    i = 3;  // the byte-order mark takes no column
  if (offset > bytes.size()) offset = bytes.size();
  Position p{1, 1};
  bool afterCR = false;
  for (; i < offset; ++i) {
    const unsigned char c = (unsigned char)bytes[i];
    if (c == '\n') {
      if (!afterCR) p = Position{p.line + 1, 1};
      afterCR = false;
    } else if (c == '\r') {
      p = Position{p.line + 1, 1};
      afterCR = true;
    } else {
      afterCR = false;
      if ((c & 0xC0) != 0x80) ++p.column;  // continuation bytes belong to the character before
    }
  }
  return p;
}

namespace {

// Character classes of the reader, one table lookup each.
enum : unsigned char { kSpace = 1, kName = 2 };
struct CharTable {
  unsigned char c[256] = {};
  constexpr CharTable() {
    for (int i = 0; i <= 0x20; ++i) c[i] = kSpace;
    for (int i = 'a'; i <= 'z'; ++i) c[i] = kName;
    for (int i = 'A'; i <= 'Z'; ++i) c[i] = kName;
    for (int i = '0'; i <= '9'; ++i) c[i] = kName;
    c[int('_')] = kName;
    c[int(':')] = kName;
  }
};
constexpr CharTable kChars;

// A recursive-descent reader over the byte span. Every failure records the first error (with its
// byte offset) and unwinds by returning false. Elements and attributes go into the result's arrays
// by index while they grow; the views between them are set once the arrays are final.
class Reader {
 public:
  Reader(std::string_view s, ParseResult& r) : m_s(s), m_p(s.data()), m_end(s.data() + s.size()), m_r(r) {}

  void Run() {
    m_r.source = m_s;
    if (m_s.size() >= 3 && (unsigned char)m_s[0] == 0xEF && (unsigned char)m_s[1] == 0xBB &&
        (unsigned char)m_s[2] == 0xBF)
      m_p += 3;
    // Room for a typical layout without growing: about one element per 40 bytes.
    m_r.elements.reserve(m_s.size() / 40 + 4);
    m_r.attributes.reserve(m_s.size() / 24 + 4);
    m_pending.reserve(m_r.elements.capacity());
    bool haveRoot = false;
    for (;;) {
      if (!SkipMisc()) break;
      if (m_p >= m_end) break;
      if (*m_p != '<') {
        Fail(XmlError::TextNotAllowed);
        break;
      }
      if (!haveRoot) {
        if (!ReadElement(1)) break;
        haveRoot = true;
      } else {
        // Read to check its form, then dropped.
        const size_t elements = m_r.elements.size(), attributes = m_r.attributes.size();
        if (!ReadElement(1)) break;
        m_r.elements.resize(elements);
        m_r.attributes.resize(attributes);
        m_pending.resize(elements);
      }
    }
    if (m_error == XmlError::None && !haveRoot) Fail(XmlError::NoRootElement);
    m_r.error = m_error;
    if (m_error != XmlError::None) {
      m_r.errorPos = PositionAt(m_s, m_nErrorOffset);
      m_r.elements.clear();
      m_r.attributes.clear();
      m_r.decoded.clear();
      return;
    }
    Link();
    m_r.root = m_r.elements.front();
  }

 private:
  // Per element while reading: its first attribute (index) and count; the views are made by Link.
  struct Pending {
    size_t firstAttribute;
    size_t attributeCount;
  };

  static bool IsSpace(unsigned char c) { return kChars.c[c] == kSpace; }
  static bool IsNameChar(unsigned char c) { return kChars.c[c] == kName; }
  size_t Offset() const { return size_t(m_p - m_s.data()); }
  bool StartsWith(const char* t, size_t n) const {
    return size_t(m_end - m_p) >= n && std::char_traits<char>::compare(m_p, t, n) == 0;
  }
  void SkipSpace() {
    while (m_p < m_end && IsSpace((unsigned char)*m_p)) ++m_p;
  }

  bool Fail(XmlError e) { return Fail(e, Offset()); }
  bool Fail(XmlError e, size_t offset) {
    if (m_error == XmlError::None) {
      m_error = e;
      m_nErrorOffset = offset;
    }
    return false;
  }

  // Position of the first `t` (two characters) at or after `from`, or null.
  const char* Find2(const char* from, char a, char b) const {
    while (from + 1 < m_end) {
      const void* hit = std::char_traits<char>::find(from, size_t(m_end - from) - 1, a);
      if (!hit) return nullptr;
      const char* h = static_cast<const char*>(hit);
      if (h[1] == b) return h;
      from = h + 1;
    }
    return nullptr;
  }

  // Skips white space, comments and processing instructions. False on an unterminated one.
  bool SkipMisc() {
    for (;;) {
      SkipSpace();
      if (m_end - m_p < 2 || m_p[0] != '<') return true;
      if (m_p[1] == '?') {
        const char* end = Find2(m_p + 2, '?', '>');
        if (!end) return Fail(XmlError::UnterminatedPI);
        m_p = end + 2;
      } else if (m_p[1] == '!') {
        const char* end = Find2(m_p + 2, '-', '>');
        if (!end) return Fail(XmlError::UnterminatedComment);
        m_p = end + 2;
      } else {
        return true;
      }
    }
  }

  bool ReadName(std::string_view& out) {
    const char* start = m_p;
    while (m_p < m_end && IsNameChar((unsigned char)*m_p)) ++m_p;
    if (m_p == start) return Fail(XmlError::BadName);
    out = std::string_view(start, size_t(m_p - start));
    return true;
  }

  // The value between double quotes; the five entity references are decoded into the result's
  // store when the value holds an "&", else the value is a view into the bytes.
  bool ReadValue(std::string_view& out) {
    if (m_p >= m_end) return Fail(XmlError::UnexpectedEnd);
    if (*m_p != '"') return Fail(XmlError::BadQuote);
    const char* start = ++m_p;
    const void* q = std::char_traits<char>::find(start, size_t(m_end - start), '"');
    if (!q) {
      m_p = m_end;
      return Fail(XmlError::UnexpectedEnd);
    }
    const char* close = static_cast<const char*>(q);
    m_p = close + 1;
    const std::string_view raw(start, size_t(close - start));
    if (raw.find('&') == std::string_view::npos) {
      out = raw;
      return true;
    }
    static const struct {
      std::string_view ref;
      char ch;
    } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string decoded;
    decoded.reserve(raw.size());
    for (size_t i = 0; i < raw.size();) {
      if (raw[i] == '&') {
        bool done = false;
        // No reference holds a double quote, so each lies wholly inside the value.
        for (const auto& e : kEntities) {
          if (raw.substr(i, e.ref.size()) == e.ref) {
            decoded.push_back(e.ch);
            i += e.ref.size();
            done = true;
            break;
          }
        }
        if (done) continue;
      }
      decoded.push_back(raw[i]);
      ++i;
    }
    m_r.decoded.push_front(std::move(decoded));
    out = m_r.decoded.front();
    return true;
  }

  // One element starting at "<"; depth 1 is the root level.
  bool ReadElement(int depth) {
    if (depth > kMaxDepth) return Fail(XmlError::TooDeep);
    const size_t index = m_r.elements.size();
    m_r.elements.emplace_back();
    m_pending.push_back(Pending{m_r.attributes.size(), 0});
    m_r.elements[index].offset = Offset();
    ++m_p;  // "<"
    std::string_view name;
    if (!ReadName(name)) return false;
    m_r.elements[index].name = name;
    for (;;) {
      SkipSpace();
      if (m_p >= m_end) return Fail(XmlError::UnexpectedEnd);
      const unsigned char c = (unsigned char)*m_p;
      if (c == '/') {
        if (m_p + 1 >= m_end) return Fail(XmlError::UnexpectedEnd);
        if (m_p[1] != '>') return Fail(XmlError::BadTagEnd);
        m_p += 2;
        return true;  // empty element
      }
      if (c == '>') {
        ++m_p;
        break;
      }
      if (!IsNameChar(c)) return Fail(XmlError::BadTagEnd);
      Attribute a;
      a.offset = Offset();
      if (!ReadName(a.name)) return false;
      SkipSpace();
      if (m_p >= m_end) return Fail(XmlError::UnexpectedEnd);
      if (*m_p != '=') return Fail(XmlError::MissingEquals);
      ++m_p;
      SkipSpace();
      if (!ReadValue(a.value)) return false;
      m_r.attributes.push_back(a);
      ++m_pending[index].attributeCount;
    }
    // Content: leading text is ignored; after the first child only white space, comments and
    // processing instructions.
    bool leading = true;
    for (;;) {
      if (leading) {
        // Text up to the first "<" is ignored.
        const void* lt = std::char_traits<char>::find(m_p, size_t(m_end - m_p), '<');
        m_p = lt ? static_cast<const char*>(lt) : m_end;
      }
      if (!SkipMisc()) return false;
      if (m_p >= m_end) return Fail(XmlError::UnexpectedEnd);
      if (*m_p != '<') {
        if (leading) continue;  // text after a comment before the first child: still leading text
        return Fail(XmlError::TextNotAllowed);
      }
      if (m_p + 1 < m_end && m_p[1] == '/') {
        const size_t at = Offset();
        m_p += 2;
        std::string_view endName;
        if (!ReadName(endName)) return false;
        if (endName != m_r.elements[index].name) {
          if (m_error == XmlError::None)
            m_r.mismatch = MismatchedTags{m_r.elements[index].name, m_r.elements[index].offset, endName};
          return Fail(XmlError::MismatchedEndTag, at);
        }
        SkipSpace();
        if (m_p >= m_end) return Fail(XmlError::UnexpectedEnd);
        if (*m_p != '>') return Fail(XmlError::BadTagEnd);
        ++m_p;
        m_r.elements[index].descendants = m_r.elements.size() - index - 1;
        return true;
      }
      if (!ReadElement(depth + 1)) return false;
      leading = false;
    }
  }

  // Turns the indices into views, now that the arrays no longer grow.
  void Link() {
    Element* base = m_r.elements.data();
    const Attribute* attrs = m_r.attributes.data();
    for (size_t i = 0; i < m_r.elements.size(); ++i) {
      Element& e = base[i];
      const Pending& p = m_pending[i];
      e.attributes = AttributeRange(attrs + p.firstAttribute, attrs + p.firstAttribute + p.attributeCount);
      e.children = ElementRange(base + i + 1, base + i + 1 + e.descendants);
    }
  }

  std::string_view m_s;
  const char* m_p;
  const char* m_end;
  ParseResult& m_r;
  std::vector<Pending> m_pending;
  XmlError m_error = XmlError::None;
  size_t m_nErrorOffset = 0;
};

}  // namespace

ParseResult ParseXml(std::string_view bytes) {
  ParseResult r;
  try {
    Reader(bytes, r).Run();
  } catch (...) {  // allocation failure: report it as a document that cannot be read
    r = ParseResult{};
    r.error = XmlError::UnexpectedEnd;
  }
  return r;
}

}  // namespace qv::markup
