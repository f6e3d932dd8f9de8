// ComicPickDialog's event handlers.
#include "app/windows/comic_pick_dialog.h"

#include <algorithm>

#include "app/comic_details.h"
#include "app/globals.h"
#include "app/pick_gate.h"
#include "app/settings.h"
#include "app/windows/busy_strip.h"
#include "app/windows/reader_window.h"
#include "runtime/thread/thread.h"
#include "assets/assets.h"
#include "skin/skin.h"

namespace ComicPickDialog {

// The window's frame (icon, close and minimise buttons, gloss) comes with the window skin.
void OnCreated(int) {
  // First of all: from here on no older worker writes, whatever the steps below let run.
  const pick::Generation generation = pick::Begin(pick::Dialog::Comic);
  tk::EnableVisualStyle();
  if (!tk::IsWindowLoaded(BusyStrip::kId)) tk::LoadWindow(BusyStrip::kId, kId, false);
  tk::SetProperty(kWindow, tk::kCaption, g_pickedComicTitle + " 漫画");
  SkinWindow(kWindow, LogoPicture(), true, false, true, false, true, false, false, true);

  // The path is rewritten here, on the UI thread that also writes it on every pick; the
  // worker gets its own copy of everything it reads.
  g_comicId = ComicIdOf(g_pickedComicPath);
  g_pickedComicPath = ComicDetailPath(g_comicId);
  auto* job = new ComicDetailJob{generation, ComicSiteRoot + g_pickedComicPath};

  // A worker of an earlier pick that is still running no longer owns the global handle.
  DropComicDetailThreadHandle();
  KeepComicDetailThreadHandle(generation);
  if (!pick::StartWorker(ComicDetailsThreadEntry, reinterpret_cast<intptr_t>(job), &g_comicDetailThread)) {
    g_comicDetailThread = nullptr;
    delete job;
  }
}

void OnDestroying(int) { pick::Begin(pick::Dialog::Comic); }

void On查看按钮Clicked(int) {
  // The worker's rows and links arrive together on this thread: they always match here.
  int s = tk::GetProperty(At(组合框1), tk::kSelection).AsInt();
  if (s < 0 || g_volumeLinks.size() < static_cast<size_t>(std::max(s, 1))) return;
  Text link = s > 0 ? g_volumeLinks[s - 1] : g_volumeLinks[0];
  Text title = tk::GetListItem(At(组合框1), s > 0 ? s : 1);
  g_volumeUrl = ComicSiteRoot + "/" + link;
  g_volumeTitle = title;
  g_volumeNumber = VolumeNumberOf(link);
  if (tk::IsWindowLoaded(ReaderWindow::kId)) tk::DestroyWindow(ReaderWindow::kId);
  tk::LoadWindow(ReaderWindow::kId, kId, false);
}

}  // namespace ComicPickDialog
