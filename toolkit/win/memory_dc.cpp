/*
 * Pairs a memory DC with a bitmap: each Create function calls Release first, and the two that make
 * a bitmap hand it to Adopt, so a failure leaves the object empty.
 */
#include "toolkit/win/memory_dc.h"

namespace qv::win {

bool CMemoryDC::CreateDib(int width, int height, HDC compatible) {
  Release();
  uint32_t* bits = nullptr;
  HBITMAP dib = CreateTopDownDib(width, height, &bits);
  if (!Adopt(compatible, dib, width, height)) return false;
  m_pBits = bits;
  return true;
}

bool CMemoryDC::CreateCompatible(HDC hdc, int width, int height) {
  Release();
  return Adopt(hdc, CreateCompatibleBitmap(hdc, width, height), width, height);
}

bool CMemoryDC::CreateEmpty(HDC hdc) {
  Release();
  m_hdc = CreateCompatibleDC(hdc);
  return m_hdc != nullptr;
}

bool CMemoryDC::Adopt(HDC compatible, HBITMAP bitmap, int width, int height) {
  if (!bitmap) return false;
  m_hdc = CreateCompatibleDC(compatible);
  if (!m_hdc) {
    // No member holds the bitmap yet, so a later Release would not free it.
    DeleteObject(bitmap);
    return false;
  }
  m_hBitmap = bitmap;
  m_hOld = SelectObject(m_hdc, bitmap);
  m_size = SIZE{width, height};
  return true;
}

void CMemoryDC::Borrow(HBITMAP bitmap) {
  if (!m_hdc) return;
  HGDIOBJ old = SelectObject(m_hdc, bitmap);
  // After a second Borrow, `old` is the first borrowed bitmap, which must not replace the DC's
  // original.
  if (!m_hOld) m_hOld = old;
}

void CMemoryDC::Release() {
  if (m_hdc) {
    // GDI does not delete a bitmap that is still selected into a DC.
    if (m_hOld) SelectObject(m_hdc, m_hOld);
    DeleteDC(m_hdc);
  }
  if (m_hBitmap) DeleteObject(m_hBitmap);
  m_hdc = nullptr;
  m_hBitmap = nullptr;
  m_hOld = nullptr;
  m_pBits = nullptr;
  m_size = SIZE{0, 0};
}

}  // namespace qv::win
