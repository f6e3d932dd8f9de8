// Frame painting and glow text: what lands in the frame buffer and on the screen.
#include <gtest/gtest.h>

#include "assets/assets.h"
#include "helpers/picture_fixtures.h"
#include "helpers/test_env.h"
#include "skin_fixture.h"

namespace skintest {
namespace {

TEST(ColorToArgbTest, SwapsRedAndBlueAndSetsTheAlpha) {
  struct Case {
    COLORREF colour;
    uint8_t alpha;
    bool useAlpha;
    uint32_t argb;
  } cases[] = {
      {0xFFFFFF, 160, true, 0xA0FFFFFF}, {0xFFFFFF, 220, true, 0xDCFFFFFF}, {0x000000, 7, false, 0xFF000000},
      {0x0000FF, 9, false, 0xFFFF0000},  {0x00FF8000, 0, false, 0xFF0080FF}, {0xFFFBF2, 200, true, 0xC8F2FBFF},
      {0x12345678, 0, true, 0x00785634},  // the colour's top byte plays no part
  };
  for (auto c : cases) EXPECT_EQ(ColorToArgb(c.colour, c.alpha, c.useAlpha), c.argb) << std::hex << c.colour;
}

class GlowTextTest : public SkinTest {};

TEST_F(GlowTextTest, ResultBitmapIsTheTextAreaPlusAHundred) {
  struct Case {
    Text text;
    int size, scale, width, height;
  } cases[] = {
      {"0123456789", 22, 2, 320, 122},
      {"ab\r\ncd", 22, 2, 22 * 6 + 100, 22 * 2 + 100},
      {"a\r\nb\r\nc\r\nd", 10, 2, 10 * 10 + 100, 10 * 4 + 100},
      {"", 22, 2, 100, 122},  // nothing to draw: a transparent 100 x (size + 100)
      {"热门推荐", 35, 3, 35 * 8 + 100, 135},
  };
  for (const auto& c : cases) {
    GdiplusBitmap bitmap(SecondGraphicsLibrary());
    RenderGlowText(c.text, c.size, 1, 0xFFFFFF, 0x808080, c.scale, 2, bitmap);
    EXPECT_EQ(bitmap.GetWidth(), c.width) << c.text;
    EXPECT_EQ(bitmap.GetHeight(), c.height) << c.text;
  }
}

TEST_F(GlowTextTest, TextIsDrawnSharpOverItsHaloAndTheRestStaysTransparent) {
  GdiplusBitmap bitmap(FirstGraphicsLibrary());
  RenderGlowText("HHHH", 22, 1, 0xFFFFFF, 0x0000FF, 2, 2, bitmap);
  ASSERT_EQ(bitmap.GetWidth(), 188);
  int white = 0, red = 0, clear = 0;
  for (int y = 0; y < bitmap.GetHeight(); ++y)
    for (int x = 0; x < bitmap.GetWidth(); ++x) {
      const uint32_t p = bitmap.GetPixel(x, y);
      const uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF;
      if (a == 0) ++clear;
      else if (r > 200 && g > 200) ++white;
      else if (r > 150 && g < 100) ++red;
    }
  EXPECT_GT(white, 20) << "the sharp text";
  EXPECT_GT(red, 20) << "the halo in the glow colour";
  // Beyond the text area (88 x 22) and its small halo offset nothing is drawn.
  EXPECT_EQ(bitmap.GetPixel(150, 80) >> 24, 0u);
  EXPECT_GT(clear, bitmap.GetWidth() * bitmap.GetHeight() / 2);
}

class FramePaintTest : public SkinTest {
 protected:
  HWND Paint(int width, int height, const Bytes& icon, bool hasIcon, bool resizable, bool gloss, Text caption) {
    HWND hwnd = LoadPlainWindow(width, height);
    tk::SetProperty(tk::Ref{kPlainWindow, 0}, tk::kCaption, caption);
    SkinWindow(tk::Ref{kPlainWindow, 0}, icon, hasIcon, resizable, true, resizable, true, false, false, gloss);
    SetForegroundWindow(hwnd);
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    testgui::PumpPending();
    return hwnd;
  }
};

TEST_F(FramePaintTest, BlackFillBeforeAnyBackgroundPictureAndTheFrameLines) {
  HWND hwnd = Paint(400, 300, Bytes(), false, false, false, "");
  HDC frame = GetSkinnedWindowDC(hwnd);
  ASSERT_TRUE(frame);
  EXPECT_EQ(GetPixel(frame, 0, 150), RGB(0, 0, 0));    // outer border
  EXPECT_EQ(GetPixel(frame, 399, 150), RGB(0, 0, 0));  // the border's right edge
  // The inner frame: white at 160/255 over the black fill.
  const COLORREF inner = GetPixel(frame, 2, 100);
  EXPECT_NEAR(GetRValue(inner), 160, 8);
  // Inside, black with the lower gloss over the bottom half only.
  const COLORREF top = GetPixel(frame, 200, 100), bottom = GetPixel(frame, 200, 250);
  EXPECT_LT(GetRValue(top), 8);
  EXPECT_GT(GetRValue(bottom), GetRValue(top));
}

TEST_F(FramePaintTest, IconCaptionGripAndButtonsLandWhereTheyBelong) {
  SetSkinBackgroundPicture(StartupBackgroundPicture());
  HWND plain = Paint(300, 173, LogoPicture(), true, false, true, "漫画");
  HDC frame = GetSkinnedWindowDC(plain);
  ASSERT_TRUE(frame);
  // The background picture: not black in the middle.
  const COLORREF middle = GetPixel(frame, 150, 120);
  EXPECT_GT(GetRValue(middle) + GetGValue(middle) + GetBValue(middle), 60);
  // The logo's orange at the icon's place.
  const COLORREF icon = GetPixel(frame, 18, 14);
  EXPECT_GT(GetRValue(icon), 180);
  EXPECT_LT(GetBValue(icon), 120);
  testgui::SaveWindowPng(plain, testenv::ScreenshotDir() + "/skin_dialog_frame.png");
  tk::DestroyWindow(kPlainWindow);

  HWND player = Paint(500, 300, Bytes(), false, true, false, "播放窗口");
  frame = GetSkinnedWindowDC(player);
  // The grip sits at (W - 13, H - 13), 9 x 8: lighter than what lies beside it.
  COLORREF grip = RGB(0, 0, 0);
  for (int y = 287; y < 295 && grip == RGB(0, 0, 0); ++y)
    for (int x = 487; x < 496; ++x)
      if (GetRValue(GetPixel(frame, x, y)) > 200) grip = GetPixel(frame, x, y);
  EXPECT_NE(grip, RGB(0, 0, 0));
  testgui::SaveWindowPng(player, testenv::ScreenshotDir() + "/skin_player_frame.png");
}

TEST_F(FramePaintTest, HoverAndPressedLooksArePaintedOnTheWindowOnly) {
  SetSkinBackgroundPicture(StartupBackgroundPicture());
  HWND hwnd = Paint(660, 599, LogoPicture(), true, false, false, "Fablewick");
  auto record = RecordOf(hwnd);
  HDC screen = GetDC(hwnd);
  const int x = 615 + 3, y = 4 + 3;  // a corner of the close button, away from its cross
  const COLORREF normal = GetPixel(screen, x, y);
  SendMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(620, 10));
  const COLORREF hover = GetPixel(screen, x, y);
  EXPECT_GT(GetRValue(hover), GetGValue(hover) + 60) << "red ground of the close button's hover picture";
  testgui::SaveWindowPng(hwnd, testenv::ScreenshotDir() + "/skin_close_hover.png");
  // The frame buffer keeps the normal look: a full repaint shows it, the state stays 1.
  SendMessageA(hwnd, WM_PAINT, 0, 0);
  EXPECT_EQ(GetPixel(screen, x, y), normal);
  EXPECT_EQ(record->buttons[0].state, 1);
  SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(620, 10));
  const COLORREF pressed = GetPixel(screen, x, y);
  EXPECT_GT(GetRValue(pressed), GetGValue(pressed) + 40);
  EXPECT_LT(GetRValue(pressed), GetRValue(hover)) << "a darker red";
  ReleaseDC(hwnd, screen);
}

// The leftmost near-white column of the caption band in the frame buffer, or -1.
int CaptionStart(HWND hwnd, int fromX) {
  HDC frame = GetSkinnedWindowDC(hwnd);
  if (!frame) return -1;
  for (int x = fromX; x < 80; ++x)
    for (int y = 11; y < 34; ++y) {
      const COLORREF p = GetPixel(frame, x, y);
      if (GetRValue(p) > 200 && GetGValue(p) > 200 && GetBValue(p) > 200) return x;
    }
  return -1;
}

TEST_F(FramePaintTest, CaptionStartsAfterTheIconPlaceUnlessTheWindowHasNone) {
  struct Case {
    const char* what;
    Bytes icon;
    bool hasIcon;
    int from, to;  // where the caption's first white column may lie
  } cases[] = {
      {"no icon", Bytes(), false, 10, 16},
      {"empty icon bytes", Bytes(), true, 30, 36},  // not the no-icon marker: the caption moves over
      {"logo", LogoPicture(), true, 30, 36},
  };
  for (const Case& c : cases) {
    HWND hwnd = Paint(300, 120, c.icon, c.hasIcon, false, false, "HHHH");
    // The logo has light pixels of its own: look right of it when it is drawn.
    const int start = CaptionStart(hwnd, c.icon.empty() ? 4 : 27);
    EXPECT_GE(start, c.from) << c.what;
    EXPECT_LE(start, c.to) << c.what;
    int orange = 0;  // the logo's ground at the icon's place, 16 x 16 at (10, 10)
    for (int y = 10; y < 26; ++y)
      for (int x = 10; x < 26; ++x) {
        const COLORREF p = GetPixel(GetSkinnedWindowDC(hwnd), x, y);
        orange += GetRValue(p) > 190 && GetGValue(p) > 60 && GetBValue(p) < 110;
      }
    if (c.icon.empty()) EXPECT_EQ(orange, 0) << c.what;
    else EXPECT_GT(orange, 40) << c.what;
    tk::DestroyWindow(kPlainWindow);
  }
}

TEST_F(FramePaintTest, UpperGlossOnlyWhenAskedFor) {
  HWND plain = Paint(300, 200, Bytes(), false, false, false, "");
  const COLORREF without = GetPixel(GetSkinnedWindowDC(plain), 150, 25);
  tk::DestroyWindow(kPlainWindow);
  HWND glossy = Paint(300, 200, Bytes(), false, false, true, "");
  const COLORREF with = GetPixel(GetSkinnedWindowDC(glossy), 150, 25);
  EXPECT_LT(GetRValue(without), 8);
  EXPECT_GT(GetRValue(with), GetRValue(without) + 20);
}

// Every pixel of the frame buffer, row by row.
std::vector<COLORREF> FramePixels(HWND hwnd, int width, int height) {
  std::vector<COLORREF> pixels;
  HDC frame = GetSkinnedWindowDC(hwnd);
  if (!frame) return pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(GetPixel(frame, x, y));
  return pixels;
}

// Frames are kept between paints of windows that come and go; what is shown again must be
// what a fresh paint gives, and a changed input must never bring back an older frame.
TEST_F(FramePaintTest, AFrameShownAgainMatchesAFreshPaintAndFollowsItsInputs) {
  const int W = 416, H = 30;
  HWND first = Paint(W, H, Bytes(), false, false, true, "AAAA");
  const std::vector<COLORREF> fresh = FramePixels(first, W, H);
  ASSERT_EQ(fresh.size(), size_t(W * H));
  tk::DestroyWindow(kPlainWindow);
  HWND again = Paint(W, H, Bytes(), false, false, true, "AAAA");
  EXPECT_EQ(FramePixels(again, W, H), fresh);

  auto repaint = [&] {
    SendMessageA(again, WM_PAINT, 0, 0);
    return FramePixels(again, W, H);
  };
  tk::SetProperty(tk::Ref{kPlainWindow, 0}, tk::kCaption, Text("WWWWWWWW"));
  EXPECT_NE(repaint(), fresh) << "a new caption";
  tk::SetProperty(tk::Ref{kPlainWindow, 0}, tk::kCaption, Text("AAAA"));
  EXPECT_EQ(repaint(), fresh) << "the caption back";
  g_skinBackgroundColor = RGB(200, 0, 0);
  const std::vector<COLORREF> red = repaint();
  ASSERT_EQ(red.size(), fresh.size());
  EXPECT_GT(GetRValue(red[10 * W + 300]), 150) << "a new background colour";
  g_skinBackgroundColor = 0;
  EXPECT_EQ(repaint(), fresh) << "the colour back";
}

// A kept frame must never outlive the background picture it was painted over: another
// picture paints afresh, and the first one set again paints what it painted before.
TEST_F(FramePaintTest, AnotherBackgroundPictureIsPaintedAfresh) {
  const int W = 416, H = 30;
  SetSkinBackgroundPicture(StartupBackgroundPicture());
  HWND hwnd = Paint(W, H, Bytes(), false, false, false, "AAAA");
  const std::vector<COLORREF> startup = FramePixels(hwnd, W, H);
  ASSERT_EQ(startup.size(), size_t(W * H));

  auto repaint = [&] {
    SendMessageA(hwnd, WM_PAINT, 0, 0);
    return FramePixels(hwnd, W, H);
  };
  const Bytes redBlue = fixtures::MakePicture(fixtures::PictureKind::Bmp, 8, 8);  // red left, blue right
  SetSkinBackgroundPicture(redBlue);
  const std::vector<COLORREF> split = repaint();
  ASSERT_EQ(split.size(), startup.size());
  EXPECT_NE(split, startup);
  const COLORREF left = split[12 * W + 100], right = split[12 * W + 316];
  EXPECT_GT(GetRValue(left), GetBValue(left) + 100) << "the new picture's red half";
  EXPECT_GT(GetBValue(right), GetRValue(right) + 100) << "the new picture's blue half";

  SetSkinBackgroundPicture(StartupBackgroundPicture());
  EXPECT_EQ(repaint(), startup) << "the first picture again";
  SetSkinBackgroundPicture(redBlue);
  EXPECT_EQ(repaint(), split) << "the second picture again";
}

TEST_F(SkinTest, WindowsShareTheDecodedButtonPictures) {
  HWND hwnd = LoadPlainWindow(300, 100);
  SkinWindow(tk::Ref{kPlainWindow, 0}, Bytes(), false, false, true, false, true, false, false, false);
  void* close = RecordOf(hwnd)->buttons[0].normalImage.GetNativeObject();
  ASSERT_NE(close, nullptr);
  tk::DestroyWindow(kPlainWindow);
  // The first window's record is gone; the pictures stay for the next.
  hwnd = LoadPlainWindow(300, 100);
  SkinWindow(tk::Ref{kPlainWindow, 0}, Bytes(), false, false, true, false, true, false, false, false);
  auto record = RecordOf(hwnd);
  EXPECT_EQ(record->buttons[0].normalImage.GetNativeObject(), close);
  EXPECT_EQ(record->buttons[0].normalImage.GetWidth(), 39);
}

}  // namespace
}  // namespace skintest
