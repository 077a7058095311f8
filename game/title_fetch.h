// Page-title fetch, the portable half: splitting the game address into the request parts,
// the request's header block, and the search for the page title while the body arrives.
// No <windows.h> here; title_fetch_win.{h,cpp} does the HTTP exchange with WinInet.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qv::game {

// Splits a game address into host (with its ":port" if any) and path. The first occurrence of the
// build's scheme ("http://", or "https://" when all hosts are https: qv::site::kUrlScheme)
// anywhere in the address is cut off together with everything before it; another scheme stays.
// Host is the text before the first "/", path the rest from that "/" on (query included).
// Returns false only for an empty address, leaving host and path untouched; path is also left
// untouched when the address has no "/" after the scheme.
bool SplitUrl(const std::u16string& url, std::u16string& host, std::u16string& path);

// Cuts ":port" off host and returns the port: the decimal number at the start of the text after
// the first ":", read the way the C library reads a wide string as an integer (leading white
// space and a sign accepted, 0 without digits, saturated at the 32-bit limits). Without ":" the
// host stays whole and the port is 0 (the default port of the HTTP service).
int SplitHostPort(std::u16string& host);

// The extra request headers of the title request, naming the bare host as the referrer.
std::u16string TitleRequestHeaders(std::u16string_view host);

// The most the fetcher reads of the body at a time: the size of each chunk the scanner is fed.
constexpr std::size_t kTitleChunkBytes = 10240;

// The longest title kept, in bytes between the tags. A closing tag that does not start within
// this many bytes behind the opening tag is not looked for: the page has no title.
constexpr std::size_t kMaxTitleBytes = 1048576;

// The text between the first "<title>" of a body and the first "</title>" behind it, or nothing
// when either tag is missing or the text between them is longer than kMaxTitleBytes. Tags are
// matched byte for byte, letter case significant.
std::optional<std::string> FindTitleInBody(std::string_view body);

// Searches for the page title while the body arrives chunk by chunk, with the result that
// FindTitleInBody would give on the whole body. Before "<title>" is seen only the last six bytes
// are kept; after it, only the bytes behind the opening tag (the title candidate), never more than
// kMaxTitleBytes plus the closing tag's length. Once the first complete title has been found, or
// the candidate has passed the bound without a closing tag (no title then), the rest of the body
// is ignored and Done() tells the reader to stop.
class TitleScanner {
 public:
  // One chunk as read from the network: only its bytes before its first zero byte count.
  void FeedChunk(const char* data, std::size_t size);
  // Text that belongs to the body as it stands (no zero-byte rule applied here).
  void Feed(std::string_view text);

  bool Done() const { return m_state == State::Found || m_state == State::NoTitle; }
  // The title once Done() after a complete title; nothing before, nothing past the bound.
  std::optional<std::string> Title() const;
  // Bytes held now, for the memory bound.
  std::size_t HeldBytes() const { return m_nCarrySize + m_strTitle.size(); }

 private:
  enum class State { SeekOpen, SeekClose, Found, NoTitle };
  // Takes text of the body; `open` is the offset of the first "<title>" in it when that is known
  // already (npos: none), looked for only while seeking the opening tag.
  void Take(std::string_view text, std::string_view::size_type open);

  State m_state = State::SeekOpen;
  char m_carry[6] = {};          // last bytes of the body seen while looking for "<title>"
  std::size_t m_nCarrySize = 0;  // how many of them (at most 6)
  std::string m_strTitle;        // bytes behind "<title>": the title candidate
};

}  // namespace qv::game
