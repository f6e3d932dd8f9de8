// Frame painting and glow text.
#include <cmath>
#include <deque>
#include <vector>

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

namespace {

// The frame is painted whenever a window is shown, uncovered or left by the pointer, and a
// busy strip comes and goes with every listing and page turn; its pictures and captions
// seldom change. Decoding them and rendering the glow caption afresh at each paint was most
// of a busy strip's cost, so the results are kept for the process and reused while their
// inputs are the same.

// A picture decoded from bytes, decoded again only when its key changes: the bytes themselves
// for the small pictures, the version for the background picture (about 1 MB at start-up).
template <typename Key>
class DecodedPicture {
 public:
  GdiplusImage& For(const Key& key, const Bytes& bytes) {
    // A picture that did not decode is tried again (GDI+ may have been down the first time).
    if (!tried_ || key != key_ || (!image_.GetNativeObject() && !bytes.empty())) {
      key_ = key;
      image_.LoadFromBytes(bytes);
      tried_ = true;
    }
    return image_;
  }
  GdiplusImage& For(const Bytes& bytes) { return For(bytes, bytes); }

 private:
  bool tried_ = false;
  Key key_{};
  GdiplusImage image_{FirstGraphicsLibrary()};
};

// Glow captions already rendered, by text and look; the oldest goes when the list is full.
struct GlowCaption {
  Text text;
  int32_t size, style;
  COLORREF textColour, glowColour;
  int32_t scale, passes;
  GdiplusBitmap bitmap{FirstGraphicsLibrary()};
};

const GdiplusBitmap& CachedGlowText(const Text& text, int32_t size, int32_t style, COLORREF textColour,
                                    COLORREF glowColour, int32_t scale, int32_t passes) {
  static std::deque<GlowCaption> captions;
  for (const GlowCaption& c : captions)
    if (c.text == text && c.size == size && c.style == style && c.textColour == textColour &&
        c.glowColour == glowColour && c.scale == scale && c.passes == passes && c.bitmap.GetNativeObject())
      return c.bitmap;
  if (captions.size() >= 16) captions.pop_front();
  captions.push_back(GlowCaption{text, size, style, textColour, glowColour, scale, passes});
  GlowCaption& added = captions.back();
  RenderGlowText(text, size, style, textColour, glowColour, scale, passes, added.bitmap);
  return added.bitmap;
}

// Everything a frame's pixels depend on. The buffer starts out black and every input is
// here, so the same key paints the same pixels. The background picture is here by its
// version: copying and comparing its bytes at every paint cost more than the paint saved.
struct FrameKey {
  int32_t width = 0, height = 0;
  bool gloss = false, resizable = false;
  std::vector<int32_t> buttons;  // number, x, y, width, height of each shown button
  Bytes icon;
  Text caption;
  int32_t backgroundColor = 0;
  uint64_t backgroundVersion = 0;
  bool operator==(const FrameKey&) const = default;
};

FrameKey KeyOf(const SkinRecord& record, int32_t W, int32_t H, const Text& caption) {
  FrameKey key{W, H, record.gloss, record.resizable, {}, record.icon, caption, g_skinBackgroundColor,
               g_skinBackgroundPicture.version()};
  for (int n = 1; n <= 5; ++n) {
    if (!record.Shown(n)) continue;
    const Rect& r = record.buttons[n - 1].rect;
    key.buttons.insert(key.buttons.end(), {n, r.x, r.y, r.width, r.height});
  }
  return key;
}

// Copies of frames already painted, for the small windows that come and go (the busy strip
// at every listing and page turn); big frames are painted afresh.
class PaintedFrames {
 public:
  ~PaintedFrames() {
    for (Entry& e : entries_) DeleteObject(e.pixels);
  }
  // Copies the frame into the surface's buffer; false when no copy of it is kept.
  bool CopyInto(const FrameKey& key, HDC target) {
    for (Entry& e : entries_)
      if (e.key == key) return Blit(e.pixels, target, key.width, key.height, false);
    return false;
  }
  void Keep(FrameKey key, HDC source) {
    if (!source || key.width <= 0 || key.height <= 0 || key.width * key.height > kMostPixels) return;
    HBITMAP pixels = CreateCompatibleBitmap(source, key.width, key.height);
    if (!pixels) return;
    if (!Blit(pixels, source, key.width, key.height, true)) {
      DeleteObject(pixels);
      return;
    }
    if (entries_.size() >= kMostFrames) {
      DeleteObject(entries_.front().pixels);
      entries_.pop_front();
    }
    entries_.push_back(Entry{std::move(key), pixels});
  }

 private:
  static constexpr int32_t kMostPixels = 512 * 512;
  static constexpr size_t kMostFrames = 4;
  struct Entry {
    FrameKey key;
    HBITMAP pixels;
  };
  // into: from `dc` into the kept bitmap; otherwise from the kept bitmap into `dc`.
  static bool Blit(HBITMAP pixels, HDC dc, int32_t w, int32_t h, bool into) {
    HDC kept = CreateCompatibleDC(dc);
    if (!kept) return false;
    HGDIOBJ previous = SelectObject(kept, pixels);
    const BOOL ok = into ? BitBlt(kept, 0, 0, w, h, dc, 0, 0, SRCCOPY) : BitBlt(dc, 0, 0, w, h, kept, 0, 0, SRCCOPY);
    SelectObject(kept, previous);
    DeleteDC(kept);
    return ok != FALSE;
  }
  std::deque<Entry> entries_;
};

}  // namespace

void PaintSkinFrame(SkinRecord& record) {
  const tk::Ref window = record.Window();
  HWND hwnd = record.Handle();
  GDI_图形& s = record.surface;
  if (s.GetMemoryDeviceHandle()) s.Release();
  s.CreateFromWindowHandle(hwnd);
  const int32_t W = tk::GetProperty(window, tk::kWidth).AsInt();
  const int32_t H = tk::GetProperty(window, tk::kHeight).AsInt();
  GraphicsLibrary& lib = FirstGraphicsLibrary();
  const Text caption = tk::GetProperty(window, tk::kCaption).AsText();
  FrameKey key = KeyOf(record, W, H, caption);
  static PaintedFrames painted;
  if (painted.CopyInto(key, s.GetMemoryDeviceHandle())) {
    record.captionBitmap = CachedGlowText(caption, 22, 1, 0xFFFFFF, 0x000000, 2, 2);
    s.SetSmoothingMode(2);
    s.PresentRect(0, 0, W, H, SRCCOPY);
    return;
  }
  GdiBrush brush;
  if (g_skinBackgroundColor != -1) {
    brush.CreateSolid(static_cast<COLORREF>(g_skinBackgroundColor));
    s.FillRectangleGdi(brush, 0, 0, W, H);
  }
  static DecodedPicture<uint64_t> background;
  static DecodedPicture<Bytes> gloss, icon, grip;
  s.DrawImageRect(background.For(g_skinBackgroundPicture.version(), g_skinBackgroundPicture), 1, 1, W, H);
  if (record.gloss) s.DrawImageRect(gloss.For(GlossStripPicture()), 0, 3, W + 30, 30);
  s.DrawImageRect(gloss.For(GlossStripPicture()), 0, H / 2.0f, W + 30, H / 2.0f + 10);

  GdiplusPen framePen(lib);
  framePen.Create(ColorToArgb(0xFFFFFF, 160, true), 1.0f);
  s.DrawRectangle(framePen, 2, 2, W - 5, H - 5);
  GdiPen border;
  border.Create(PS_SOLID, 1, 0x000000);
  s.DrawRoundRectGdi(border, 0, 0, W, H, 3, 3);

  s.DrawImageRect(icon.For(record.icon), 10, 10, 16, 16);  // the no-icon marker decodes to nothing
  const bool noIcon = record.icon.size() == 1 && record.icon[0] == 0;
  const int32_t captionX = noIcon ? 10 : 30;
  record.captionBitmap = CachedGlowText(caption, 22, 1, 0xFFFFFF, 0x000000, 2, 2);
  s.SetSmoothingMode(2);
  s.DrawImage(record.captionBitmap, captionX, 11);

  if (record.resizable) {
    s.DrawImageRect(grip.For(ResizeGripPicture()), W - 13, H - 13, 9, 8);
  }
  // Always the normal pictures: hover and pressed looks are PaintTitleButton's.
  for (int n = 1; n <= 5; ++n) {
    if (!record.Shown(n)) continue;
    const Rect& r = record.buttons[n - 1].rect;
    s.DrawImageRect(record.buttons[n - 1].normalImage, r.x, r.y, r.width, r.height);
  }
  painted.Keep(std::move(key), s.GetMemoryDeviceHandle());
  s.PresentRect(0, 0, W, H, SRCCOPY);
  brush.Delete();
  border.Delete();
  framePen.Delete();
}
