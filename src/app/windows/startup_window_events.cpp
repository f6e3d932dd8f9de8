// StartupWindow's event handlers, the exit confirmation and the welcome box.
#include "app/windows/startup_window.h"

#include "app/globals.h"
#include "app/hot_titles.h"
#include "app/http_request.h"
#include "app/listing.h"
#include "app/settings.h"
#include "app/update_check.h"
#include "app/windows/all_windows.h"
#include "app/windows/side_panel.h"
#include "app/windows/welcome_box.h"
#include "web/web_page_automation.h"
#include "assets/assets.h"
#include "skin/skin.h"
#include "web/window_subclass.h"

namespace StartupWindow {

void OnCreated(int) {
  // The hidden probe page names the image host of the comic pages; its load event cuts it.
  tk::NavigateWebView(At(调试超文本浏览框), ComicMirrorRoot + "/manhua/168/25.htm");
  tk::LoadWindow(SidePanel::kId, kId, false);
  SetSkinBackgroundPicture(StartupBackgroundPicture());
  SkinWindow(kWindow, LogoPicture(), true, false, true, false, true, false, true, false, nullptr,
             ShowWelcomeBoxCallback, ConfirmExitCallback);
  InitHotTitleCards();
  // From here on 图片框1 is painted and driven by the hot-titles panel.
  if (g_hotTitlesSubclass) g_hotTitlesSubclass->Attach(tk::NativeHandle(At(图片框1)), HotTitlesWindowProc);
  g_updateCheckPending = 1;
  tk::SetProperty(At(时钟1), tk::kCaption, 1000);
}

// Every other window goes first, with its own handler: the pick dialogs have no owner and
// would outlive the message loop, and the reader they own keeps "1.jpg" and the Left and
// Right keys until its handler runs.
// Leaving also overtakes the running listing, so nothing of it is written or fetched.
void OnDestroying(int) {
  listing::Begin();
  DestroyOtherAppWindows(kId);
}

// Keeps the side panel docked: just right of the hot-titles panel, level with its top.
void OnMoved(int) {
  if (!tk::IsWindowLoaded(SidePanel::kId)) return;
  int left = tk::GetProperty(kWindow, tk::kLeft).AsInt();
  int top = tk::GetProperty(kWindow, tk::kTop).AsInt();
  tk::MoveControl(SidePanel::kWindow, left + 264, top + 50);
}

void On调试超文本浏览框PageLoaded(int) {
  WebPageAutomation automation;
  automation.Attach(std::nullopt, tk::NativeHandle(At(调试超文本浏览框)));
  Text markup = automation.GetPageText("outerHTML");
  g_imageHostPrefix = TextBetween(markup, "id=ComicPic1 name=ComicPic1 src=\"", "dm", 0);
}

void On时钟1Tick(int) {
  CheckForUpdate();
  tk::SetProperty(At(时钟1), tk::kCaption, 0);
}

}  // namespace StartupWindow

// The program is left the moment 确定 is clicked: a listing clicked while the question was up
// runs inside the box's loop and would otherwise hold the box's answer back until it ends.
void ConfirmExit() {
  tk::ShowMessageBox("是否退出程序?", true, [](int answer) {
    if (answer == 0) tk::DestroyWindow(StartupWindow::kId);
  });
}
void ConfirmExitCallback() { ConfirmExit(); }

void ShowWelcomeBox() { tk::LoadWindow(WelcomeBox::kId, StartupWindow::kId, true); }
void ShowWelcomeBoxCallback() { ShowWelcomeBox(); }
