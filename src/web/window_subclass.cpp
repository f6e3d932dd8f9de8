/*
 * Takes over the message procedure of one window, passes messages on to the procedure it replaced,
 * brackets painting, and shapes the window with regions. Attach comes first: it sets window, which
 * Detach and the region methods work on, and keeps the former procedure for CallPreviousProc.
 * Failures show in the return value, and several also in an error text held by the graphics
 * library.
 */
#include "web/window_subclass.h"

#include <algorithm>
#include <cstring>

#include "graphics/objects/graphics_library.h"
#include "graphics/surface/gdi_surface.h"

namespace {

Text& ErrorText() { return SecondGraphicsLibrary().g_graphicsErrorText; }
void ReplaceError(const char* message) { ErrorText() = message; }
// Region failures are added to the text already there, whereas Attach and CallPreviousProc replace
// it.
void AppendError(const char* message) { ErrorText() += message; }

PAINTSTRUCT ToNative(const PaintInfo& info) {
  PAINTSTRUCT ps{};
  ps.hdc = info.hdc;
  ps.fErase = info.erase;
  ps.rcPaint = RECT{info.paintRect.left, info.paintRect.top, info.paintRect.right, info.paintRect.bottom};
  ps.fRestore = info.restore;
  ps.fIncUpdate = info.incUpdate;
  // Bounded by the shorter of the two arrays, so neither is read or written past its end.
  std::memcpy(ps.rgbReserved, info.reserved.data(), std::min<size_t>(info.reserved.size(), sizeof ps.rgbReserved));
  return ps;
}

void FromNative(const PAINTSTRUCT& ps, PaintInfo& info) {
  info.hdc = ps.hdc;
  info.erase = ps.fErase;
  info.paintRect = {ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom};
  info.restore = ps.fRestore;
  info.incUpdate = ps.fIncUpdate;
  std::memcpy(info.reserved.data(), ps.rgbReserved, std::min<size_t>(info.reserved.size(), sizeof ps.rgbReserved));
}

}  // namespace

HWND WindowSubclass::Attach(HWND target, WNDPROC procedure) {
  window = target;
  subclassed = 0;
  // Without a procedure only the window is noted: regions can then be set, CallPreviousProc
  // reports an error and Detach leaves the window's procedure alone.
  if (!procedure) return target;
  subclassed = 1;
  previousWindowProc = SetWindowLongA(target, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
  if (previousWindowProc == 0) {
    ReplaceError(kSetWindowLongFailed);
    return nullptr;
  }
  return target;
}

LONG_PTR WindowSubclass::Detach() {
  LONG_PTR result = 0;
  // Without a procedure of ours in place, the stored previous one may belong to another
  // window: leave the procedure alone.
  if (subclassed == 1 && window) result = SetWindowLongA(window, GWL_WNDPROC, previousWindowProc);
  // With window cleared, a second Detach does nothing and returns 0.
  window = nullptr;
  return result;
}

HDC WindowSubclass::BeginPaint(HWND target) {
  PAINTSTRUCT ps = ToNative(paintInfo);
  HDC dc = ::BeginPaint(target, &ps);
  // What the system filled in is kept in paintInfo because EndPaint must be given the same values.
  FromNative(ps, paintInfo);
  return dc;
}

bool WindowSubclass::EndPaint(HWND target) {
  PAINTSTRUCT ps = ToNative(paintInfo);
  bool result = ::EndPaint(target, &ps) != 0;
  FromNative(ps, paintInfo);
  return result;
}

LRESULT WindowSubclass::CallPreviousProc(HWND target, UINT message, WPARAM wParam, LPARAM lParam) {
  if (subclassed == 0) {
    ReplaceError(kNoWindowProcedure);
    return 0;
  }
  // A failed Attach leaves no procedure to call; CallWindowProcA refuses a null one and answers 0.
  return CallWindowProcA(reinterpret_cast<WNDPROC>(previousWindowProc), target, message, wParam, lParam);
}

bool WindowSubclass::SetRegion(GdiRegionSource& region, bool redraw) {
  if (!SetWindowRgn(window, region.GetRegionHandle(), redraw ? TRUE : FALSE)) {
    AppendError(kSetWindowRgnFailed);
    return false;
  }
  return true;
}

int32_t RegionEdge(int32_t origin, int32_t extent) {
  // In 64 bits, then held to the 32-bit range: a far edge never wraps round to the other side.
  int64_t edge = static_cast<int64_t>(origin) + extent;
  // 10 and 20 give 30; 2147483000 and 1000 give 2147483647 instead of a negative edge.
  if (edge > INT32_MAX) return INT32_MAX;
  if (edge < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(edge);
}

namespace {

// Takes over region in either case: on success the system owns it and it must not be deleted or
// used again, on failure it is still ours and is deleted here.
bool GiveRegion(HWND window, HRGN region, bool redraw) {
  if (!SetWindowRgn(window, region, redraw ? TRUE : FALSE)) {
    AppendError(kSetWindowRgnFailed);
    DeleteObject(region);
    return false;
  }
  return true;  // the window owns the region now
}

}  // namespace

bool WindowSubclass::SetEllipticRegion(int32_t x, int32_t y, int32_t width, int32_t height, bool redraw) {
  // Positions count from the window's upper left corner, not from that of its client area.
  HRGN region = CreateEllipticRgn(x, y, RegionEdge(x, width), RegionEdge(y, height));
  if (!region) {
    AppendError(kCreateEllipticRgnFailed);
    return false;
  }
  return GiveRegion(window, region, redraw);
}

bool WindowSubclass::SetRoundRectRegion(int32_t x, int32_t y, int32_t width, int32_t height,
                                        int32_t cornerWidth, int32_t cornerHeight, bool redraw) {
  // cornerWidth and cornerHeight are the full axes of the corner ellipse: a width of 20 rounds off
  // 10 pixels at each side.
  HRGN region = CreateRoundRectRgn(x, y, RegionEdge(x, width), RegionEdge(y, height), cornerWidth, cornerHeight);
  if (!region) {
    AppendError(kCreateRoundRectRgnFailed);
    return false;
  }
  return GiveRegion(window, region, redraw);
}
