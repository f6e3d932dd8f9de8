// ReaderWindow's event handlers.
#include "app/windows/reader_window.h"

#include "app/comic_reader.h"
#include "app/globals.h"
#include "app/hot_keys.h"
#include "app/windows/busy_strip.h"
#include "runtime/file/file.h"
#include "assets/assets.h"
#include "skin/skin.h"

namespace ReaderWindow {

namespace {

// After a page request: both selectors on the page now current (a request handled while
// this one was fetching may have moved it), unless the reader went meanwhile.
void SelectBothAfter(unsigned life) {
  if (life != ReaderLife()) return;
  int row = g_currentPage - 1;
  tk::SetProperty(At(上页数组合框), tk::kSelection, row);
  tk::SetProperty(At(下页数组合框), tk::kSelection, row);
}

void Previous() {
  if (g_currentPage > 1) {
    unsigned life = ReaderLife();
    --g_currentPage;
    ShowReaderPage(g_currentPage);
    SelectBothAfter(life);
  }
  tk::FocusControl(At(超文本浏览框1));
}

void Next() {
  if (g_currentPage >= g_pageCount) tk::ShowMessageBox("已经最后一页了!");
  if (g_currentPage < g_pageCount) {
    unsigned life = ReaderLife();
    ++g_currentPage;
    ShowReaderPage(g_currentPage);
    SelectBothAfter(life);
  }
  tk::FocusControl(At(超文本浏览框1));
}

void Selected(Control selector) {
  int s = tk::GetProperty(At(selector), tk::kSelection).AsInt();
  if (s != -1) {
    g_currentPage = s + 1;
    ShowReaderPage(g_currentPage);
  }
  tk::FocusControl(At(超文本浏览框1));
}

}  // namespace

// The window's frame (icon, close and minimise buttons, gloss) comes with the window skin.
void OnCreated(int) {
  NextReaderLife();
  unsigned life = ReaderLife();
  // Before the hot keys exist: Left and Right during the page list's fetch find no page.
  ResetReaderPages();
  tk::SetProperty(kWindow, tk::kCaption, g_volumeTitle);
  tk::MoveControl(kWindow, 0, 0, tk::ScreenWidth(), tk::ScreenHeight() - 30);
  tk::EnableVisualStyle();
  tk::LoadWindow(BusyStrip::kId, kId, false);
  SkinWindow(kWindow, LogoPicture(), true, false, true, false, true, false, false, true);
  HWND window = tk::NativeHandle(kWindow);
  RegisterGlobalHotKey(window, 0, VK_LEFT, PreviousPageHotKeyCallback);
  RegisterGlobalHotKey(window, 0, VK_RIGHT, NextPageHotKeyCallback);
  LoadVolumePageList();
  // Destroyed or replaced while the volume was read: that reader's own handlers did the rest.
  if (life != ReaderLife() || !tk::IsWindowLoaded(kId)) return;
  if (tk::IsWindowLoaded(BusyStrip::kId)) {
    tk::DestroyWindow(BusyStrip::kId);
    tk::SetProperty(kWindow, tk::kVisible, true);
  } else {
    tk::DestroyWindow(kId);
  }
}

void OnDestroying(int) {
  NextReaderLife();
  Text file = ReaderPageFile();
  if (FileExists(file)) DeleteFileAt(file);
  UnregisterAllHotKeys();
}

void OnResized(int) {
  int w = tk::GetProperty(kWindow, tk::kWidth).AsInt();
  int h = tk::GetProperty(kWindow, tk::kHeight).AsInt();
  tk::MoveControl(At(超文本浏览框1), 5, 72, w - 10, h - 110);
  double half = w / 2.0;
  tk::MoveControl(At(下下一页按钮), static_cast<int>(half + 70), h - 30);
  tk::MoveControl(At(下页数组合框), static_cast<int>(half), h - 30);
  tk::MoveControl(At(下上一页按钮), static_cast<int>(half - 80), h - 30);
  tk::FocusControl(At(超文本浏览框1));
}

void On超文本浏览框1PageLoaded(int) {
  if (tk::IsWindowLoaded(BusyStrip::kId)) tk::DestroyWindow(BusyStrip::kId);
}

void On上上一页按钮Clicked(int) { Previous(); }
void On下上一页按钮Clicked(int) { Previous(); }
void On上下一页按钮Clicked(int) { Next(); }
void On下下一页按钮Clicked(int) { Next(); }
void On上页数组合框SelectionChanged(int) { Selected(上页数组合框); }
void On下页数组合框SelectionChanged(int) { Selected(下页数组合框); }

}  // namespace ReaderWindow
