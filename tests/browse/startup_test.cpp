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

// The SHA-256 of "abc", the standard's first example, as the page must carry it.
const char kAbcDigest[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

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
    SetUpdateCheckExecutablePath("");
    BrowseFixture::TearDown();
  }

  // The marker of the product's own file beside the test program, made without the program's
  // digest code.
  static std::string OwnMarker() {
    static const std::string marker =
        "Fablewick" + SampleSite::Sha256Hex(ReadWhole(testenv::BuildDir() + "/bin/Fablewick.exe"));
    return marker;
  }

  // The check digests a file holding "abc" instead of the product's own.
  void UseExecutableOfKnownBytes() {
    const std::string fixture = testenv::BuildDir() + "/startup_marker_fixture.bin";
    ASSERT_TRUE(WriteFileBytes(fixture, Bytes{'a', 'b', 'c'}));
    SetUpdateCheckExecutablePath(fixture);
  }

  // The announcement page carrying this text.
  void ServeAnnouncement(const std::string& marker) {
    std::string body = "<html><body>公告 " + marker + "</body></html>";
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
  ASSERT_EQ(SampleSite::Sha256Hex("abc"), kAbcDigest);
  ASSERT_EQ(OwnMarker().size(), 9u + 64u) << "no digest of " << testenv::BuildDir() << "/bin/Fablewick.exe";
  ServeAnnouncement(OwnMarker());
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
  ServeAnnouncement(OwnMarker());
  Start();
  // Read through the hidden view and the automation object, whenever its page has loaded.
  EXPECT_TRUE(PumpUntil([&] { return g_imageHostPrefix == prefix; }, 20000)) << g_imageHostPrefix;
  EXPECT_EQ(sample_->Server(SampleSite::kMirror).Requests().at(0).target, "/manhua/168/25.htm");
}

TEST_F(Startup, TheSidePanelFollowsTheStartupWindow) {
  ServeAnnouncement(OwnMarker());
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
  ServeAnnouncement("Fablewick0000");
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
  ServeAnnouncement("Fablewick0000");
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

// The marker of a file of known bytes, as the page carries it: found only in lower case.
TEST_F(Startup, TheMarkerIsTheLowerCaseDigestOfTheFile) {
  ASSERT_NO_FATAL_FAILURE(UseExecutableOfKnownBytes());
  ServeAnnouncement(std::string("Fablewick") + kAbcDigest);
  Start();
  ASSERT_TRUE(PumpUntil([&] { return MainWindowsShown() || tk::IsWindowLoaded(UpdateDialog::kId); }, 30000));
  EXPECT_FALSE(tk::IsWindowLoaded(UpdateDialog::kId));
  EXPECT_TRUE(MainWindowsShown());
}

TEST_F(Startup, TheMarkerInUpperCaseIsNotFound) {
  ASSERT_NO_FATAL_FAILURE(UseExecutableOfKnownBytes());
  ServeAnnouncement("FablewickBA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
  Start();
  ASSERT_TRUE(PumpUntil([&] { return MainWindowsShown() || tk::IsWindowLoaded(UpdateDialog::kId); }, 30000));
  EXPECT_TRUE(tk::IsWindowLoaded(UpdateDialog::kId));
  EXPECT_FALSE(Visible(StartupWindow::kWindow));
}

TEST_F(Startup, ExitConfirmationCancelKeepsAndOkCloses) {
  ServeAnnouncement(OwnMarker());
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

TEST(UpdateMarker, IsTheProductNameAndTheLowerCaseSha256) {
  EXPECT_EQ(UpdateMarker(Bytes{'a', 'b', 'c'}), std::string("Fablewick") + kAbcDigest);
  EXPECT_EQ(UpdateMarker(Bytes()), "Fablewicke3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(UpdateMarker(Bytes{'M', 'Z', 0, 1}), "Fablewick" + SampleSite::Sha256Hex(std::string("MZ\0\1", 4)));
}

// The digest service failing (an empty digest) must not leave the bare product name as the
// marker: a page that names the program is no proof of the release, so the dialog comes up.
TEST_F(Startup, AFailingDigestBringsUpTheUpdateDialog) {
  ServeAnnouncement(OwnMarker());  // the page carries "Fablewick" followed by the real digest
  SetUpdateDigestFunction([](const Bytes&, int) { return Text(); });
  Start();
  bool shown = PumpUntil([] { return tk::IsWindowLoaded(UpdateDialog::kId); }, 30000);
  SetUpdateDigestFunction(nullptr);
  ASSERT_TRUE(shown);
  EXPECT_FALSE(Visible(StartupWindow::kWindow));
}

}  // namespace
