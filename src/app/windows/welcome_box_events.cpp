// WelcomeBox's event handlers.
#include "app/windows/welcome_box.h"

namespace WelcomeBox {

// Placeholders: the behaviour arrives with the window's handlers.
void OnCreated(int) {}
void OnDestroying(int) {}
void On按钮1Clicked(int) {}

}  // namespace WelcomeBox
