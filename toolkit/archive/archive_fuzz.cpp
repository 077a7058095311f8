// Opens any input as a skin archive, enumerates it, reads every entry and looks a few names up.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "toolkit/archive/skin_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qv::archive::SkinArchive archive = qv::archive::SkinArchive::Open(data, size);
  for (std::size_t i = 0; i < archive.entries().size(); ++i) {
    const qv::archive::ArchiveReadResult r = archive.ReadEntry(i);
    if (r.ok()) {
      if (r.bytes.size() != archive.entries()[i].uncompressedSize) __builtin_trap();
    } else if (!r.bytes.empty()) {
      __builtin_trap();  // a failed read hands out nothing
    }
    // An entry's own name (without "\", which the lookup reads as "/") finds it or an earlier
    // entry of an equal name.
    const std::string_view name = archive.entries()[i].name;
    const long found = archive.Find(name, name.size());
    if (name.size() < qv::archive::kMaxLookupNameUnits && name.find('\\') == std::string_view::npos &&
        (found < 0 || static_cast<std::size_t>(found) > i))
      __builtin_trap();
  }
  for (const char16_t* name : {u"login.xml", u"GameWnd.xml", u"title\\bk.jpg", u"TITLE/BK.JPG", u""}) {
    const qv::archive::ArchiveReadResult r = archive.Read(name);
    if (!archive.usable() && r.error != qv::archive::ArchiveError::Unusable) __builtin_trap();
    const qv::archive::LayoutReadResult layout = qv::archive::ReadLayoutBytes(archive, name);
    if (layout.ok() && !qv::archive::IsAcceptedLayoutLength(layout.bytes.size())) __builtin_trap();
  }
  return 0;
}
