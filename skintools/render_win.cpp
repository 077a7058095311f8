// Rendering with the window's own painting: the layout goes into a control manager as the window
// base puts it there (window attributes, fonts, attached tree, pictures from the current skin
// archive), and the tree paints through the toolkit's GDI drawing surface into a 32-bit top-down
// DIB the way the manager paints its window: a per-pixel transparent window (bktrans) clears the
// bitmap to transparent, paints, and gives every painted pixel that GDI left at alpha 0 full
// opacity; any other window paints over black and is opaque.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "toolkit/base/utf8.h"
#include "toolkit/base/wide.h"
#include "toolkit/frame/frame.h"
#include "toolkit/layout/controls.h"
#include "toolkit/layout/values.h"
#include "toolkit/win/memory_dc.h"
#include "toolkit/win/render_gdi.h"
#include "toolkit/win/skin_source.h"
#include "toolkit/win/ui_manager.h"
#include "skintools/check.h"
#include "skintools/render.h"

namespace qv::skintools {
namespace {

// A point of the control where the control is the one under the pointer (a control drawn on top
// may cover part of it); false when there is none.
bool PointOnControl(CControlUI* root, CControlUI* control, UiPoint* out) {
  const UiRect& r = control->GetRect();
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  if (root->FindControlAt(UiPoint{cx, cy}) == control) {
    *out = UiPoint{cx, cy};
    return true;
  }
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (root->FindControlAt(UiPoint{x, y}) == control) {
        *out = UiPoint{x, y};
        return true;
      }
  return false;
}

void OutlineControls(HDC dc, CControlUI* c, HBRUSH brush) {
  if (!c->IsVisible()) return;
  const UiRect& r = c->GetRect();
  if (r.right > r.left && r.bottom > r.top) {
    RECT rc{r.left, r.top, r.right, r.bottom};
    FrameRect(dc, &rc, brush);
    if (!c->GetName().empty()) {
      std::wstring name = qv::ToWide(c->GetName());
      RECT text{r.left + 2, r.top + 1, r.right - 1, r.bottom - 1};
      DrawTextW(dc, name.c_str(), int(name.size()), &text, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    }
  }
  if (IContainerUI* box = c->AsContainer())
    for (int i = 0; i < box->GetCount(); ++i) OutlineControls(dc, box->GetItemAt(i), brush);
}

// The hot or pushed state asked for: the pointer moved onto the button (and pressed there).
bool ApplyButtonState(const RenderRequest& request, CPaintManagerUI& pm, CControlUI* root, std::string* error) {
  const std::u16string& stateName = request.pushed.empty() ? request.hot : request.pushed;
  if (stateName.empty()) return true;
  CControlUI* c = pm.FindControl(stateName);
  auto* button = qv::layout::InterfaceOf<CButtonUI>(c, u"Button");
  UiPoint pt;
  if (!button) {
    *error = "no button named \"" + Utf16ToUtf8(stateName) + "\" in the layout";
    return false;
  }
  if (!PointOnControl(root, button, &pt)) {
    *error = "the button \"" + Utf16ToUtf8(stateName) + "\" cannot be reached by the pointer";
    return false;
  }
  pm.GetInputRouter().OnMouseMove(pt);
  if (!request.pushed.empty()) pm.GetInputRouter().OnButtonDown(pt);
  return true;
}

// The tree painted as the window paints it: onto cleared pixels with the alpha fixed for a layered
// window, onto black and opaque for a normal one.
bool PaintTree(CPaintManagerUI& pm, CControlUI* root, int w, int h, std::vector<uint32_t>* pixels, std::string* error) {
  qv::win::CMemoryDC dib;
  if (!dib.CreateDib(w, h)) {
    *error = "cannot create a bitmap of that size";
    return false;
  }
  namespace fr = qv::frame;
  fr::PixelBuffer buffer{dib.GetBits(), w, h};
  fr::FrameRect area{0, 0, w, h};
  RECT rcPaint{0, 0, w, h};
  const bool layered = pm.GetWindowAttributes().bktrans;
  GdiFlush();
  if (layered) fr::ClearArea(buffer, area);
  int saved = SaveDC(dib.GetDC());
  IntersectClipRect(dib.GetDC(), rcPaint.left, rcPaint.top, rcPaint.right, rcPaint.bottom);
  if (!layered) FillRect(dib.GetDC(), &rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  {
    qv::win::CGdiRenderTarget target(dib.GetDC(), &pm);
    root->Paint(target, UiRect{0, 0, w, h});
  }
  RestoreDC(dib.GetDC(), saved);
  GdiFlush();
  const size_t count = size_t(w) * size_t(h);
  if (layered) {
    fr::FixPaintedAlpha(buffer, area);
  } else {
    for (size_t i = 0; i < count; ++i) dib.GetBits()[i] |= 0xFF000000u;
  }
  pixels->assign(dib.GetBits(), dib.GetBits() + count);
  return true;
}

// The controls' outlines and names, drawn on a black sheet of their own and laid over the
// picture, the brightness of the outline colour serving as its coverage (text edges are smoothed).
bool LayOutlines(CControlUI* root, int w, int h, std::vector<uint32_t>* pixels, std::string* error) {
  const size_t count = size_t(w) * size_t(h);
  qv::win::CMemoryDC sheet;
  if (!sheet.CreateDib(w, h)) {
    *error = "cannot create a bitmap of that size";
    return false;
  }
  std::memset(sheet.GetBits(), 0, count * sizeof(uint32_t));
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 255));
  SetBkMode(sheet.GetDC(), TRANSPARENT);
  SetTextColor(sheet.GetDC(), RGB(255, 0, 255));
  HGDIOBJ oldFont = SelectObject(sheet.GetDC(), GetStockObject(DEFAULT_GUI_FONT));
  OutlineControls(sheet.GetDC(), root, brush);
  SelectObject(sheet.GetDC(), oldFont);
  DeleteObject(brush);
  GdiFlush();
  for (size_t i = 0; i < count; ++i) {
    uint32_t o = sheet.GetBits()[i] & 0x00FFFFFFu;
    if (!o) continue;
    uint32_t cover = std::max((o >> 16) & 0xFF, o & 0xFF);
    uint32_t d = (*pixels)[i], out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      uint32_t src = shift == 24 ? cover : (o >> shift) & 0xFF;
      uint32_t dst = (d >> shift) & 0xFF;
      out |= std::min<uint32_t>(255, src + dst * (255 - cover) / 255) << shift;
    }
    (*pixels)[i] = out;
  }
  return true;
}

}  // namespace

bool RenderLayout(const RenderRequest& request, std::vector<uint32_t>* pixels, std::string* error) {
  const int w = request.width, h = request.height;
  // The skin is the current archive, as the launcher's is once the login window has opened it.
  qv::win::CSkinSource::SetResourceZip(request.skin->bytes.data(), request.skin->bytes.size());
  CPaintManagerUI pm;
  // The scale first: the attributes, fonts and pictures are then made at it.
  const layout::UiScale scale = layout::ScaleOfDpi(request.dpi);
  pm.SetScale(scale);
  pm.SetWindowAttributes(request.build->window);
  pm.SetFonts(request.build->fonts);
  pm.AttachDialog(std::move(request.build->root));
  CControlUI* root = pm.GetRoot();
  if (!root) {
    *error = "the layout has no root control";
    return false;
  }
  ApplyWindowBaseDefaults(root);
  layout::PlaceRoot(root, w, h, scale);
  if (!ApplyButtonState(request, pm, root, error)) return false;
  if (!PaintTree(pm, root, w, h, pixels, error)) return false;
  if (pm.GetInputRouter().GetPressed()) pm.GetInputRouter().CancelPress();
  return !request.outline || LayOutlines(root, w, h, pixels, error);
}

}  // namespace qv::skintools
