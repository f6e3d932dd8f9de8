/*
 * Gives the drawing-surface tests a real window whose procedure paints nothing, with helpers that
 * fill and read its pixels. TestWindow registers the class, shows itself and drains the queue, so
 * its first paint messages are over before a test draws. SurfaceTest::SetUp starts GDI+ on the
 * first test and wipes the error state of both library instances before each one.
 */
#include "surface_fixture.h"

namespace surfacetest {

namespace {
const wchar_t kClassName[] = L"FablewickSurfaceTestWindow";

LRESULT CALLBACK TestWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) return 1;  // the tests own every pixel
  if (message == WM_PAINT) {
    // BeginPaint and EndPaint validate the update region. Without them WM_PAINT would come back
    // endlessly and PumpMessages would not run dry.
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void RegisterTestClass() {
  // The static initialiser runs once per process, so later windows reuse the class instead of
  // registering the name twice.
  static bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = TestWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClassName;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
}
}  // namespace

TestWindow::TestWindow(int x, int y, int width, int height) {
  RegisterTestClass();
  hwnd_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, L"surface test",
                          WS_POPUP, x, y, width, height, nullptr, nullptr,
                          GetModuleHandleW(nullptr), nullptr);
  // Shown without activation: Wine then does not wait for a window manager when it goes.
  SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0,
               SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  PumpMessages();
}

TestWindow::~TestWindow() {
  if (hwnd_) DestroyWindow(hwnd_);
  PumpMessages();
}

void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

COLORREF WindowPixel(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return c;
}

void FillDc(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  // FillRect leaves out the right and bottom edges: 0, 0, 10, 10 fills pixels 0 to 9.
  RECT r{left, top, right, bottom};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void SurfaceTest::SetUp() {
  static bool started = [] {
    StartGdiplus(SecondGraphicsLibrary());
    StartGdiplus(FirstGraphicsLibrary());
    return true;
  }();
  (void)started;
  for (GraphicsLibrary* lib : {&FirstGraphicsLibrary(), &SecondGraphicsLibrary()}) {
    lib->g_graphicsErrorText.clear();
    lib->g_lastGdiplusStatus = 0;
  }
}

}  // namespace surfacetest
