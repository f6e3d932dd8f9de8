// PlayerWindow's event handlers.
#include "app/windows/player_window.h"

#include "app/episode_list.h"
#include "app/globals.h"
#include "skin/skin.h"

namespace PlayerWindow {

// The window's frame (resizable, close, maximise and minimise buttons) comes with the window
// skin.
void OnCreated(int) {
  tk::SetProperty(kWindow, tk::kCaption, g_playerCaption);
  SkinWindow(kWindow, Bytes(), false, true, true, true, true, false, false, false);
  LoadEmbeddedPlayer();
}

void OnResized(int) {
  int w = tk::GetProperty(kWindow, tk::kWidth).AsInt();
  int h = tk::GetProperty(kWindow, tk::kHeight).AsInt();
  tk::MoveControl(At(超文本浏览框1), 4, 30, w - 8, h - 34);
}

}  // namespace PlayerWindow
