// Opening a web address in Internet Explorer.
#pragma once
#include <windows.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>

#include "site/endpoints.h"
#include "toolkit/base/wide.h"

namespace qv::site {

// Where Internet Explorer is looked for: the default value of an App Paths key and a Program
// Files folder. The launcher uses SystemIexploreLookup(); tests point it elsewhere.
struct IexploreLookup {
  HKEY root;
  std::wstring appPathsKey;
  std::optional<std::wstring> programFiles;
};

// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\IEXPLORE.EXE and the
// %ProgramFiles% folder of this process.
IexploreLookup SystemIexploreLookup();

// The default value of root\subkey when it is a string (REG_SZ, or REG_EXPAND_SZ with its
// environment references expanded); nothing when the key, the value or its text is missing.
std::optional<std::wstring> ReadDefaultString(HKEY root, const std::wstring& subkey);

// Internet Explorer's program file by full path (see ChooseInternetExplorer), or empty.
std::wstring FindInternetExplorer(const IexploreLookup& lookup);

// Opens the address as PlanLinkOpen decides with the Internet Explorer found through lookup.
// Only an absolute http or https address with a host (IsAbsoluteWebAddress) opens anything, and
// what is handed on is the address with every character outside RFC 3986 percent-encoded
// (EncodeLinkAddress: no quote, space or character above U+007F is left): ShellExecuteW with no
// owner window, verb "open", the program file by its full path, that address as its one quoted
// parameter, no directory and the caller's show command; without Internet Explorer that address
// goes to ShellExecuteW itself (the system's default browser, whose command puts it into "%1").
// Nothing is started for any other address, with Internet Explorer or without. The result is
// returned for the callers' hooks; nobody looks at it.
HINSTANCE OpenLink(const wchar_t* address, int showCommand, const IexploreLookup& lookup);

// OpenLink with the system's lookup. The address may come from a web page (the new-window
// requests of the login pane and of the game window come here too): it is passed only when it
// starts with the web scheme, and as exactly one argument, so it can never be read as a switch,
// a file or a share, nor add further arguments; and Internet Explorer is started by its full
// path only, so no program planted under its name in the current folder or beside the exe is
// ever run.
HINSTANCE OpenInInternetExplorer(const wchar_t* address, int showCommand);

// The link buttons' part of a window's click handling: a click on one of the window's own link
// buttons (`buttons`, found by their names; SiteButtonAddress knows each) opens the portal page
// it names in Internet Explorer with the window's show command, and true says the click was
// taken. False, and nothing opened, for any other control.
template <typename Control>
bool OpenSiteButtonPage(const Control* sender, std::initializer_list<const Control*> buttons, int showCommand) {
  if (!sender || std::find(buttons.begin(), buttons.end(), sender) == buttons.end()) return false;
  const char16_t* address = SiteButtonAddress(sender->GetName());
  if (!address) return false;
  OpenInInternetExplorer(qv::AsWide(address), showCommand);
  return true;
}

}  // namespace qv::site
