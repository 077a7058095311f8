#include "site/shell_open_win.h"

#include <shellapi.h>

#include <memory>
#include <string>

#include "site/address_text.h"
#include "site/link_open.h"
#include "toolkit/base/wide.h"

namespace qv::site {

namespace {

// The longest registry value read, in bytes: far more than any path the launcher would use.
constexpr DWORD kMaxValueBytes = 64 * 1024;

bool IsFile(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(qv::AsWide(path.c_str()));
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::wstring> Expand(const std::wstring& text) {
  const DWORD n = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
  if (n == 0 || n > kMaxValueBytes / sizeof(wchar_t)) return std::nullopt;
  std::unique_ptr<wchar_t[]> buffer(new wchar_t[n]);
  const DWORD written = ExpandEnvironmentStringsW(text.c_str(), buffer.get(), n);
  if (written == 0 || written > n) return std::nullopt;  // the environment changed in between
  buffer[n - 1] = L'\0';
  return std::wstring(buffer.get());
}

HINSTANCE Refused() { return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_NOASSOC)); }

}  // namespace

// On 64-bit Windows this 32-bit process reads the 32-bit view of the registry and gets the 32-bit
// Program Files folder, so both name the 32-bit Internet Explorer.
IexploreLookup SystemIexploreLookup() {
  IexploreLookup lookup{HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE",
                        std::nullopt};
  wchar_t folder[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(L"ProgramFiles", folder, MAX_PATH);
  if (n > 0 && n < MAX_PATH) lookup.programFiles = std::wstring(folder, n);
  return lookup;
}

std::optional<std::wstring> ReadDefaultString(HKEY root, const std::wstring& subkey) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
  DWORD type = 0, size = 0;
  std::optional<std::wstring> out;
  if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && size <= kMaxValueBytes) {
    // One wide character more than the value, so the text always ends in a zero even when the
    // stored value carries none.
    const DWORD chars = size / sizeof(wchar_t) + 1;
    std::unique_ptr<wchar_t[]> buffer(new wchar_t[chars]());
    DWORD got = size;
    if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer.get()), &got) == ERROR_SUCCESS &&
        got <= size && (type == REG_SZ || type == REG_EXPAND_SZ)) {
      buffer[chars - 1] = L'\0';
      std::wstring text(buffer.get());
      out = type == REG_EXPAND_SZ ? Expand(text) : std::optional<std::wstring>(text);
    }
  }
  RegCloseKey(key);
  return out;
}

std::wstring FindInternetExplorer(const IexploreLookup& lookup) {
  std::optional<std::u16string> registered, programFiles;
  if (std::optional<std::wstring> value = ReadDefaultString(lookup.root, lookup.appPathsKey))
    registered = qv::ToUtf16(*value);
  if (lookup.programFiles) programFiles = qv::ToUtf16(*lookup.programFiles);
  return qv::ToWide(ChooseInternetExplorer(registered, programFiles, IsFile));
}

HINSTANCE OpenLink(const wchar_t* address, int showCommand, const IexploreLookup& lookup) {
  const std::u16string text = qv::AsUtf16(address ? address : L"");
  // An address with a control character is refused before any lookup or command line.
  if (HasControlCharacter(text)) return Refused();
  const LinkOpenPlan plan = PlanLinkOpen(text, qv::ToUtf16(FindInternetExplorer(lookup)));
  switch (plan.kind) {
    case LinkOpenKind::kProgram:
      return ShellExecuteW(nullptr, L"open", qv::AsWide(plan.file.c_str()), qv::AsWide(plan.parameters.c_str()),
                           nullptr, showCommand);
    case LinkOpenKind::kDefaultBrowser:
      return ShellExecuteW(nullptr, L"open", qv::AsWide(plan.file.c_str()), nullptr, nullptr, showCommand);
    case LinkOpenKind::kNothing: break;
  }
  return Refused();
}

HINSTANCE OpenInInternetExplorer(const wchar_t* address, int showCommand) {
  return OpenLink(address, showCommand, SystemIexploreLookup());
}

}  // namespace qv::site
