#include "login/desktop_shortcut_win.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cwchar>

#include "toolkit/base/com_ptr_win.h"

namespace qv::login {

namespace {

// Appends text to a zero-terminated path of `capacity` characters; false when it would not fit.
bool AppendBounded(wchar_t* path, size_t capacity, const wchar_t* text) {
  size_t have = wcslen(path), add = wcslen(text);
  // Equality is refused because the terminator needs a place: with capacity 260, 255 + 4 fits and
  // 256 + 4 does not.
  if (have + add >= capacity) return false;
  wmemcpy(path + have, text, add + 1);
  return true;
}

}  // namespace

bool CreateDesktopShortcut() {
  wchar_t target[MAX_PATH] = {};
  wchar_t link[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, target, MAX_PATH);
  if (!SHGetSpecialFolderPathW(nullptr, link, CSIDL_COMMON_DESKTOPDIRECTORY, FALSE)) return false;
  if (!AppendBounded(link, MAX_PATH, L"\\") || !AppendBounded(link, MAX_PATH, L"Quorvane") ||
      !AppendBounded(link, MAX_PATH, L".lnk")) {
    return false;
  }

  qv::com::ComPtr<IShellLinkW> shell_link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, shell_link.PutVoid())) ||
      !shell_link) {
    return false;
  }
  shell_link->SetPath(target);
  qv::com::ComPtr<IPersistFile> file;
  if (FAILED(shell_link->QueryInterface(IID_IPersistFile, file.PutVoid())) || !file) return false;
  file->Save(link, TRUE);
  return true;
}

}  // namespace qv::login
