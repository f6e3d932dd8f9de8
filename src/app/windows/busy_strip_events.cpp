// BusyStrip's event handlers.
#include "app/windows/busy_strip.h"

#include "app/globals.h"
#include "skin/skin.h"

namespace BusyStrip {

// During the update check the strip says so; readers keep the caption of the definition.
// (The strip's frame comes with the window skin.)
void OnCreated(int) {
  if (g_updateCheckPending == 1) tk::SetProperty(kWindow, tk::kCaption, Text("检测更新中...请稍等.."));
  SkinWindow(kWindow, Bytes(), false, false, false, false, false, false, false, true);
}

}  // namespace BusyStrip
