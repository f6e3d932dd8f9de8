// AnimationPickDialog's event handlers.
#include "app/windows/animation_pick_dialog.h"

#include "app/episode_list.h"
#include "app/globals.h"
#include "app/pick_gate.h"
#include "app/settings.h"
#include "app/windows/busy_strip.h"
#include "app/windows/player_window.h"
#include "assets/assets.h"
#include "skin/skin.h"

namespace AnimationPickDialog {

// The window's frame (icon, close and minimise buttons, gloss) comes with the window skin.
void OnCreated(int) {
  // First of all: from here on no older worker writes, whatever the steps below let run.
  const pick::Generation generation = pick::Begin(pick::Dialog::Animation);
  tk::SetProperty(kWindow, tk::kCaption, g_pickedAnimationTitle + " 动画");
  SkinWindow(kWindow, LogoPicture(), true, false, true, false, true, false, false, true);
  if (!tk::IsWindowLoaded(BusyStrip::kId)) tk::LoadWindow(BusyStrip::kId, kId, false);
  auto* job = new EpisodeListJob{generation, g_pickedAnimationUrl, g_pickedAnimationTitle};

  // A worker of an earlier pick that is still running no longer owns the global handle.
  DropEpisodeListThreadHandle();
  KeepEpisodeListThreadHandle(generation);
  if (!pick::StartWorker(EpisodeListThreadEntry, reinterpret_cast<intptr_t>(job), &g_episodeListThread)) {
    g_episodeListThread = nullptr;
    delete job;
  }
}

void OnDestroying(int) { pick::Begin(pick::Dialog::Animation); }

void On查看按钮Clicked(int) {
  // The dialog is visible while its worker runs, but the worker's rows and links arrive
  // together on this thread: they always match here.
  int s = tk::GetProperty(At(组合框1), tk::kSelection).AsInt();
  int r = 0, j = 0;
  if (s == 0 && !tk::GetListItem(At(组合框1), 1).empty()) {
    bool shinigami = g_pickedAnimationTitle == "死神";
    r = shinigami ? 6 : 1;
    j = shinigami ? 5 : 0;
  } else if (s >= 1 && !tk::GetListItem(At(组合框1), s).empty()) {
    r = s;
    j = s - 1;
  } else {
    return;
  }
  if (static_cast<size_t>(j) >= g_episodeLinks.size()) return;
  Text row = tk::GetListItem(At(组合框1), r);
  Text link = g_episodeLinks[j];
  g_playerCaption = g_pickedAnimationTitle + "  " + row;
  g_pickedAnimationUrl = AnimationSiteRoot + link;
  if (tk::IsWindowLoaded(PlayerWindow::kId)) tk::DestroyWindow(PlayerWindow::kId);
  tk::LoadWindow(PlayerWindow::kId, kId, false);
}

}  // namespace AnimationPickDialog
