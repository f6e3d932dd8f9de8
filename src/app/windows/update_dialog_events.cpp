// UpdateDialog's event handlers.
#include "app/windows/update_dialog.h"

namespace UpdateDialog {

// Placeholders: the behaviour arrives with the window's handlers.
void OnCreated(int) {}
void OnDestroying(int) {}
void On按钮1Clicked(int) {}
void On按钮2Clicked(int) {}

}  // namespace UpdateDialog
