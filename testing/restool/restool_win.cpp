// The resource tool: makes changed copies of an executable's resources, for the launcher's
// failure scenarios (a broken or missing skin archive).
//
//   qvrestool replace SRC DST TYPE NAME FILE   DST = SRC with resource TYPE/NAME (every language
//                                              it has) holding FILE's bytes; an empty FILE gives
//                                              an empty resource
//   qvrestool remove SRC DST TYPE NAME         DST = SRC without resource TYPE/NAME
//   qvrestool show FILE TYPE NAME              prints the resource's languages and sizes
//
// TYPE and NAME are strings ("ZIPRES") or numbers ("129", "#129"). Exit code 0 when the result
// was written and reads back as asked, 1 otherwise.
//
// Removing: UpdateResourceW with a null buffer is how the API deletes a resource, but under Wine
// that deletion does not take effect. So "remove" writes DST's resources from scratch
// (BeginUpdateResourceW with bDeleteExistingResources) and adds back every resource of SRC but
// the one removed; then it checks that DST no longer has it.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// A resource type or name: an integer identifier or a string.
struct ResName {
  bool isId = false;
  WORD id = 0;
  std::wstring text;

  static ResName From(LPCWSTR p) {
    ResName n;
    if (IS_INTRESOURCE(p)) {
      n.isId = true;
      n.id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(p));
    } else {
      n.text = p;
    }
    return n;
  }
  static ResName Parse(const std::wstring& s) {
    std::wstring digits = (!s.empty() && s[0] == L'#') ? s.substr(1) : s;
    bool numeric = !digits.empty();
    for (wchar_t c : digits)
      if (c < L'0' || c > L'9') numeric = false;
    ResName n;
    if (numeric) {
      n.isId = true;
      n.id = static_cast<WORD>(wcstoul(digits.c_str(), nullptr, 10));
    } else {
      n.text = s;
    }
    return n;
  }
  LPCWSTR Ptr() const { return isId ? MAKEINTRESOURCEW(id) : text.c_str(); }
  bool Same(const ResName& o) const {
    if (isId != o.isId) return false;
    return isId ? id == o.id : lstrcmpiW(text.c_str(), o.text.c_str()) == 0;
  }
  std::string Show() const {
    if (isId) return std::to_string(id);
    std::string out;
    for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return "\"" + out + "\"";
  }
};

struct Resource {
  ResName type, name;
  WORD language = 0;
  std::vector<unsigned char> data;
};

struct Enumeration {
  HMODULE module;
  std::vector<Resource>* out;
  ResName type, name;
};

BOOL CALLBACK OnLanguage(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR param) {
  auto* e = reinterpret_cast<Enumeration*>(param);
  Resource r;
  r.type = ResName::From(type);
  r.name = ResName::From(name);
  r.language = language;
  HRSRC found = FindResourceExW(module, type, name, language);
  if (found) {
    DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (bytes && size)
      r.data.assign(static_cast<const unsigned char*>(bytes), static_cast<const unsigned char*>(bytes) + size);
  }
  e->out->push_back(std::move(r));
  return TRUE;
}

BOOL CALLBACK OnName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param) {
  EnumResourceLanguagesW(module, type, name, OnLanguage, param);
  return TRUE;
}

BOOL CALLBACK OnType(HMODULE module, LPWSTR type, LONG_PTR param) {
  EnumResourceNamesW(module, type, OnName, param);
  return TRUE;
}

// Every resource of an executable, with a copy of its bytes.
bool ReadResources(const std::wstring& path, std::vector<Resource>* out) {
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) {
    fprintf(stderr, "qvrestool: cannot open %ls (error %lu)\n", path.c_str(), GetLastError());
    return false;
  }
  Enumeration e{module, out, {}, {}};
  EnumResourceTypesW(module, OnType, reinterpret_cast<LONG_PTR>(&e));
  FreeLibrary(module);
  return true;
}

bool ReadFileBytes(const std::wstring& path, std::vector<unsigned char>* out) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  unsigned char buf[65536];
  DWORD n = 0;
  while (ReadFile(f, buf, sizeof buf, &n, nullptr) && n > 0) out->insert(out->end(), buf, buf + n);
  CloseHandle(f);
  return true;
}

bool Matches(const Resource& r, const ResName& type, const ResName& name) {
  return r.type.Same(type) && r.name.Same(name);
}

int Show(const std::wstring& path, const ResName& type, const ResName& name) {
  std::vector<Resource> all;
  if (!ReadResources(path, &all)) return 1;
  int found = 0;
  for (const Resource& r : all) {
    if (!Matches(r, type, name)) continue;
    printf("type=%s name=%s language=%u size=%zu\n", r.type.Show().c_str(), r.name.Show().c_str(), r.language,
           r.data.size());
    ++found;
  }
  if (!found) printf("type=%s name=%s missing\n", type.Show().c_str(), name.Show().c_str());
  return 0;
}

bool Commit(const std::wstring& dst, bool fromScratch, const std::vector<Resource>& resources) {
  HANDLE update = BeginUpdateResourceW(dst.c_str(), fromScratch ? TRUE : FALSE);
  if (!update) {
    fprintf(stderr, "qvrestool: BeginUpdateResourceW failed (error %lu)\n", GetLastError());
    return false;
  }
  for (const Resource& r : resources) {
    // A zero-byte resource still needs a buffer: a null one means "delete".
    static unsigned char none = 0;
    void* data = r.data.empty() ? &none : const_cast<unsigned char*>(r.data.data());
    if (!UpdateResourceW(update, r.type.Ptr(), r.name.Ptr(), r.language, data, static_cast<DWORD>(r.data.size()))) {
      fprintf(stderr, "qvrestool: UpdateResourceW %s/%s failed (error %lu)\n", r.type.Show().c_str(),
              r.name.Show().c_str(), GetLastError());
      EndUpdateResourceW(update, TRUE);
      return false;
    }
  }
  if (!EndUpdateResourceW(update, FALSE)) {
    fprintf(stderr, "qvrestool: EndUpdateResourceW failed (error %lu)\n", GetLastError());
    return false;
  }
  return true;
}

int Replace(const std::wstring& src, const std::wstring& dst, const ResName& type, const ResName& name,
            const std::wstring& file) {
  std::vector<unsigned char> bytes;
  if (!ReadFileBytes(file, &bytes)) {
    fprintf(stderr, "qvrestool: cannot read %ls\n", file.c_str());
    return 1;
  }
  std::vector<Resource> all;
  if (!ReadResources(src, &all)) return 1;
  std::vector<Resource> changed;
  for (const Resource& r : all) {
    if (!Matches(r, type, name)) continue;
    Resource c = r;
    c.data = bytes;
    changed.push_back(std::move(c));
  }
  if (changed.empty()) {
    // Not there yet: added in the neutral language.
    Resource c;
    c.type = type;
    c.name = name;
    c.language = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
    c.data = bytes;
    changed.push_back(std::move(c));
  }
  if (!CopyFileW(src.c_str(), dst.c_str(), FALSE)) {
    fprintf(stderr, "qvrestool: cannot copy to %ls\n", dst.c_str());
    return 1;
  }
  if (!Commit(dst, false, changed)) return 1;
  // Read back: every language of the resource holds the new bytes.
  std::vector<Resource> after;
  if (!ReadResources(dst, &after)) return 1;
  int seen = 0;
  for (const Resource& r : after) {
    if (!Matches(r, type, name)) continue;
    ++seen;
    if (r.data != bytes) {
      fprintf(stderr, "qvrestool: language %u still holds %zu other bytes\n", r.language, r.data.size());
      return 1;
    }
  }
  if (!seen) {
    fprintf(stderr, "qvrestool: the resource is not in the copy\n");
    return 1;
  }
  printf("replaced type=%s name=%s languages=%d size=%zu\n", type.Show().c_str(), name.Show().c_str(), seen,
         bytes.size());
  return 0;
}

int Remove(const std::wstring& src, const std::wstring& dst, const ResName& type, const ResName& name) {
  std::vector<Resource> all;
  if (!ReadResources(src, &all)) return 1;
  std::vector<Resource> kept;
  size_t dropped = 0;
  for (Resource& r : all) {
    if (Matches(r, type, name))
      ++dropped;
    else
      kept.push_back(std::move(r));
  }
  if (!dropped) {
    fprintf(stderr, "qvrestool: %ls has no such resource\n", src.c_str());
    return 1;
  }
  if (!CopyFileW(src.c_str(), dst.c_str(), FALSE)) {
    fprintf(stderr, "qvrestool: cannot copy to %ls\n", dst.c_str());
    return 1;
  }
  if (!Commit(dst, true, kept)) return 1;
  std::vector<Resource> after;
  if (!ReadResources(dst, &after)) return 1;
  for (const Resource& r : after) {
    if (Matches(r, type, name)) {
      fprintf(stderr, "qvrestool: the resource is still in the copy\n");
      return 1;
    }
  }
  if (after.size() != kept.size()) {
    fprintf(stderr, "qvrestool: the copy has %zu resources, %zu expected\n", after.size(), kept.size());
    return 1;
  }
  printf("removed type=%s name=%s languages=%zu kept=%zu\n", type.Show().c_str(), name.Show().c_str(), dropped,
         kept.size());
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> a(argv + 1, argv + argc);
  if (a.size() == 6 && a[0] == L"replace") return Replace(a[1], a[2], ResName::Parse(a[3]), ResName::Parse(a[4]), a[5]);
  if (a.size() == 5 && a[0] == L"remove") return Remove(a[1], a[2], ResName::Parse(a[3]), ResName::Parse(a[4]));
  if (a.size() == 4 && a[0] == L"show") return Show(a[1], ResName::Parse(a[2]), ResName::Parse(a[3]));
  fputs("usage: qvrestool replace SRC DST TYPE NAME FILE | remove SRC DST TYPE NAME | show FILE TYPE NAME\n", stderr);
  return 2;
}
