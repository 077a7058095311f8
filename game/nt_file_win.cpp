#include "game/nt_file_win.h"

namespace qv::game::ntfile {
namespace {

// The native types and values used here, declared for this file: mingw-w64's winternl.h lacks
// NtQueryDirectoryFile and several of these, and mixing it with the DDK headers clashes. Layouts
// as the Windows DDK documents them.
using NTSTATUS = LONG;

struct UnicodeString {  // UNICODE_STRING
  USHORT Length;        // bytes, without a terminator
  USHORT MaximumLength;
  PWSTR Buffer;
};

struct ObjectAttributes {  // OBJECT_ATTRIBUTES
  ULONG Length;
  HANDLE RootDirectory;
  UnicodeString* ObjectName;
  ULONG Attributes;
  PVOID SecurityDescriptor;
  PVOID SecurityQualityOfService;
};

struct IoStatusBlock {  // IO_STATUS_BLOCK
  // The pointer member widens the union to pointer size, so in a 64-bit process Information lies
  // at offset 8, where the system writes it.
  union {
    NTSTATUS Status;
    PVOID Pointer;
  };
  ULONG_PTR Information;
};

struct FileBasicInformation {  // FILE_BASIC_INFORMATION
  LARGE_INTEGER CreationTime;
  LARGE_INTEGER LastAccessTime;
  LARGE_INTEGER LastWriteTime;
  LARGE_INTEGER ChangeTime;
  ULONG FileAttributes;
};

struct FileStandardInformation {  // FILE_STANDARD_INFORMATION
  LARGE_INTEGER AllocationSize;
  LARGE_INTEGER EndOfFile;
  ULONG NumberOfLinks;
  BOOLEAN DeletePending;
  BOOLEAN Directory;
};

struct FileInternalInformation {  // FILE_INTERNAL_INFORMATION
  LARGE_INTEGER IndexNumber;
};

struct FileDispositionInformation {  // FILE_DISPOSITION_INFORMATION
  BOOLEAN DeleteFile;
};

// FILE_INFORMATION_CLASS values.
constexpr int kFileBasicInformation = 4;
constexpr int kFileStandardInformation = 5;
constexpr int kFileInternalInformation = 6;
constexpr int kFileDispositionInformation = 13;
constexpr int kFileIdBothDirectoryInformation = 37;

constexpr ULONG kObjCaseInsensitive = 0x40;
constexpr ULONG kFileOpen = 1;  // create disposition: open an existing object only
constexpr ULONG kFileDirectoryFile = 0x1;
constexpr ULONG kFileSynchronousIoNonalert = 0x20;
constexpr ULONG kFileNonDirectoryFile = 0x40;
constexpr ULONG kFileOpenForBackupIntent = 0x4000;
constexpr ULONG kFileOpenReparsePoint = 0x200000;

using NtCreateFileFn = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, ObjectAttributes*, IoStatusBlock*, PLARGE_INTEGER, ULONG,
                                        ULONG, ULONG, ULONG, PVOID, ULONG);
using NtQueryDirectoryFileFn = NTSTATUS(NTAPI*)(HANDLE, HANDLE, PVOID, PVOID, IoStatusBlock*, PVOID, ULONG, int,
                                                BOOLEAN, UnicodeString*, BOOLEAN);
using NtFileInformationFn = NTSTATUS(NTAPI*)(HANDLE, IoStatusBlock*, PVOID, ULONG, int);

// A member stays null when its lookup fails, so the functions below test the one they need before
// calling it.
struct Native {
  NtCreateFileFn create = nullptr;
  NtQueryDirectoryFileFn list = nullptr;
  NtFileInformationFn query = nullptr;
  NtFileInformationFn set = nullptr;
};

template <typename Fn>
Fn Resolve(HMODULE ntdll, const char* name) {
  // The step through void* keeps compilers from warning about a cast between unlike function
  // types.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(ntdll, name)));
}

// ntdll.dll is in every process; its functions are looked up once.
const Native& Ntdll() {
  // Initialisation of a local static runs once even when several threads arrive together;
  // afterwards the table is only read.
  static const Native native = [] {
    Native n;
    if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
      n.create = Resolve<NtCreateFileFn>(ntdll, "NtCreateFile");
      n.list = Resolve<NtQueryDirectoryFileFn>(ntdll, "NtQueryDirectoryFile");
      n.query = Resolve<NtFileInformationFn>(ntdll, "NtQueryInformationFile");
      n.set = Resolve<NtFileInformationFn>(ntdll, "NtSetInformationFile");
    }
    return n;
  }();
  return native;
}

// NT_SUCCESS; the handles here are synchronous, so no call returns pending.
bool Succeeded(NTSTATUS status) { return status >= 0; }

}  // namespace

HANDLE OpenFolder(const wchar_t* path) {
  // Backup semantics are what let CreateFileW open a folder at all. A link is opened as itself, so
  // its attributes show what it is. Without DELETE in the access, this handle does not serve
  // MarkForDeletion.
  HANDLE h = CreateFileW(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  // CreateFileW signals failure with INVALID_HANDLE_VALUE, so it is turned into the null that
  // OpenChild also returns.
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

HANDLE OpenChild(HANDLE parent, const wchar_t* name, size_t units, ChildKind kind) {
  const Native& nt = Ntdll();
  if (!nt.create || units == 0 || units > 32767) return nullptr;
  UnicodeString ustr;
  ustr.Length = static_cast<USHORT>(units * sizeof(wchar_t));
  ustr.MaximumLength = ustr.Length;
  ustr.Buffer = const_cast<PWSTR>(name);
  ObjectAttributes attrs = {};
  attrs.Length = sizeof attrs;
  attrs.RootDirectory = parent;
  attrs.ObjectName = &ustr;
  attrs.Attributes = kObjCaseInsensitive;
  ACCESS_MASK access = DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  ULONG options = kFileSynchronousIoNonalert | kFileOpenForBackupIntent | kFileOpenReparsePoint;
  if (kind == ChildKind::kFolder) {
    access |= FILE_LIST_DIRECTORY;
    options |= kFileDirectoryFile;
  } else if (kind == ChildKind::kFile) {
    options |= kFileNonDirectoryFile;
  }
  HANDLE h = nullptr;
  IoStatusBlock io = {};
  const NTSTATUS status =
      nt.create(&h, access, &attrs, &io, nullptr, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kFileOpen,
                options, nullptr, 0);
  return Succeeded(status) ? h : nullptr;
}

bool QueryIdentity(HANDLE handle, Identity* out) {
  const Native& nt = Ntdll();
  if (!nt.query) return false;
  FileBasicInformation basic = {};
  FileStandardInformation standard = {};
  FileInternalInformation internal = {};
  IoStatusBlock io = {};
  if (!Succeeded(nt.query(handle, &io, &basic, sizeof basic, kFileBasicInformation))) return false;
  if (!Succeeded(nt.query(handle, &io, &standard, sizeof standard, kFileStandardInformation))) return false;
  if (!Succeeded(nt.query(handle, &io, &internal, sizeof internal, kFileInternalInformation))) return false;
  // Written only after all three queries succeed, so a failure leaves the caller's struct
  // untouched.
  out->attributes = basic.FileAttributes;
  out->file_id = static_cast<uint64_t>(internal.IndexNumber.QuadPart);
  out->links = standard.NumberOfLinks;
  return true;
}

bool MarkForDeletion(HANDLE handle) {
  const Native& nt = Ntdll();
  if (!nt.set) return false;
  FileDispositionInformation disposition = {TRUE};
  IoStatusBlock io = {};
  return Succeeded(nt.set(handle, &io, &disposition, sizeof disposition, kFileDispositionInformation));
}

size_t ReadListing(HANDLE folder, void* buffer, ULONG size) {
  const Native& nt = Ntdll();
  if (!nt.list) return 0;
  IoStatusBlock io = {};
  const NTSTATUS status = nt.list(folder, nullptr, nullptr, nullptr, &io, buffer, size, kFileIdBothDirectoryInformation,
                                  FALSE, nullptr, FALSE);
  // STATUS_NO_MORE_FILES and every error end the listing.
  if (status != 0) return 0;
  return io.Information <= size ? static_cast<size_t>(io.Information) : 0;
}

}  // namespace qv::game::ntfile
