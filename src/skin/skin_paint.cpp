// Frame painting and glow text.
#include <cmath>

#include "app/globals.h"
#include "assets/assets.h"
#include "graphics/objects/gdi_brush_pen.h"
#include "graphics/objects/gdiplus_brush.h"
#include "graphics/objects/gdiplus_font.h"
#include "graphics/objects/gdiplus_pen.h"
#include "graphics/objects/gdiplus_string_format.h"
#include "skin/skin.h"

uint32_t ColorToArgb(COLORREF colour, uint8_t alpha, bool useAlpha) {
  const uint32_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
  const uint32_t a = useAlpha ? alpha : 255u;
  return (a << 24) | (red << 16) | (green << 8) | blue;
}

void RenderGlowText(const Text& text, int32_t size, int32_t style, COLORREF textColour,
                    COLORREF glowColour, int32_t scale, int32_t passes, GdiplusBitmap& bitmap) {
  GraphicsLibrary& lib = bitmap.Library();
  int32_t lines = 1;
  for (size_t at = text.find("\r\n"); at != Text::npos; at = text.find("\r\n", at + 2)) ++lines;
  const int32_t len = static_cast<int32_t>(text.size());
  if (scale < 1) scale = 1;  // the halo is shrunk by the scale: none of 0 or below

  bitmap.Create(size * len + 100, size * lines + 100);
  // Bitmaps first, so the graphics on them go before them.
  GdiplusBitmap full(lib), small(lib);
  full.Create(size * len, size * lines);
  GDI_图形 g1(lib), g2(lib), g3(lib);
  g1.CreateFromImage(full);
  g1.SetSmoothingMode(2);
  g1.SetPixelOffsetMode(2);

  GdiplusFont font(lib);
  font.CreateFromName("宋体", static_cast<float>(size / 1.8), style == 1 ? 1 : 0, 2);
  GdiplusStringFormat format(lib);  // empty: DrawString's default format
  GdiplusSolidBrush brush(lib);
  brush.Create(ColorToArgb(glowColour, 0, false));
  const float half = static_cast<float>(scale) / 2.0f;
  g1.DrawString(text, font, brush, ::RectF{half, half, static_cast<float>(size * len), static_cast<float>(size * lines)},
                &format);

  const int32_t sw = static_cast<int32_t>(static_cast<double>(size * len) / scale);
  const int32_t sh = static_cast<int32_t>(static_cast<double>(size * lines) / scale);
  small.Create(sw, sh);
  g2.CreateFromImage(small);
  g2.SetSmoothingMode(2);
  g2.SetCompositingQuality(2);
  g2.SetInterpolationMode(6);
  g2.SetPixelOffsetMode(2);
  g2.DrawImageRect(full, 0, 0, static_cast<float>(sw), static_cast<float>(sh));

  g3.CreateFromImage(bitmap);
  // Stretching the shrunk text back blurs it into a halo; each pass adds opacity.
  for (int32_t p = 0; p < passes; ++p)
    g3.DrawImageRect(small, 0, 0, static_cast<float>(sw * scale), static_cast<float>(sh * scale));

  brush.Delete();
  brush.Create(ColorToArgb(textColour, 220, true));
  g3.DrawString(text, font, brush,
                ::RectF{0, 0, static_cast<float>(size * len + 10), static_cast<float>(size * lines + 10)}, &format);
}

void PaintSkinFrame(SkinRecord& record) {
  const tk::Ref window = record.Window();
  HWND hwnd = record.Handle();
  GDI_图形& s = record.surface;
  if (s.GetMemoryDeviceHandle()) s.Release();
  s.CreateFromWindowHandle(hwnd);
  const int32_t W = tk::GetProperty(window, tk::kWidth).AsInt();
  const int32_t H = tk::GetProperty(window, tk::kHeight).AsInt();
  GraphicsLibrary& lib = FirstGraphicsLibrary();

  GdiBrush brush;
  if (g_skinBackgroundColor != -1) {
    brush.CreateSolid(static_cast<COLORREF>(g_skinBackgroundColor));
    s.FillRectangleGdi(brush, 0, 0, W, H);
  }
  GdiplusImage image(lib);  // one image, reused for every picture
  image.LoadFromBytes(g_skinBackgroundPicture);
  s.DrawImageRect(image, 1, 1, W, H);
  if (record.gloss) {
    image.LoadFromBytes(GlossStripPicture());
    s.DrawImageRect(image, 0, 3, W + 30, 30);
  }
  image.LoadFromBytes(GlossStripPicture());
  s.DrawImageRect(image, 0, H / 2.0f, W + 30, H / 2.0f + 10);

  GdiplusPen framePen(lib);
  framePen.Create(ColorToArgb(0xFFFFFF, 160, true), 1.0f);
  s.DrawRectangle(framePen, 2, 2, W - 5, H - 5);
  GdiPen border;
  border.Create(PS_SOLID, 1, 0x000000);
  s.DrawRoundRectGdi(border, 0, 0, W, H, 3, 3);

  image.LoadFromBytes(record.icon);  // the no-icon marker decodes to nothing
  s.DrawImageRect(image, 10, 10, 16, 16);
  const bool noIcon = record.icon.size() == 1 && record.icon[0] == 0;
  const int32_t captionX = noIcon ? 10 : 30;
  RenderGlowText(tk::GetProperty(window, tk::kCaption).AsText(), 22, 1, 0xFFFFFF, 0x000000, 2, 2,
                 record.captionBitmap);
  s.SetSmoothingMode(2);
  s.DrawImage(record.captionBitmap, captionX, 11);

  if (record.resizable) {
    image.LoadFromBytes(ResizeGripPicture());
    s.DrawImageRect(image, W - 13, H - 13, 9, 8);
  }
  // Always the normal pictures: hover and pressed looks are PaintTitleButton's.
  for (int n = 1; n <= 5; ++n) {
    if (!record.Shown(n)) continue;
    const Rect& r = record.buttons[n - 1].rect;
    s.DrawImageRect(record.buttons[n - 1].normalImage, r.x, r.y, r.width, r.height);
  }
  s.PresentRect(0, 0, W, H, SRCCOPY);
  brush.Delete();
  border.Delete();
  framePen.Delete();
  image.Dispose();
}
