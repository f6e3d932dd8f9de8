// BusyStrip's event handlers.
#include "app/windows/busy_strip.h"

namespace BusyStrip {

// Placeholders: the behaviour arrives with the window's handlers.
void OnCreated(int) {}

}  // namespace BusyStrip
