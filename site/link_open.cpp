/*
 * Decides how a web link is opened, without starting anything itself. ChooseInternetExplorer
 * settles on a program file; PlanLinkOpen takes that path, refuses unsuitable addresses, encodes
 * the rest, and either quotes the result as the program's argument or leaves it to the default
 * browser. The syntax check has to see the raw address, because encoding first would turn a
 * forbidden character in the host, such as a space, into an acceptable escape. The disk is reached
 * only through the isFile function that the caller passes in.
 */
#include "site/link_open.h"

#include <cstdint>

#include "site/address_text.h"
#include "site/command_line.h"

namespace qv::site {

namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c; }

// The prefix must already be in lower case, since only the text is folded.
bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Lower(text[i]) != prefix[i]) return false;
  return true;
}

bool IsUsableProgramPath(const std::u16string& path, const std::function<bool(const std::u16string&)>& isFile) {
  // The order matters: isFile is asked only about a full path that fits, so a bare name is never
  // looked up in the current folder.
  return !path.empty() && path.size() <= kMaxProgramPath && IsFullWindowsPath(path) && isFile(path);
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsHexDigit(char16_t c) { return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// A character of a host name or of user information, one at a time ("%" is checked with the
// two characters after it by the callers).
bool IsNameCharacter(char16_t c) {
  if (IsAsciiLetter(c) || IsDigit(c) || c > 0x7F) return true;
  return std::u16string_view(u"-._~!$&'()*+,;=").find(c) != std::u16string_view::npos;
}

// Letters, digits, the marks above and percent escapes; extra adds characters allowed besides.
bool IsNameText(std::u16string_view text, std::u16string_view extra) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'%') {
      // The length test comes first so that no digit is read past the end: in "h%2" the "%" is at
      // 1, and 1 + 2 reaches the size of 3.
      if (i + 2 >= text.size() || !IsHexDigit(text[i + 1]) || !IsHexDigit(text[i + 2])) return false;
      i += 2;
    } else if (!IsNameCharacter(c) && extra.find(c) == std::u16string_view::npos) {
      return false;
    }
  }
  return true;
}

// host [":" port], the host part after any user information.
bool IsHostAndPort(std::u16string_view text) {
  std::u16string_view host = text, port;
  if (!text.empty() && text.front() == u'[') {
    const std::size_t close = text.find(u']');
    // A bracket that closes at position 1 is the empty literal "[]".
    if (close == std::u16string_view::npos || close == 1) return false;
    for (char16_t c : text.substr(1, close - 1))
      if (!IsHexDigit(c) && c != u':' && c != u'.') return false;
    // Only a port may follow the bracket: "[::1]:80" leaves ":80" and so the port "80", while
    // "[::1]x" is refused.
    const std::u16string_view rest = text.substr(close + 1);
    if (!rest.empty() && rest.front() != u':') return false;
    port = rest.empty() ? rest : rest.substr(1);
  } else {
    const std::size_t colon = text.find(u':');
    // The first colon splits the text, so any further one lands in the port and fails the digit
    // check: "a:1:2" gives the port "1:2".
    if (colon != std::u16string_view::npos) {
      host = text.substr(0, colon);
      port = text.substr(colon + 1);
    }
    if (host.empty() || !IsNameText(host, u"")) return false;
  }
  for (char16_t c : port)
    if (!IsDigit(c)) return false;
  return true;
}

}  // namespace

bool IsFullWindowsPath(std::u16string_view path) {
  if (path.size() >= 3 && ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z')) &&
      path[1] == u':' && path[2] == u'\\')
    return true;
  // "\\server\share": two backslashes and a server name; "\\?\" and "\\.\" device forms are not
  // program paths.
  return path.size() >= 3 && path[0] == u'\\' && path[1] == u'\\' && path[2] != u'\\' && path[2] != u'?' &&
         path[2] != u'.';
}

bool IsAbsoluteWebAddress(std::u16string_view address) {
  std::size_t scheme = 0;
  if (StartsWithIgnoringCase(address, u"http://"))
    scheme = 7;
  else if (StartsWithIgnoringCase(address, u"https://"))
    scheme = 8;
  else
    return false;
  const std::u16string_view rest = address.substr(scheme);
  const std::u16string_view authority = rest.substr(0, rest.find_first_of(u"/?#"));
  // Splitting at the last "@" leaves any earlier one in the user information, where it is not an
  // allowed character, so "a@b@h" is refused.
  const std::size_t at = authority.rfind(u'@');
  if (at != std::u16string_view::npos && !IsNameText(authority.substr(0, at), u":")) return false;
  return IsHostAndPort(at == std::u16string_view::npos ? authority : authority.substr(at + 1));
}

std::u16string ChooseInternetExplorer(const std::optional<std::u16string>& registered,
                                      const std::optional<std::u16string>& programFiles,
                                      const std::function<bool(const std::u16string&)>& isFile) {
  if (registered) {
    std::u16string path = *registered;
    // A lone quote is both front and back of the text; the length test leaves it in place, and it
    // then fails as a path.
    if (path.size() >= 2 && path.front() == u'"' && path.back() == u'"') path = path.substr(1, path.size() - 2);
    if (IsUsableProgramPath(path, isFile)) return path;
  }
  if (programFiles && !programFiles->empty()) {
    std::u16string path = *programFiles;
    // Without this, a folder given as "C:\Program Files\" would yield a doubled backslash.
    if (path.back() == u'\\') path.pop_back();
    path += u"\\Internet Explorer\\iexplore.exe";
    if (IsUsableProgramPath(path, isFile)) return path;
  }
  return std::u16string();
}

std::optional<std::u16string> EncodeLinkAddress(std::u16string_view address) {
  if (HasControlCharacter(address)) return std::nullopt;
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string out;
  out.reserve(address.size());
  auto escape = [&](uint32_t byte) {
    // The value must be below 256, because its upper half is used as an index into the sixteen
    // digits.
    out += u'%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  };
  for (std::size_t i = 0; i < address.size(); ++i) {
    const char16_t c = address[i];
    if (c == u'%') {
      // For a complete escape only the "%" is copied here; its digits follow in the next two
      // rounds as ordinary characters. So "%41" stays as it is, while "%4" becomes "%254".
      const bool escaped = i + 2 < address.size() && IsHexDigit(address[i + 1]) && IsHexDigit(address[i + 2]);
      if (escaped) {
        out += c;
      } else {
        escape(u'%');
      }
      continue;
    }
    if (c < 0x80) {
      if (IsAsciiLetter(c) || IsDigit(c) ||
          std::u16string_view(u"-._~:/?#[]@!$&'()*+,;=").find(c) != std::u16string_view::npos)
        out += c;
      else
        escape(c);
      continue;
    }
    // UTF-8 bytes of the code point; a surrogate must come as a pair.
    uint32_t cp = c;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= address.size() || address[i + 1] < 0xDC00 || address[i + 1] > 0xDFFF) return std::nullopt;
      // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      cp = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(address[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return std::nullopt;
    }
    // The size of the code point sets the number of bytes, and the last byte is common to all
    // three lengths. U+4F8B takes the middle branch: E4, BE, then 8B below.
    if (cp < 0x800) {
      escape(0xC0 | (cp >> 6));
    } else if (cp < 0x10000) {
      escape(0xE0 | (cp >> 12));
      escape(0x80 | ((cp >> 6) & 0x3F));
    } else {
      escape(0xF0 | (cp >> 18));
      escape(0x80 | ((cp >> 12) & 0x3F));
      escape(0x80 | ((cp >> 6) & 0x3F));
    }
    escape(0x80 | (cp & 0x3F));
  }
  return out;
}

LinkOpenPlan PlanLinkOpen(std::u16string_view address, std::u16string_view iexplore) {
  LinkOpenPlan plan;
  // IsAbsoluteWebAddress looks no further than the host, so a control character in the path needs
  // its own check.
  if (HasControlCharacter(address) || !IsAbsoluteWebAddress(address)) return plan;
  const std::optional<std::u16string> encoded = EncodeLinkAddress(address);
  if (!encoded) return plan;
  if (!iexplore.empty()) {
    plan.kind = LinkOpenKind::kProgram;
    plan.file = std::u16string(iexplore);
    // The encoded address holds neither quotes nor backslashes, so quoting adds just the
    // surrounding pair.
    plan.parameters = QuoteCommandLineArgument(*encoded);
  } else {
    plan.kind = LinkOpenKind::kDefaultBrowser;
    plan.file = *encoded;
  }
  return plan;
}

}  // namespace qv::site
