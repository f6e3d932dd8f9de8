// The hot-titles panel on a start-up window of its own shape: the five cards, their hover and
// press looks, the sprite buttons and the titles they open.
#include "app/hot_titles.h"

#include <gtest/gtest.h>

#include "app/settings.h"
#include "app/windows/animation_pick_dialog.h"
#include "app/windows/comic_pick_dialog.h"
#include "app/windows/startup_window.h"
#include "assets/assets.h"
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
