// Start-up: the probe page, the docked side panel, the two-tick update check with its busy
// strip, and the update dialog, against the sample site on its fixed loopback ports.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>

#include "app/animation_listing.h"
#include "app/comic_listing.h"
#include "app/globals.h"
#include "app/settings.h"
#include "app/update_check.h"
#include "app/windows/busy_strip.h"
#include "app/windows/side_panel.h"
#include "app/windows/startup_window.h"
#include "app/windows/update_dialog.h"
#include "browse_fixture.h"
#include "helpers/sample_site.h"
#include "helpers/test_env.h"
#include "runtime/file/file.h"
#include "runtime/process/shell.h"

using namespace browse_test;

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What the probe page names as the image host prefix: its page picture's address up to "dm".
std::string ExpectedPrefix() {
  std::string page = ReadWhole(testenv::SourceDir() + "/sample-site/www/18404/manhua/168/25.htm");
  size_t at = page.find("ComicPic1");
  if (at == std::string::npos) return "";
  size_t src = page.find("src=\"", at);
  if (src == std::string::npos) return "";
  src += 5;
  size_t dm = page.find("dm", src);
  return dm == std::string::npos ? "" : page.substr(src, dm - src);
}

// Window texts of the UI thread's visible top-level windows, read without sending a message
// (the UI thread is busy in the check's download when this runs).
BOOL CALLBACK CollectVisibleText(HWND h, LPARAM out) {
  if (IsWindowVisible(h)) {
    wchar_t buffer[256] = {};
    InternalGetWindowText(h, buffer, 256);
    reinterpret_cast<std::vector<std::wstring>*>(out)->push_back(buffer);
  }
  return TRUE;
}

std::vector<std::wstring> VisibleWindowTexts(DWORD thread) {
  std::vector<std::wstring> texts;
  EnumThreadWindows(thread, CollectVisibleText, reinterpret_cast<LPARAM>(&texts));
  return texts;
}

std::wstring Wide(const char* gbk) {
  wchar_t buffer[256] = {};
  MultiByteToWideChar(936, 0, gbk, -1, buffer, 256);
  return buffer;
}

struct ShellCall {
  std::string operation, file, parameters;
  int count = 0;
};
ShellCall g_shell;
HINSTANCE RecordShell(HWND, const char* operation, const char* file, const char* parameters, const char*, int) {
  g_shell.operation = operation ? operation : "";
  g_shell.file = file ? file : "";
  g_shell.parameters = parameters ? parameters : "";
  ++g_shell.count;
  return reinterpret_cast<HINSTANCE>(42);
}

class Startup : public BrowseFixture {
 protected:
  void SetUp() override {
    BrowseFixture::SetUp();
    // The built-in addresses of the sample site (as the program carries them).
    ComicSiteRoot = "http://127.0.0.1:18401";
    ComicSearchSiteRoot = "http://127.0.0.1:18402";
    AnimationSiteRoot = "http://127.0.0.1:18403";
    ComicMirrorRoot = "http://127.0.0.1:18404";
    AnnouncementPage = "http://127.0.0.1:18407/announce.htm";
    ForumHomePage = "http://127.0.0.1:18407/";
    if (!sample_ && !sampleFailed_) {
      auto* site = new SampleSite;
      if (site->Start()) {
        sample_ = site;
      } else {
        delete site;
        sampleFailed_ = true;
      }
    }
    ASSERT_NE(sample_, nullptr) << "the sample site's ports (18401-18407) are taken by another process";
    g_imageHostPrefix.clear();
    g_shell = ShellCall();
    SetShellExecuteFunction(RecordShell);
    stripCaptionSeen_ = false;
    mainHiddenDuringCheck_ = false;
  }
  void TearDown() override {
    SetShellExecuteFunction(nullptr);
    BrowseFixture::TearDown();
  }

  // The announcement page, with or without this executable's marker.
  void ServeAnnouncement(bool withMarker) {
    Text marker = UpdateMarker(ReadFileBytes(RunDirectory() + "/Fablewick.exe"));
    std::string body = "<html><body>公告 " + (withMarker ? marker : Text("Fablewick0000")) + "</body></html>";
    sample_->Server(SampleSite::kForum).Route("*", "/announce.htm", [this, body](const HttpTestRequest&) {
      // The UI thread is inside the check: the strip says so, the main windows are hidden.
      for (const std::wstring& t : VisibleWindowTexts(tk::UiThreadId()))
        if (t == Wide("检测更新中...请稍等..")) stripCaptionSeen_ = true;
      mainHiddenDuringCheck_ = !IsWindowVisible(startupHwnd_) && !IsWindowVisible(panelHwnd_);
      return HttpTestServer::Reply{200, "text/html", body};
    });
  }

  void Start() {
    ASSERT_TRUE(tk::LoadWindow(StartupWindow::kId));
    startupHwnd_ = tk::NativeHandle(StartupWindow::kWindow);
    panelHwnd_ = tk::NativeHandle(SidePanel::kWindow);
    ASSERT_NE(startupHwnd_, nullptr);
    ASSERT_NE(panelHwnd_, nullptr);
    EXPECT_FALSE(IsWindowVisible(startupHwnd_));
    EXPECT_EQ(g_updateCheckPending, 1);
  }

  bool MainWindowsShown() { return Visible(StartupWindow::kWindow) && Visible(SidePanel::kWindow); }

  static SampleSite* sample_;
  static bool sampleFailed_;
  HWND startupHwnd_ = nullptr, panelHwnd_ = nullptr;
  std::atomic<bool> stripCaptionSeen_{false}, mainHiddenDuringCheck_{false};
};
SampleSite* Startup::sample_ = nullptr;
bool Startup::sampleFailed_ = false;

TEST_F(Startup, WithTheMarkerTheMainWindowsAppearAfterTheBusyStrip) {
  ServeAnnouncement(true);
  Start();
  ASSERT_TRUE(PumpUntil([&] { return MainWindowsShown(); }, 30000));
  EXPECT_TRUE(stripCaptionSeen_);
  EXPECT_TRUE(mainHiddenDuringCheck_);
  EXPECT_FALSE(tk::IsWindowLoaded(BusyStrip::kId));
  EXPECT_FALSE(tk::IsWindowLoaded(UpdateDialog::kId));
  EXPECT_EQ(g_updateCheckPending, 0);
  EXPECT_EQ(tk::GetProperty(StartupWindow::At(StartupWindow::时钟1), tk::kCaption).AsInt(), 0);
  // Docked just right of the hot-titles panel.
  EXPECT_EQ(tk::GetProperty(SidePanel::kWindow, tk::kLeft).AsInt(), tk::GetProperty(StartupWindow::kWindow, tk::kLeft).AsInt() + 264);
  EXPECT_EQ(tk::GetProperty(SidePanel::kWindow, tk::kTop).AsInt(), tk::GetProperty(StartupWindow::kWindow, tk::kTop).AsInt() + 50);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(VisibleCaptions().size(), 12u);
  EXPECT_EQ(Caption(SidePanel::At(SidePanel::副窗口提示标签)), "今日更新的漫画：");

  // A strip loaded by a reader now keeps its own caption.
  ASSERT_TRUE(tk::LoadWindow(BusyStrip::kId, SidePanel::kId, false));
  EXPECT_EQ(Caption(BusyStrip::kWindow), "正在读取资料中....请稍等.....");
  tk::DestroyWindow(BusyStrip::kId);

  PumpFor(300);  // let the covers paint before the picture is taken
  RECT a, b, both;
  GetWindowRect(startupHwnd_, &a);
  GetWindowRect(panelHwnd_, &b);
  UnionRect(&both, &a, &b);
  EXPECT_TRUE(SaveScreenRect(both, "browse_start.png"));

  // A letter and a search, with pictures for people to look at.
  ClickLabel(SidePanel::At(SidePanel::标签1));
  ASSERT_TRUE(WaitIdle());
  EXPECT_FALSE(VisibleCaptions().empty());
  PumpFor(200);
  EXPECT_TRUE(SaveScreenshot(panelHwnd_, "browse_letter.png"));
  TypeText(SidePanel::At(SidePanel::搜索编辑框), "剑");
  ClickButton(SidePanel::At(SidePanel::搜索按钮));
  ASSERT_TRUE(WaitIdle());
  PumpFor(200);
  EXPECT_TRUE(SaveScreenshot(panelHwnd_, "browse_search.png"));
}

TEST_F(Startup, TheProbePageGivesTheImageHostPrefix) {
  std::string prefix = ExpectedPrefix();
  ASSERT_FALSE(prefix.empty()) << "the sample site's probe page has no ComicPic1";
  ASSERT_EQ(prefix.substr(prefix.size() - 1), "/");  // the prefix ends before the image directory
  ServeAnnouncement(true);
  Start();
  // Read through the hidden view and the automation object, whenever its page has loaded.
  EXPECT_TRUE(PumpUntil([&] { return g_imageHostPrefix == prefix; }, 20000)) << g_imageHostPrefix;
  EXPECT_EQ(sample_->Server(SampleSite::kMirror).Requests().at(0).target, "/manhua/168/25.htm");
}

TEST_F(Startup, TheSidePanelFollowsTheStartupWindow) {
  ServeAnnouncement(true);
  Start();
  ASSERT_TRUE(PumpUntil([&] { return MainWindowsShown(); }, 30000));
  tk::MoveControl(StartupWindow::kWindow, 100, 120);
  ASSERT_TRUE(PumpUntil([] { return tk::GetProperty(SidePanel::kWindow, tk::kLeft).AsInt() == 364; }, 5000));
  EXPECT_EQ(tk::GetProperty(SidePanel::kWindow, tk::kTop).AsInt(), 170);
  tk::MoveControl(StartupWindow::kWindow, 10, 20);
  ASSERT_TRUE(PumpUntil([] { return tk::GetProperty(SidePanel::kWindow, tk::kLeft).AsInt() == 274; }, 5000));
  EXPECT_EQ(tk::GetProperty(SidePanel::kWindow, tk::kTop).AsInt(), 70);
}

TEST_F(Startup, WithoutTheMarkerCancelShowsBothWindows) {
  ServeAnnouncement(false);
  Start();
  ASSERT_TRUE(PumpUntil([] { return tk::IsWindowLoaded(UpdateDialog::kId); }, 30000));
  EXPECT_TRUE(stripCaptionSeen_);
  EXPECT_FALSE(tk::IsWindowLoaded(BusyStrip::kId));
  EXPECT_FALSE(Visible(StartupWindow::kWindow));
  EXPECT_FALSE(Visible(SidePanel::kWindow));
  EXPECT_EQ(Caption(UpdateDialog::kWindow), "    发现新版本,请问需要更新吗?");
  ClickButton(UpdateDialog::At(UpdateDialog::按钮2));
  EXPECT_FALSE(tk::IsWindowLoaded(UpdateDialog::kId));
  EXPECT_TRUE(MainWindowsShown());
  EXPECT_EQ(g_shell.count, 0);
  EXPECT_EQ(g_updateCheckPending, 0);
  // The check never runs again.
  PumpFor(1500);
  EXPECT_FALSE(tk::IsWindowLoaded(UpdateDialog::kId));
  EXPECT_FALSE(tk::IsWindowLoaded(BusyStrip::kId));
}

TEST_F(Startup, WithoutTheMarkerOkOpensTheForumAndEnds) {
  ServeAnnouncement(false);
  Start();
  ASSERT_TRUE(PumpUntil([] { return tk::IsWindowLoaded(UpdateDialog::kId); }, 30000));
  ClickButton(UpdateDialog::At(UpdateDialog::按钮1));
  EXPECT_EQ(g_shell.count, 1);
  EXPECT_EQ(g_shell.operation, "open");
  EXPECT_EQ(g_shell.file, "explorer.exe");
  EXPECT_EQ(g_shell.parameters, ForumHomePage);
  EXPECT_FALSE(tk::IsWindowLoaded(StartupWindow::kId));
}

TEST_F(Startup, WithTheServerDownTheDialogAppears) {
  AnnouncementPage = "http://127.0.0.1:1/announce.htm";
  Start();
  ASSERT_TRUE(PumpUntil([] { return tk::IsWindowLoaded(UpdateDialog::kId); }, 30000));
  EXPECT_FALSE(Visible(StartupWindow::kWindow));
  tk::DestroyWindow(UpdateDialog::kId);  // as the dialog's close button does
  EXPECT_TRUE(MainWindowsShown());
}

TEST_F(Startup, ExitConfirmationCancelKeepsAndOkCloses) {
  ServeAnnouncement(true);
  Start();
  static int answer = 1;
  static Text asked;
  tk::SetMessageBoxHook([](const Text& text, bool okCancel) {
    asked = text;
    return okCancel ? answer : 0;
  });
  answer = 1;
  ConfirmExit();
  EXPECT_EQ(asked, "是否退出程序?");
  EXPECT_TRUE(tk::IsWindowLoaded(StartupWindow::kId));
  answer = 0;
  ConfirmExitCallback();
  EXPECT_FALSE(tk::IsWindowLoaded(StartupWindow::kId));
  tk::SetMessageBoxHook(nullptr);
}

TEST(OpenWithExplorer, ReportsFailureOnlyForFileNotFound) {
  SetShellExecuteFunction([](HWND, const char*, const char*, const char*, const char*, int) {
    return reinterpret_cast<HINSTANCE>(2);
  });
  EXPECT_FALSE(OpenWithExplorer("http://forum.example/"));
  SetShellExecuteFunction([](HWND, const char*, const char*, const char*, const char*, int) {
    return reinterpret_cast<HINSTANCE>(31);
  });
  EXPECT_TRUE(OpenWithExplorer("http://forum.example/"));
  SetShellExecuteFunction(nullptr);
}

TEST(UpdateMarker, IsTheProductNameAndTheDigestText) {
  Bytes exe = {'M', 'Z', 0, 1};
  Text marker = UpdateMarker(exe);
  ASSERT_EQ(marker.substr(0, 9), "Fablewick");
  EXPECT_GT(marker.size(), 9u);
  EXPECT_NE(UpdateMarker(Bytes{'M', 'Z', 0, 2}), marker);
}

}  // namespace
