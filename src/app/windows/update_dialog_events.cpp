// UpdateDialog's event handlers.
#include "app/windows/update_dialog.h"

#include "app/settings.h"
#include "app/update_check.h"
#include "app/windows/side_panel.h"
#include "app/windows/startup_window.h"
#include "skin/skin.h"

namespace UpdateDialog {

// (The dialog's frame with its close button comes with the window skin.)
void OnCreated(int) {
  SkinWindow(kWindow, Bytes(), false, false, true, false, false, false, false, false);
  tk::EnableVisualStyle();
}

// Closing the dialog in any way brings up the main windows.
void OnDestroying(int) {
  if (tk::IsWindowLoaded(StartupWindow::kId)) tk::SetProperty(StartupWindow::kWindow, tk::kVisible, true);
  if (tk::IsWindowLoaded(SidePanel::kId)) tk::SetProperty(SidePanel::kWindow, tk::kVisible, true);
}

// "确  定": open the forum, then end the program.
void On按钮1Clicked(int) {
  OpenWithExplorer(ForumHomePage);
  if (tk::IsWindowLoaded(StartupWindow::kId)) tk::DestroyWindow(StartupWindow::kId);
}

// "取  消"
void On按钮2Clicked(int) { tk::DestroyWindow(kId); }

}  // namespace UpdateDialog
