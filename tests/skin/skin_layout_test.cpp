// Attaching the skin: the record, the rounded region, the borderless frame, the button
// layout and its refresh on resizing, lookup and the frame buffer lent to children.
#include <gtest/gtest.h>

#include "assets/assets.h"
#include "skin_fixture.h"

namespace skintest {
namespace {

struct Flags {
  // Positional, in the order in which SkinWindow takes its five button switches.
  bool close, maximize, minimize, menu, chat;
};

struct LayoutCase {
  const char* window;
  int width;
  Flags flags;
  // Button numbers from highest to lowest, then a closing 0: chat, minimise and close give {5, 3,
  // 1, 0}.
  std::vector<int> visible;
  std::vector<std::pair<int, int>> xs;  // (button, x) for buttons whose x is fixed by the case
};

class SkinLayoutTest : public SkinTest, public ::testing::WithParamInterface<LayoutCase> {};

// With close shown, it sits at W - 45 and each further visible button 25 to the left of the last:
// at W = 660, close 615, minimise 590, chat 565. A hidden button leaves no gap. Without close the
// first visible button moves to W - 40, so at W = 500 maximise lands on 460 instead of 430.
TEST_P(SkinLayoutTest, ButtonsArePlacedFromTheRightEdge) {
  const LayoutCase& c = GetParam();
  HWND hwnd = LoadPlainWindow(c.width, 200);
  ASSERT_TRUE(hwnd);
  SkinWindow(tk::Ref{kPlainWindow, 0}, Bytes(), false, false, c.flags.close, c.flags.maximize, c.flags.minimize,
             c.flags.menu, c.flags.chat, false);
  auto record = RecordOf(hwnd);
  ASSERT_TRUE(record);
  std::vector<int> visible(record->visibleButtons.begin(), record->visibleButtons.end());
  EXPECT_EQ(visible, c.visible);
  for (auto [n, x] : c.xs) {
    // Buttons are numbered from 1, the array from 0.
    const Rect& r = record->buttons[n - 1].rect;
    EXPECT_EQ(r.x, x) << "button " << n;
    EXPECT_EQ(r.y, 4);
    EXPECT_EQ(r.width, n == 1 ? 37 : 25);
    EXPECT_EQ(r.height, 19);
  }
  if (!c.flags.close) {  // a hidden close button's rectangle is never touched
    const Rect& r = record->buttons[0].rect;
    EXPECT_EQ(r.x + r.y + r.width + r.height, 0);
  }
}

// The window name becomes the suffix of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Windows, SkinLayoutTest,
    ::testing::Values(
        LayoutCase{"StartupWindow", 660, {true, false, true, false, true}, {5, 3, 1, 0}, {{1, 615}, {3, 590}, {5, 565}}},
        LayoutCase{"ComicPickDialog", 300, {true, false, true, false, false}, {3, 1, 0}, {{1, 255}, {3, 230}}},
        LayoutCase{"PlayerWindow", 800, {true, true, true, false, false}, {3, 2, 1, 0}, {{1, 755}, {2, 730}, {3, 705}}},
        LayoutCase{"UpdateDialog", 301, {true, false, false, false, false}, {1, 0}, {{1, 256}}},
        LayoutCase{"WelcomeBox", 456, {false, false, false, false, false}, {0}, {}},
        LayoutCase{"AllButClose", 500, {false, true, true, true, true}, {5, 4, 3, 2, 0},
                   {{2, 460}, {3, 435}, {4, 410}, {5, 385}}},
        LayoutCase{"AllFive", 500, {true, true, true, true, true}, {5, 4, 3, 2, 1, 0},
                   {{1, 455}, {2, 430}, {3, 405}, {4, 380}, {5, 355}}}),
    [](const auto& info) { return std::string(info.param.window); });

TEST_F(SkinTest, SkinnedWindowIsBorderlessWithARoundedRegion) {
  HWND hwnd = LoadPlainWindow(400, 300);
  ASSERT_TRUE(hwnd);
  SkinWindow(tk::Ref{kPlainWindow, 0}, LogoPicture(), true, false, true, false, true, false, false, true);
  EXPECT_EQ(GetWindowLongA(hwnd, GWL_STYLE) & WS_CAPTION, 0);
  RECT client{};
  GetClientRect(hwnd, &client);
  // A client area as large as the outer size proves that no system border is left.
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, 300);
  // GetWindowRgn copies into a region that already exists, so an empty one is made first; the test
  // owns it and deletes it.
  HRGN actual = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(hwnd, actual), ERROR);
  // The right and bottom edges are exclusive here, so 401 x 301 is what covers a 400 x 300 window.
  HRGN expected = CreateRoundRectRgn(0, 0, 401, 301, 3, 3);
  EXPECT_TRUE(EqualRgn(actual, expected));
  DeleteObject(actual);
  DeleteObject(expected);
  EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(SkinWindowProc));
}

TEST_F(SkinTest, RecordHoldsTheSettingsAndAllFifteenPictures) {
  HWND hwnd = LoadPlainWindow(300, 173);
  // Static, so that the lambda can reach it without a capture.
  static int calls = 0;
  SkinCallback chat = [] { ++calls; };
  SkinWindow(tk::Ref{kPlainWindow, 0}, LogoPicture(), true, true, true, false, true, false, true, true, nullptr, chat);
  auto record = RecordOf(hwnd);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->windowId, kPlainWindow);
  EXPECT_EQ(record->icon, LogoPicture());
  EXPECT_TRUE(record->resizable);
  EXPECT_TRUE(record->gloss);
  EXPECT_EQ(record->onChat, chat);
  EXPECT_EQ(record->onClose, nullptr);
  EXPECT_FALSE(record->tracking);
  EXPECT_EQ(record->mouseMode, 0);
  for (int n = 1; n <= 5; ++n) {  // hidden buttons' pictures are loaded too
    EXPECT_NE(record->buttons[n - 1].normalImage.GetNativeObject(), nullptr) << n;
    EXPECT_NE(record->buttons[n - 1].hoverImage.GetNativeObject(), nullptr) << n;
    EXPECT_NE(record->buttons[n - 1].pressedImage.GetNativeObject(), nullptr) << n;
  }
  // The pictures are wider than the rectangles the layout gives their buttons: 39 against 37 for
  // close, 28 against 25 for chat.
  EXPECT_EQ(record->buttons[0].normalImage.GetWidth(), 39);
  EXPECT_EQ(record->buttons[4].normalImage.GetWidth(), 28);
}

// The logo is passed in on purpose: with the icon switch off its bytes must be dropped for the
// one-byte marker, which is not the same as empty bytes.
TEST_F(SkinTest, NoIconMarkerReplacesBytesWhenTheWindowHasNoIcon) {
  HWND hwnd = LoadPlainWindow(300, 100);
  SkinWindow(tk::Ref{kPlainWindow, 0}, LogoPicture(), false, false, true, false, false, false, false, false);
  EXPECT_EQ(RecordOf(hwnd)->icon, Bytes(1, 0));
}

TEST_F(SkinTest, SkinningAWindowThatIsNotLoadedDoesNothing) {
  const size_t before = g_skinRecords.size();
  SkinWindow(tk::Ref{kPlainWindow, 0}, Bytes(), false, false, true, true, true, true, true, true);
  EXPECT_EQ(g_skinRecords.size(), before);
}

TEST_F(SkinTest, LookupAndFrameBufferFollowTheWindow) {
  HWND hwnd = LoadPlainWindow(300, 120);
  EXPECT_EQ(FindSkinRecord(hwnd), 0);
  EXPECT_EQ(GetSkinnedWindowDC(hwnd), nullptr);
  SkinWindow(tk::Ref{kPlainWindow, 0}, Bytes(), false, false, true, false, false, false, false, false);
  // Positions count from 1, which leaves 0 free for "not skinned"; a new record goes to the end,
  // so its position equals the record count.
  const int position = FindSkinRecord(hwnd);
  EXPECT_EQ(position, static_cast<int>(g_skinRecords.size()));
  // Not painted yet: no buffer to lend. (The skin was attached after the window's first paint.)
  EXPECT_EQ(GetSkinnedWindowDC(hwnd), nullptr);
  InvalidateRect(hwnd, nullptr, FALSE);
  // Sends WM_PAINT before returning, so the buffer exists on the next line.
  UpdateWindow(hwnd);
  HDC frame = GetSkinnedWindowDC(hwnd);
  ASSERT_NE(frame, nullptr);
  // The handle is the record's own, not a copy.
  EXPECT_EQ(frame, RecordOf(hwnd)->surface.GetMemoryDeviceHandle());
  EXPECT_EQ(GetPixel(frame, 0, 60), RGB(0, 0, 0));  // the black outer border
  EXPECT_EQ(FindSkinRecord(GetDesktopWindow()), 0);
  EXPECT_EQ(FindSkinRecord(nullptr), 0);

  // The record goes with the window's last message.
  tk::DestroyWindow(kPlainWindow);
  // The handle is dead by now and serves only as a search key.
  EXPECT_EQ(FindSkinRecord(hwnd), 0);
  EXPECT_EQ(static_cast<int>(g_skinRecords.size()), position - 1);
}

TEST_F(SkinTest, BackgroundPictureTurnsTheColourFillOff) {
  // Starts from a real colour so that the switch to -1 shows; SetUp resets both globals for the
  // next test.
  g_skinBackgroundColor = 0x123456;
  SetSkinBackgroundPicture(StartupBackgroundPicture());
  EXPECT_EQ(g_skinBackgroundColor, -1);
  EXPECT_EQ(g_skinBackgroundPicture, StartupBackgroundPicture());
  SetSkinBackgroundPicture(Bytes(3, 1));
  EXPECT_EQ(g_skinBackgroundPicture, Bytes(3, 1));
}

TEST_F(SkinTest, ResizingMovesTheButtonsAndReroundsOutsideThePlainArea) {
  HWND hwnd = LoadPlainWindow(800, 600);
  SkinWindow(tk::Ref{kPlainWindow, 0}, Bytes(), false, true, true, true, true, false, false, false);
  // This is the live record, so the checks below see each new layout without another lookup.
  auto record = RecordOf(hwnd);
  record->mouseMode = 0;
  // Close follows the new width: 1000 - 45 = 955, with maximise and minimise 25 apart to its left.
  MoveWindow(hwnd, 60, 60, 1000, 600, TRUE);
  EXPECT_EQ(record->buttons[0].rect.x, 955);
  EXPECT_EQ(record->buttons[1].rect.x, 930);
  EXPECT_EQ(record->buttons[2].rect.x, 905);
  HRGN actual = CreateRectRgn(0, 0, 0, 0);
  GetWindowRgn(hwnd, actual);
  RECT box{};
  GetRgnBox(actual, &box);
  EXPECT_EQ(box.right, 1000);

  // Pointer last seen in the plain area: the region stays as it was.
  record->mouseMode = 4;
  MoveWindow(hwnd, 60, 60, 700, 500, TRUE);
  GetWindowRgn(hwnd, actual);
  GetRgnBox(actual, &box);
  // Still the box of the 1000 x 600 size, although the window is now 700 x 500.
  EXPECT_EQ(box.right, 1000);
  EXPECT_EQ(box.bottom, 600);
  EXPECT_EQ(record->buttons[0].rect.x, 655);  // the buttons follow all the same
  DeleteObject(actual);
}

// Both halves come out unsigned: a high word of 0xFFFF reads as 65535, not -1, so a coordinate
// left of or above the window turns into a large positive number.
TEST_F(SkinTest, LowAndHighWordSplitAMousePoint) {
  EXPECT_EQ(LowWord(MAKELPARAM(649, 20)), 649);
  EXPECT_EQ(HighWord(MAKELPARAM(649, 20)), 20);
  EXPECT_EQ(LowWord(static_cast<LPARAM>(0xFFFF0001)), 1);
  EXPECT_EQ(HighWord(static_cast<LPARAM>(0xFFFF0001)), 0xFFFF);
}

}  // namespace
}  // namespace skintest
