// The process-wide skin source (current archive, resource folder), the layout and picture reads
// of the window side.
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "toolkit/archive/skin_archive.h"
#include "toolkit/base/wide.h"
#include "toolkit/layout/values.h"
#include "toolkit/win/instance.h"
#include "toolkit/win/loaded_resource.h"
#include "toolkit/win/skin_source.h"

using qv::win::ISkinReader;
using qv::win::LayoutFailure;

namespace {

// Largest picture file read from disk or a resource; the same bound the archive puts on entries,
// so a huge file in the resource folder cannot exhaust the process's memory.
constexpr uint64_t kMaxPictureFileBytes = qv::archive::kMaxArchiveEntryBytes;

struct SkinSource {
  std::wstring resourcePath;
  bool open = false;        // an archive is current (usable or not)
  bool fromMemory = false;  // opened from memory (a resource copy or the caller's span)
  qv::archive::SkinArchive archive;
  std::vector<uint8_t> fileBytes;     // the data of an archive opened from a ZIP file
  std::vector<ISkinReader*> readers;  // the background readers whose threads may still run
};

SkinSource& Skin() {
  static SkinSource s;
  return s;
}

// Returns once no background reader reads the archive any more.
void WaitForReaders() {
  // A copy: each reader leaves the list once its thread has ended.
  const std::vector<ISkinReader*> readers = Skin().readers;
  for (ISkinReader* r : readers) r->WaitUntilDone();
}

// The name in the system's ANSI code page, for the archive lookup. False for names the lookup
// never matches (256 or more UTF-16 units) or that cannot be converted.
bool ToAnsiName(LPCWSTR name, std::string* out) {
  size_t len = wcslen(name);
  if (len == 0 || len >= qv::archive::kMaxLookupNameUnits) return false;
  int n = WideCharToMultiByte(CP_ACP, 0, name, int(len), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return false;
  out->assign(size_t(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, name, int(len), &(*out)[0], n, nullptr, nullptr);
  return true;
}

// Reads a whole file whose length passes `accept`; false on any failure or a short read.
template <typename Accept, typename Out>
bool ReadWholeFile(const std::wstring& path, Accept accept, Out* out) {
  HANDLE f =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(f, &size) && size.QuadPart >= 0 && accept(uint64_t(size.QuadPart));
  if (ok) {
    out->resize(size_t(size.QuadPart));
    DWORD got = 0;
    ok = size.QuadPart == 0 ||
         (ReadFile(f, &(*out)[0], DWORD(size.QuadPart), &got, nullptr) && got == DWORD(size.QuadPart));
  }
  CloseHandle(f);
  if (!ok) out->clear();
  return ok;
}

bool IsAbsolutePath(const std::wstring& p) {
  return (p.size() >= 2 && p[1] == L':') || (p.size() >= 2 && p[0] == L'\\' && p[1] == L'\\');
}

}  // namespace

// ---------------------------------------------------------------- layout reads and failure texts

namespace {

bool ReadLayoutFileOrFail(LPCWSTR name, std::string* bytes, LayoutFailure* why) {
  bytes->clear();
  if (!name) {
    why->step = LayoutFailure::Step::NoName;
    return false;
  }
  SkinSource& s = Skin();
  if (s.open) {
    std::string ansi;
    if (!ToAnsiName(name, &ansi)) {
      why->step = LayoutFailure::Step::BadName;
      return false;
    }
    qv::archive::LayoutReadResult r = qv::archive::ReadLayoutBytes(s.archive, ansi, wcslen(name));
    if (!r.ok()) {
      why->step = LayoutFailure::Step::Archive;
      why->archive = r.error;
      return false;
    }
    *bytes = std::move(r.bytes);
    return true;
  }
  const auto acceptLayout = [](uint64_t n) { return qv::archive::IsAcceptedLayoutLength(n); };
  if (!ReadWholeFile(s.resourcePath + name, acceptLayout, bytes)) {
    why->step = LayoutFailure::Step::File;
    return false;
  }
  return true;
}

const wchar_t* BuildErrorName(qv::layout::BuildError e) {
  switch (e) {
    case qv::layout::BuildError::None: return L"none";
    case qv::layout::BuildError::Markup: return L"markup";
    case qv::layout::BuildError::NoRootControl: return L"no root control";
    case qv::layout::BuildError::OutOfMemory: return L"out of memory";
  }
  return L"?";
}

std::wstring Widened(const char* ascii) {
  std::wstring w;
  for (; ascii && *ascii; ++ascii) w += wchar_t(static_cast<unsigned char>(*ascii));
  return w;
}

}  // namespace

namespace qv::win {

std::wstring DescribeLayoutFailure(const LayoutFailure& f) {
  switch (f.step) {
    case LayoutFailure::Step::None: return L"no failure";
    case LayoutFailure::Step::NoName: return L"no layout name";
    case LayoutFailure::Step::BadName: return L"the layout name matches no archive entry";
    case LayoutFailure::Step::Archive: return L"archive: " + Widened(qv::archive::ArchiveErrorName(f.archive));
    case LayoutFailure::Step::File: return L"the layout file is missing, unreadable, empty or too long";
    case LayoutFailure::Step::Resource: return L"the layout resource is missing, unloadable, empty or too long";
    case LayoutFailure::Step::Build: {
      std::wstring text = std::wstring(L"build: ") + BuildErrorName(f.build);
      if (f.build == qv::layout::BuildError::Markup)
        text += L" " + Widened(qv::markup::XmlErrorName(f.markup)) + L" at " + std::to_wstring(f.pos.line) + L":" +
                std::to_wstring(f.pos.column);
      return text;
    }
  }
  return L"?";
}

// ---------------------------------------------------------------- CSkinSource

std::wstring CSkinSource::GetInstancePath() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(g_hInstance, &buf[0], DWORD(buf.size()));
    if (n == 0) return std::wstring();
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    buf.resize(buf.size() * 2);
  }
  size_t slash = buf.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : buf.substr(0, slash + 1);
}

// The picture prefetch threads read a copy of the folder taken when they started: a new folder
// waits for none of them (a window created while another window's first pictures are still being
// decoded sets one).
void CSkinSource::SetResourcePath(const std::wstring& path) {
  if (Skin().resourcePath == path) return;
  Skin().resourcePath = path;
}
const std::wstring& CSkinSource::GetResourcePath() { return Skin().resourcePath; }

bool CSkinSource::OpenResourceZip(HINSTANCE hModule, LPCWSTR name, LPCWSTR type) {
  const qv::win::LoadedResource res(hModule, name, type);
  if (!res.data() || res.size() == 0) return false;
  SkinSource& s = Skin();
  if (s.open && s.fromMemory) return true;  // the current archive stays; a new copy would not be used
  // Memory of the toolkit's own for the rest of the process: the archive points into it.
  auto* copy = new (std::nothrow) uint8_t[res.size()];
  if (!copy) return false;
  memcpy(copy, res.data(), res.size());
  SetResourceZip(copy, res.size());
  return true;
}

void CSkinSource::SetResourceZip(const void* data, size_t size) {
  SkinSource& s = Skin();
  if (s.open && s.fromMemory) return;
  WaitForReaders();
  if (s.open) CloseResourceZip();
  s.archive = qv::archive::SkinArchive::Open(static_cast<const uint8_t*>(data), size);
  s.open = true;
  s.fromMemory = true;
}

bool CSkinSource::SetResourceZipFile(const std::wstring& path) {
  SkinSource& s = Skin();
  std::wstring full = IsAbsolutePath(path) ? path : s.resourcePath + path;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(
          full, [](uint64_t n) { return n > 0 && n <= 0x7FFFFFFFu; }, &bytes))
    return false;
  WaitForReaders();
  if (s.open) CloseResourceZip();
  s.fileBytes = std::move(bytes);
  s.archive = qv::archive::SkinArchive::Open(s.fileBytes.data(), s.fileBytes.size());
  s.open = true;
  s.fromMemory = false;
  return true;
}

bool CSkinSource::IsResourceZipOpen() { return Skin().open; }

void CSkinSource::CloseResourceZip() {
  WaitForReaders();
  SkinSource& s = Skin();
  s.archive = qv::archive::SkinArchive();
  s.fileBytes.clear();
  s.fileBytes.shrink_to_fit();
  s.open = false;
  s.fromMemory = false;
}

bool CSkinSource::ReadLayoutFile(LPCWSTR name, std::string* bytes, LayoutFailure* why) {
  LayoutFailure failure;
  bool ok = ReadLayoutFileOrFail(name, bytes, &failure);
  if (why) *why = failure;
  return ok;
}

bool CSkinSource::ReadPictureFile(LPCWSTR name, LPCWSTR restype, std::vector<uint8_t>* bytes) {
  return ReadPictureFileIn(Skin().resourcePath, name, restype, bytes);
}

bool CSkinSource::HasArchiveEntry(LPCWSTR name) {
  SkinSource& s = Skin();
  std::string ansi;
  if (!s.open || !name || !*name || !ToAnsiName(name, &ansi)) return false;
  return s.archive.Find(ansi, wcslen(name)) >= 0;
}

bool CSkinSource::ReadPictureFileIn(const std::wstring& folder, LPCWSTR name, LPCWSTR restype,
                                    std::vector<uint8_t>* bytes) {
  bytes->clear();
  if (!name || !*name) return false;
  auto acceptPicture = [](uint64_t n) { return n > 0 && n <= kMaxPictureFileBytes; };
  if (restype && *restype) {
    // A resource of the program's module: the name is a decimal resource number.
    if (name[0] < L'0' || name[0] > L'9') return false;
    int id = qv::layout::ParseInt(qv::AsUtf16(name));
    const qv::win::LoadedResource res(g_hInstance, MAKEINTRESOURCEW(id), restype);
    if (!res.data() || res.size() == 0) return false;
    bytes->assign(res.data(), res.data() + res.size());
    return true;
  }
  SkinSource& s = Skin();
  if (s.open) {
    std::string ansi;
    if (ToAnsiName(name, &ansi)) {
      qv::archive::ArchiveReadResult r = s.archive.Read(ansi, wcslen(name));
      if (r.ok() && !r.bytes.empty()) {
        *bytes = std::move(r.bytes);
        return true;
      }
    }
  } else if (ReadWholeFile(folder + name, acceptPicture, bytes)) {
    return true;
  }
  // Last: the name itself as a path (a relative one against the current directory).
  return ReadWholeFile(name, acceptPicture, bytes);
}

void CSkinSource::AddReader(ISkinReader* reader) {
  std::vector<ISkinReader*>& v = Skin().readers;
  if (reader && std::find(v.begin(), v.end(), reader) == v.end()) v.push_back(reader);
}

void CSkinSource::RemoveReader(ISkinReader* reader) {
  std::vector<ISkinReader*>& v = Skin().readers;
  v.erase(std::remove(v.begin(), v.end(), reader), v.end());
}

}  // namespace qv::win
