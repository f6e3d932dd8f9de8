// Shared pieces of the drawing-surface tests: a real top-level window of known size, the
// library instance the surfaces report to, and pixel helpers.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "graphics/objects/graphics_library.h"
#include "graphics/surface/gdi_surface.h"

namespace surfacetest {

// A visible, topmost popup window; client and window rectangle are the same size.
class TestWindow {
 public:
  TestWindow(int x, int y, int width, int height);
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
  HWND Handle() const { return hwnd_; }

 private:
  HWND hwnd_ = nullptr;
};

// Dispatches what is waiting for this thread's windows.
void PumpMessages();

// The pixel of a window as its own DC reads it.
COLORREF WindowPixel(HWND window, int x, int y);

// Fills a rectangle of a DC with one colour, without touching its selections.
void FillDc(HDC dc, int left, int top, int right, int bottom, COLORREF colour);

// GDI+ started once for both instances; the library's words reset before each test.
class SurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  GraphicsLibrary& Lib() { return FirstGraphicsLibrary(); }
  std::string& Errors() { return Lib().g_graphicsErrorText; }
};

}  // namespace surfacetest
