#include "toolkit/win/picture_cache.h"

#include <utility>
#include <vector>

#include "toolkit/base/wide.h"
#include "toolkit/layout/picture_variant.h"
#include "toolkit/picture/picture.h"
#include "toolkit/picture/resample.h"
#include "toolkit/win/memory_dc.h"
#include "toolkit/win/skin_source.h"

namespace {

// The picture decoded straight into a DIB section of its size: *info gets the error, the size and
// the alpha flag (no pixels of its own), *bits and *count the section's pixels. Null when the
// picture cannot be decoded or GDI refuses a section.
HBITMAP DecodeIntoDib(const std::vector<uint8_t>& bytes, uint32_t mask, qv::picture::PictureResult* info,
                      uint32_t** bits, size_t* count) {
  using namespace qv::picture;
  *info = PictureResult{};
  const PictureHeaderResult header = ReadPictureHeader(bytes.data(), bytes.size());
  if (header.error != PictureError::None) {
    info->error = header.error;
    return nullptr;
  }
  const uint32_t width = header.header.width, height = header.header.height;
  HBITMAP dib = qv::win::CreateTopDownDib(int(width), int(height), bits);
  if (!dib) {
    info->error = PictureError::OutOfMemory;
    return nullptr;
  }
  bool has_alpha = false;
  *count = size_t{width} * height;
  info->error = DecodePictureInto(bytes.data(), bytes.size(), mask, *bits, *count, &has_alpha);
  if (info->error != PictureError::None) {
    DeleteObject(dib);
    *bits = nullptr;
    *count = 0;
    return nullptr;
  }
  GdiFlush();
  info->picture.width = width;
  info->picture.height = height;
  info->picture.has_alpha = has_alpha;
  return dib;
}

// The picture as the window at `scale` draws it: read (a scaled variant from the archive when the
// scale is not 1x and the name is a skin-package picture), decoded, and resampled to the size at
// the scale when the variant is at another scale. *dpi gets the scale of the pixels. `read` false:
// no bytes could be read at all. A resampled picture keeps the variant's own bitmap in *variantOut
// (the caller's to delete); null otherwise.
HBITMAP LoadPictureAt(const std::wstring& folder, const std::wstring& name, const std::wstring& type, uint32_t mask,
                      qv::layout::UiScale scale, bool* read, qv::picture::PictureResult* info, uint32_t** bits,
                      size_t* count, int* dpi, HBITMAP* variantOut) {
  using qv::win::CSkinSource;
  *variantOut = nullptr;
  *dpi = qv::layout::kBaseDpi;
  *bits = nullptr;
  *count = 0;
  LPCWSTR restype = type.empty() ? nullptr : type.c_str();
  std::vector<uint8_t> bytes;
  *read = false;
  if (!scale.IsOne() && !restype && CSkinSource::IsResourceZipOpen()) {
    const std::u16string name16 = qv::AsUtf16(name.c_str());
    const qv::layout::PictureVariant variant =
        qv::layout::ChoosePictureVariant(name16, scale, [&name16](std::u16string_view entry) {
          if (entry == name16) return true;  // the 1x picture is read the usual way
          const std::wstring wide = qv::ToWide(std::u16string(entry));
          return CSkinSource::HasArchiveEntry(wide.c_str());
        });
    if (variant.found() && variant.name != name16) {
      const std::wstring wide = qv::ToWide(variant.name);
      if (CSkinSource::ReadPictureFileIn(folder, wide.c_str(), nullptr, &bytes)) {
        *read = true;
        *dpi = variant.dpi;
      }
    }
  }
  if (!*read) *read = CSkinSource::ReadPictureFileIn(folder, name.c_str(), restype, &bytes);
  if (!*read) return nullptr;
  HBITMAP dib = DecodeIntoDib(bytes, mask, info, bits, count);
  if (!dib || *dpi == scale.dpi) return dib;
  // Resampled to the size the layout gives the picture at the scale.
  const UiSize want =
      qv::layout::ResampledPictureSize(int(info->picture.width), int(info->picture.height), *dpi, scale);
  uint32_t* outBits = nullptr;
  HBITMAP out = want.cx > 0 && want.cy > 0 ? qv::win::CreateTopDownDib(want.cx, want.cy, &outBits) : nullptr;
  if (!out || !qv::picture::ResampleArea(*bits, info->picture.width, info->picture.height, outBits, uint32_t(want.cx),
                                         uint32_t(want.cy))) {
    // Not resampled: the picture is drawn from the variant's pixels, stretched.
    if (out) DeleteObject(out);
    return dib;
  }
  GdiFlush();
  *variantOut = dib;
  *bits = outBits;
  *count = size_t(want.cx) * size_t(want.cy);
  info->picture.width = uint32_t(want.cx);
  info->picture.height = uint32_t(want.cy);
  *dpi = scale.dpi;
  return out;
}

}  // namespace

namespace qv::win {

struct CPictureCache::PictureEntry {
  bool ok = false;
  UiPicture picture;
  PicturePixels pixels;  // the bitmap's own pixels
  HBITMAP hBitmap = nullptr;
  HBITMAP hVariant = nullptr;  // the variant it was resampled from, if it was
  ~PictureEntry() {
    if (hBitmap) DeleteObject(hBitmap);
    if (hVariant) DeleteObject(hVariant);
  }
};

// The pictures of the first frame, read on a thread of their own and decoded straight into DIB
// sections of their own (GDI objects belong to the process, not to the thread that made them);
// the user-interface thread waits for it before it takes a result, and (as a reader registered
// with the skin source while the thread runs) before the skin archive changes. The resource
// folder is the thread's own copy, taken when it starts.
struct CPictureCache::PicturePrefetch final : ISkinReader {
  struct Item {
    std::u16string key;
    std::wstring name;
    std::wstring type;
    uint32_t mask = 0;
    bool read = false;  // the bytes were read; `decoded` holds the decoder's result (no pixels)
    bool taken = false;
    qv::picture::PictureResult decoded;
    HBITMAP dib = nullptr;      // the decoded picture, until taken
    HBITMAP variant = nullptr;  // the variant it was resampled from, until taken
    uint32_t* bits = nullptr;
    size_t count = 0;  // pixels in `bits`
    int dpi = 96;      // the scale of the pixels
  };
  std::vector<Item> items;
  std::wstring folder;
  qv::layout::UiScale scale;  // the window's, when the thread starts
  HANDLE thread = nullptr;

  static DWORD WINAPI Run(LPVOID param) {
    auto* self = static_cast<PicturePrefetch*>(param);
    for (Item& item : self->items) {
      try {
        bool read = false;
        item.dib = LoadPictureAt(self->folder, item.name, item.type, item.mask, self->scale, &read, &item.decoded,
                                 &item.bits, &item.count, &item.dpi, &item.variant);
        item.read = read;
      } catch (...) {
        item.read = false;  // out of memory: the user-interface thread tries again itself
      }
    }
    return 0;
  }
  ~PicturePrefetch() override {
    Join();
    for (Item& item : items) {
      if (item.dib) DeleteObject(item.dib);
      if (item.variant) DeleteObject(item.variant);
    }
  }
  // Starts the thread, registered with the skin source while it runs (until Join).
  void Start() {
    CSkinSource::AddReader(this);
    thread = CreateThread(nullptr, 0, &PicturePrefetch::Run, this, 0, nullptr);
    if (!thread) CSkinSource::RemoveReader(this);
  }
  void Join() {
    if (!thread) return;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    thread = nullptr;
    CSkinSource::RemoveReader(this);
  }
  void WaitUntilDone() override { Join(); }
  // The item of that key, once the thread has ended; null when there is none (or it was taken).
  Item* Take(const std::u16string& key) {
    for (Item& item : items) {
      if (item.taken || item.key != key) continue;
      Join();
      item.taken = true;
      return &item;
    }
    return nullptr;
  }
};

CPictureCache::CPictureCache() = default;

CPictureCache::~CPictureCache() { WaitForPrefetch(); }

const UiPicture* CPictureCache::Get(std::u16string_view name, std::u16string_view restype, uint32_t mask) {
  if (name.empty()) return nullptr;
  std::u16string key(name);
  key += u'\0';
  key.append(restype);
  key += u'\0';
  key += char16_t(mask >> 16);
  key += char16_t(mask & 0xFFFF);
  auto it = m_pictures.find(key);
  if (m_bCollecting) {
    // Noted for the prefetch thread; nothing is drawn meanwhile.
    if (it == m_pictures.end() && m_prefetch) {
      bool noted = false;
      for (const PicturePrefetch::Item& item : m_prefetch->items) noted = noted || item.key == key;
      if (!noted) {
        PicturePrefetch::Item item;
        item.key = key;
        item.name = qv::ToWide(std::u16string(name));
        item.type = qv::ToWide(std::u16string(restype));
        item.mask = mask;
        m_prefetch->items.push_back(std::move(item));
      }
    }
    return it != m_pictures.end() && it->second->ok ? &it->second->picture : nullptr;
  }
  if (it == m_pictures.end()) {
    auto entry = std::make_unique<PictureEntry>();
    qv::picture::PictureResult decoded;
    bool read = false;
    HBITMAP dib = nullptr;      // the decoded picture, from the prefetch thread or decoded here
    HBITMAP variant = nullptr;  // the variant it was resampled from
    uint32_t* bits = nullptr;
    size_t count = 0;
    int dpi = qv::layout::kBaseDpi;
    if (PicturePrefetch::Item* item = m_prefetch ? m_prefetch->Take(key) : nullptr) {
      read = item->read;
      if (read) decoded = std::move(item->decoded);
      std::swap(dib, item->dib);
      std::swap(variant, item->variant);
      bits = item->bits;
      count = item->count;
      dpi = item->dpi;
    }
    if (!read) {
      if (dib) DeleteObject(dib);  // nothing of an unread item is kept
      if (variant) DeleteObject(variant);
      std::wstring wname = qv::ToWide(std::u16string(name));
      std::wstring wtype = qv::ToWide(std::u16string(restype));
      dib = LoadPictureAt(CSkinSource::GetResourcePath(), wname, wtype, mask, m_scale, &read, &decoded, &bits, &count,
                          &dpi, &variant);
    }
    if (read && dib) {
      entry->ok = true;
      entry->hBitmap = dib;
      entry->pixels = PicturePixels{bits, count};
      entry->picture.width = int(decoded.picture.width);
      entry->picture.height = int(decoded.picture.height);
      entry->picture.hasAlpha = decoded.picture.has_alpha;
      entry->picture.native = dib;
      entry->picture.name.assign(name);
      entry->picture.dpi = dpi;
      entry->hVariant = variant;
      entry->picture.variantNative = variant;
    } else if (variant) {
      DeleteObject(variant);
    }
    // A picture that cannot be obtained is remembered as such: it is not read again.
    it = m_pictures.emplace(key, std::move(entry)).first;
  }
  return it->second->ok ? &it->second->picture : nullptr;
}

void CPictureCache::BeginCollecting() {
  m_prefetch = std::make_unique<PicturePrefetch>();
  m_bCollecting = true;
}

void CPictureCache::StartPrefetch() {
  m_bCollecting = false;
  if (!m_prefetch || m_prefetch->items.empty()) return;
  m_prefetch->folder = CSkinSource::GetResourcePath();
  m_prefetch->scale = m_scale;
  // Without a thread the items stay unread: Get reads and decodes them itself.
  m_prefetch->Start();
}

void CPictureCache::WaitForPrefetch() {
  if (m_prefetch) m_prefetch->Join();
}

const PicturePixels* CPictureCache::GetPixels(const UiPicture& picture) const {
  for (const auto& kv : m_pictures)
    if (kv.second->ok && &kv.second->picture == &picture) return &kv.second->pixels;
  return nullptr;
}

void CPictureCache::Clear() { m_pictures.clear(); }

void CPictureCache::SetScale(qv::layout::UiScale scale) {
  if (scale == m_scale) return;
  // The prefetched pictures are of the old scale too.
  WaitForPrefetch();
  m_prefetch.reset();
  m_bCollecting = false;
  Clear();
  m_scale = scale;
}

}  // namespace qv::win
