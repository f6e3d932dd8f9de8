// AnimationPickDialog's event handlers.
#include "app/windows/animation_pick_dialog.h"

namespace AnimationPickDialog {

// Placeholders: the behaviour arrives with the window's handlers.
void OnCreated(int) {}
void On查看按钮Clicked(int) {}

}  // namespace AnimationPickDialog
