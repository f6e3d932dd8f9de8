// Skin records: attachment, button layout and its refresh on resizing, lookup, the background
// picture and the frame buffer lent to owner-drawn children.
#include <algorithm>
#include <vector>

#include "assets/assets.h"
#include "skin/skin.h"

std::vector<std::shared_ptr<SkinRecord>> g_skinRecords;
int g_skinBackgroundColor = 0;
SkinPicture g_skinBackgroundPicture;

void InitSkinRecords() { std::vector<std::shared_ptr<SkinRecord>>().swap(g_skinRecords); }

// Each record releases what it owns when it goes.
void FreeSkinRecords() { std::vector<std::shared_ptr<SkinRecord>>().swap(g_skinRecords); }

void FreeSkinBackgroundPicture() { g_skinBackgroundPicture.clear(); }

bool SkinRecord::Shown(int n) const {
  switch (n) {
    case kCloseButton: return showClose;
    case kMaximizeButton: return showMaximize;
    case kMinimizeButton: return showMinimize;
    case kMenuButton: return showMenu;
    case kChatButton: return showChat;
  }
  return false;
}

namespace {

// A window without an icon carries this one-byte marker instead.
const Bytes& NoIconMarker() {
  static const Bytes marker(1, 0);
  return marker;
}

// The x of every button for a window W wide: from the right edge leftwards close,
// maximise, minimise, menu, chat; a hidden button gives its slot to those left of it.
void PlaceButtonsX(SkinRecord& record, int32_t W) {
  if (record.showClose) record.buttons[0].rect.x = W - 45;
  int32_t shift = record.showClose ? 0 : 30;
  for (int n = 2; n <= 5; ++n) {
    record.buttons[n - 1].rect.x = W - 45 - 25 * (n - 1) + shift;
    if (!record.Shown(n)) shift += 25;
  }
}

}  // namespace

void SkinWindow(tk::Ref window, const Bytes& icon, bool hasIcon, bool resizable, bool showClose,
                bool showMaximize, bool showMinimize, bool showMenu, bool showChat, bool gloss,
                SkinCallback onMenu, SkinCallback onChat, SkinCallback onClose) {
  auto record = std::make_shared<SkinRecord>();
  if (!tk::IsWindowLoaded(window.window)) return;
  tk::SetProperty(window, tk::kBorderStyle, 0);
  RoundWindowCorners(window, 3);
  g_skinRecords.push_back(record);
  record->windowId = window.window;
  record->windowControlId = window.control;
  record->icon = hasIcon ? icon : NoIconMarker();
  record->resizable = resizable;
  record->showClose = showClose;
  record->showMaximize = showMaximize;
  record->showMinimize = showMinimize;
  record->showMenu = showMenu;
  record->showChat = showChat;
  record->gloss = gloss;
  record->onMenu = onMenu;
  record->onChat = onChat;
  record->onClose = onClose;
  record->tracking = false;
  LoadTitleButtonImages(*record);
  LayoutTitleButtons(*record);
  // The record is in the list before the procedure changes, so the first message finds it.
  record->previousWindowProc = reinterpret_cast<WNDPROC>(
      SetWindowLongA(tk::NativeHandle(window), GWL_WNDPROC, reinterpret_cast<LONG_PTR>(SkinWindowProc)));
}

void RoundWindowCorners(tk::Ref window, int radius) {
  HWND hwnd = tk::NativeHandle(window);
  if (!hwnd) return;
  RECT rc{};
  GetWindowRect(hwnd, &rc);
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  HRGN region = CreateRoundRectRgn(0, 0, w + 1, h + 1, radius, radius);
  // The window owns the region from here on.
  if (region && !SetWindowRgn(hwnd, region, TRUE)) DeleteObject(region);
}

void LoadTitleButtonImages(SkinRecord& record) {
  using Picture = const Bytes& (*)();
  static const Picture pictures[5][3] = {
      {CloseNormalPicture, CloseHoverPicture, ClosePressedPicture},
      {MaximizeNormalPicture, MaximizeHoverPicture, MaximizePressedPicture},
      {MinimizeNormalPicture, MinimizeHoverPicture, MinimizePressedPicture},
      {MenuNormalPicture, MenuHoverPicture, MenuPressedPicture},
      {ChatNormalPicture, ChatHoverPicture, ChatPressedPicture},
  };
  // Decoding fifteen pictures for every skinned window (the busy strip comes and goes with
  // each listing) cost more than the listing's own work, so each picture is decoded once per
  // process and every record's buttons share it; the native image goes with its last holder.
  // A picture that failed to decode is tried again by the next window.
  static std::vector<GdiplusImage> decoded(15, GdiplusImage(FirstGraphicsLibrary()));
  for (int i = 0; i < 15; ++i)
    if (!decoded[i].GetNativeObject()) decoded[i].LoadFromBytes(pictures[i / 3][i % 3]());
  for (int n = 0; n < 5; ++n) {
    record.buttons[n].normalImage = decoded[3 * n];
    record.buttons[n].hoverImage = decoded[3 * n + 1];
    record.buttons[n].pressedImage = decoded[3 * n + 2];
  }
}

void LayoutTitleButtons(SkinRecord& record) {
  const int32_t W = tk::GetProperty(record.Window(), tk::kWidth).AsInt();
  if (record.showClose) record.buttons[0].rect = Rect{0, 4, 37, 19};
  for (int n = 2; n <= 5; ++n) record.buttons[n - 1].rect = Rect{0, 4, 25, 19};
  PlaceButtonsX(record, W);
  record.visibleButtons.assign(1, 0);
  for (int n = 1; n <= 5; ++n)
    if (record.Shown(n)) record.visibleButtons.insert(record.visibleButtons.begin(), n);
}

void OnSkinResized(SkinRecord& record) {
  if (record.mouseMode < 4) RoundWindowCorners(record.Window(), 3);
  PlaceButtonsX(record, tk::GetProperty(record.Window(), tk::kWidth).AsInt());
  HWND hwnd = record.Handle();
  // A maximised skinned window leaves a strip at the bottom of the screen. The WM_SIZE this
  // move causes comes back here and asks for the same rectangle, which changes nothing.
  if (hwnd && IsZoomed(hwnd)) MoveWindow(hwnd, 0, 0, tk::ScreenWidth(), tk::ScreenHeight() - 30, TRUE);
}

int FindSkinRecord(HWND windowHandle) {
  if (!windowHandle) return 0;  // a record whose window is gone answers 0 as well
  for (size_t i = 0; i < g_skinRecords.size(); ++i)
    if (g_skinRecords[i] && g_skinRecords[i]->Handle() == windowHandle) return static_cast<int>(i + 1);
  return 0;
}

std::shared_ptr<SkinRecord> SkinRecordAt(int position) {
  if (position < 1 || position > static_cast<int>(g_skinRecords.size())) return nullptr;
  return g_skinRecords[position - 1];
}

void SetSkinBackgroundPicture(const Bytes& picture) {
  g_skinBackgroundColor = -1;
  g_skinBackgroundPicture = picture;
}

HDC GetSkinnedWindowDC(HWND windowHandle) {
  auto record = SkinRecordAt(FindSkinRecord(windowHandle));
  return record ? record->surface.GetMemoryDeviceHandle() : nullptr;
}
