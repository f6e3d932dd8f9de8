// SidePanel's event handlers: docking, the layered window, the letter index, the cover tiles,
// the search, both page selectors, the mode selector and the 查看更新 button.
#include "app/windows/side_panel.h"

#include <windows.h>

#include <cmath>
#include <mutex>

#include "app/animation_listing.h"
#include "app/comic_listing.h"
#include "app/listing.h"
#include "app/globals.h"
#include "app/windows/animation_pick_dialog.h"
#include "app/windows/comic_pick_dialog.h"
#include "app/windows/startup_window.h"
#include "runtime/thread/thread.h"

namespace SidePanel {

namespace {

constexpr int kColorKey = 0xFF00FF;

Text LetterOf(int k) { return Text(1, static_cast<char>('A' + k - 1)); }

// Letter label k: the letter restarts at site page 1 (and item 1 for comics).
void OnLetter(int k) {
  g_sitePage = 1;
  if (!listing::ComicMode()) {
    LoadAnimationLetterPage(LetterOf(k), 1);
    return;
  }
  g_itemCursor = 1;
  LoadComicLetterPage(LetterOf(k), 1);
}

// Tile n hands its item to a fresh pick dialog of the mode. The lists can hold no item for
// the tile only while a newer listing is replacing them; the click then does nothing.
void OnTile(int n) {
  size_t i = static_cast<size_t>(n) - 1;
  bool comic = listing::ComicMode();
  Text title, link;
  {
    listing::Lock lock;
    std::lock_guard<std::mutex> lists(g_sharedListsMutex);
    const TextList& titles = comic ? g_comicTitles : g_animationTitles;
    const TextList& links = comic ? g_comicLinks : g_animationLinks;
    if (i >= titles.size() || i >= links.size()) return;
    title = titles[i];
    link = links[i];
  }
  if (comic) {
    g_pickedComicTitle = title;
    g_pickedComicPath = link;
    if (tk::IsWindowLoaded(ComicPickDialog::kId)) tk::DestroyWindow(ComicPickDialog::kId);
    tk::LoadWindow(ComicPickDialog::kId, 0, false);
  } else {
    g_pickedAnimationTitle = title;
    g_pickedAnimationUrl = link;
    if (tk::IsWindowLoaded(AnimationPickDialog::kId)) tk::DestroyWindow(AnimationPickDialog::kId);
    tk::LoadWindow(AnimationPickDialog::kId, 0, false);
  }
}

Text SelectedEntry(Control combo) {
  tk::Ref ref = At(combo);
  return tk::GetListItem(ref, tk::GetProperty(ref, tk::kSelection).AsInt());
}

}  // namespace

void OnCreated(int) {
  if (tk::IsWindowLoaded(StartupWindow::kId)) {
    int left = tk::GetProperty(StartupWindow::kWindow, tk::kLeft).AsInt();
    int top = tk::GetProperty(StartupWindow::kWindow, tk::kTop).AsInt();
    tk::MoveControl(kWindow, left + 264, top + 50);
  }
  tk::SetProperty(kWindow, tk::kPicture, kColorKey);
  // Only what is not magenta shows over the start-up window; clicks pass through the rest.
  HWND window = tk::NativeHandle(kWindow);
  if (window) {
    LONG style = GetWindowLongA(window, GWL_EXSTYLE);
    SetWindowLongA(window, GWL_EXSTYLE, style | WS_EX_LAYERED);
    SetLayeredWindowAttributes(window, kColorKey, 200, LWA_COLORKEY);
  }
  // The page selectors and the 查看更新 button overlap the hint line: keep them above it.
  for (Control c : {搜索漫画组合框, 搜索漫画组合框1, 查看更新按钮})
    if (HWND h = tk::NativeHandle(At(c)))
      SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  tk::EnableVisualStyle();
  LoadTodayComicUpdates();
}

void OnDestroying(int) {}

void On动漫组合框SelectionChanged(int) {
  if (!listing::ComicMode()) {
    LoadLatestAnimationUpdates();
    return;
  }
  // The comic list loads on a worker so the panel stays usable.
  StartTodayComicUpdatesWorker();
}

void On搜索编辑框KeyDown(int key) {
  if (key == 13 && !listing::SearchBoxText().empty()) On搜索按钮Clicked();
}

void On搜索按钮Clicked(int) {
  Text text = listing::SearchBoxText();
  if (!listing::ComicMode()) {
    g_animationKeyword = text;
    SearchAnimations("1", 1);
    return;
  }
  g_comicKeyword = text;
  SearchComics("1");
}

void On搜索漫画组合框SelectionChanged(int) {
  int n = static_cast<int>(TextToNumber(SelectedEntry(搜索漫画组合框)));
  if (!listing::ComicMode()) {
    g_sitePage = n;
    LoadAnimationLetterPage(g_letter, 0);
    return;
  }
  ComicSelectorTarget target = ComicSelectorEntryTarget(n);
  g_sitePage = target.sitePage;
  g_itemCursor = target.itemCursor;
  if (!g_letter.empty()) LoadComicLetterPage(g_letter, 0);
}

void On搜索漫画组合框1SelectionChanged(int) {
  Text text = SelectedEntry(搜索漫画组合框1);
  if (!listing::ComicMode()) {
    SearchAnimations(text, 0);
    return;
  }
  SearchComics(text);
}

void On查看更新按钮Clicked(int) {
  if (!listing::ComicMode()) {
    LoadLatestAnimationUpdates();
    return;
  }
  LoadTodayComicUpdates();
}

void On标签1MouseDown(int) { OnLetter(1); }
void On标签2MouseDown(int) { OnLetter(2); }
void On标签3MouseDown(int) { OnLetter(3); }
void On标签4MouseDown(int) { OnLetter(4); }
void On标签5MouseDown(int) { OnLetter(5); }
void On标签6MouseDown(int) { OnLetter(6); }
void On标签7MouseDown(int) { OnLetter(7); }
void On标签8MouseDown(int) { OnLetter(8); }
void On标签9MouseDown(int) { OnLetter(9); }
void On标签10MouseDown(int) { OnLetter(10); }
void On标签11MouseDown(int) { OnLetter(11); }
void On标签12MouseDown(int) { OnLetter(12); }
void On标签13MouseDown(int) { OnLetter(13); }
void On标签14MouseDown(int) { OnLetter(14); }
void On标签15MouseDown(int) { OnLetter(15); }
void On标签16MouseDown(int) { OnLetter(16); }
void On标签17MouseDown(int) { OnLetter(17); }
void On标签18MouseDown(int) { OnLetter(18); }
void On标签19MouseDown(int) { OnLetter(19); }
void On标签20MouseDown(int) { OnLetter(20); }
void On标签21MouseDown(int) { OnLetter(21); }
void On标签22MouseDown(int) { OnLetter(22); }
void On标签23MouseDown(int) { OnLetter(23); }
void On标签24MouseDown(int) { OnLetter(24); }
void On标签25MouseDown(int) { OnLetter(25); }
void On标签26MouseDown(int) { OnLetter(26); }

void On图片框1MouseDown(int) { OnTile(1); }
void On图片框2MouseDown(int) { OnTile(2); }
void On图片框3MouseDown(int) { OnTile(3); }
void On图片框4MouseDown(int) { OnTile(4); }
void On图片框5MouseDown(int) { OnTile(5); }
void On图片框6MouseDown(int) { OnTile(6); }
void On图片框7MouseDown(int) { OnTile(7); }
void On图片框8MouseDown(int) { OnTile(8); }
void On图片框9MouseDown(int) { OnTile(9); }
void On图片框10MouseDown(int) { OnTile(10); }
void On图片框11MouseDown(int) { OnTile(11); }
void On图片框12MouseDown(int) { OnTile(12); }

}  // namespace SidePanel

void SetLetterLabelsVisible(bool visible) {
  for (int k = 1; k <= 26; ++k) {
    tk::TaggedControl c = tk::ControlByTag(SidePanel::kId, 100 + k);
    if (c.kind == tk::Kind::Label) tk::SetProperty(c.ref, tk::kVisible, visible);
  }
}
