#include "game/title_fetch.h"

#include "site/hosts_config.h"

#include <climits>
#include <cstdint>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>

namespace qv::game {

#endif

namespace {

constexpr std::string_view kOpenTag = "<title>";
constexpr std::string_view kCloseTag = "</title>";

// Whether one of the eight bytes of `x` is zero.
constexpr bool HasZeroByte(std::uint64_t x) { return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0; }

// The first `c` in [p, p + n), or null; eight bytes at a time. The fetch scans every byte of the
// page, and the C library's memchr is a plain byte loop in some runtimes (Wine's msvcrt).
const char* FindByte(const char* p, std::size_t n, char c) {
  const std::uint64_t pattern = 0x0101010101010101ull * static_cast<unsigned char>(c);
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if (HasZeroByte(w ^ pattern)) break;  // c is among these eight
    p += 8;
    n -= 8;
  }
  for (; n > 0; --n, ++p)
    if (*p == c) return p;
  return nullptr;
}

// The first zero byte or `c` in [p, p + n), or null: the two searches of a chunk in one pass,
// eight bytes at a time.
const char* FindZeroOrByteWords(const char* p, std::size_t n, char c) {
  const std::uint64_t pattern = 0x0101010101010101ull * static_cast<unsigned char>(c);
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if (HasZeroByte(w) || HasZeroByte(w ^ pattern)) break;
    p += 8;
    n -= 8;
  }
  for (; n > 0; --n, ++p)
    if (*p == '\0' || *p == c) return p;
  return nullptr;
}

#if defined(__i386__) || defined(__x86_64__)
// The same sixteen bytes at a time with SSE2, which the program is not compiled for (it runs on
// 32-bit processors without it), used where the processor has it: nearly every byte of a page
// passes this loop, and the word loop above costs about a tenth of a 200 MB fetch under Wine.
// The stack is realigned on entry: 32-bit Windows code keeps it aligned to four bytes only.
#if defined(__i386__)
__attribute__((target("sse2"), force_align_arg_pointer))
#endif
const char*
FindZeroOrByteSse2(const char* p, std::size_t n, char c) {
  const __m128i zero = _mm_setzero_si128(), pattern = _mm_set1_epi8(c);
  while (n >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, pattern)));
    if (hits) return p + __builtin_ctz(static_cast<unsigned>(hits));
    p += 16;
    n -= 16;
  }
  return FindZeroOrByteWords(p, n, c);
}

const bool kHasSse2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2") != 0;
}();

const char* FindZeroOrByte(const char* p, std::size_t n, char c) {
  return kHasSse2 ? FindZeroOrByteSse2(p, n, c) : FindZeroOrByteWords(p, n, c);
}
#else
const char* FindZeroOrByte(const char* p, std::size_t n, char c) { return FindZeroOrByteWords(p, n, c); }
#endif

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
  // The build's scheme (site/endpoints.h), kept a literal here: "http://" unless all hosts are https.
  const std::u16string::size_type scheme = rest.find(u"" QV_URL_SCHEME_TEXT);
  if (scheme != std::u16string::npos) rest.erase(0, scheme + (sizeof(QV_URL_SCHEME_TEXT) - 1));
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
  if (m_state != State::SeekOpen) {
    const char* zero = size ? FindByte(data, size, '\0') : nullptr;
    Take(std::string_view(data, zero ? static_cast<std::size_t>(zero - data) : size), std::string_view::npos);
    return;
  }
  // Before the opening tag (nearly the whole page): one pass over the chunk finds both its first
  // zero byte, which ends what counts of it, and the first "<title>" before that.
  const char* const end = data + size;
  std::size_t used = size, open = std::string_view::npos;
  for (const char* p = data; p < end;) {
    const char* q = FindZeroOrByte(p, static_cast<std::size_t>(end - p), kOpenTag[0]);
    if (!q) break;
    if (*q == '\0') {
      used = static_cast<std::size_t>(q - data);
      break;
    }
    if (static_cast<std::size_t>(end - q) >= kOpenTag.size() && std::string_view(q, kOpenTag.size()) == kOpenTag) {
      open = static_cast<std::size_t>(q - data);
      const std::size_t behind = open + kOpenTag.size();
      const char* zero = FindByte(data + behind, size - behind, '\0');
      if (zero) used = static_cast<std::size_t>(zero - data);
      break;
    }
    p = q + 1;
  }
  Take(std::string_view(data, used), open);
}

void TitleScanner::Feed(std::string_view text) {
  Take(text, m_state == State::SeekOpen ? FindTag(text, kOpenTag) : std::string_view::npos);
}

void TitleScanner::Take(std::string_view text, std::string_view::size_type open) {
  if (m_state == State::SeekOpen) {
    // An opening tag that starts in the carried bytes ends within the first six new ones; it comes
    // before any in the new bytes. The seam is at most twelve bytes, on the stack.
    constexpr std::size_t keep = kOpenTag.size() - 1;
    char seam[2 * keep];
    const std::size_t head = text.size() < keep ? text.size() : keep;
    std::memcpy(seam, m_carry, m_nCarrySize);
    std::memcpy(seam + m_nCarrySize, text.data(), head);
    std::string_view::size_type behind = std::string_view::npos;
    const std::string_view::size_type at_seam = std::string_view(seam, m_nCarrySize + head).find(kOpenTag);
    if (at_seam != std::string_view::npos) {
      behind = at_seam + kOpenTag.size() - m_nCarrySize;
    } else if (open != std::string_view::npos) {
      behind = open + kOpenTag.size();
    }
    if (behind == std::string_view::npos) {
      // The last six bytes of the body so far.
      const std::size_t total = m_nCarrySize + text.size();
      const std::size_t n = total < keep ? total : keep;
      if (text.size() >= n) {
        std::memcpy(m_carry, text.data() + text.size() - n, n);
      } else {
        const std::size_t from_carry = n - text.size();
        std::memmove(m_carry, m_carry + m_nCarrySize - from_carry, from_carry);
        std::memcpy(m_carry + from_carry, text.data(), text.size());
      }
      m_nCarrySize = n;
      return;
    }
    m_nCarrySize = 0;
    m_state = State::SeekClose;
    text.remove_prefix(behind);
  }
  if (m_state == State::SeekClose) {
    // A closing tag may start in the last seven bytes already held. Only what a closing tag
    // starting within the bound can need is taken in: at most kMaxTitleBytes plus the tag.
    const std::size_t from = m_strTitle.size() >= kCloseTag.size() - 1 ? m_strTitle.size() - (kCloseTag.size() - 1) : 0;
    const std::size_t room = kMaxTitleBytes + kCloseTag.size() - m_strTitle.size();
    m_strTitle.append(text.substr(0, room));
    const std::string::size_type close = m_strTitle.find(kCloseTag, from);
    if (close != std::string::npos && close <= kMaxTitleBytes) {
      m_strTitle.resize(close);
      m_strTitle.shrink_to_fit();
      m_state = State::Found;
    } else if (close != std::string::npos || m_strTitle.size() == kMaxTitleBytes + kCloseTag.size()) {
      // No closing tag within the bound: the page has no title.
      m_strTitle.clear();
      m_strTitle.shrink_to_fit();
      m_state = State::NoTitle;
    }
  }
}

std::optional<std::string> TitleScanner::Title() const {
  if (m_state != State::Found) return std::nullopt;
  return m_strTitle;
}

}  // namespace qv::game
