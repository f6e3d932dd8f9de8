/*
 * Drives real windows from a test's own thread: dispatches its messages, asks whether a window
 * still answers, and reads back what it shows. The waiting functions share one drain of the
 * calling thread's queue, then sleep until input or a short time-out. Saving a picture goes from a
 * screen copy in a GDI bitmap through the PNG encoder to a file, and GDI+ is started at the first
 * save.
 */
#include "helpers/gui.h"

#include <objidl.h>
#include <gdiplus.h>

#include <vector>

namespace testgui {

namespace {

void DispatchWaiting() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

bool StartGdiplus() {
  // The static initialiser runs once, so later calls return the first outcome, a failure included.
  // The token is not kept: GDI+ stays up until the process ends.
  static bool started = [] {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  }();
  return started;
}

bool PngEncoder(CLSID* clsid) {
  UINT count = 0, size = 0;
  if (Gdiplus::DllExports::GdipGetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
  // The size is in bytes and exceeds count times the struct, because the strings the entries point
  // to share the buffer.
  std::vector<BYTE> buffer(size);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::DllExports::GdipGetImageEncoders(count, size, codecs) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (codecs[i].MimeType && wcscmp(codecs[i].MimeType, L"image/png") == 0) {
      *clsid = codecs[i].Clsid;
      return true;
    }
  }
  return false;
}

// A 32-bit top-down copy of the whole window.
HBITMAP Capture(HWND window, int* width, int* height) {
  RECT rc;
  if (!GetWindowRect(window, &rc)) return nullptr;
  *width = rc.right - rc.left;
  *height = rc.bottom - rc.top;
  if (*width <= 0 || *height <= 0) return nullptr;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = *width;
  bi.bmiHeader.biHeight = -*height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  // What the screen shows there: children and layering included (the window is on top).
  if (!BitBlt(mem, 0, 0, *width, *height, screen, rc.left, rc.top, SRCCOPY)) PrintWindow(window, mem, 0);
  // The bitmap must leave the DC before GDI+ reads it or DeleteObject frees it. The caller owns it
  // from here.
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return bmp;
}

}  // namespace

bool PumpUntil(const std::function<bool()>& condition, int timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    DispatchWaiting();
    if (condition()) return true;
    // Unsigned subtraction survives the tick count wrapping: a start of 0xFFFFFFF0 and a present
    // of 0x10 give 32 ms.
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= static_cast<DWORD>(timeoutMs)) return condition();
    // The 20 ms cap lets a condition that another thread changes without sending a message be
    // noticed.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(20, timeoutMs - elapsed), QS_ALLINPUT);
  }
}

Probe ProbeWindow(HWND window, DWORD timeoutMs) {
  DWORD_PTR result = 0;
  const DWORD start = GetTickCount();
  if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &result)) return Probe::Answered;
  // With a time-out of 2000 ms, a failure after 300 ms on a destroyed window gives Gone, one after
  // 2000 ms Unanswered.
  const bool cutShort = GetTickCount() - start < timeoutMs;
  return cutShort && !IsWindow(window) ? Probe::Gone : Probe::Unanswered;
}

void PumpPending() {
  // Painting and the messages it causes settle within a few rounds.
  for (int i = 0; i < 5; ++i) {
    DispatchWaiting();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  DispatchWaiting();
}

bool SaveWindowPng(HWND window, const std::string& path) {
  if (!StartGdiplus()) return false;
  int w = 0, h = 0;
  HBITMAP bmp = Capture(window, &w, &h);
  if (!bmp) return false;
  CLSID png;
  bool ok = PngEncoder(&png);
  Gdiplus::GpBitmap* image = nullptr;
  if (ok) ok = Gdiplus::DllExports::GdipCreateBitmapFromHBITMAP(bmp, nullptr, &image) == Gdiplus::Ok;
  if (ok) {
    // A length of -1 makes the count include the terminating null.
    int n = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wpath(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wpath.data(), n);
    ok = Gdiplus::DllExports::GdipSaveImageToFile(image, wpath.c_str(), &png, nullptr) == Gdiplus::Ok;
    Gdiplus::DllExports::GdipDisposeImage(image);
  }
  DeleteObject(bmp);
  return ok;
}

COLORREF ClientPixel(HWND window, int x, int y) {
  RECT client;
  if (!GetClientRect(window, &client)) return CLR_INVALID;
  int w = client.right, h = client.bottom;
  if (x < 0 || y < 0 || x >= w || y >= h) return CLR_INVALID;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(mem, bmp);
  COLORREF c = CLR_INVALID;
  if (PrintWindow(window, mem, PW_CLIENTONLY)) c = GetPixel(mem, x, y);
  // Reached when PrintWindow fails or gives no pixel: the window's own DC is read instead.
  if (c == CLR_INVALID) {
    HDC wdc = GetDC(window);
    c = GetPixel(wdc, x, y);
    ReleaseDC(window, wdc);
  }
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return c;
}

}  // namespace testgui
