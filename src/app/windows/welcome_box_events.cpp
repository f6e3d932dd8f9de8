// WelcomeBox's event handlers.
#include "app/windows/welcome_box.h"

#include "app/globals.h"
#include "app/welcome_panel.h"
#include "skin/skin.h"
#include "web/window_subclass.h"

namespace WelcomeBox {

void OnCreated(int) {
  tk::SetProperty(kWindow, tk::kCaption, kWelcomeCaption);
  SkinWindow(kWindow, Bytes(), false, false, false, false, false, false, false, true);
  tk::EnableVisualStyle();
  const int width = tk::GetProperty(kWindow, tk::kWidth).AsInt();
  const int height = tk::GetProperty(kWindow, tk::kHeight).AsInt();
  tk::MoveControl(At(图片框1), 3, 30, width - 6, height - 33);
  // Each opening is a fresh window: attach again, the previous one went with its window.
  if (g_welcomeSubclass) g_welcomeSubclass->Attach(tk::NativeHandle(At(图片框1)), WelcomePanelWindowProc);
}

void OnDestroying(int) {}

void On按钮1Clicked(int) { tk::DestroyWindow(kId); }

}  // namespace WelcomeBox
