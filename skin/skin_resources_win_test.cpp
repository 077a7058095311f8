// The executable's resources as Windows sees them: the skin archive, the two popup menus, the
// icon group, the manifest and the version record, all linked in from qv_skin_resources.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cwctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "skin/resource.h"
#include "testing/testsupport/wine_differs.h"

namespace {

// A view that owns nothing: data points into the loaded module and stays good as long as the
// module is loaded. The defaults, null and 0, stand for a resource that was not found.
struct Bytes {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

// The resource's bytes, found with the given language only.
Bytes ResourceBytes(LPCWSTR type, LPCWSTR name, WORD language) {
  // A null name gives the module of the running executable, so the resources examined are those
  // linked into this test program.
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC res = FindResourceExW(module, type, name, language);
  if (!res) return {};
  HGLOBAL mem = LoadResource(module, res);
  if (!mem) return {};
  // LockResource only turns the handle into a pointer; there is nothing to unlock or free
  // afterwards.
  return {static_cast<const std::uint8_t*>(LockResource(mem)), SizeofResource(module, res)};
}

// param carries the address of the caller's vector through the Windows callback. Returning TRUE
// keeps the enumeration going, so that a second language would be seen.
BOOL CALLBACK CollectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) {
  reinterpret_cast<std::vector<WORD>*>(param)->push_back(language);
  return TRUE;
}

// A resource that does not exist gives an empty list. Comparing the result with a list of one
// language therefore checks two things: the resource is there, and it is there in that language
// alone.
std::vector<WORD> Languages(LPCWSTR type, LPCWSTR name) {
  std::vector<WORD> out;
  EnumResourceLanguagesW(GetModuleHandleW(nullptr), type, name, CollectLanguage, reinterpret_cast<LONG_PTR>(&out));
  return out;
}

// Little-endian. An offset past the end gives 0xFFFF instead of reading outside the resource, so a
// truncated resource fails a comparison. The bytes 90 00 read as 0x0090.
std::uint16_t U16(const Bytes& b, std::size_t off) {
  return off + 2 <= b.size ? static_cast<std::uint16_t>(b.data[off] | (b.data[off + 1] << 8)) : 0xFFFF;
}
// Low half first: the bytes 28 00 00 00 read as 40. Out of range gives all ones, as in U16.
std::uint32_t U32(const Bytes& b, std::size_t off) {
  return off + 4 <= b.size
             ? static_cast<std::uint32_t>(U16(b, off) | (static_cast<std::uint32_t>(U16(b, off + 2)) << 16))
             : 0xFFFFFFFFu;
}

std::vector<std::uint8_t> ReadHostFile(const std::string& path) {
  // The build tree's Unix path; Wine maps the Unix root to drive Z:.
  for (const std::string& p : {path, "Z:" + path}) {
    // The path is tried as it stands and then with the drive, and the first one that opens is
    // used. If neither does, the result is empty, which the caller treats as a failure.
    std::ifstream in(p, std::ios::binary);
    if (in) return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return {};
}

// For test messages only: each unit outside ASCII becomes '?', so different texts may look alike
// here. The comparisons themselves are made on the wide strings.
std::string ToNarrow(const wchar_t* w) {
  std::string out;
  for (; *w; ++w) out += *w < 128 ? static_cast<char>(*w) : '?';
  return out;
}

// MAKELANGID puts the sublanguage above bit 10: simplified Chinese is 2 * 1024 + 4 = 2052, and US
// English below is 1 * 1024 + 9 = 1033. The tests use these numbers directly as well.
const WORD kChinese = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);
const WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

TEST(SkinResources, ArchiveIsZipres129InChineseAndEqualsTheBuiltArchive) {
  EXPECT_EQ(kChinese, 2052);
  // Looked up without a language, which leaves the choice to Windows. The size comparison below
  // ties the result to the resource found by language.
  HRSRC plain = FindResourceW(nullptr, MAKEINTRESOURCEW(IDR_SKIN_ZIP), L"ZIPRES");
  ASSERT_NE(plain, nullptr) << "FindResourceW error " << GetLastError();
  EXPECT_EQ(Languages(L"ZIPRES", MAKEINTRESOURCEW(IDR_SKIN_ZIP)), std::vector<WORD>{2052});
  Bytes zip = ResourceBytes(L"ZIPRES", MAKEINTRESOURCEW(IDR_SKIN_ZIP), kChinese);
  ASSERT_NE(zip.data, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, plain), zip.size);
  std::vector<std::uint8_t> built = ReadHostFile(QV_SKIN_ZIP);
  ASSERT_FALSE(built.empty()) << "cannot read " << QV_SKIN_ZIP;
  // This has to stop the test on a mismatch: std::equal below takes its length from built alone
  // and would read past the end of a shorter resource.
  ASSERT_EQ(zip.size, built.size());
  EXPECT_TRUE(std::equal(built.begin(), built.end(), zip.data)) << "resource bytes differ from " << QV_SKIN_ZIP;
}

// One command of a popup, checked twice: against the bytes of the template and against the menu
// that Windows loads from it.
struct MenuItemRow {
  const wchar_t* text;
  UINT command;
  WORD templateFlags;  // flags in the resource template (MF_END on the last item)
};

// The expected content of one menu resource: a single popup at the top level with its items in
// order. The last item must carry MF_END, because that flag is what closes a popup in the
// template.
struct MenuRow {
  const char* label;
  UINT id;
  const wchar_t* popupText;
  std::vector<MenuItemRow> items;
};

// Reads a standard menu template by offset: header, then the popup, then its items.
void CheckMenuTemplate(const MenuRow& row) {
  Bytes t = ResourceBytes(MAKEINTRESOURCEW(4) /* RT_MENU */, MAKEINTRESOURCEW(row.id), kChinese);
  ASSERT_NE(t.data, nullptr) << "menu not found in language 2052";
  EXPECT_EQ(U16(t, 0), 0) << "template version";
  EXPECT_EQ(U16(t, 2), 0) << "header size";
  // With a header size of 0 the first entry follows straight after the two header words.
  std::size_t off = 4;
  // Reads a zero-terminated UTF-16 text at off and leaves off just past the terminator, where the
  // next entry begins. The calls must therefore follow the order of the template. A text without a
  // terminator ends at the end of the resource.
  auto readText = [&]() {
    std::wstring s;
    while (off + 2 <= t.size) {
      wchar_t c = static_cast<wchar_t>(U16(t, off));
      off += 2;
      if (!c) break;
      s += c;
    }
    return s;
  };
  // A popup entry has flags and text but no command id, so only 2 bytes are skipped before its
  // text; an item has both, so 4 are skipped below. MF_END here says that no second popup follows.
  EXPECT_EQ(U16(t, off), MF_POPUP | MF_END) << "popup flags";
  off += 2;
  EXPECT_EQ(readText(), row.popupText);
  for (const MenuItemRow& item : row.items) {
    SCOPED_TRACE(testing::Message() << "item " << item.command);
    EXPECT_EQ(U16(t, off), item.templateFlags);
    EXPECT_EQ(U16(t, off + 2), item.command);
    off += 4;
    EXPECT_EQ(readText(), item.text);
  }
  // For IDR_MENU_ICON: header 4, popup flags 2, "Icon" with its terminator 10, flags and id 4, two
  // characters with their terminator 6, together 26 bytes. Any padding or extra item would leave
  // off short of the size.
  EXPECT_EQ(off, t.size) << "bytes after the last item";
}

TEST(SkinResources, MenusHoldOnePopupWithTheirItems) {
  const MenuRow rows[] = {
      {"IDR_MENU_SET",
       IDR_MENU_SET,
       L"Set",
       {{L"\u5237\u65B0", ID_SET_REFRESH, 0}, {L"\u6E05\u7406\u7F13\u5B58", ID_SET_CLEARCACHE, MF_END}}},
      {"IDR_MENU_ICON", IDR_MENU_ICON, L"Icon", {{L"\u9000\u51FA", ID_ICON_EXIT, MF_END}}},
  };
  for (const MenuRow& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(Languages(MAKEINTRESOURCEW(4), MAKEINTRESOURCEW(row.id)), std::vector<WORD>{2052});
    CheckMenuTemplate(row);

    // The same menu again, this time through the calls a window would use, which shows that
    // Windows accepts the template and builds the expected menu from it.
    HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(row.id));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 1);
    wchar_t buf[64] = {};
    GetMenuStringW(menu, 0, buf, 64, MF_BYPOSITION);
    EXPECT_STREQ(buf, row.popupText);
    HMENU popup = GetSubMenu(menu, 0);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(GetMenuItemCount(popup), static_cast<int>(row.items.size()));
    for (int i = 0; i < static_cast<int>(row.items.size()); ++i) {
      const MenuItemRow& item = row.items[static_cast<size_t>(i)];
      // Set up anew for each item, because GetMenuItemInfoW overwrites cch with the length of the
      // text. Left as it was, the next item would be given a buffer size that is too small.
      MENUITEMINFOW info = {};
      info.cbSize = sizeof(info);
      info.fMask = MIIM_ID | MIIM_STRING | MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU;
      info.dwTypeData = buf;
      info.cch = 64;
      // TRUE means that i is a position and not a command id, so the order of the items is checked
      // too.
      ASSERT_TRUE(GetMenuItemInfoW(popup, static_cast<UINT>(i), TRUE, &info));
      EXPECT_EQ(info.wID, item.command);
      EXPECT_STREQ(buf, item.text);
      EXPECT_EQ(info.fType, static_cast<UINT>(MFT_STRING));
      EXPECT_EQ(info.fState, 0u) << "enabled and unchecked";
      EXPECT_EQ(info.hSubMenu, nullptr);
      // Looked up by command this time. A command that is not in the popup would give (UINT)-1, so
      // 0 means both found and with no flag set.
      EXPECT_EQ(GetMenuState(popup, item.command, MF_BYCOMMAND), 0u);
    }
    // Destroys the popup along with the menu, so popup needs no call of its own.
    DestroyMenu(menu);
  }
}

TEST(SkinResources, IconGroupHoldsSixUncompressed32BitImages) {
  EXPECT_EQ(Languages(MAKEINTRESOURCEW(14), MAKEINTRESOURCEW(IDI_GAME)), std::vector<WORD>{2052});
  Bytes group = ResourceBytes(MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */, MAKEINTRESOURCEW(IDI_GAME), kChinese);
  ASSERT_NE(group.data, nullptr);
  EXPECT_EQ(U16(group, 0), 0);
  EXPECT_EQ(U16(group, 2), 1) << "type: icon";
  ASSERT_EQ(U16(group, 4), 6);
  // A 6-byte header and six entries of 14 bytes make 90 bytes. The test stops here on another
  // size, since the loop reads group.data directly without the bounds check of U16.
  ASSERT_EQ(group.size, 6u + 6u * 14u);
  const unsigned sizes[] = {128, 64, 48, 32, 24, 16};
  for (unsigned i = 0; i < 6; ++i) {
    SCOPED_TRACE(testing::Message() << "image " << i + 1 << ", " << sizes[i] << " px");
    // Entry i starts after the header and i entries: the third image (i = 2) is at 6 + 28 = 34.
    // Width and height are one byte each, the byte count is at 8 and the id of the RT_ICON
    // resource at 12.
    std::size_t e = 6 + 14 * i;
    const unsigned size = sizes[i];
    EXPECT_EQ(group.data[e], size);
    EXPECT_EQ(group.data[e + 1], size);
    EXPECT_EQ(U16(group, e + 4), 1) << "planes";
    EXPECT_EQ(U16(group, e + 6), 32) << "bits per pixel";
    const std::uint32_t bytes = U32(group, e + 8);
    const std::uint16_t id = U16(group, e + 12);
    EXPECT_EQ(id, i + 1);

    Bytes img = ResourceBytes(MAKEINTRESOURCEW(3) /* RT_ICON */, MAKEINTRESOURCEW(id), kChinese);
    ASSERT_NE(img.data, nullptr);
    EXPECT_EQ(img.size, bytes);
    // The mask has one bit per pixel, and each of its rows is padded to a multiple of 4 bytes: 48
    // pixels need 6 bytes and take 8, 16 pixels need 2 and take 4.
    const std::size_t maskStride = ((size + 31) / 32) * 4;
    // Header, 4 bytes per pixel, then the mask: 40 + 1024 + 64 = 1128 bytes for the 16-pixel
    // image. The lambdas below index without checks and rely on this size.
    ASSERT_EQ(img.size, 40 + size * size * 4 + maskStride * size);
    EXPECT_EQ(U32(img, 0), 40u) << "BITMAPINFOHEADER, not PNG";
    EXPECT_EQ(U32(img, 4), size);
    EXPECT_EQ(U32(img, 8), size * 2) << "height counts the colour and the mask";
    EXPECT_EQ(U16(img, 12), 1);
    EXPECT_EQ(U16(img, 14), 32);
    EXPECT_EQ(U32(img, 16), static_cast<std::uint32_t>(BI_RGB));
    // alpha: opaque in the middle, clear in the rounded corners; the mask agrees
    auto alphaAt = [&](unsigned x, unsigned yTop) { return img.data[40 + ((size - 1 - yTop) * size + x) * 4 + 3]; };
    // The mask follows the colours, also bottom up, with the leftmost pixel in the highest bit of
    // its byte. A set bit means transparent, so the mask should be 1 where alpha is 0.
    auto maskAt = [&](unsigned x, unsigned yTop) {
      return (img.data[40 + size * size * 4 + (size - 1 - yTop) * maskStride + x / 8] >> (7 - x % 8)) & 1;
    };
    EXPECT_EQ(alphaAt(size / 2, size / 2), 255);
    EXPECT_EQ(alphaAt(0, 0), 0);
    EXPECT_EQ(maskAt(size / 2, size / 2), 0);
    EXPECT_EQ(maskAt(0, 0), 1);
  }
  HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_GAME));
  EXPECT_NE(icon, nullptr);
  HICON small =
      static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_GAME), IMAGE_ICON, 16, 16, 0));
  EXPECT_NE(small, nullptr);
  // LoadImageW was called without LR_SHARED, so this icon belongs to the test and must be
  // destroyed. The one from LoadIconW is shared and must not be.
  if (small) DestroyIcon(small);
}

// The text of an application setting of the process's manifest as the loader read it
// (QueryActCtxSettingsW, Windows 7, on the process's default activation context); empty when the
// manifest has no such setting in that namespace.
std::wstring ManifestSetting(const wchar_t* ns, const wchar_t* name) {
  using QueryFn = BOOL(WINAPI*)(DWORD, HANDLE, const wchar_t*, const wchar_t*, wchar_t*, SIZE_T, SIZE_T*);
  auto query = reinterpret_cast<QueryFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "QueryActCtxSettingsW")));
  if (!query) {
    ADD_FAILURE() << "kernel32 has no QueryActCtxSettingsW";
    return {};
  }
  wchar_t buf[128] = {};
  SIZE_T written = 0;
  // The size is counted in characters, not bytes. Every failure of the call ends up as an empty
  // text, which the caller sees as a mismatch with the expected value.
  if (!query(0, nullptr, ns, name, buf, 128, &written)) return {};
  return buf;
}

TEST(SkinResources, ManifestAsksNoElevationCommonControls6AndPerMonitorDpiAwareness) {
  // Id 1 is where Windows looks for the manifest of an executable. Unlike the other resources
  // here, this one is in US English.
  EXPECT_EQ(Languages(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1)), std::vector<WORD>{1033});
  Bytes m = ResourceBytes(MAKEINTRESOURCEW(24) /* RT_MANIFEST */, MAKEINTRESOURCEW(1), kEnglishUs);
  ASSERT_NE(m.data, nullptr);
  // The length is given because a resource has no terminating zero.
  const std::string text(reinterpret_cast<const char*>(m.data), m.size);
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
      "  <trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">\r\n"
      "    <security>\r\n"
      "      <requestedPrivileges>\r\n"
      "        <requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"></requestedExecutionLevel>\r\n"
      "      </requestedPrivileges>\r\n"
      "    </security>\r\n"
      "  </trustInfo>\r\n"
      "  <dependency>\r\n"
      "    <dependentAssembly>\r\n"
      "      <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\" "
      "processorArchitecture=\"x86\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"></assemblyIdentity>\r\n"
      "    </dependentAssembly>\r\n"
      "  </dependency>\r\n"
      "  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">\r\n"
      "    <windowsSettings>\r\n"
      "      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>\r\n"
      "      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2, "
      "PerMonitor</dpiAwareness>\r\n"
      "    </windowsSettings>\r\n"
      "  </application>\r\n"
      "</assembly>\r\n";
  // Compared as a whole, so a change in spacing, line ends or attribute order fails as well; an
  // intended change of the manifest has to be made in the text above too.
  EXPECT_EQ(text, expected);
  // and Windows follows it: comctl32 loads from the side-by-side store, version 6
  HMODULE comctl = LoadLibraryW(L"comctl32.dll");
  ASSERT_NE(comctl, nullptr);
  wchar_t path[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameW(comctl, path, MAX_PATH), 0u);
  std::wstring lower(path);
  for (wchar_t& c : lower) c = static_cast<wchar_t>(towlower(c));
  // A side-by-side folder is named by processor, assembly, key token and version in turn. The
  // search covers the middle part up to "6.0.", leaving the processor and the build number open,
  // and the path is in lower case because its spelling can vary.
  EXPECT_NE(lower.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6.0."), std::wstring::npos)
      << "comctl32 loaded from " << ToNarrow(path);
  FreeLibrary(comctl);
  // The DPI settings where the loader looks for them: each in its own namespace. Windows 10 1607
  // and later read dpiAwareness (per-monitor version 2, else version 1); Windows 8.1 and 10 before
  // it read dpiAware "true/pm" as per-monitor, Vista and 7 as system aware.
  struct SettingRow {
    const char* label;
    const wchar_t* ns;
    const wchar_t* name;
    const wchar_t* expected;
  };
  const SettingRow settings[] = {
      {"dpiAware", L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware", L"true/pm"},
      {"dpiAwareness", L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness",
       L"PerMonitorV2, PerMonitor"},
  };
  for (const SettingRow& row : settings) {
    // Reads what the loader made of the manifest, so a setting that is in the text but under the
    // wrong namespace comes back empty and fails here.
    const std::wstring actual = ManifestSetting(row.ns, row.name);
    EXPECT_EQ(actual, row.expected) << row.label << ": actual \"" << ToNarrow(actual.c_str()) << "\", expected \""
                                    << ToNarrow(row.expected) << "\"";
  }
  // and Windows follows it: the thread runs per-monitor aware, version 2 where Windows has it
  // (user32's GetThreadDpiAwarenessContext and AreDpiAwarenessContextsEqual, Windows 10 1607).
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  using GetContextFn = HANDLE(WINAPI*)();
  using EqualFn = BOOL(WINAPI*)(HANDLE, HANDLE);
  auto getContext =
      reinterpret_cast<GetContextFn>(reinterpret_cast<void*>(GetProcAddress(user32, "GetThreadDpiAwarenessContext")));
  auto equal =
      reinterpret_cast<EqualFn>(reinterpret_cast<void*>(GetProcAddress(user32, "AreDpiAwarenessContextsEqual")));
  // Both must be there before the first call, since calling through a null pointer would end the
  // whole test program.
  ASSERT_NE(getContext, nullptr);
  ASSERT_NE(equal, nullptr);
  // The handle returned need not be equal in value to the constants below, so it is compared
  // through AreDpiAwarenessContextsEqual and not with ==.
  const HANDLE context = getContext();
  // DPI_AWARENESS_CONTEXT_UNAWARE (-1), _SYSTEM_AWARE (-2), _PER_MONITOR_AWARE (-3), _V2 (-4).
  auto is = [&](INT_PTR value) { return equal(context, reinterpret_cast<HANDLE>(value)) != FALSE; };
  // Versions 1 and 2 are different contexts that do not compare equal, so each is asked for. The
  // stricter check for version 2 alone follows in the block below.
  EXPECT_TRUE(is(-3) || is(-4)) << "per-monitor aware; the thread's context is " << context << " (unaware " << is(-1)
                                << ", system aware " << is(-2) << ")";
  {
    // Wine 10 reads the manifest's DPI settings as Windows does.
    QV_EXPECT_WINE_DIFFERS_BEFORE(
        10, "Wine before 10 runs every process per-monitor aware, version 1, whatever its manifest says");
    EXPECT_TRUE(is(-4)) << "per-monitor aware, version 2; the thread's context is " << context;
  }
}

TEST(SkinResources, VersionRecordNamesTheProductAndTheBuildVersion) {
  wchar_t path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
  DWORD ignored = 0;
  // 0 means that the file has no version record. The second argument is an out parameter that
  // Windows merely sets to zero.
  DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  ASSERT_GT(size, 0u);
  std::vector<std::uint8_t> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, info.data()));
  // VerQueryValueW sets this to a place inside info and copies nothing, so info has to live as
  // long as value is used.
  void* value = nullptr;
  UINT len = 0;
  struct StringRow {
    const wchar_t* name;
    const wchar_t* expected;
  };
  // An L"" before the macro makes the joined literal wide, although the version text itself is a
  // narrow literal.
  const StringRow rows[] = {
      {L"ProductName", L"Quorvane"},
      {L"ProductVersion", L"" QV_TEST_VERSION_TEXT},
      {L"FileVersion", L"" QV_TEST_VERSION_TEXT},
      {L"OriginalFilename", L"Quorvane-" QV_TEST_VERSION_TEXT L".exe"},
  };
  for (const StringRow& row : rows) {
    SCOPED_TRACE(ToNarrow(row.name));
    // The block name is language and code page in hex: 0409 is US English (1033) and 04b0 is
    // Unicode (1200). It must match the block in the resource exactly, or the query fails.
    std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + row.name;
    ASSERT_TRUE(VerQueryValueW(info.data(), key.c_str(), &value, &len));
    EXPECT_STREQ(static_cast<const wchar_t*>(value), row.expected);
  }
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &value, &len));
  // Checked before the cast, so that the fields below are read only from a record of the right
  // size.
  ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
  const VS_FIXEDFILEINFO* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // The version is packed as 16-bit halves: 2.5.7 would have 0x00020005 in the MS field and 7 in
  // the high half of LS. The low half of LS, the fourth number, is checked only for being the same
  // in the file and product versions.
  EXPECT_EQ(HIWORD(fixed->dwProductVersionMS), QV_TEST_VERSION_MAJOR);
  EXPECT_EQ(LOWORD(fixed->dwProductVersionMS), QV_TEST_VERSION_MINOR);
  EXPECT_EQ(HIWORD(fixed->dwProductVersionLS), QV_TEST_VERSION_PATCH);
  EXPECT_EQ(fixed->dwFileVersionMS, fixed->dwProductVersionMS);
  EXPECT_EQ(fixed->dwFileVersionLS, fixed->dwProductVersionLS);
}

}  // namespace
