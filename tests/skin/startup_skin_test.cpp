// The real start-up window as its created handler skins it: the frame with its two
// callbacks (exit confirmation, welcome box) and the hot-titles panel on its picture box.
#include <gtest/gtest.h>

#include "app/hot_titles.h"
#include "app/settings.h"
#include "app/windows/all_windows.h"
#include "app/windows/startup_window.h"
#include "app/windows/welcome_box.h"
#include "helpers/test_env.h"
#include "skin_fixture.h"
#include "web/window_subclass.h"

namespace skintest {
namespace {

// Loads the start-up window, clicks it with mouse messages sent straight to its handle, and checks
// the skin record, the message boxes asked for and which windows are still loaded. The fixture
// routes message boxes to AnswerBox, which logs the question in g_boxes and replies with g_answer,
// so no test waits for a user. The welcome box is a modal window instead, so a timer callback
// closes it. These globals outlive a test: SetUp clears only g_boxes, and a test that depends on
// g_answer or g_welcomeSeen sets it first.
std::vector<std::pair<Text, bool>> g_boxes;
int g_answer = 1;

int AnswerBox(const Text& text, bool okCancel) {
  g_boxes.push_back({text, okCancel});
  return g_answer;
}

bool g_welcomeSeen = false;
// Polls: ticks that come before the box is loaded return with the timer still running. The first
// tick that finds it stops the timer, notes the sighting and destroys the box, which lets the
// blocked click return.
void CALLBACK CloseWelcome(HWND, UINT, UINT_PTR id, DWORD) {
  if (!tk::IsWindowLoaded(WelcomeBox::kId)) return;
  KillTimer(nullptr, id);
  g_welcomeSeen = true;
  tk::DestroyWindow(WelcomeBox::kId);
}

class StartupSkinTest : public SkinTest {
 protected:
  void SetUp() override {
    SkinTest::SetUp();
    // Nothing listens there: every fetch of the window's handlers fails at once.
    for (std::string* root : {&ComicSiteRoot, &ComicSearchSiteRoot, &AnimationSiteRoot, &ComicMirrorRoot,
                              &AnnouncementPage, &ForumHomePage})
      *root = "http://127.0.0.1:9/";
    RegisterAppWindows();
    tk::SetMessageBoxHook(AnswerBox);
    g_boxes.clear();
    ASSERT_TRUE(tk::LoadWindow(StartupWindow::kId));
    tk::SetProperty(StartupWindow::At(StartupWindow::时钟1), tk::kCaption, 0);  // no update check here
    hwnd_ = tk::NativeHandle(StartupWindow::kWindow);
    tk::SetProperty(StartupWindow::kWindow, tk::kVisible, true);
    UpdateWindow(hwnd_);
  }
  void TearDown() override {
    tk::SetMessageBoxHook(nullptr);
    // The close-button test has already destroyed the window by now, and a failed load in SetUp
    // still leads here.
    if (tk::IsWindowLoaded(StartupWindow::kId)) tk::DestroyWindow(StartupWindow::kId);
    testgui::PumpPending();
  }
  // Coordinates are relative to the client area. SendMessageA returns only after the window has
  // handled each message, so the effects can be checked right after the call.
  void Click(int x, int y) {
    SendMessageA(hwnd_, WM_MOUSEMOVE, 0, Point(x, y));
    SendMessageA(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, Point(x, y));
    SendMessageA(hwnd_, WM_LBUTTONUP, 0, Point(x, y));
  }
  HWND hwnd_ = nullptr;
};

TEST_F(StartupSkinTest, CreatedHandlerSkinsTheWindowAndAttachesThePanel) {
  auto record = RecordOf(hwnd_);
  ASSERT_TRUE(record);
  EXPECT_EQ(std::vector<int32_t>(record->visibleButtons), (std::vector<int32_t>{5, 3, 1, 0}));
  EXPECT_EQ(record->onChat, &ShowWelcomeBoxCallback);
  EXPECT_EQ(record->onClose, &ConfirmExitCallback);
  EXPECT_FALSE(record->gloss);
  EXPECT_EQ(g_skinBackgroundColor, -1);
  HWND panel = tk::NativeHandle(StartupWindow::At(StartupWindow::图片框1));
  EXPECT_EQ(g_hotTitlesSubclass->window, panel);
  EXPECT_EQ(GetWindowLongPtrA(panel, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(HotTitlesWindowProc));
  EXPECT_EQ(HotTitleCardAt(2).title, "死 神 BLEACH");
  SetForegroundWindow(hwnd_);
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  RedrawWindow(panel, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  testgui::PumpPending();
  testgui::SaveWindowPng(hwnd_, testenv::ScreenshotDir() + "/startup_window_skinned.png");
}

TEST_F(StartupSkinTest, CloseButtonAsksBeforeEndingTheProgram) {
  g_answer = 1;  // Cancel
  Click(620, 10);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].first, "是否退出程序?");
  EXPECT_TRUE(g_boxes[0].second);
  EXPECT_TRUE(tk::IsWindowLoaded(StartupWindow::kId));
  g_answer = 0;  // OK
  Click(620, 10);
  // The count includes the cancelled question, as g_boxes is not cleared between the two clicks.
  EXPECT_EQ(g_boxes.size(), 2u);
  EXPECT_FALSE(tk::IsWindowLoaded(StartupWindow::kId));
  EXPECT_FALSE(IsWindow(hwnd_));
  EXPECT_EQ(FindSkinRecord(hwnd_), 0);
}

TEST_F(StartupSkinTest, ChatButtonOpensTheWelcomeBoxModally) {
  g_welcomeSeen = false;
  // Must be set before the click, which blocks while the box is open; the modal loop then
  // dispatches the ticks. Without a window the passed id 0 is ignored and the system picks one, so
  // the callback kills the timer by the id it receives.
  SetTimer(nullptr, 0, 20, CloseWelcome);
  Click(570, 10);  // returns once the modal box has closed
  EXPECT_TRUE(g_welcomeSeen);
  EXPECT_FALSE(tk::IsWindowLoaded(WelcomeBox::kId));
  EXPECT_TRUE(g_boxes.empty());
}

}  // namespace
}  // namespace skintest
