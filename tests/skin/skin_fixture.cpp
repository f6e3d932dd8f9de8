/*
 * Slips a recording window procedure between the toolkit's own and the skin, so that tests can
 * read in the log what the skin passes down. LoadPlainWindow installs it and has to run before
 * SkinWindow, whose procedure then goes on top.
 */
#include "skin_fixture.h"

namespace skintest {

namespace {

WNDPROC g_toolkitProc = nullptr;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Below().messages.push_back(message);
  if (message == WM_NCLBUTTONDOWN) {
    Below().ncHitTests.push_back(wParam);
    Below().ncPoints.push_back(lParam);
    // Logged, then swallowed: the system's modal loop would otherwise hold the test until a button
    // release.
    if (!Below().runLoops) return 0;
  }
  return CallWindowProcA(g_toolkitProc, hwnd, message, wParam, lParam);
}

const tk::WindowDef& PlainDef() {
  static const tk::WindowDef def{
      .id = kPlainWindow, .name = "plain", .width = 400, .height = 300, .visible = true, .caption = "测试窗口"};
  return def;
}

}  // namespace

BelowLog& Below() {
  static BelowLog log;
  return log;
}

HWND LoadPlainWindow(int width, int height, int left, int top) {
  tk::RegisterWindow(PlainDef());
  if (!tk::LoadWindow(kPlainWindow)) return nullptr;
  tk::MoveControl(tk::Ref{kPlainWindow, 0}, left, top, width, height);
  HWND hwnd = tk::NativeHandle(tk::Ref{kPlainWindow, 0});
  g_toolkitProc = reinterpret_cast<WNDPROC>(
      SetWindowLongA(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingProc)));
  // This also sets runLoops back to false, so a test that wants the loops has to set it after
  // loading.
  Below() = BelowLog{};
  return hwnd;
}

void SkinTest::SetUpTestSuite() {
  static bool started = false;
  if (!started) {
    StartGdiplus(SecondGraphicsLibrary());
    StartGdiplus(FirstGraphicsLibrary());
    InitGlobals();
    started = true;
  }
}

void SkinTest::SetUp() {
  Below() = BelowLog{};
  g_skinBackgroundColor = 0;
  g_skinBackgroundPicture.clear();
}

void SkinTest::TearDown() {
  // Some tests destroy the window themselves, hence the check.
  if (tk::IsWindowLoaded(kPlainWindow)) tk::DestroyWindow(kPlainWindow);
  testgui::PumpPending();
}

std::shared_ptr<SkinRecord> RecordOf(HWND hwnd) { return SkinRecordAt(FindSkinRecord(hwnd)); }

LPARAM Point(int x, int y) { return MAKELPARAM(x, y); }

}  // namespace skintest
