/*
 * Drives the program's real windows from gtest cases by pumping this thread's message queue and
 * sending control messages, with the sample site answering the HTTP requests. The site lives in a
 * static pointer for a whole suite, while SetUp points the program's global addresses at it and
 * clears the recorded messages and requests before each test. The pick helpers fill the globals
 * and load a dialog, and OpenReader carries on from there to a displayed reader. TearDown waits
 * for background work to end before it destroys windows.
 */
#include "dialogs_fixture.h"

#include "app/animation_listing.h"
#include "app/comic_listing.h"
#include "app/comic_reader.h"
#include "app/globals.h"
#include "app/pick_gate.h"
#include "app/settings.h"
#include "app/windows/all_windows.h"
#include "app/windows/animation_pick_dialog.h"
#include "app/windows/busy_strip.h"
#include "app/windows/comic_pick_dialog.h"
#include "app/windows/player_window.h"
#include "app/windows/reader_window.h"
#include "app/windows/side_panel.h"
#include "graphics/objects/graphics_library.h"
#include "helpers/gui.h"
#include "helpers/test_env.h"
#include "runtime/file/file.h"

namespace dialogs_test {

SampleSite* DialogsFixture::site = nullptr;
std::vector<Text> DialogsFixture::messageBoxes;

bool PumpUntil(const std::function<bool()>& cond, int timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      // Tested after each message as well as after the queue drains, so a state that the next
      // queued message would undo is still caught.
      if (cond()) return true;
    }
    if (cond()) return true;
    // The unsigned subtraction survives a tick counter wrap: start 0xFFFFFFF0 and now 0x10 give 32
    // ms. As cond is tested first, it gets at least one try even with a timeout of 0.
    if (static_cast<int>(GetTickCount() - start) > timeoutMs) return false;
    // Waits at most 5 ms, because a worker thread can make cond true without posting any message
    // here.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

void ClickButton(tk::Ref button) { SendMessageW(tk::NativeHandle(button), BM_CLICK, 0, 0); }

void SelectCombo(tk::Ref combo, int index) {
  HWND h = tk::NativeHandle(combo);
  SendMessageW(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  // CB_SETCURSEL sends no CBN_SELCHANGE by itself, so the parent is notified by hand; without this
  // the selection handler would not run.
  SendMessageW(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), CBN_SELCHANGE), reinterpret_cast<LPARAM>(h));
}

TextList ComboItems(tk::Ref combo) {
  TextList items;
  for (int i = 0, n = tk::ListItemCount(combo); i < n; ++i) items.push_back(tk::GetListItem(combo, i));
  return items;
}

bool Visible(tk::Ref ref) { return tk::GetProperty(ref, tk::kVisible).AsBool(); }
Text Caption(tk::Ref ref) { return tk::GetProperty(ref, tk::kCaption).AsText(); }

std::string Gbk(const std::wstring& text) {
  // The explicit length keeps a terminator out of the count, and empty text gives n = 0 and an
  // empty result. Two Chinese characters give n = 4.
  int n = WideCharToMultiByte(936, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0) WideCharToMultiByte(936, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

bool SaveScreenshot(tk::Ref window, const std::string& fileName) {
  HWND h = tk::NativeHandle(window);
  if (!h) return false;
  // Raised above other windows so that none covers it in the capture; the last call lowers it
  // again.
  SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  testgui::PumpPending();
  bool ok = testgui::SaveWindowPng(h, testenv::ScreenshotDir() + "/" + fileName);
  SetWindowPos(h, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  return ok;
}

namespace {

int RecordMessageBox(const Text& text, bool) {
  DialogsFixture::messageBoxes.push_back(text);
  return 0;
}

const int kWindows[] = {SidePanel::kId, ReaderWindow::kId, PlayerWindow::kId, ComicPickDialog::kId, AnimationPickDialog::kId,
                        BusyStrip::kId};

}  // namespace

void DialogsFixture::SetUpTestSuite() {
  StartGdiplus(SecondGraphicsLibrary());
  StartGdiplus(FirstGraphicsLibrary());
  RegisterAppWindows();
  site = new SampleSite;
  // Test programs of other builds on this machine may hold the fixed ports for minutes.
  if (!site->Start(300000)) {
    // A null site carries the failure to SetUp, whose assertion then stops each test body from
    // running.
    delete site;
    site = nullptr;
  }
}

void DialogsFixture::TearDownTestSuite() {
  delete site;
  site = nullptr;
}

void DialogsFixture::SetUp() {
  ASSERT_NE(site, nullptr) << "the sample site's ports could not be bound";
  RegisterAppWindows();
  ComicSiteRoot = SampleSite::Root(SampleSite::kComic);
  AnimationSiteRoot = SampleSite::Root(SampleSite::kAnimation);
  VideoPlayerRoot = SampleSite::Root(SampleSite::kPlayer);
  g_imageHostPrefix = SampleSite::Root(SampleSite::kImageHost) + "/pic/";
  messageBoxes.clear();
  tk::SetMessageBoxHook(RecordMessageBox);
  for (int port : SampleSite::Ports()) site->Server(port).ClearRequests();
}

void DialogsFixture::TearDown() {
  // Waits first, so that no worker finishes into a destroyed window. EXPECT rather than ASSERT
  // lets the cleanup below run even after a timeout.
  EXPECT_TRUE(WaitIdle()) << "a worker or the busy strip outlived the test";
  for (int id : kWindows)
    if (tk::IsWindowLoaded(id)) tk::DestroyWindow(id);
  testgui::PumpPending();
  tk::SetMessageBoxHook(nullptr);
}

void DialogsFixture::PickComic(const Text& title, const Text& path) {
  g_pickedComicTitle = title;
  g_pickedComicPath = path;
  if (tk::IsWindowLoaded(ComicPickDialog::kId)) tk::DestroyWindow(ComicPickDialog::kId);
  tk::LoadWindow(ComicPickDialog::kId, 0, false);
}

void DialogsFixture::PickAnimation(const Text& title, const Text& url) {
  g_pickedAnimationTitle = title;
  g_pickedAnimationUrl = url;
  if (tk::IsWindowLoaded(AnimationPickDialog::kId)) tk::DestroyWindow(AnimationPickDialog::kId);
  tk::LoadWindow(AnimationPickDialog::kId, 0, false);
}

bool DialogsFixture::WaitIdle(int timeoutMs) {
  return PumpUntil(
      [] {
        return pick::RunningWorkers() == 0 && RunningListingWorkers() == 0 && RunningCoverThreads() == 0 &&
               !tk::IsWindowLoaded(BusyStrip::kId);
      },
      timeoutMs);
}

bool DialogsFixture::OpenReader(const Text& title, const Text& path, int row) {
  PickComic(title, path);
  if (!PumpUntil([] { return Visible(ComicPickDialog::kWindow); })) return false;
  // Rows count from 0: with the sample comic at /comic/1001/, row 1 opens volume 3.
  tk::SetProperty(ComicPickDialog::At(ComicPickDialog::组合框1), tk::kSelection, row);
  ClickButton(ComicPickDialog::At(ComicPickDialog::查看按钮));
  return PumpUntil([] {
    // The loaded test comes first, so visibility is queried only on a loaded reader.
    return tk::IsWindowLoaded(ReaderWindow::kId) && Visible(ReaderWindow::kWindow) &&
           !tk::IsWindowLoaded(BusyStrip::kId);
  });
}

Bytes DialogsFixture::PageFile() { return ReadFileBytes(ReaderPageFile()); }

Text DialogsFixture::ReaderViewAddress() {
  return tk::GetProperty(ReaderWindow::At(ReaderWindow::超文本浏览框1), tk::kAddress).AsText();
}

std::vector<std::string> DialogsFixture::ImageHostPaths() {
  std::vector<std::string> paths;
  for (const HttpTestRequest& r : site->Server(SampleSite::kImageHost).Requests()) paths.push_back(r.path);
  return paths;
}

}  // namespace dialogs_test
