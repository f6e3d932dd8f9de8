// StartupWindow's event handlers.
#include "app/windows/startup_window.h"

namespace StartupWindow {

// Placeholders: the behaviour arrives with the window's handlers.
void OnCreated(int) {}
void OnDestroying(int) {}
void OnMoved(int) {}
void On调试超文本浏览框PageLoaded(int) {}
void On时钟1Tick(int) {}

}  // namespace StartupWindow
