// WindowSubclass: puts one of the program's window procedures in front of a native window
// (a picture box the program paints itself), forwards what it does not handle to the
// previous procedure, and keeps the paint record of the BeginPaint/EndPaint pair. It can
// also give the window an elliptic, rounded or caller-made region.
//
// Failures are recorded in the error text of the graphics library's second instance:
// Attach and CallPreviousProc replace it, the region operations append to it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "runtime/text/text.h"

class GdiRegionSource;

// The fields of a PAINTSTRUCT, held as a record with owned parts.
struct PaintInfo {
  struct PaintRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
  };
  HDC hdc = nullptr;
  int32_t erase = 0;
  PaintRect paintRect;
  int32_t restore = 0;
  int32_t incUpdate = 0;
  Bytes reserved = Bytes(32, 0);
};

// origin + extent, the far edge of a region's box, held to the 32-bit range instead of
// overflowing.
int32_t RegionEdge(int32_t origin, int32_t extent);

class WindowSubclass {
 public:
  WindowSubclass() = default;
  // A copy has the same window, procedures and flag and its own paint record.
  WindowSubclass(const WindowSubclass&) = default;
  WindowSubclass& operator=(const WindowSubclass&) = default;
  virtual ~WindowSubclass() = default;
  std::unique_ptr<WindowSubclass> Copy() const { return std::make_unique<WindowSubclass>(*this); }

  // Restores the procedure Attach replaced (only when Attach installed one); the window
  // field becomes 0. Returns what SetWindowLongA returned, 0 when nothing was restored.
  virtual LONG_PTR Detach();
  // Stores the window; with a procedure, installs it and keeps the previous one. Returns
  // the window, or 0 when installing failed.
  virtual HWND Attach(HWND window, WNDPROC procedure = nullptr);
  virtual HDC BeginPaint(HWND window);
  virtual bool EndPaint(HWND window);
  virtual LRESULT CallPreviousProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // After a success the window owns the region: its object must not delete the handle.
  virtual bool SetRegion(GdiRegionSource& region, bool redraw = true);
  virtual bool SetEllipticRegion(int32_t x, int32_t y, int32_t width, int32_t height, bool redraw = true);
  virtual bool SetRoundRectRegion(int32_t x, int32_t y, int32_t width, int32_t height,
                                  int32_t cornerWidth, int32_t cornerHeight, bool redraw = true);

  LONG_PTR previousWindowProc = 0;
  HWND window = nullptr;
  int32_t subclassed = 0;
  PaintInfo paintInfo;
};

// Failure messages, word for word.
inline constexpr char kSetWindowLongFailed[] = "设置窗口信息失败(SetWindowLongA()返回值为0)";
inline constexpr char kNoWindowProcedure[] = "您未提供 窗口消息回调 子程序指针！";
inline constexpr char kSetWindowRgnFailed[] = "设置窗口区域失败(SetWindowRgn()返回值为0)";
inline constexpr char kCreateEllipticRgnFailed[] = "创建椭圆区域失败(CreateEllipticRgn()返回值为0)";
inline constexpr char kCreateRoundRectRgnFailed[] = "创建圆角矩形区域失败(CreateRoundRectRgn()返回值为0)";
