// The hot-titles panel on a start-up window of its own shape: the five cards, their hover and
// press looks, the sprite buttons and the titles they open.
#include "app/hot_titles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/settings.h"
#include "app/windows/animation_pick_dialog.h"
#include "app/windows/comic_pick_dialog.h"
#include "app/windows/startup_window.h"
#include "assets/assets.h"
#include "graphics/objects/gdiplus_bitmap.h"
#include "graphics/objects/gdiplus_flat.h"
#include "helpers/test_env.h"
#include "skin_fixture.h"
#include "web/window_subclass.h"

namespace skintest {
namespace {

using tk::Kind;

// The real windows' shapes without their handlers: the panel is what is tested here.
const tk::WindowDef& StartupShape() {
  static const tk::WindowDef def{
      .id = StartupWindow::kId, .name = "StartupWindow", .width = 660, .height = 599, .visible = true,
      .caption = "Fablewick",
      .controls = {{.id = StartupWindow::图片框1, .name = "图片框1", .kind = Kind::PictureBox, .left = 4, .top = 50,
                    .width = 259, .height = 545}}};
  return def;
}
const tk::WindowDef& ComicDialogShape() {
  static const tk::WindowDef def{.id = ComicPickDialog::kId, .name = "ComicPickDialog", .width = 300, .height = 173};
  return def;
}
const tk::WindowDef& AnimationDialogShape() {
  static const tk::WindowDef def{
      .id = AnimationPickDialog::kId, .name = "AnimationPickDialog", .width = 300, .height = 173};
  return def;
}

const tk::Ref kPanel = StartupWindow::At(StartupWindow::图片框1);

class HotTitlesTest : public SkinTest {
 protected:
  void SetUp() override {
    SkinTest::SetUp();
    tk::RegisterWindow(StartupShape());
    tk::RegisterWindow(ComicDialogShape());
    tk::RegisterWindow(AnimationDialogShape());
    ASSERT_TRUE(tk::LoadWindow(StartupWindow::kId));
    // What the start-up window's created handler does for the panel.
    SetSkinBackgroundPicture(StartupBackgroundPicture());
    SkinWindow(StartupWindow::kWindow, LogoPicture(), true, false, true, false, true, false, true, false);
    InitHotTitleCards();
    panel_ = tk::NativeHandle(kPanel);
    ASSERT_EQ(g_hotTitlesSubclass->Attach(panel_, HotTitlesWindowProc), panel_);
    HWND window = tk::NativeHandle(StartupWindow::kWindow);
    SetForegroundWindow(window);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RedrawWindow(panel_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    testgui::PumpPending();
  }
  void TearDown() override {
    for (int id : {ComicPickDialog::kId, AnimationPickDialog::kId, StartupWindow::kId})
      if (tk::IsWindowLoaded(id)) tk::DestroyWindow(id);
    testgui::PumpPending();
  }
  void Move(int x, int y) { SendMessageA(panel_, WM_MOUSEMOVE, 0, Point(x, y)); }
  void Down(int x, int y) { SendMessageA(panel_, WM_LBUTTONDOWN, MK_LBUTTON, Point(x, y)); }
  void Up(int x, int y) { SendMessageA(panel_, WM_LBUTTONUP, 0, Point(x, y)); }
  static HotTitleCard& Card(int n) { return HotTitleCardAt(n); }
  static int CardTop(int n) { return 40 + 101 * (n - 1); }
  // A point on card n's button b (1 "漫画", 2 "动画").
  static std::pair<int, int> OnButton(int n, int b) { return {(b == 1 ? 90 : 180) + 10, CardTop(n) + 65}; }

  HWND panel_ = nullptr;
};

TEST_F(HotTitlesTest, CardBandsAreOpenIntervalsBetweenTheTops) {
  struct Case {
    int y, card;
  } cases[] = {{39, 0},  {40, 0},  {41, 1},  {140, 1}, {141, 0}, {142, 2}, {241, 2}, {242, 0}, {243, 3},
               {343, 0}, {344, 4}, {443, 4}, {444, 0}, {445, 5}, {544, 5}, {545, 0}, {600, 0}, {-5, 0}};
  for (auto c : cases) EXPECT_EQ(HotTitleAtY(c.y), c.card) << c.y;
}

TEST_F(HotTitlesTest, CardsAreFilledWithTheirTitlesPicturesAndPlaces) {
  const char* titles[] = {"火 影 忍 者", "死 神 BLEACH", "海 贼 王", "妖 精 的 尾 巴", "名 侦 探 柯 南"};
  const int widths[] = {1024, 794, 240, 1024, 120};
  for (int n = 1; n <= 5; ++n) {
    HotTitleCard& card = Card(n);
    EXPECT_EQ(card.title, titles[n - 1]);
    EXPECT_EQ(card.rect.x, 0);
    EXPECT_EQ(card.rect.y, CardTop(n));
    EXPECT_EQ(card.rect.width, 259);
    EXPECT_EQ(card.rect.height, 100);
    EXPECT_EQ(card.color1, kCardNormalColor);
    EXPECT_EQ(card.color2, kCardNormalColor);
    EXPECT_EQ(card.state, 0);
    EXPECT_EQ(card.picture.GetWidth(), widths[n - 1]);
    for (HotTitleButton& b : card.buttons) {
      EXPECT_EQ(b.sprite.GetWidth(), 63);
      EXPECT_EQ(b.sprite.GetHeight(), 69);
      EXPECT_EQ(b.state, 0);
    }
    // Laid out by the paint.
    EXPECT_EQ(card.buttons[0].rect.x, 90);
    EXPECT_EQ(card.buttons[0].rect.y, CardTop(n) + 60);
    EXPECT_EQ(card.buttons[1].rect.x, 180);
    EXPECT_EQ(card.buttons[1].rect.width, 63);
    EXPECT_EQ(card.buttons[1].rect.height, 23);
  }
}

TEST_F(HotTitlesTest, HoverMovesFromCardToCardAndStaysInTheGaps) {
  Move(100, 150);
  EXPECT_EQ(Card(2).state, 1);
  EXPECT_EQ(Card(2).color1, 0xC8F2FBFFu);
  EXPECT_EQ(Card(2).color2, 0xC8EAF9FFu);
  Move(100, 250);
  EXPECT_EQ(Card(3).state, 1);
  EXPECT_EQ(Card(2).state, 0);
  EXPECT_EQ(Card(2).color1, kCardNormalColor);
  Move(100, 242);  // the gap above card 3
  EXPECT_EQ(Card(3).state, 1);
  Move(100, 20);  // above the first card
  EXPECT_EQ(Card(3).state, 1);
}

TEST_F(HotTitlesTest, PressingAHoveredCardPressesItAndReleasesEveryOther) {
  Move(20, 60);
  Down(20, 60);  // card 1 pressed
  ASSERT_EQ(Card(1).state, 2);
  EXPECT_EQ(Card(1).color1, 0xC8FFFBF0u);
  EXPECT_EQ(Card(1).color2, 0xC8FFF0CBu);
  Up(20, 60);
  EXPECT_EQ(Card(1).state, 2);  // it keeps the pressed look after the release
  Move(20, 360);
  Down(20, 360);
  EXPECT_EQ(Card(4).state, 2);
  EXPECT_EQ(Card(1).state, 0);
  EXPECT_EQ(Card(1).color1, kCardNormalColor);
}

TEST_F(HotTitlesTest, MovingOntoThePressedCardLeavesTheHoveredOneAsItWas) {
  Move(20, 60);
  Down(20, 60);
  Up(20, 60);        // card 1 pressed
  Move(20, 160);     // card 2 hovered
  Move(20, 60);      // back on the pressed card: only its buttons are tracked
  EXPECT_EQ(Card(2).state, 1);
  EXPECT_EQ(Card(2).color1, 0xC8F2FBFFu);
  Move(20, 260);     // a card in state 0: card 2 goes back
  EXPECT_EQ(Card(2).state, 0);
  EXPECT_EQ(Card(3).state, 1);
  EXPECT_EQ(Card(1).state, 2);
}

TEST_F(HotTitlesTest, SpriteButtonsHoverOnlyOnAnActiveCard) {
  auto [bx, by] = OnButton(3, 2);
  Move(bx, by);  // first move onto the card: the card takes the hover, the buttons wait
  EXPECT_EQ(Card(3).state, 1);
  EXPECT_EQ(Card(3).buttons[1].state, 0);
  Move(bx, by);
  EXPECT_EQ(Card(3).buttons[1].state, 1);
  EXPECT_EQ(Card(3).buttons[0].state, 0);
  Move(20, CardTop(3) + 10);  // off the button, still on the card: normal again at once
  EXPECT_EQ(Card(3).buttons[1].state, 0);
}

TEST_F(HotTitlesTest, PressOnAnUnvisitedCardShowsThePressedSliceButOpensNothing) {
  auto [bx, by] = OnButton(5, 1);
  Down(bx, by);
  EXPECT_EQ(Card(5).state, 0);
  EXPECT_EQ(Card(5).buttons[0].state, 2);
  Up(bx, by);
  EXPECT_FALSE(tk::IsWindowLoaded(ComicPickDialog::kId));
  EXPECT_EQ(Card(5).buttons[0].state, 2);  // nothing consulted it
}

TEST_F(HotTitlesTest, ReleaseOnTheAnimationButtonOpensThatAnimation) {
  g_pickedAnimationTitle.clear();
  Move(20, 150);
  Down(20, 150);  // inside card 2, away from its buttons
  auto [bx, by] = OnButton(2, 2);
  Up(bx, by);
  ASSERT_TRUE(tk::IsWindowLoaded(AnimationPickDialog::kId));
  EXPECT_EQ(g_pickedAnimationTitle, "死神");
  EXPECT_EQ(g_pickedAnimationUrl, AnimationSiteRoot + "/donghua/583/");
  EXPECT_FALSE(tk::IsWindowLoaded(ComicPickDialog::kId));
  EXPECT_EQ(Card(2).state, 2);
  EXPECT_EQ(Card(2).buttons[1].state, 0);
}

TEST_F(HotTitlesTest, ReleaseOnTheComicButtonReplacesAnOpenComicDialog) {
  ASSERT_TRUE(tk::LoadWindow(ComicPickDialog::kId));
  HWND before = tk::NativeHandle(ComicPickDialog::kWindow);
  auto [bx, by] = OnButton(4, 1);
  Move(bx, by);
  Down(bx, by);
  Up(bx, by);
  ASSERT_TRUE(tk::IsWindowLoaded(ComicPickDialog::kId));
  EXPECT_FALSE(IsWindow(before));
  EXPECT_NE(tk::NativeHandle(ComicPickDialog::kWindow), before);
  EXPECT_EQ(g_pickedComicTitle, "妖精的尾巴");
  EXPECT_EQ(g_pickedComicPath, "/comic/2779/");
}

TEST_F(HotTitlesTest, LeavingThePanelResetsAllButThePressedCard) {
  Move(20, 60);
  Down(20, 60);
  Up(20, 60);  // card 1 pressed
  auto [bx, by] = OnButton(3, 1);
  Move(bx, by);
  Move(bx, by);  // card 3 hovered, its comic button too
  ASSERT_EQ(Card(3).buttons[0].state, 1);
  EXPECT_EQ(SendMessageA(panel_, WM_MOUSELEAVE, 0, 0), 0);
  EXPECT_EQ(Card(3).state, 0);
  EXPECT_EQ(Card(3).color1, kCardNormalColor);
  EXPECT_EQ(Card(1).state, 2);
  EXPECT_EQ(Card(3).buttons[0].state, 1);  // buttons keep theirs
}

TEST_F(HotTitlesTest, OtherMessagesReachThePictureBoxsOwnProcedure) {
  // The subclass forwards: the toolkit's picture box answers WM_GETDLGCODE and the like.
  const LRESULT direct = CallWindowProcA(reinterpret_cast<WNDPROC>(g_hotTitlesSubclass->previousWindowProc), panel_,
                                         WM_NCHITTEST, 0, MAKELPARAM(100, 100));
  EXPECT_EQ(SendMessageA(panel_, WM_NCHITTEST, 0, MAKELPARAM(100, 100)), direct);
}

TEST_F(HotTitlesTest, PanelPaintsCardsSeparatorsAndHoverLooks) {
  HDC dc = GetDC(panel_);
  // The separator in the gap below card 1, 0xE5E5E5 opaque.
  const COLORREF line = GetPixel(dc, 200, 140);
  EXPECT_NEAR(GetRValue(line), 0xE5, 3);
  EXPECT_NEAR(GetBValue(line), 0xE5, 3);
  // A card area away from picture, text and buttons: white at 150/255 over the frame.
  const COLORREF normal = GetPixel(dc, 250, CardTop(2) + 5);
  Move(250, CardTop(2) + 5);
  testgui::PumpUntil([&] { return GetPixel(dc, 250, CardTop(2) + 5) != normal; }, 2000);
  const COLORREF hover = GetPixel(dc, 250, CardTop(2) + 5);
  EXPECT_NE(hover, normal);
  EXPECT_GE(GetBValue(hover), GetRValue(hover)) << "the hover colours lean to blue";
  ReleaseDC(panel_, dc);
  testgui::SaveWindowPng(tk::NativeHandle(StartupWindow::kWindow), testenv::ScreenshotDir() + "/hot_titles.png");
}

}  // namespace
}  // namespace skintest

namespace skintest {
namespace {

// ---- what the panel shows: sprite slices, heading and pictures, read back from the screen ----

// The panel's pixels as the screen shows them, copied once.
class PanelShot {
 public:
  explicit PanelShot(HWND panel) {
    HDC screen = GetDC(panel);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, 259, 545);
    old_ = SelectObject(dc_, bitmap_);
    BitBlt(dc_, 0, 0, 259, 545, screen, 0, 0, SRCCOPY);
    ReleaseDC(panel, screen);
  }
  ~PanelShot() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  PanelShot(const PanelShot&) = delete;
  PanelShot& operator=(const PanelShot&) = delete;
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

int Distance(COLORREF a, COLORREF b) {
  return std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                   std::abs(GetBValue(a) - GetBValue(b))});
}
COLORREF FromArgb(uint32_t argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

class HotTitlesPixelTest : public HotTitlesTest {
 protected:
  void Repaint() {
    RedrawWindow(panel_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    testgui::PumpPending();
  }
  // The frame under the panel point (x, y), as the panel copies it from the frame's buffer.
  COLORREF Frame(int x, int y) {
    return GetPixel(GetSkinnedWindowDC(tk::NativeHandle(StartupWindow::kWindow)), 4 + x, 50 + y);
  }
  // A card in its normal look: white at 150 of 255 over the frame.
  COLORREF NormalCard(int x, int y) {
    const COLORREF f = Frame(x, y);
    auto mix = [](int c) { return (c * 105 + 255 * 150 + 127) / 255; };
    return RGB(mix(GetRValue(f)), mix(GetGValue(f)), mix(GetBValue(f)));
  }
};

TEST_F(HotTitlesPixelTest, ButtonsShowTheSliceOfTheirState) {
  // Points where the three 63 x 23 slices of a sprite are opaque and plainly different.
  struct Sprite {
    GdiplusBitmap bitmap;
    std::vector<std::pair<int, int>> points;
  } sprites[2];
  const Bytes* bytes[2] = {&ComicButtonSprite(), &AnimationButtonSprite()};
  for (int b = 0; b < 2; ++b) {
    ASSERT_TRUE(sprites[b].bitmap.LoadFromBytes(*bytes[b]));
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 63; ++x) {
        uint32_t s[3];
        for (int k = 0; k < 3; ++k) s[k] = sprites[b].bitmap.GetPixel(x, 23 * k + y);
        bool opaque = (s[0] >> 24) == 255 && (s[1] >> 24) == 255 && (s[2] >> 24) == 255;
        if (opaque && Distance(FromArgb(s[0]), FromArgb(s[1])) > 30 && Distance(FromArgb(s[1]), FromArgb(s[2])) > 30 &&
            Distance(FromArgb(s[0]), FromArgb(s[2])) > 30 && (x + 7 * y) % 5 == 0)
          sprites[b].points.push_back({x, y});
      }
    ASSERT_GE(sprites[b].points.size(), 8u) << "the slices must differ for the check to tell them apart";
  }

  // Every state on both kinds of button, the cards themselves left normal.
  struct Case {
    int card, button, state;
  } cases[] = {{1, 1, 0}, {1, 2, 1}, {2, 1, 2}, {2, 2, 0}, {3, 1, 1}, {3, 2, 2}, {5, 1, 2}, {5, 2, 1}};
  for (const Case& c : cases) Card(c.card).buttons[c.button - 1].state = c.state;
  Repaint();
  PanelShot shot(panel_);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "card " << c.card << " button " << c.button << " state " << c.state);
    const int left = c.button == 1 ? 90 : 180, top = CardTop(c.card) + 60;
    int wrong = 0;
    for (auto [x, y] : sprites[c.button - 1].points) {
      const COLORREF want = FromArgb(sprites[c.button - 1].bitmap.GetPixel(x, 23 * c.state + y));
      const COLORREF got = shot.At(left + x, top + y);
      if (Distance(got, want) > 3 && wrong++ < 3)
        ADD_FAILURE() << "at (" << left + x << ", " << top + y << ") " << std::hex << got << " != " << want;
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(HotTitlesPixelTest, HeadingStandsAtNinetyTen) {
  PanelShot shot(panel_);
  // Above the first card the panel is the frame, except where the heading is drawn.
  int count = 0, minX = 1000, minY = 1000, maxX = -1, white = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 259; ++x) {
      const COLORREF c = shot.At(x, y);
      if (Distance(c, Frame(x, y)) <= 40) continue;
      ++count;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      white += GetRValue(c) > 215 && GetGValue(c) > 215 && GetBValue(c) > 215;
    }
  EXPECT_GT(count, 150);
  EXPECT_GE(minX, 90) << "nothing of the heading left of x 90";
  EXPECT_LE(minX, 97);
  EXPECT_GE(minY, 10) << "nothing of the heading above y 10";
  EXPECT_LE(minY, 20);
  EXPECT_GT(maxX, 140) << "four characters of about 19 pixels";
  EXPECT_GT(white, 20) << "the sharp text is white";
}

TEST_F(HotTitlesPixelTest, PicturesFillSeventyByEightyAtFiveAndTenDown) {
  const Bytes& (*pictures[5])() = {HotTitlePicture1, HotTitlePicture2, HotTitlePicture3, HotTitlePicture4,
                                   HotTitlePicture5};
  PanelShot shot(panel_);
  for (int n = 1; n <= 5; ++n) {
    SCOPED_TRACE(testing::Message() << "card " << n);
    const int top = CardTop(n) + 10;
    // The picture scaled into 70 x 80 by GDI+ directly, at its default modes.
    GdiplusImage picture;
    ASSERT_TRUE(picture.LoadFromBytes(pictures[n - 1]()));
    GdiplusBitmap reference;
    ASSERT_TRUE(reference.Create(70, 80));
    Gdiplus::GpGraphics* g = nullptr;
    ASSERT_EQ(gdip::GdipGetImageGraphicsContext(
                  static_cast<Gdiplus::GpImage*>(reference.GetNativeObject()), &g),
              Gdiplus::Ok);
    gdip::GdipDrawImageRectI(g, static_cast<Gdiplus::GpImage*>(picture.GetNativeObject()), 0, 0, 70,
                                            80);
    gdip::GdipDeleteGraphics(g);
    int wrong = 0, telling = 0;
    for (int y = 2; y < 78; y += 5)
      for (int x = 2; x < 68; x += 5) {
        const COLORREF want = FromArgb(reference.GetPixel(x, y));
        const COLORREF got = shot.At(5 + x, top + y);
        telling += Distance(want, NormalCard(5 + x, top + y)) > 24;
        if (Distance(got, want) > 6 && wrong++ < 3)
          ADD_FAILURE() << "at (" << 5 + x << ", " << top + y << ") " << std::hex << got << " != " << want;
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(telling, 20) << "the picture must stand out from the card for the check to see it";
    // Just outside the rectangle the card's own fill shows.
    for (auto [x, y] : {std::pair{3, top + 5}, std::pair{3, top + 40}, std::pair{76, top + 40}, std::pair{76, top + 75},
                        std::pair{40, top - 4}, std::pair{40, top + 82}}) {
      EXPECT_LE(Distance(shot.At(x, y), NormalCard(x, y)), 3) << "(" << x << ", " << y << ")";
    }
  }
}

}  // namespace
}  // namespace skintest
