// Files and folders through handles: folders opened without following a link at their own
// name, children opened relative to their folder's handle, listings read through the handle,
// identities read and deletions made through the handle. Nothing here resolves a path twice.
// The entry points are the native ones of ntdll.dll (present on every NT version).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace qv::game::ntfile {

// What a handle says of the object it refers to.
struct Identity {
  DWORD attributes = 0;
  uint64_t file_id = 0;
  uint32_t links = 0;  // the number of names the object has (hard links), 1 for most files
};

enum class ChildKind {
  kFolder,  // opened as a folder, for listing and deletion; fails when it is not one
  kFile,    // opened as a non-folder, for deletion; fails on a folder
  kAny,     // opened as what it is, for deletion only
};

// Opens the folder at path for listing, without following a link at its last name
// (FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT). Null on failure.
HANDLE OpenFolder(const wchar_t* path);

// Opens the child called name (units UTF-16 code units, one path component) of the folder
// behind parent, relative to that handle, never following a link (FILE_OPEN_REPARSE_POINT),
// with delete access and every sharing mode. Null on failure.
HANDLE OpenChild(HANDLE parent, const wchar_t* name, size_t units, ChildKind kind);

// Attributes, file id and link count of the object behind the handle; false when any of them
// cannot be read.
bool QueryIdentity(HANDLE handle, Identity* out);

// Marks the object behind the handle for deletion when the handle is closed
// (FileDispositionInformation); false when the system refuses (read-only, a folder not empty).
bool MarkForDeletion(HANDLE handle);

// Reads the next batch of the folder's listing (FileIdBothDirectoryInformation records) into
// buffer (aligned to 8 bytes); returns the bytes written, 0 at the end of the listing or on an
// error.
size_t ReadListing(HANDLE folder, void* buffer, ULONG size);

}  // namespace qv::game::ntfile
