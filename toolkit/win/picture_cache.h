// The decoded pictures of a toolkit window (internal to the toolkit's window side; one per control
// manager): each name (with its resource type and colour mask) is read from the skin source and
// decoded once, into a 32-bit top-down DIB the GDI surface draws from. The pictures the first
// frame needs can be read and decoded ahead on a thread of their own, which registers with the
// skin source while it runs.
//
// The cache draws at one scale (the window's). At a scale other than 1x a skin-package picture is
// read from its scaled variant in the archive (toolkit/layout/picture_variant.h): the smallest at or
// above the scale, else the largest; when the variant is not at the scale itself it is resampled
// once, after decoding (the colour mask is applied while decoding, before the averaging), with the
// area filter to the size the layout gives the picture at the scale. UiPicture::dpi tells the
// scale of the pixels kept. A new scale drops every picture of the old one.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "toolkit/layout/host.h"
#include "toolkit/layout/scale.h"

namespace qv::win {

// A read-only view of a picture bitmap's pixels.
struct PicturePixels {
  const uint32_t* data = nullptr;
  size_t size = 0;
  uint32_t operator[](size_t i) const { return data[i]; }
};

class CPictureCache {
 public:
  CPictureCache();
  ~CPictureCache();
  CPictureCache(const CPictureCache&) = delete;
  CPictureCache& operator=(const CPictureCache&) = delete;

  // The picture of that name, type and mask, read and decoded at first use (or taken from the
  // prefetch); null when it cannot be obtained, which is remembered too. While collecting, only
  // notes the name for the prefetch and returns what is cached already.
  const UiPicture* Get(std::u16string_view name, std::u16string_view restype, uint32_t mask);
  // Number of pictures kept (obtained or not).
  size_t GetSize() const { return m_pictures.size(); }
  // The decoded premultiplied pixels of a cached picture (0xAARRGGBB, top row first), or null.
  const PicturePixels* GetPixels(const UiPicture& picture) const;
  // Drops every picture (and its bitmap).
  void Clear();
  // The scale pictures are obtained for (96 until set). A different scale waits for the prefetch,
  // drops it and every picture of the old scale.
  void SetScale(qv::layout::UiScale scale);
  qv::layout::UiScale GetScale() const { return m_scale; }

  // True once a prefetch was begun (there is one per cache).
  bool HasPrefetch() const { return m_prefetch != nullptr; }
  // From now on Get notes names for the prefetch instead of reading them.
  void BeginCollecting();
  // Ends the noting and starts the thread that reads and decodes the noted pictures.
  void StartPrefetch();
  // Waits until the prefetch thread (if any) has ended. The skin source also waits for it before
  // its archive changes.
  void WaitForPrefetch();

 private:
  struct PictureEntry;
  struct PicturePrefetch;

  std::map<std::u16string, std::unique_ptr<PictureEntry>> m_pictures;
  std::unique_ptr<PicturePrefetch> m_prefetch;
  bool m_bCollecting = false;
  qv::layout::UiScale m_scale;
};

}  // namespace qv::win
