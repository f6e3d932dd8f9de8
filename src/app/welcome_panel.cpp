/*
 * Answers the panel's WM_PAINT by composing background, logo and text on one shared surface, and
 * passes other messages to the previous window procedure. The surface and the text bitmap are
 * globals reused by each paint.
 */
#include "app/welcome_panel.h"

#include "app/globals.h"
#include "app/settings.h"
#include "app/windows/welcome_box.h"
#include "assets/assets.h"
#include "graphics/objects/gdiplus_bitmap.h"
#include "graphics/surface/gdi_surface.h"
#include "skin/skin.h"
#include "web/window_subclass.h"

LRESULT CALLBACK WelcomePanelWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Without the subclass object there is no previous procedure to reach, so the system default
  // answers.
  if (!g_welcomeSubclass) return DefWindowProcA(window, message, wParam, lParam);
  if (message == WM_PAINT) {
    g_welcomeSubclass->BeginPaint(window);
    PaintWelcomePanel();
    g_welcomeSubclass->EndPaint(window);
    return 0;
  }
  return g_welcomeSubclass->CallPreviousProc(window, message, wParam, lParam);
}

void PaintWelcomePanel() {
  const tk::Ref panel = WelcomeBox::At(WelcomeBox::图片框1);
  // Returning here still leads to EndPaint in the window procedure.
  if (!g_welcomeSurface || !g_welcomeTextBitmap) return;  // built by InitGlobals
  GdiplusImage logo(SecondGraphicsLibrary());
  GDI_图形& s = *g_welcomeSurface;
  s.CreateFromWindowHandle(tk::NativeHandle(panel));
  const int32_t width = tk::GetProperty(panel, tk::kWidth).AsInt();
  const int32_t height = tk::GetProperty(panel, tk::kHeight).AsInt();
  const int32_t left = tk::GetProperty(panel, tk::kLeft).AsInt();
  const int32_t top = tk::GetProperty(panel, tk::kTop).AsInt();
  // The part of the skinned frame under the panel; nothing before the frame's first paint.
  HDC frameDC = GetSkinnedWindowDC(tk::NativeHandle(WelcomeBox::kWindow));
  // Source and target sizes are equal, so this copies without scaling. It has to precede the logo
  // and text, which it would otherwise cover.
  if (frameDC && s.GetMemoryDeviceHandle())
    StretchBlt(s.GetMemoryDeviceHandle(), 0, 0, width, height, frameDC, left, top, width, height, SRCCOPY);
  logo.LoadFromBytes(LogoPicture());
  s.DrawImageRect(logo, 10, 26, 30, 30);

  struct Line {
    Text text;
    float x, y;
  };
  const Line lines[3] = {
      {kWelcomeLine1, 45, 30},
      {kWelcomeLine2, 45, 50},
      {ForumHomePage + "bbs.php", 100, 75},
  };
  for (const Line& line : lines) {
    // One bitmap serves all three lines, so each must be drawn to the surface before the next is
    // rendered.
    RenderGlowText(line.text, 23, 0, 0xFFFFFF, 0x808080, 2, 2, *g_welcomeTextBitmap);
    s.SetSmoothingMode(2);
    s.DrawImage(*g_welcomeTextBitmap, line.x, line.y);
  }
  s.Present();
  s.Release();
}
