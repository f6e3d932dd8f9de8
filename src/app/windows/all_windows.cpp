/*
 * Hands the toolkit each window's definition and destroys loaded windows from a fixed list of ids.
 * A new window needs an entry in both functions: without the first the toolkit is not given its
 * definition, without the second DestroyOtherAppWindows passes it by.
 */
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

void RegisterAppWindows() {
  tk::RegisterWindow(StartupWindow::Definition());
  tk::RegisterWindow(SidePanel::Definition());
  tk::RegisterWindow(ComicPickDialog::Definition());
  tk::RegisterWindow(AnimationPickDialog::Definition());
  tk::RegisterWindow(ReaderWindow::Definition());
  tk::RegisterWindow(PlayerWindow::Definition());
  tk::RegisterWindow(BusyStrip::Definition());
  tk::RegisterWindow(UpdateDialog::Definition());
  tk::RegisterWindow(WelcomeBox::Definition());
}

void DestroyOtherAppWindows(int keep) {
  const int windows[] = {PlayerWindow::kId, ReaderWindow::kId, ComicPickDialog::kId, AnimationPickDialog::kId,
                         WelcomeBox::kId,   UpdateDialog::kId, BusyStrip::kId,       SidePanel::kId,
                         StartupWindow::kId};
  // Loaded state is asked just before each destroy, not once up front, because an earlier window's
  // handler may already have closed a later one.
  for (int id : windows)
    if (id != keep && tk::IsWindowLoaded(id)) tk::DestroyWindow(id);
}
