#include "game/title_fetch.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace qv::game {

namespace {

constexpr std::string_view kOpenTag = "<title>";
constexpr std::string_view kCloseTag = "</title>";

// The first `c` in [p, p + n), or null; eight bytes at a time. The fetch scans every byte of the
// page, and the C library's memchr is a plain byte loop in some runtimes (Wine's msvcrt).
const char* FindByte(const char* p, std::size_t n, char c) {
  const std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  const std::uint64_t pattern = ones * static_cast<unsigned char>(c);
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    const std::uint64_t x = w ^ pattern;
    if ((x - ones) & ~x & highs) break;  // a byte of x is zero: c is among these eight
    p += 8;
    n -= 8;
  }
  for (; n > 0; --n, ++p)
    if (*p == c) return p;
  return nullptr;
}

// The offset of the first `tag` in `text`, or npos.
std::string_view::size_type FindTag(std::string_view text, std::string_view tag) {
  const char* p = text.data();
  const char* const end = text.data() + text.size();
  while (static_cast<std::size_t>(end - p) >= tag.size()) {
    p = FindByte(p, static_cast<std::size_t>(end - p) - tag.size() + 1, tag[0]);
    if (!p) break;
    if (std::string_view(p, tag.size()) == tag) return static_cast<std::string_view::size_type>(p - text.data());
    ++p;
  }
  return std::string_view::npos;
}

bool IsCWideSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

}  // namespace

bool SplitUrl(const std::u16string& url, std::u16string& host, std::u16string& path) {
  if (url.empty()) return false;
  std::u16string rest = url;
  const std::u16string::size_type scheme = rest.find(u"http://");
  if (scheme != std::u16string::npos) rest.erase(0, scheme + 7);
  const std::u16string::size_type slash = rest.find(u'/');
  if (slash == std::u16string::npos) {
    host = rest;
    return true;
  }
  host = rest.substr(0, slash);
  path = rest.substr(slash);
  return true;
}

int SplitHostPort(std::u16string& host) {
  const std::u16string::size_type colon = host.find(u':');
  if (colon == std::u16string::npos) return 0;
  std::u16string::size_type i = colon + 1;
  while (i < host.size() && IsCWideSpace(host[i])) ++i;
  bool negative = false;
  if (i < host.size() && (host[i] == u'+' || host[i] == u'-')) {
    negative = host[i] == u'-';
    ++i;
  }
  // Accumulate as a negative number so INT_MIN is reachable; saturate on overflow.
  long long value = 0;
  for (; i < host.size() && host[i] >= u'0' && host[i] <= u'9'; ++i) {
    value = value * 10 - (host[i] - u'0');
    if (value < static_cast<long long>(INT_MIN)) value = static_cast<long long>(INT_MIN) - 1;
  }
  host.erase(colon);
  if (negative) return value < INT_MIN ? INT_MIN : static_cast<int>(value);
  if (value < -static_cast<long long>(INT_MAX)) return INT_MAX;
  return static_cast<int>(-value);
}

std::u16string TitleRequestHeaders(std::u16string_view host) {
  std::u16string block = u"Referer: ";
  block += host;
  block += u"\r\nContent-Type: application/x-www-form-urlencoded\r\n";
  block += u"Accept: */*\r\n";
  block += u"Connection: Keep-Alive\r\n\r\n";
  return block;
}

std::optional<std::string> FindTitleInBody(std::string_view body) {
  const std::string_view::size_type open = body.find(kOpenTag);
  if (open == std::string_view::npos) return std::nullopt;
  const std::string_view::size_type start = open + kOpenTag.size();
  const std::string_view::size_type close = body.find(kCloseTag, start);
  if (close == std::string_view::npos || close - start > kMaxTitleBytes) return std::nullopt;
  return std::string(body.substr(start, close - start));
}

void TitleScanner::FeedChunk(const char* data, std::size_t size) {
  const char* zero = size ? FindByte(data, size, '\0') : nullptr;
  const std::size_t used = zero ? static_cast<std::size_t>(zero - data) : size;
  Feed(std::string_view(data, used));
}

void TitleScanner::Feed(std::string_view text) {
  if (m_state == State::kSeekOpen) {
    // An opening tag that starts in the carried bytes ends within the first six new ones.
    std::string seam = m_strCarry;
    seam.append(text.substr(0, kOpenTag.size() - 1));
    std::string_view::size_type behind = std::string_view::npos;
    const std::string::size_type at_seam = seam.find(kOpenTag);
    if (at_seam != std::string::npos) {
      behind = at_seam + kOpenTag.size() - m_strCarry.size();
    } else {
      const std::string_view::size_type at = FindTag(text, kOpenTag);
      if (at != std::string_view::npos) behind = at + kOpenTag.size();
    }
    if (behind == std::string_view::npos) {
      const std::size_t keep = kOpenTag.size() - 1;
      if (text.size() >= keep) {
        m_strCarry.assign(text.substr(text.size() - keep));
      } else {
        m_strCarry.append(text);
        if (m_strCarry.size() > keep) m_strCarry.erase(0, m_strCarry.size() - keep);
      }
      return;
    }
    m_strCarry.clear();
    m_strCarry.shrink_to_fit();
    m_state = State::kSeekClose;
    text.remove_prefix(behind);
  }
  if (m_state == State::kSeekClose) {
    // A closing tag may start in the last seven bytes already held. Only what a closing tag
    // starting within the bound can need is taken in: at most kMaxTitleBytes plus the tag.
    const std::size_t from = m_strTitle.size() >= kCloseTag.size() - 1 ? m_strTitle.size() - (kCloseTag.size() - 1) : 0;
    const std::size_t room = kMaxTitleBytes + kCloseTag.size() - m_strTitle.size();
    m_strTitle.append(text.substr(0, room));
    const std::string::size_type close = m_strTitle.find(kCloseTag, from);
    if (close != std::string::npos && close <= kMaxTitleBytes) {
      m_strTitle.resize(close);
      m_strTitle.shrink_to_fit();
      m_state = State::kFound;
    } else if (close != std::string::npos || m_strTitle.size() == kMaxTitleBytes + kCloseTag.size()) {
      // No closing tag within the bound: the page has no title.
      m_strTitle.clear();
      m_strTitle.shrink_to_fit();
      m_state = State::kNoTitle;
    }
  }
}

std::optional<std::string> TitleScanner::Title() const {
  if (m_state != State::kFound) return std::nullopt;
  return m_strTitle;
}

}  // namespace qv::game
