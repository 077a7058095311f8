// The process-wide skin source of the toolkit's windows (internal to the toolkit's window side):
// the current skin archive, or else the resource folder, from which layout files and pictures are
// read. One for the process, shared by every window. The threads that read it in the background
// (the windows' picture prefetches) register with it while they run, and changing the archive
// first waits for them. A prefetch thread reads the resource folder that was current when it
// started (its own copy), so a new folder needs no waiting.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/archive/skin_archive.h"
#include "toolkit/layout/builder.h"
#include "toolkit/markup/xml.h"

namespace qv::win {

// Why a layout could not be read or built: the core's error kinds, kept up to the window base.
struct LayoutFailure {
  enum class Step : uint8_t {
    None,
    NoName,    // no layout name was given
    BadName,   // the name matches no archive entry (empty, 256 or more units, not convertible)
    Archive,   // the archive lookup or read failed: `archive` says why
    File,      // the file in the resource folder is missing, unreadable, empty or too long
    Resource,  // the layout resource is missing, cannot be loaded, is empty or too long
    Build,     // the bytes do not build: `build`, and for markup faults `markup` and `pos`
  };
  Step step = Step::None;
  qv::archive::ArchiveError archive = qv::archive::ArchiveError::None;
  qv::layout::BuildError build = qv::layout::BuildError::None;
  qv::markup::XmlError markup = qv::markup::XmlError::None;
  qv::markup::Position pos;
};
// One line in English that names the failure, for a debug build's output.
std::wstring DescribeLayoutFailure(const LayoutFailure& failure);

// A thread that reads the skin source in the background (a window's picture prefetch), as the
// skin source sees it while it is registered.
class ISkinReader {
 public:
  // Returns once the thread has ended. Called on the user-interface thread; the reader may
  // unregister itself inside.
  virtual void WaitUntilDone() = 0;
  virtual ~ISkinReader() = default;
};

class CSkinSource {
 public:
  CSkinSource() = delete;

  // The program's folder (path of the module of g_hInstance through its last backslash).
  static std::wstring GetInstancePath();
  // The resource folder: consulted for layout files and pictures only while no archive is current.
  static void SetResourcePath(const std::wstring& path);
  static const std::wstring& GetResourcePath();
  // Opens the archive from a resource of the module: FindResourceW, LoadResource, SizeofResource;
  // the bytes are copied into memory of the toolkit's own that is never freed and opened as the
  // current archive. False (nothing changes) when the resource is missing, cannot be loaded or is
  // empty. If an archive opened from memory is current already, the call changes nothing more (the
  // new copy is not used) and returns true; a current archive from a ZIP file is closed first.
  static bool OpenResourceZip(HINSTANCE hModule, LPCWSTR name, LPCWSTR type);
  // Makes the ZIP data in [data, data + size) (caller's memory, kept alive by the caller) the
  // current archive, with the same rule for an archive from memory that is current already.
  static void SetResourceZip(const void* data, size_t size);
  // Opens a ZIP file (path relative to the resource folder, or absolute) as the current archive,
  // closing any current one. The file's bytes are read into memory owned by the archive.
  static bool SetResourceZipFile(const std::wstring& path);
  // True while an archive is current (even an unusable one).
  static bool IsResourceZipOpen();
  // Closes the current archive; an archive's memory copy from a resource stays allocated.
  static void CloseResourceZip();
  // Reads a layout file by name: from the current archive, else from the resource folder. Fails
  // when missing, unreadable, empty or longer than 4 MiB; `why` (may be null) says which.
  static bool ReadLayoutFile(LPCWSTR name, std::string* bytes, LayoutFailure* why = nullptr);
  // Reads the bytes of a picture: `restype` given → integer resource of that type in the module;
  // else the current archive, else the resource folder; failing those, the name as a file path.
  static bool ReadPictureFile(LPCWSTR name, LPCWSTR restype, std::vector<uint8_t>* bytes);
  // True when the current archive holds an entry of that name (the pictures' scaled variants are
  // looked up there). May be called by a registered background reader.
  static bool HasArchiveEntry(LPCWSTR name);
  // The same with `folder` in place of the current resource folder.
  static bool ReadPictureFileIn(const std::wstring& folder, LPCWSTR name, LPCWSTR restype, std::vector<uint8_t>* bytes);

  // A background reader registers before its thread may read and unregisters once the thread has
  // ended; the archive is changed or closed only after every registered reader has been waited
  // for. Both on the user-interface thread; registering twice changes nothing.
  static void AddReader(ISkinReader* reader);
  static void RemoveReader(ISkinReader* reader);
};

}  // namespace qv::win
