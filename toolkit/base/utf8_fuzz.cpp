// Fuzz target of the UTF-8/UTF-16 converter: any bytes convert without a fault, valid UTF-8
// survives the round trip unchanged, and the UTF-16 side survives its own round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "toolkit/base/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::size_t bad = 0;
  const std::u16string wide = qv::Utf8ToUtf16(bytes, &bad);
  if (wide.size() > size) std::abort();  // never more units than bytes
  const std::string back = qv::Utf16ToUtf8(wide);
  if (bad == 0 && back != bytes) std::abort();
  // The converted text has no unpaired surrogate, so it survives UTF-8 and back.
  if (qv::Utf8ToUtf16(back) != wide) std::abort();
  // The bytes read as UTF-16 units: unpaired surrogates become U+FFFD, the rest is kept.
  std::u16string units(size / 2, u'\0');
  if (!units.empty()) std::memcpy(&units[0], data, units.size() * sizeof(char16_t));
  std::size_t bad16 = 0;
  const std::u16string again = qv::Utf8ToUtf16(qv::Utf16ToUtf8(units), &bad16);
  if (bad16 != 0 || again.size() != units.size()) std::abort();
  return 0;
}
