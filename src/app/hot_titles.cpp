/*
 * Paints five recommended titles as cards in a picture box of the startup window and reacts to the
 * mouse on them. HotTitlesWindowProc passes mouse messages to handlers that change the cards'
 * colours and states and ask for a redraw; painting then draws from that state. Releasing the
 * button over one of a pressed card's two buttons leads to OpenHotTitle, which stores the pick in
 * globals and opens the comic or animation dialog. The cards must exist (InitGlobals) before
 * InitHotTitleCards fills them, and painting sets the button rectangles that the hit tests use.
 */
#include "app/hot_titles.h"

#include "app/globals.h"
#include "app/settings.h"
#include "app/windows/animation_pick_dialog.h"
#include "app/windows/comic_pick_dialog.h"
#include "app/windows/startup_window.h"
#include "assets/assets.h"
#include "graphics/objects/gdiplus_bitmap.h"
#include "graphics/objects/gdiplus_brush.h"
#include "graphics/objects/gdiplus_pen.h"
#include "graphics/objects/gdiplus_region.h"
#include "web/window_subclass.h"

namespace {

// `shown` is the spaced text drawn on the card, while `picked` is stored as the title.
// LatestEpisodeRow compares that title with "死神", so its spelling matters.
struct TitleEntry {
  const char* shown;
  const char* picked;
  const char* comicPath;
  const char* animationPath;
  const Bytes& (*picture)();
};

// Position decides the card: entry n-1 belongs to card n, and the loops here count to five.
const TitleEntry kTitles[5] = {
    {"火 影 忍 者", "火影忍者", "/comic/168/", "/donghua/679/", HotTitlePicture1},
    {"死 神 BLEACH", "死神", "/comic/252/", "/donghua/583/", HotTitlePicture2},
    {"海 贼 王", "海贼王", "/comic/170/", "/donghua/258/", HotTitlePicture3},
    {"妖 精 的 尾 巴", "妖精的尾巴", "/comic/2779/", "/donghua/1341/", HotTitlePicture4},
    {"名 侦 探 柯 南", "名侦探柯南", "/comic/368/", "/donghua/417/", HotTitlePicture5},
};

// Each pair holds the two ends of a card's gradient; the normal look passes one colour twice,
// which gives a flat fill.
constexpr uint32_t kHoverColor1 = 0xC8F2FBFF, kHoverColor2 = 0xC8EAF9FF;
constexpr uint32_t kPressedColor1 = 0xC8FFFBF0, kPressedColor2 = 0xC8FFF0CB;

const tk::Ref kPanel = StartupWindow::At(StartupWindow::图片框1);

// State 0 is normal, 1 hovered and 2 pressed. Colours and state are set together so that the drawn
// look matches what the mouse handlers test.
void SetLook(HotTitleCard& card, uint32_t c1, uint32_t c2, int32_t state) {
  card.color1 = c1;
  card.color2 = c2;
  card.state = state;
}

// The panel's objects exist from InitGlobals to FreeGlobals; outside that nothing is painted.
bool PanelReady() { return g_hotTitlesSubclass && g_hotTitlesSurface && g_hotTitleCards.size() == 5; }

void Repaint(HWND window) {
  if (!PanelReady()) return;
  g_hotTitlesSubclass->BeginPaint(window);
  PaintHotTitles();
  g_hotTitlesSubclass->EndPaint(window);
}

}  // namespace

// n counts from 1 and is not checked, so callers must first know that PanelReady holds and n is 1
// to 5.
HotTitleCard& HotTitleCardAt(int n) { return *g_hotTitleCards[n - 1]; }

RectF MakeRect(float x, float y, float width, float height) { return RectF{x, y, width, height}; }

void InitHotTitleCards() {
  if (!PanelReady()) return;
  for (int n = 1; n <= 5; ++n) {
    HotTitleCard& card = HotTitleCardAt(n);
    card.picture.LoadFromBytes(kTitles[n - 1].picture());
    card.title = kTitles[n - 1].shown;
  }
  // The tops are 40, 141, 242, 343 and 444: a card is 100 high, and the row after it holds the
  // separator line.
  int32_t y = 40;
  for (int n = 1; n <= 5; ++n, y += 101) {
    HotTitleCard& card = HotTitleCardAt(n);
    card.rect = Rect{0, y, 259, 100};
    SetLook(card, kCardNormalColor, kCardNormalColor, 0);
    card.buttons[0].sprite.LoadFromBytes(ComicButtonSprite());
    card.buttons[1].sprite.LoadFromBytes(AnimationButtonSprite());
    card.buttons[0].state = card.buttons[1].state = 0;
  }
}

int HotTitleAtY(int32_t y) {
  // Open bands between the card tops: a top row itself belongs to no card.
  for (int n = 1; n <= 5; ++n) {
    // For example y = 140 is in card 1, 141 in none and 142 in card 2; the last band ends at 544.
    const int32_t top = 40 + 101 * (n - 1);
    if (y > top && y < top + 101) return n;
  }
  return 0;
}

void PaintHotTitles() {
  if (!PanelReady()) return;
  GdiplusLinearGradientBrush brush;
  GdiplusRegion region(SecondGraphicsLibrary());
  GdiplusPen pen(SecondGraphicsLibrary());
  GdiplusBitmap text(SecondGraphicsLibrary());
  GDI_图形& s = *g_hotTitlesSurface;

  // The surface is set up for the panel on every paint and released at the end. Drawing goes to
  // its memory DC, and Present shows the finished picture.
  s.CreateFromWindowHandle(tk::NativeHandle(kPanel));
  HDC panelDC = s.GetMemoryDeviceHandle();
  HDC frameDC = GetSkinnedWindowDC(tk::NativeHandle(StartupWindow::kWindow));
  const int32_t width = tk::GetProperty(kPanel, tk::kWidth).AsInt();
  const int32_t height = tk::GetProperty(kPanel, tk::kHeight).AsInt();
  // Left and top are the source position in the frame's DC, so the copied piece is the one that
  // lies under the panel.
  const int32_t left = tk::GetProperty(kPanel, tk::kLeft).AsInt();
  const int32_t top = tk::GetProperty(kPanel, tk::kTop).AsInt();
  // The frame under the picture box is the panel's background; nothing to copy before the
  // frame's first paint.
  if (panelDC && frameDC) StretchBlt(panelDC, 0, 0, width, height, frameDC, left, top, width, height, SRCCOPY);

  for (int n = 1; n <= 5; ++n) {
    HotTitleCard& card = HotTitleCardAt(n);
    const float y = static_cast<float>(card.rect.y);
    const float w = static_cast<float>(card.rect.width), h = static_cast<float>(card.rect.height);
    // The brush, region and pen wrappers are reused for all five cards, so the previous card's
    // object is deleted before a new one is created.
    brush.Delete();
    brush.CreateFromRect(MakeRect(0, y, w, h), card.color1, card.color2, 1);
    region.Delete();
    region.CreateFromRect(MakeRect(0, y, w, h));
    s.FillRegion(brush, region);
    s.DrawImageRect(card.picture, 5, y + 10, 70, 80);
    // One bitmap serves every title, so it is drawn before the next call renders into it.
    RenderGlowText(card.title, 22, 0, 0xFFFFFF, 0x0000FF, 2, 2, text);
    s.SetSmoothingMode(2);
    s.DrawImage(text, 110, y + 25);
    pen.Delete();
    pen.Create(0xFFE5E5E5, 1);
    s.DrawLine(pen, 0, y + 100, 259, y + 100);
    // The hit tests read these rectangles, so they must follow the card. Card 2 with its top at
    // 141 gets buttons at (90, 201) and (180, 201).
    card.buttons[0].rect = Rect{card.rect.x + 90, card.rect.y + 60, 63, 23};
    card.buttons[1].rect = Rect{card.rect.x + 180, card.rect.y + 60, 63, 23};
    // The sprite holds its states stacked in rows of 23 pixels: state 2 is read from y = 46.
    for (HotTitleButton& b : card.buttons)
      s.DrawImagePointRect(b.sprite, static_cast<float>(b.rect.x), static_cast<float>(b.rect.y), 0,
                           static_cast<float>(b.state * 23), 63, 23, 2);
  }
  RenderGlowText("热门推荐", 35, 1, 0xFFFFFF, 0x808080, 3, 2, text);
  s.SetSmoothingMode(2);
  s.DrawImage(text, 90, 10);
  s.Present();
  region.Delete();
  brush.Delete();
  pen.Delete();
  s.Release();
}

void OnHotTitlesMouseMove(int32_t x, int32_t y) {
  const int n = HotTitleAtY(y);
  if (n == 0 || !PanelReady()) return;
  bool redraw = false;
  HotTitleCard& card = HotTitleCardAt(n);
  // The first move onto a normal card only lights the card; its buttons are examined from the next
  // move on, when the state is no longer 0.
  if (card.state == 0) {
    SetLook(card, kHoverColor1, kHoverColor2, 1);
    for (int m = 1; m <= 5; ++m) {
      HotTitleCard& other = HotTitleCardAt(m);
      // Only a hovered card goes back to normal; a pressed one (state 2) keeps its look while the
      // mouse passes over others.
      if (m != n && other.state == 1) SetLook(other, kCardNormalColor, kCardNormalColor, 0);
    }
    redraw = true;
  } else {
    bool onButton = false;
    bool wasActive = false;
    for (HotTitleButton& b : card.buttons) {
      wasActive |= b.state != 0;
      if (!onButton && PointInRect(b.rect, x, y)) {
        b.state = 1;
        onButton = true;
        redraw = true;
        break;  // the later button is not examined
      }
      b.state = 0;
    }
    // Leaving a lit button needs one more redraw to clear it; moves that touch no button and clear
    // none cause no redraw.
    if (!onButton && wasActive) redraw = true;
  }
  if (redraw) tk::RedrawControl(kPanel);
}

void OnHotTitlesMouseDown(int32_t x, int32_t y) {
  const int n = HotTitleAtY(y);
  if (n == 0 || !PanelReady()) return;
  bool redraw = false;
  HotTitleCard& card = HotTitleCardAt(n);
  // Only a hovered card becomes pressed, and the others are reset, so at most one card is in state
  // 2.
  if (card.state == 1) {
    SetLook(card, kPressedColor1, kPressedColor2, 2);
    for (int m = 1; m <= 5; ++m)
      if (m != n) SetLook(HotTitleCardAt(m), kCardNormalColor, kCardNormalColor, 0);
    redraw = true;
  }
  // The buttons are tested even when the card was already pressed, so a second click on the same
  // card still shows its button down.
  for (HotTitleButton& b : card.buttons) {
    if (PointInRect(b.rect, x, y)) {
      b.state = 2;
      redraw = true;
      break;
    }
  }
  if (redraw) tk::RedrawControl(kPanel);
}

void OnHotTitlesMouseUp(int32_t x, int32_t y) {
  const int n = HotTitleAtY(y);
  if (n == 0 || !PanelReady() || HotTitleCardAt(n).state != 2) return;
  for (int b = 1; b <= 2; ++b) {
    // Looked up afresh: opening a dialog runs other handlers.
    HotTitleButton& button = HotTitleCardAt(n).buttons[b - 1];
    if (!PointInRect(button.rect, x, y)) continue;
    // The button is reset and the redraw requested before the dialog opens, because OpenHotTitle
    // may run other handlers.
    button.state = 0;
    tk::RedrawControl(kPanel);
    OpenHotTitle(n, b);
  }
}

// Button 1 opens the comic dialog and any other value the animation dialog; a card outside 1 to 5
// does nothing.
void OpenHotTitle(int card, int button) {
  if (card < 1 || card > 5) return;
  const TitleEntry& entry = kTitles[card - 1];
  if (button == 1) {
    g_pickedComicTitle = entry.picked;
    g_pickedComicPath = entry.comicPath;
    // An open dialog is destroyed first so that the new one starts from the pick just stored.
    if (tk::IsWindowLoaded(ComicPickDialog::kId)) tk::DestroyWindow(ComicPickDialog::kId);
    tk::LoadWindow(ComicPickDialog::kId);
  } else {
    g_pickedAnimationTitle = entry.picked;
    // The animation pick is stored as a full address, the comic pick above as a path only.
    g_pickedAnimationUrl = AnimationSiteRoot + entry.animationPath;
    if (tk::IsWindowLoaded(AnimationPickDialog::kId)) tk::DestroyWindow(AnimationPickDialog::kId);
    tk::LoadWindow(AnimationPickDialog::kId);
  }
}

LRESULT CALLBACK HotTitlesWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const int32_t x = LowWord(lParam), y = HighWord(lParam);
  switch (message) {
    case WM_PAINT:
      Repaint(window);
      return 0;
    case WM_MOUSEMOVE: {
      OnHotTitlesMouseMove(x, y);
      // Windows drops a leave request once it has sent WM_MOUSELEAVE, so it is renewed on each
      // move.
      TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window, 0};
      TrackMouseEvent(&track);
      break;
    }
    case WM_LBUTTONDOWN:
      OnHotTitlesMouseDown(x, y);
      break;
    case WM_LBUTTONUP:
      OnHotTitlesMouseUp(x, y);
      break;
    case WM_MOUSELEAVE:
      if (!PanelReady()) return 0;
      for (int n = 1; n <= 5; ++n) {
        HotTitleCard& card = HotTitleCardAt(n);
        if (card.state != 2) SetLook(card, kCardNormalColor, kCardNormalColor, 0);
      }
      Repaint(window);
      return 0;
  }
  // Mouse messages also reach the previous procedure. Once FreeGlobals has released the subclass
  // object, the default procedure answers instead.
  return g_hotTitlesSubclass ? g_hotTitlesSubclass->CallPreviousProc(window, message, wParam, lParam)
                            : DefWindowProcA(window, message, wParam, lParam);
}
