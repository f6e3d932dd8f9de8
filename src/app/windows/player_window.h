// PlayerWindow: the embedded video player page.
// The definition (data) lives in player_window.cpp, the event handlers in player_window_events.cpp.
#pragma once

#include "runtime/toolkit/toolkit.h"

namespace PlayerWindow {

inline constexpr int kId = 6;
enum Control : int {
  超文本浏览框1 = 1,
};
constexpr tk::Ref At(Control control) { return tk::Ref{kId, control}; }
inline constexpr tk::Ref kWindow{kId, 0};

const tk::WindowDef& Definition();

// Event handlers bound by the definition (argument: 0, or the key code of a key-down).
void OnCreated(int argument = 0);
void OnResized(int argument = 0);

}  // namespace PlayerWindow
