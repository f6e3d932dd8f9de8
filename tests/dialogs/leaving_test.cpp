// Leaving ends the program at once whatever its sites do: a fetch the UI thread waits in
// returns as soon as the start-up window goes, nothing more is requested or written, no window
// comes back and the message loop ends.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/comic_reader.h"
#include "app/globals.h"
#include "app/hot_keys.h"
#include "app/pick_gate.h"
#include "app/settings.h"
#include "app/windows/all_windows.h"
#include "app/windows/animation_pick_dialog.h"
#include "app/windows/busy_strip.h"
#include "app/windows/comic_pick_dialog.h"
#include "app/windows/player_window.h"
#include "app/windows/reader_window.h"
#include "app/windows/side_panel.h"
#include "app/windows/startup_window.h"
#include "app/windows/update_dialog.h"
#include "app/windows/welcome_box.h"
#include "dialogs_fixture.h"
#include "helpers/http_server.h"
#include "runtime/file/file.h"

namespace dialogs_test {
namespace {

const int kAppWindows[] = {StartupWindow::kId, SidePanel::kId,     ComicPickDialog::kId, AnimationPickDialog::kId,
                           ReaderWindow::kId,  PlayerWindow::kId,  BusyStrip::kId,       UpdateDialog::kId,
                           WelcomeBox::kId};

// Steps that run from a thread timer once their condition holds, each once, from whichever
// loop dispatches it: the program's own message loop or a wait nested inside it.
struct Step {
  std::function<bool()> when;
  std::function<void()> action;
  bool ran = false;
};
std::vector<std::shared_ptr<Step>> g_steps;

void CALLBACK RunSteps(HWND, UINT, UINT_PTR, DWORD) {
  std::vector<std::shared_ptr<Step>> steps = g_steps;
  for (const std::shared_ptr<Step>& s : steps) {
    if (s->ran || !s->when()) continue;
    s->ran = true;
    s->action();  // may wait in a fetch, where this timer keeps ticking
  }
}

void Then(std::function<bool()> when, std::function<void()> action) {
  g_steps.push_back(std::make_shared<Step>(Step{std::move(when), std::move(action)}));
}

void PostClick(tk::Ref button) { PostMessageW(tk::NativeHandle(button), BM_CLICK, 0, 0); }

void PostLabelClick(tk::Ref label) {
  HWND h = tk::NativeHandle(label);
  PostMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  PostMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

BOOL CALLBACK FindBox(HWND hwnd, LPARAM found) {
  wchar_t name[16] = L"";
  GetClassNameW(hwnd, name, 16);
  if (wcscmp(name, L"#32770") == 0 && IsWindowVisible(hwnd)) {
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
  }
  return TRUE;
}

// The UI thread's visible message box, or nullptr.
HWND MessageBoxWindow() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&found));
  return found;
}

enum class Stuck { Silent, Trickling };

struct LeaveCase {
  const char* name;
  // Readies the windows with the sample site, then points what the fetch reads at `stuck`.
  std::function<void(DialogsFixture&, const Text& stuck)> prepare;
  // Starts the fetch (a person's click), from inside the message loop.
  std::function<void()> start;
  // Answers 是否退出程序? in the real message box, asked before the click.
  bool clickedWhileAsked = false;
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class Leaving : public DialogsFixture, public ::testing::WithParamInterface<std::tuple<LeaveCase, Stuck>> {
 protected:
  void TearDown() override {
    KillTimer(nullptr, timer_);
    g_steps.clear();
    // The stuck site closes its connections, so the requests left on helper threads end.
    stuck_.Stop();
    tk::StartAnew();
    DialogsFixture::TearDown();
  }
  HttpTestServer stuck_;
  UINT_PTR timer_ = 0;
};

const LeaveCase kCases[] = {
    {"letter",
     [](DialogsFixture&, const Text& stuck) { ComicSiteRoot = stuck; },
     [] { PostLabelClick(SidePanel::At(SidePanel::标签1)); }},
    {"search",
     [](DialogsFixture&, const Text& stuck) {
       ComicSearchSiteRoot = stuck;
       tk::SetProperty(SidePanel::At(SidePanel::搜索编辑框), tk::kCaption, "abc");
     },
     [] { PostClick(SidePanel::At(SidePanel::搜索按钮)); }},
    {"letter_while_asked",
     [](DialogsFixture&, const Text& stuck) { ComicSiteRoot = stuck; },
     [] { PostLabelClick(SidePanel::At(SidePanel::标签1)); }, true},
    {"volume_page",
     [](DialogsFixture& f, const Text& stuck) {
       g_pickedComicTitle = Gbk(L"阿龙之旅");
       g_pickedComicPath = "/comic/1001/";
       tk::LoadWindow(ComicPickDialog::kId, 0, false);
       ASSERT_TRUE(PumpUntil([] { return Visible(ComicPickDialog::kWindow); }));
       tk::SetProperty(ComicPickDialog::At(ComicPickDialog::组合框1), tk::kSelection, 1);
       ComicSiteRoot = stuck;
     },
     [] { PostClick(ComicPickDialog::At(ComicPickDialog::查看按钮)); }},
    {"page_picture",
     [](DialogsFixture&, const Text& stuck) {
       g_pickedComicTitle = Gbk(L"阿龙之旅");
       g_pickedComicPath = "/comic/1001/";
       tk::LoadWindow(ComicPickDialog::kId, 0, false);
       ASSERT_TRUE(PumpUntil([] { return Visible(ComicPickDialog::kWindow); }));
       tk::SetProperty(ComicPickDialog::At(ComicPickDialog::组合框1), tk::kSelection, 1);
       ClickButton(ComicPickDialog::At(ComicPickDialog::查看按钮));
       ASSERT_TRUE(PumpUntil([] {
         return Visible(ReaderWindow::kWindow) && !tk::IsWindowLoaded(BusyStrip::kId) &&
                FileExists(ReaderPageFile());
       }));
       g_imageHostPrefix = stuck + "/pic/";
     },
     [] { PostClick(ReaderWindow::At(ReaderWindow::上下一页按钮)); }},
    {"player_page",
     [](DialogsFixture&, const Text& stuck) {
       g_pickedAnimationTitle = Gbk(L"安龙战队");
       g_pickedAnimationUrl = AnimationSiteRoot + "/dh/2001/index.html";
       tk::LoadWindow(AnimationPickDialog::kId, 0, false);
       ASSERT_TRUE(PumpUntil([] {
         return Visible(AnimationPickDialog::kWindow) && pick::RunningWorkers() == 0;
       }));
       tk::SetProperty(AnimationPickDialog::At(AnimationPickDialog::组合框1), tk::kSelection, 1);
       AnimationSiteRoot = stuck;
     },
     [] { PostClick(AnimationPickDialog::At(AnimationPickDialog::查看按钮)); }},
    {"detail_page",
     [](DialogsFixture&, const Text& stuck) {
       ComicSiteRoot = stuck;
       g_pickedComicTitle = Gbk(L"阿龙之旅");
       g_pickedComicPath = "/comic/1001/";
     },
     [] { tk::LoadWindow(ComicPickDialog::kId, 0, false); }},
};

TEST_P(Leaving, TheLoopEndsAtOnceAndNothingMoreIsRequestedOrShown) {
  const LeaveCase& c = std::get<0>(GetParam());
  if (std::get<1>(GetParam()) == Stuck::Silent)
    stuck_.Route("*", "/*", HttpTestServer::Reply::Hang());
  else
    stuck_.Route("*", "/*", HttpTestServer::Reply::TrickleBody(1000, Text(4000, 'x')));
  ASSERT_TRUE(stuck_.Start(0));

  ASSERT_TRUE(tk::LoadWindow(StartupWindow::kId));
  tk::SetProperty(StartupWindow::At(StartupWindow::时钟1), tk::kCaption, 0);  // no update check here
  ASSERT_TRUE(WaitIdle());
  c.prepare(*this, stuck_.Root());
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WaitIdle());

  DWORD leftAt = 0;
  size_t requestsWhenLeft = 0;
  auto stuckIsAsked = [this] { return !stuck_.Requests().empty(); };
  if (c.clickedWhileAsked) {
    tk::SetMessageBoxHook(nullptr);  // the real box, whose loop delivers the click
    Then([] { return true; }, [] { ConfirmExit(); });
    Then([] { return MessageBoxWindow() != nullptr; }, c.start);
    Then(stuckIsAsked, [&] {
      requestsWhenLeft = stuck_.Requests().size();
      leftAt = GetTickCount();
      SendMessageW(GetDlgItem(MessageBoxWindow(), IDOK), BM_CLICK, 0, 0);
    });
  } else {
    Then([] { return true; }, c.start);
    Then(stuckIsAsked, [&] {
      requestsWhenLeft = stuck_.Requests().size();
      leftAt = GetTickCount();
      ConfirmExit();  // the fixture answers OK
    });
  }
  timer_ = SetTimer(nullptr, 0, 10, RunSteps);
  ASSERT_NE(timer_, 0u);
  tk::RunMessageLoop();
  const DWORD loopEndedAt = GetTickCount();

  ASSERT_NE(leftAt, 0u) << "the stuck site was never asked";
  EXPECT_LT(loopEndedAt - leftAt, 2000u);
  EXPECT_TRUE(tk::ProgramLeft());
  for (int id : kAppWindows) EXPECT_FALSE(tk::IsWindowLoaded(id)) << "window " << id;
  EXPECT_FALSE(FileExists(ReaderPageFile()));
  EXPECT_TRUE(g_hotKeys.empty());

  // Whatever still runs (a worker inside a request, the abandoned fetch's helper) requests
  // nothing and shows nothing; a window asked for now is not made.
  PumpUntil([] { return false; }, 1500);
  EXPECT_EQ(stuck_.Requests().size(), requestsWhenLeft);
  for (int id : kAppWindows) EXPECT_FALSE(tk::IsWindowLoaded(id)) << "window " << id;
  EXPECT_FALSE(tk::LoadWindow(BusyStrip::kId, 0, false));
  EXPECT_FALSE(tk::IsWindowLoaded(BusyStrip::kId));
}

INSTANTIATE_TEST_SUITE_P(Cases, Leaving,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Stuck::Silent, Stuck::Trickling)),
                         [](const ::testing::TestParamInfo<std::tuple<LeaveCase, Stuck>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Stuck::Silent ? "_silent" : "_trickling");
                         });

// A window loaded once the loop has ended makes no new program: nothing is created and the
// loop does not run again.
using LoopEnded = DialogsFixture;

void CALLBACK ConfirmExitOnce(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  ConfirmExit();  // the fixture answers OK
}

TEST_F(LoopEnded, AWindowLoadedAfterwardsIsNotCreated) {
  ASSERT_TRUE(tk::LoadWindow(StartupWindow::kId));
  tk::SetProperty(StartupWindow::At(StartupWindow::时钟1), tk::kCaption, 0);
  ASSERT_TRUE(WaitIdle());
  UINT_PTR timer = SetTimer(nullptr, 0, 10, ConfirmExitOnce);
  ASSERT_NE(timer, 0u);
  tk::RunMessageLoop();
  ASSERT_FALSE(tk::IsWindowLoaded(StartupWindow::kId));

  EXPECT_FALSE(tk::LoadWindow(BusyStrip::kId));
  EXPECT_FALSE(tk::LoadWindow(StartupWindow::kId));
  EXPECT_FALSE(tk::IsWindowLoaded(StartupWindow::kId));
  EXPECT_EQ(tk::NativeHandle(BusyStrip::kWindow), nullptr);
  tk::StartAnew();
  EXPECT_TRUE(tk::LoadWindow(BusyStrip::kId));  // a new lifetime loads again
  tk::DestroyWindow(BusyStrip::kId);
}

}  // namespace
}  // namespace dialogs_test
