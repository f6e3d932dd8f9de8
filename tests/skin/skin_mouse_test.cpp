// The skin's window procedure message by message: hover and press looks of the title-bar
// buttons, resize zones and cursors, the system's move and size loops asked for through
// WM_NCLBUTTONDOWN, the buttons' actions and callbacks, the repaint after leaving.
#include <gtest/gtest.h>

#include <algorithm>

#include "assets/assets.h"
#include "skin_fixture.h"

namespace skintest {
namespace {

class SkinMouseTest : public SkinTest {
 protected:
  // A 660 x 599 window with the start-up window's buttons: close (615), minimise (590), chat (565).
  HWND Startup(SkinCallback onChat = nullptr, SkinCallback onClose = nullptr) {
    HWND hwnd = LoadPlainWindow(660, 599);
    SkinWindow(tk::Ref{kPlainWindow, 0}, LogoPicture(), true, false, true, false, true, false, true, false, nullptr,
               onChat, onClose);
    UpdateWindow(hwnd);
    return hwnd;
  }
  // An 800 x 600 resizable window with close, maximise and minimise.
  HWND Player() {
    HWND hwnd = LoadPlainWindow(800, 600);
    SkinWindow(tk::Ref{kPlainWindow, 0}, Bytes(), false, true, true, true, true, false, false, false);
    UpdateWindow(hwnd);
    return hwnd;
  }
  static void Move(HWND hwnd, int x, int y) { SendMessageA(hwnd, WM_MOUSEMOVE, 0, Point(x, y)); }
  static void Down(HWND hwnd, int x, int y) { SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, Point(x, y)); }
  static void Up(HWND hwnd, int x, int y) { SendMessageA(hwnd, WM_LBUTTONUP, 0, Point(x, y)); }
  static int State(HWND hwnd, int n) { return RecordOf(hwnd)->buttons[n - 1].state; }
};

TEST_F(SkinMouseTest, PointInRectLeavesOutTheLastTwoColumnsAndRows) {
  const Rect close{615, 4, 37, 19};
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {{615, 4, true}, {649, 20, true}, {650, 20, false}, {649, 21, false},
               {614, 10, false}, {630, 3, false}, {651, 22, false}};
  for (auto c : cases) EXPECT_EQ(PointInRect(close, c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST_F(SkinMouseTest, HoverFollowsTheSensitiveAreaOfTheCloseButton) {
  HWND hwnd = Startup();
  Move(hwnd, 649, 20);
  EXPECT_EQ(State(hwnd, 1), 1);
  Move(hwnd, 650, 20);
  EXPECT_EQ(State(hwnd, 1), 0);
  Move(hwnd, 649, 20);
  Move(hwnd, 649, 21);
  EXPECT_EQ(State(hwnd, 1), 0);
  EXPECT_EQ(RecordOf(hwnd)->mouseMode, 4);  // not resizable: always the plain area
}

TEST_F(SkinMouseTest, MovingFromChatToMinimiseSwapsInOneMove) {
  HWND hwnd = Startup();
  Move(hwnd, 570, 10);
  EXPECT_EQ(State(hwnd, 5), 1);
  Move(hwnd, 595, 10);
  EXPECT_EQ(State(hwnd, 5), 0);  // the scan passes chat first
  EXPECT_EQ(State(hwnd, 3), 1);
}

TEST_F(SkinMouseTest, MovingFromCloseToMinimiseLeavesCloseHoveredUntilTheNextMove) {
  HWND hwnd = Startup();
  Move(hwnd, 620, 10);
  ASSERT_EQ(State(hwnd, 1), 1);
  Move(hwnd, 595, 10);
  EXPECT_EQ(State(hwnd, 3), 1);
  EXPECT_EQ(State(hwnd, 1), 1);  // the scan stopped at minimise
  Move(hwnd, 596, 10);
  EXPECT_EQ(State(hwnd, 1), 0);
  EXPECT_EQ(State(hwnd, 3), 1);
}

TEST_F(SkinMouseTest, ResizeZonesSetTheirCursorAndMode) {
  HWND hwnd = Player();
  struct Case {
    int x, y, mode;
    LPCSTR cursor;  // null: unchanged
  } cases[] = {
      {791, 591, 1, IDC_SIZENWSE}, {700, 596, 2, IDC_SIZENS}, {796, 300, 3, IDC_SIZEWE},
      {789, 598, 4, nullptr},      {790, 598, 4, nullptr},    {797, 589, 4, nullptr},
      {797, 590, 4, nullptr},      {796, 10, 4, nullptr},     {400, 300, 4, nullptr},
  };
  HCURSOR marker = LoadCursorA(nullptr, IDC_HAND);
  for (auto c : cases) {
    SetCursor(marker);
    Move(hwnd, c.x, c.y);
    EXPECT_EQ(RecordOf(hwnd)->mouseMode, c.mode) << c.x << "," << c.y;
    EXPECT_EQ(GetCursor(), c.cursor ? LoadCursorA(nullptr, c.cursor) : marker) << c.x << "," << c.y;
  }
}

TEST_F(SkinMouseTest, PressesStartTheSystemLoopsThroughNonClientPresses) {
  HWND hwnd = Player();
  struct Case {
    int x, y;
    WPARAM hitTest;
  } cases[] = {{791, 591, HTBOTTOMRIGHT}, {700, 596, HTBOTTOM}, {796, 300, HTRIGHT}, {400, 300, HTCAPTION},
               {10, 10, HTCAPTION}};
  for (auto c : cases) {
    Below() = BelowLog{};
    Move(hwnd, c.x, c.y);
    Down(hwnd, c.x, c.y);
    ASSERT_EQ(Below().ncHitTests.size(), 1u) << c.x << "," << c.y;
    EXPECT_EQ(Below().ncHitTests[0], c.hitTest) << c.x << "," << c.y;
    EXPECT_EQ(Below().ncPoints[0], 0);
    // The press itself goes on after the loop.
    EXPECT_EQ(Below().messages.back(), static_cast<UINT>(WM_LBUTTONDOWN));
    Up(hwnd, c.x, c.y);
    EXPECT_EQ(RecordOf(hwnd)->mouseMode, 0);
  }
}

TEST_F(SkinMouseTest, PressWithoutAMoveSinceTheLastReleaseDoesNothing) {
  HWND hwnd = Player();
  Move(hwnd, 400, 300);
  Down(hwnd, 400, 300);
  Up(hwnd, 400, 300);
  Below() = BelowLog{};
  Down(hwnd, 400, 300);
  EXPECT_TRUE(Below().ncHitTests.empty());
  Down(hwnd, 760, 10);  // not even on a button
  EXPECT_EQ(State(hwnd, 1), 0);
}

int g_menuCalls = 0;
int g_chatCalls = 0;
int g_closeCalls = 0;

TEST_F(SkinMouseTest, ButtonActionRunsOnceOnReleaseInside) {
  g_menuCalls = 0;
  HWND hwnd = LoadPlainWindow(500, 200);
  SkinWindow(tk::Ref{kPlainWindow, 0}, Bytes(), false, false, true, false, false, true, false, false,
             [] { ++g_menuCalls; });
  auto record = RecordOf(hwnd);
  const Rect menu = record->buttons[3].rect;
  ASSERT_EQ(menu.x, 430);  // menu at W - 120 + 25 (maximise and minimise hidden) + 25
  Move(hwnd, menu.x + 5, 10);
  Down(hwnd, menu.x + 5, 10);
  EXPECT_EQ(State(hwnd, 4), 2);
  EXPECT_EQ(record->mouseMode, 3);
  EXPECT_TRUE(Below().ncHitTests.empty());  // a button press drags nothing
  Up(hwnd, menu.x + 6, 11);
  EXPECT_EQ(g_menuCalls, 1);
  EXPECT_EQ(State(hwnd, 4), 0);

  // Pressed on it, released elsewhere: normal again, no action.
  Move(hwnd, menu.x + 5, 10);
  Down(hwnd, menu.x + 5, 10);
  Up(hwnd, 100, 100);
  EXPECT_EQ(g_menuCalls, 1);
  EXPECT_EQ(State(hwnd, 4), 0);
}

TEST_F(SkinMouseTest, ButtonStillPressedAfterAReleaseOutsideTheWindowIsSkipped) {
  HWND hwnd = Startup();
  Move(hwnd, 620, 10);
  Down(hwnd, 620, 10);
  ASSERT_EQ(State(hwnd, 1), 2);
  // The release happened outside: the window never heard of it. A new press on the
  // button passes it by and drags the window.
  Move(hwnd, 620, 10);
  Below() = BelowLog{};
  Down(hwnd, 620, 10);
  ASSERT_EQ(Below().ncHitTests.size(), 1u);
  EXPECT_EQ(Below().ncHitTests[0], static_cast<WPARAM>(HTCAPTION));
  // The next release the window receives returns it to normal without its action.
  Up(hwnd, 300, 300);
  EXPECT_EQ(State(hwnd, 1), 0);
  EXPECT_TRUE(tk::IsWindowLoaded(kPlainWindow));
}

TEST_F(SkinMouseTest, StartupCloseAndChatCallTheirCallbacksOnly) {
  g_chatCalls = g_closeCalls = 0;
  HWND hwnd = Startup([] { ++g_chatCalls; }, [] { ++g_closeCalls; });
  Move(hwnd, 620, 10);
  Down(hwnd, 620, 10);
  Up(hwnd, 620, 10);
  EXPECT_EQ(g_closeCalls, 1);
  EXPECT_TRUE(IsWindow(hwnd));  // the callback decides; the skin destroys nothing
  Move(hwnd, 570, 10);
  Down(hwnd, 570, 10);
  Up(hwnd, 570, 10);
  EXPECT_EQ(g_chatCalls, 1);
}

TEST_F(SkinMouseTest, CloseWithoutCallbackDestroysTheWindowAndItsRecord) {
  HWND hwnd = LoadPlainWindow(300, 173);
  SkinWindow(tk::Ref{kPlainWindow, 0}, LogoPicture(), true, false, true, false, true, false, false, true);
  const size_t records = g_skinRecords.size();
  Move(hwnd, 260, 10);
  Down(hwnd, 260, 10);
  Below() = BelowLog{};
  Up(hwnd, 260, 10);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(tk::IsWindowLoaded(kPlainWindow));
  EXPECT_EQ(g_skinRecords.size(), records - 1);
  // The release was not passed on to the destroyed window's procedure after it went.
  EXPECT_EQ(std::count(Below().messages.begin(), Below().messages.end(), static_cast<UINT>(WM_LBUTTONUP)), 0);
}

TEST_F(SkinMouseTest, MaximiseCoversTheScreenButABottomStripAndRestores) {
  HWND hwnd = Player();
  Move(hwnd, 735, 10);
  Down(hwnd, 735, 10);
  Up(hwnd, 735, 10);
  ASSERT_TRUE(IsZoomed(hwnd));
  RECT rc{};
  GetWindowRect(hwnd, &rc);
  EXPECT_EQ(rc.left, 0);
  EXPECT_EQ(rc.top, 0);
  EXPECT_EQ(rc.right, tk::ScreenWidth());
  EXPECT_EQ(rc.bottom, tk::ScreenHeight() - 30);
  auto record = RecordOf(hwnd);
  EXPECT_EQ(record->buttons[0].rect.x, tk::ScreenWidth() - 45);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  GetWindowRgn(hwnd, region);
  RECT box{};
  GetRgnBox(region, &box);
  EXPECT_EQ(box.right, tk::ScreenWidth());  // re-rounded for the new size
  // Pressed again: restored to where it was.
  const int x = record->buttons[1].rect.x + 5;
  Move(hwnd, x, 10);
  Down(hwnd, x, 10);
  Up(hwnd, x, 10);
  EXPECT_FALSE(IsZoomed(hwnd));
  GetWindowRect(hwnd, &rc);
  EXPECT_EQ(rc.right - rc.left, 800);
  EXPECT_EQ(rc.bottom - rc.top, 600);
  GetWindowRgn(hwnd, region);
  GetRgnBox(region, &box);
  EXPECT_EQ(box.right, 800);
  DeleteObject(region);
}

TEST_F(SkinMouseTest, MinimiseButtonMinimises) {
  HWND hwnd = Player();
  Move(hwnd, 710, 10);
  Down(hwnd, 710, 10);
  Up(hwnd, 710, 10);
  EXPECT_TRUE(IsIconic(hwnd));
  ShowWindow(hwnd, SW_RESTORE);
}

TEST_F(SkinMouseTest, LeavingRepaintsOnceAndKeepsTheButtonStates) {
  HWND hwnd = Startup();
  auto record = RecordOf(hwnd);
  Move(hwnd, 620, 10);
  EXPECT_TRUE(record->tracking);
  EXPECT_FALSE(record->leaveRepainted);
  ASSERT_EQ(State(hwnd, 1), 1);
  Below() = BelowLog{};
  EXPECT_EQ(SendMessageA(hwnd, WM_MOUSELEAVE, 0, 0), 0);
  EXPECT_FALSE(record->tracking);
  EXPECT_TRUE(record->leaveRepainted);
  EXPECT_EQ(State(hwnd, 1), 1);  // looks normal, state kept
  EXPECT_TRUE(Below().messages.empty());  // the repaint was the skin's; nothing passed on
  // A second leave without a move in between is passed on.
  SendMessageA(hwnd, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(std::count(Below().messages.begin(), Below().messages.end(), static_cast<UINT>(WM_MOUSELEAVE)), 1);
  // Back on the still-hovered button: no new hover look until it is left and entered again.
  Move(hwnd, 620, 10);
  EXPECT_TRUE(record->tracking);
  EXPECT_FALSE(record->leaveRepainted);
  EXPECT_EQ(State(hwnd, 1), 1);
}

}  // namespace
}  // namespace skintest
