#include "game/title_fetch.h"

#include <climits>
#include <cstring>

namespace {

constexpr std::string_view kOpenTag = "<title>";
constexpr std::string_view kCloseTag = "</title>";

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
  const void* zero = size ? std::memchr(data, 0, size) : nullptr;
  const std::size_t used = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - data) : size;
  Feed(std::string_view(data, used));
}

void TitleScanner::Feed(std::string_view text) {
  if (state_ == State::kSeekOpen) {
    // An opening tag that starts in the carried bytes ends within the first six new ones.
    std::string seam = carry_;
    seam.append(text.substr(0, kOpenTag.size() - 1));
    std::string_view::size_type behind = std::string_view::npos;
    const std::string::size_type at_seam = seam.find(kOpenTag);
    if (at_seam != std::string::npos) {
      behind = at_seam + kOpenTag.size() - carry_.size();
    } else {
      const std::string_view::size_type at = text.find(kOpenTag);
      if (at != std::string_view::npos) behind = at + kOpenTag.size();
    }
    if (behind == std::string_view::npos) {
      const std::size_t keep = kOpenTag.size() - 1;
      if (text.size() >= keep) {
        carry_.assign(text.substr(text.size() - keep));
      } else {
        carry_.append(text);
        if (carry_.size() > keep) carry_.erase(0, carry_.size() - keep);
      }
      return;
    }
    carry_.clear();
    carry_.shrink_to_fit();
    state_ = State::kSeekClose;
    text.remove_prefix(behind);
  }
  if (state_ == State::kSeekClose) {
    // A closing tag may start in the last seven bytes already held. Only what a closing tag
    // starting within the bound can need is taken in: at most kMaxTitleBytes plus the tag.
    const std::size_t from = title_.size() >= kCloseTag.size() - 1 ? title_.size() - (kCloseTag.size() - 1) : 0;
    const std::size_t room = kMaxTitleBytes + kCloseTag.size() - title_.size();
    title_.append(text.substr(0, room));
    const std::string::size_type close = title_.find(kCloseTag, from);
    if (close != std::string::npos && close <= kMaxTitleBytes) {
      title_.resize(close);
      title_.shrink_to_fit();
      state_ = State::kFound;
    } else if (close != std::string::npos || title_.size() == kMaxTitleBytes + kCloseTag.size()) {
      // No closing tag within the bound: the page has no title.
      title_.clear();
      title_.shrink_to_fit();
      state_ = State::kNoTitle;
    }
  }
}

std::optional<std::string> TitleScanner::Title() const {
  if (state_ != State::kFound) return std::nullopt;
  return title_;
}
