// How a link is opened, the portable half: which Internet Explorer program file to start (always
// by its full path, never by a name the system would search for), and what to do with an
// address when there is none. shell_open_win.{h,cpp} looks the candidates up and starts it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qv::site {

// The longest program path used: a path must fit MAX_PATH (260) with its terminating zero.
constexpr std::size_t kMaxProgramPath = 259;

// True for a fully qualified Windows path: a drive letter, a colon and a backslash ("C:\..."),
// or a UNC name ("\\server\share..."). Anything else would be resolved against the current
// folder or searched for.
bool IsFullWindowsPath(std::u16string_view path);

// True for an absolute web address with a host, the only kind of address a link opens:
// "http://" or "https://" (the scheme in any letter case) at its very start, then the host part,
// which runs to the first "/", "?", "#" or the end:
//   [user information "@"] host [":" port]
// The host is a bracketed IPv6 literal (hexadecimal digits, ":" and "." only) or a name of at
// least one character made of letters, digits, "-._~!$&'()*+,;=", "%" with two hexadecimal
// digits, and characters above U+007F (names that are not ASCII); the port is decimal digits
// (possibly none). A backslash, space, quote or control character anywhere in the host part
// refuses the address. Whatever passes starts with the scheme, so a program it is handed to can
// never read it as an option, a file or a share.
bool IsAbsoluteWebAddress(std::u16string_view address);

// Internet Explorer's program file, by full path, or empty when there is none:
//   1. the App Paths registration (its default value; one pair of surrounding double quotes is
//      removed) when it is a full path of at most kMaxProgramPath characters naming a file;
//   2. otherwise programFiles + "\Internet Explorer\iexplore.exe" when programFiles (the
//      %ProgramFiles% folder) is a full path, the result fits and names a file.
// isFile tells whether a path names an existing file (not a folder).
std::u16string ChooseInternetExplorer(const std::optional<std::u16string>& registered,
                                      const std::optional<std::u16string>& programFiles,
                                      const std::function<bool(const std::u16string&)>& isFile);

// The address as it is handed on to a browser: every character outside RFC 3986 (space, the
// quote, "<", ">", "\\", "^", "`", "{", "|", "}", characters above U+007F) percent-encoded from its
// UTF-8 bytes with capital hexadecimal digits, and a "%" not followed by two hexadecimal digits as
// "%25"; letters, digits, "-._~", ":/?#[]@", "!$&'()*+,;=" and percent escapes stay as they are.
// Nothing when the address holds a control character or a UTF-16 surrogate without its partner:
// those are refused, not encoded. Whatever comes back is plain printable ASCII without a quote or
// a space, so neither a command line nor a shell's "%1" can split it or read it as more.
std::optional<std::u16string> EncodeLinkAddress(std::u16string_view address);

enum class LinkOpenKind {
  kNothing,         // nothing is started
  kProgram,         // `file` started with `parameters`
  kDefaultBrowser,  // `file` (the address itself) opened with the "open" verb
};

struct LinkOpenPlan {
  LinkOpenKind kind = LinkOpenKind::kNothing;
  std::u16string file;
  std::u16string parameters;
};

// What opening the address does, given Internet Explorer's program file (empty when none):
// anything but an absolute web address with a host (IsAbsoluteWebAddress), and any address
// holding a control character or a lone surrogate, opens nothing; the address handed on is
// EncodeLinkAddress's: with Internet Explorer it is its one quoted argument; without it, it
// opens in the system's default browser.
LinkOpenPlan PlanLinkOpen(std::u16string_view address, std::u16string_view iexplore);

}  // namespace qv::site
