// A memory device context and the bitmap selected into it, with one lifetime: the toolkit's back
// buffers, and the pictures that the tests and the probe read back from the screen.
#pragma once
#include <windows.h>

#include <cstdint>

namespace qv::win {

// A 32-bit top-down DIB section of width × height pixels (0xAARRGGBB, no padding); its pixels in
// *bits. Null (and *bits null) on failure. Inline, so that a program which links nothing of the
// toolkit (the bare baseline of the benchmarks) makes its bitmaps the same way.
inline HBITMAP CreateTopDownDib(int width, int height, uint32_t** bits) {
  *bits = nullptr;
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* p = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
  if (dib && !p) {
    DeleteObject(dib);
    return nullptr;
  }
  *bits = static_cast<uint32_t*>(p);
  return dib;
}

// Owns a memory DC and, unless it only borrows bitmaps, the bitmap selected into it. Releasing
// (or destroying) it selects the DC's original bitmap back, deletes the DC, then its own bitmap.
class CMemoryDC {
 public:
  CMemoryDC() = default;
  ~CMemoryDC() { Release(); }
  CMemoryDC(const CMemoryDC&) = delete;
  CMemoryDC& operator=(const CMemoryDC&) = delete;

  // A 32-bit top-down DIB section of that size (CreateTopDownDib) in a DC compatible with
  // `compatible` (null: the screen). Releases what was held first; false (and empty) on failure.
  bool CreateDib(int width, int height, HDC compatible = nullptr);
  // A bitmap compatible with `hdc` (the device's own format) in a DC compatible with it.
  bool CreateCompatible(HDC hdc, int width, int height);
  // A DC compatible with `hdc` with no bitmap of its own: Borrow selects bitmaps owned elsewhere.
  bool CreateEmpty(HDC hdc);
  // Selects a bitmap owned by someone else (it stays selected until the next Borrow or Release).
  void Borrow(HBITMAP bitmap);
  void Release();

  HDC GetDC() const { return m_hdc; }
  explicit operator bool() const { return m_hdc != nullptr; }
  // The DIB's pixels (null for a compatible bitmap or none).
  uint32_t* GetBits() const { return m_pBits; }
  SIZE GetSize() const { return m_size; }
  bool HasSize(SIZE size) const { return m_hdc && m_size.cx == size.cx && m_size.cy == size.cy; }

 private:
  bool Adopt(HDC compatible, HBITMAP bitmap, int width, int height);

  HDC m_hdc = nullptr;
  HBITMAP m_hBitmap = nullptr;  // owned; null for a DC that borrows
  HGDIOBJ m_hOld = nullptr;     // the DC's original bitmap, null until one was selected
  uint32_t* m_pBits = nullptr;
  SIZE m_size{0, 0};
};

}  // namespace qv::win
