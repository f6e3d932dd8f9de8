// State that a new pick, a new reader or the program's end replaces: an older detail or
// episode worker writes nothing into a newer dialog, a new reader turns none of the previous
// reader's pages, and leaving the program closes every window with its own handler.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "app/comic_reader.h"
#include "app/globals.h"
#include "app/hot_keys.h"
#include "app/pick_gate.h"
#include "app/settings.h"
#include "app/windows/animation_pick_dialog.h"
#include "app/windows/busy_strip.h"
#include "app/windows/comic_pick_dialog.h"
#include "app/windows/player_window.h"
#include "app/windows/reader_window.h"
#include "app/windows/side_panel.h"
#include "app/windows/startup_window.h"
#include "dialogs_fixture.h"
#include "helpers/gui.h"
#include "runtime/file/file.h"

namespace dialogs_test {
namespace {

// Runs an action from the message queue: posted now, run by whoever next dispatches posted
// messages (a pump of the test, or the program's own while it fetches).
class Poster {
 public:
  Poster() {
    static bool registered = false;
    if (!registered) {
      WNDCLASSW wc{};
      wc.lpfnWndProc = Proc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"FablewickStateTestPoster";
      registered = RegisterClassW(&wc) != 0;
    }
    window_ = CreateWindowExW(0, L"FablewickStateTestPoster", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  }
  ~Poster() { DestroyWindow(window_); }
  void Post(std::function<void()> action) {
    action_ = std::move(action);
    PostMessageW(window_, WM_APP, 0, 0);
  }

 private:
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_APP && action_) {
      std::function<void()> run = std::move(action_);
      action_ = nullptr;
      run();
      return 0;
    }
    return DefWindowProcW(h, m, w, l);
  }
  HWND window_ = nullptr;
  static std::function<void()> action_;
};
std::function<void()> Poster::action_;

// Calls a hook at the first row a combo box is given, then lets it be.
WNDPROC g_comboProc = nullptr;
std::function<void()> g_atFirstRow;
LRESULT CALLBACK WatchRows(HWND h, UINT m, WPARAM w, LPARAM l) {
  if ((m == CB_ADDSTRING || m == CB_INSERTSTRING) && g_atFirstRow) {
    std::function<void()> hook = std::move(g_atFirstRow);
    g_atFirstRow = nullptr;
    hook();
  }
  return CallWindowProcW(g_comboProc, h, m, w, l);
}
void WatchFirstRow(tk::Ref combo, std::function<void()> hook) {
  g_atFirstRow = std::move(hook);
  g_comboProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(tk::NativeHandle(combo), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchRows)));
}

// A detail or title page served from another title's file, as slowly as `delayMs` says, or
// once `g_hold` (an event) is set.
std::atomic<int> g_delayMs{0};
std::atomic<HANDLE> g_hold{nullptr};
void RouteCopy(int port, const std::string& path, const std::string& fileOf) {
  std::string body = SampleSite::File(port, fileOf);
  DialogsFixture::site->Server(port).Route("GET", path, [body](const HttpTestRequest&) {
    // The server's own thread: the site is slow.
    if (HANDLE hold = g_hold.load())
      WaitForSingleObject(hold, 20000);
    else if (int ms = g_delayMs.load())
      Sleep(ms);
    return HttpTestServer::Reply{200, "text/html", body};
  });
}

Bytes SiteBytes(int port, const std::string& path) {
  std::string s = SampleSite::File(port, path);
  return Bytes(s.begin(), s.end());
}

class ReplacedState : public DialogsFixture {
 protected:
  void TearDown() override {
    g_delayMs = 0;
    g_atFirstRow = nullptr;
    HANDLE hold = g_hold.exchange(nullptr);
    if (hold) SetEvent(hold);
    DialogsFixture::TearDown();
    if (hold) CloseHandle(hold);
  }
  Poster poster;
};

// What the dialog of 阿龙之旅 (comic 1001) must show, whatever came before it.
void ExpectTheSecondComic() {
  using namespace ComicPickDialog;
  EXPECT_EQ(Caption(kWindow), Gbk(L"阿龙之旅 漫画"));
  EXPECT_EQ(Caption(At(标签1)), Gbk(L"更新时间: 2024-1-1"));
  EXPECT_EQ(tk::GetProperty(At(图片框1), tk::kPicture).bytes, SiteBytes(SampleSite::kComic, "/covers/1001.jpg"));
  EXPECT_EQ(ComboItems(At(组合框1)),
            (TextList{Gbk(L"最新: 阿龙之旅 第3卷"), Gbk(L"阿龙之旅 第3卷"), Gbk(L"阿龙之旅 第2卷"), Gbk(L"阿龙之旅 第1卷")}));
  EXPECT_EQ(g_volumeLinks, (TextList{"comic/991001/vol-3/", "comic/991001/vol-2/", "comic/991001/vol-1/"}));
}

void ExpectViewOpensTheSecondComic() {
  using namespace ComicPickDialog;
  tk::SetProperty(At(组合框1), tk::kSelection, 2);
  ClickButton(At(查看按钮));
  ASSERT_TRUE(PumpUntil([] { return tk::IsWindowLoaded(ReaderWindow::kId) && !tk::IsWindowLoaded(BusyStrip::kId); }));
  EXPECT_EQ(g_volumeUrl, ComicSiteRoot + "/comic/991001/vol-2/");
  EXPECT_EQ(Caption(ReaderWindow::kWindow), Gbk(L"阿龙之旅 第2卷"));
}

TEST_F(ReplacedState, AComicPickedWhileTheFirstDetailPageIsSlowShowsOnlyItself) {
  RouteCopy(SampleSite::kComic, "/comic/99778/", "/comic/991002/index.htm");
  g_delayMs = 800;
  PickComic("slow", "/comic/778/");
  ASSERT_TRUE(site->Server(SampleSite::kComic).WaitForRequests(1, 5000));
  PickComic(Gbk(L"阿龙之旅"), "/comic/1001/");
  // Both workers end; the slow one comes back last and finds its pick replaced.
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(site->Server(SampleSite::kComic).RequestsTo("/comic/99778/").size(), 1u);
  ASSERT_TRUE(Visible(ComicPickDialog::kWindow));
  ExpectTheSecondComic();
  EXPECT_EQ(g_comicDetailThread, nullptr) << "each worker's handle is closed";
  ExpectViewOpensTheSecondComic();
}

// The user picks again just as the first worker's result arrives: the pick runs after the
// first result is written whole, never between its writes.
TEST_F(ReplacedState, AComicPickedAsTheFirstResultArrivesNeverMeetsItHalfWritten) {
  RouteCopy(SampleSite::kComic, "/comic/99779/", "/comic/991002/index.htm");
  PickComic("first", "/comic/779/");
  size_t firstRowsAtRepick = 0;
  bool repicked = false;
  WatchFirstRow(ComicPickDialog::At(ComicPickDialog::组合框1), [&] {
    poster.Post([&] {
      firstRowsAtRepick = static_cast<size_t>(tk::ListItemCount(ComicPickDialog::At(ComicPickDialog::组合框1)));
      PickComic(Gbk(L"阿龙之旅"), "/comic/1001/");
      repicked = true;
    });
  });
  ASSERT_TRUE(PumpUntil([&] { return repicked; }));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(firstRowsAtRepick, 3u) << "the first dialog's rows were being written when the pick ran";
  ExpectTheSecondComic();
  ExpectViewOpensTheSecondComic();
}

TEST_F(ReplacedState, AnAnimationPickedWhileTheFirstTitleIsSlowShowsOnlyItsOwnEpisodes) {
  using namespace AnimationPickDialog;
  RouteCopy(SampleSite::kAnimation, "/dh/slow2/", "/dh/2075/index.html");
  struct Case {
    const char* name;
    bool slow;  // first title slow (its result comes last) or answered at once (the second
                // pick lands right as its rows are written)
  };
  for (const Case& c : {Case{"slow first", true}, Case{"repick at the first row", false}}) {
    SCOPED_TRACE(c.name);
    g_delayMs = c.slow ? 800 : 0;
    site->Server(SampleSite::kAnimation).ClearRequests();
    bool repicked = false;
    auto second = [&] {
      PickAnimation(Gbk(L"安龙战队"), AnimationSiteRoot + "/dh/2001/index.html");
      repicked = true;
    };
    PickAnimation("死神", AnimationSiteRoot + "/dh/slow2/");
    if (c.slow) {
      ASSERT_TRUE(site->Server(SampleSite::kAnimation).WaitForRequests(1, 5000));
      second();
    } else {
      WatchFirstRow(At(组合框1), [&] { poster.Post(second); });
      ASSERT_TRUE(PumpUntil([&] { return repicked; }));
    }
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Caption(kWindow), Gbk(L"安龙战队 动画"));
    EXPECT_EQ(ComboItems(At(组合框1)),
              (TextList{Gbk(L"最新 : 秘密"), Gbk(L"秘密"), Gbk(L"特别篇"), Gbk(L"相遇"), Gbk(L"出发")}));
    EXPECT_EQ(g_episodeLinks, (TextList{"/dh/2001/3.html", "/dh/2001/sp1.html", "/dh/2001/2.html", "/dh/2001/1.html"}));
    EXPECT_EQ(Caption(At(标签1)), Gbk(L"更新时间: 2024-01-01 09:30"));
    EXPECT_EQ(tk::GetProperty(At(图片框1), tk::kPicture).bytes, SiteBytes(SampleSite::kAnimation, "/pic/2001.jpg"));
    EXPECT_EQ(g_episodeListThread, nullptr);
    tk::SetProperty(At(组合框1), tk::kSelection, 2);
    ClickButton(At(查看按钮));
    ASSERT_TRUE(PumpUntil([] { return tk::IsWindowLoaded(PlayerWindow::kId); }));
    EXPECT_EQ(g_playerCaption, Gbk(L"安龙战队  特别篇"));
    EXPECT_EQ(g_pickedAnimationUrl, AnimationSiteRoot + "/dh/2001/sp1.html");
    ASSERT_TRUE(WaitIdle());
  }
}

TEST_F(ReplacedState, LeftAndRightWhileANewReaderReadsItsVolumeRequestNothing) {
  ASSERT_TRUE(OpenReader(Gbk(L"阿龙之旅"), "/comic/1001/", 1));  // volume 3, page 1 shown
  ASSERT_GT(g_pageCount, 1);
  RouteCopy(SampleSite::kComic, "/comic/991001/vol-2/", "/comic/991001/vol-2/index.htm");
  // The volume page is held until the keys have been pressed.
  HANDLE hold = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_hold = hold;
  site->Server(SampleSite::kImageHost).ClearRequests();
  bool pressed = false;
  int pagesWhenPressed = -1;
  // Run by the first event pump after the View press: the new reader's volume fetch.
  poster.Post([&, hold] {
    SetEvent(hold);  // its answer reaches the reader only once this action has returned
    HWND reader = tk::NativeHandle(ReaderWindow::kWindow);
    if (!reader) return;
    pagesWhenPressed = g_pageCount;
    SendMessageW(reader, WM_HOTKEY, 2, MAKELPARAM(0, VK_RIGHT));
    SendMessageW(reader, WM_HOTKEY, 1, MAKELPARAM(0, VK_LEFT));
    pressed = true;
  });
  tk::SetProperty(ComicPickDialog::At(ComicPickDialog::组合框1), tk::kSelection, 2);
  ClickButton(ComicPickDialog::At(ComicPickDialog::查看按钮));
  ASSERT_TRUE(PumpUntil([] { return Visible(ReaderWindow::kWindow) && !tk::IsWindowLoaded(BusyStrip::kId); }));
  ASSERT_TRUE(pressed) << "the keys were not pressed while the volume was read";
  EXPECT_EQ(pagesWhenPressed, 0) << "the new reader still held the previous volume's pages";
  EXPECT_EQ(ImageHostPaths(), (std::vector<std::string>{"/pic/dm02/p001.jpg"}));
  EXPECT_EQ(g_currentPage, 1);
  EXPECT_EQ(g_pageCount, 8);
  EXPECT_EQ(PageFile(), EncodePageAsJpeg(SiteBytes(SampleSite::kImageHost, "/pic/dm02/p001.jpg")));
}

TEST_F(ReplacedState, LeavingTheProgramClosesThePickDialogsAndTheReader) {
  ASSERT_TRUE(tk::LoadWindow(StartupWindow::kId));
  tk::SetProperty(StartupWindow::At(StartupWindow::时钟1), tk::kCaption, 0);  // no update check here
  ASSERT_TRUE(OpenReader(Gbk(L"阿龙之旅"), "/comic/1001/", 1));
  PickAnimation(Gbk(L"安龙战队"), AnimationSiteRoot + "/dh/2001/index.html");
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(FileExists(ReaderPageFile()));
  ASSERT_FALSE(g_hotKeys.empty());

  ConfirmExit();  // the fixture answers 是否退出程序? with OK
  ASSERT_EQ(messageBoxes, (std::vector<Text>{"是否退出程序?"}));
  for (int id : {StartupWindow::kId, SidePanel::kId, ComicPickDialog::kId, AnimationPickDialog::kId, ReaderWindow::kId})
    EXPECT_FALSE(tk::IsWindowLoaded(id)) << "window " << id;
  EXPECT_FALSE(FileExists(ReaderPageFile()));
  EXPECT_TRUE(g_hotKeys.empty());
  // Left and Right belong to other programs again.
  HWND probe = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  EXPECT_TRUE(RegisterHotKey(probe, 0x510, 0, VK_LEFT));
  EXPECT_TRUE(RegisterHotKey(probe, 0x511, 0, VK_RIGHT));
  UnregisterHotKey(probe, 0x510);
  UnregisterHotKey(probe, 0x511);
  DestroyWindow(probe);
}

}  // namespace
}  // namespace dialogs_test
