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

BOOL CALLBACK CollectBox(HWND hwnd, LPARAM found) {
  wchar_t name[16] = L"";
  GetClassNameW(hwnd, name, 16);
  if (wcscmp(name, L"#32770") == 0 && IsWindowVisible(hwnd)) reinterpret_cast<std::vector<HWND>*>(found)->push_back(hwnd);
  return TRUE;
}

// The UI thread's visible message boxes.
std::vector<HWND> MessageBoxWindows() {
  std::vector<HWND> found;
  EnumThreadWindows(GetCurrentThreadId(), CollectBox, reinterpret_cast<LPARAM>(&found));
  return found;
}
HWND MessageBoxWindow() {
  std::vector<HWND> boxes = MessageBoxWindows();
  return boxes.empty() ? nullptr : boxes.front();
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

// A program lifetime driven by steps: the test ends with the program left.
class LeavingFixture : public DialogsFixture {
 protected:
  void TearDown() override {
    KillTimer(nullptr, timer_);
    g_steps.clear();
    tk::StartAnew();
    DialogsFixture::TearDown();
  }
  UINT_PTR timer_ = 0;
};

class Leaving : public LeavingFixture, public ::testing::WithParamInterface<std::tuple<LeaveCase, Stuck>> {
 protected:
  void TearDown() override {
    // The stuck site closes its connections, so the requests left on helper threads end.
    stuck_.Stop();
    LeavingFixture::TearDown();
  }
  HttpTestServer stuck_;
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

// A box shown over 是否退出程序? (the reader's "已经最后一页了!", from the Right key, ownerless
// since the question is the active window) does not outlive the program: 确定 on the question
// closes it as if cancelled, and the loop ends.
using LeavingWithABoxUp = LeavingFixture;

std::vector<Text> g_hookedBoxes;
int RecordHookedBox(const Text& text, bool) {
  g_hookedBoxes.push_back(text);
  return 0;
}

TEST_F(LeavingWithABoxUp, EveryBoxClosesAndTheLoopEnds) {
  ASSERT_TRUE(tk::LoadWindow(StartupWindow::kId));
  tk::SetProperty(StartupWindow::At(StartupWindow::时钟1), tk::kCaption, 0);  // no update check here
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(OpenReader(Gbk(L"阿龙之旅"), "/comic/1001/", 2));
  SelectCombo(ReaderWindow::At(ReaderWindow::上页数组合框), g_pageCount - 1);
  ASSERT_TRUE(PumpUntil([] { return g_currentPage == g_pageCount && !tk::IsWindowLoaded(BusyStrip::kId); }));
  ASSERT_TRUE(FileExists(ReaderPageFile()));
  const HWND reader = tk::NativeHandle(ReaderWindow::kWindow);

  tk::SetMessageBoxHook(nullptr);  // the real boxes
  HWND question = nullptr, lastPage = nullptr;
  DWORD leftAt = 0;
  bool rescued = false;
  Then([] { return true; }, [] { ConfirmExit(); });
  Then([] { return MessageBoxWindows().size() == 1; }, [&] {
    question = MessageBoxWindow();
    PostMessageW(reader, WM_HOTKEY, 2, 0);  // Right, on the last page
  });
  Then([] { return MessageBoxWindows().size() == 2; }, [&] {
    for (HWND box : MessageBoxWindows())
      if (box != question) lastPage = box;
    leftAt = GetTickCount();
    SendMessageW(GetDlgItem(question, IDOK), BM_CLICK, 0, 0);  // 确定
  });
  // A box that held the loop is answered here after a while, so the test ends and says so.
  Then([&] { return leftAt != 0 && GetTickCount() - leftAt > 10000; }, [&] {
    rescued = true;
    for (HWND box : MessageBoxWindows()) PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  timer_ = SetTimer(nullptr, 0, 10, RunSteps);
  ASSERT_NE(timer_, 0u);
  tk::RunMessageLoop();
  const DWORD loopEndedAt = GetTickCount();

  ASSERT_NE(lastPage, nullptr) << "Right on the last page showed no box";
  EXPECT_LT(loopEndedAt - leftAt, 2000u);
  EXPECT_FALSE(rescued);
  EXPECT_FALSE(IsWindow(question));
  EXPECT_FALSE(IsWindow(lastPage));
  EXPECT_TRUE(MessageBoxWindows().empty());
  EXPECT_TRUE(tk::ProgramLeft());
  for (int id : kAppWindows) EXPECT_FALSE(tk::IsWindowLoaded(id)) << "window " << id;
  EXPECT_FALSE(FileExists(ReaderPageFile()));

  // Left, the program shows no box at all: the call answers as cancelled at once.
  g_hookedBoxes.clear();
  tk::SetMessageBoxHook(RecordHookedBox);
  int told = -1;
  EXPECT_EQ(tk::ShowMessageBox("已经最后一页了!", false, [&](int answer) { told = answer; }), 1);
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(g_hookedBoxes.empty());
}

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
