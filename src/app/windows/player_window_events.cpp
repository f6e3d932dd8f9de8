// PlayerWindow's event handlers.
#include "app/windows/player_window.h"

namespace PlayerWindow {

// Placeholders: the behaviour arrives with the window's handlers.
void OnCreated(int) {}
void OnResized(int) {}

}  // namespace PlayerWindow
