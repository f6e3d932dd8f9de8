// WelcomeBox: the modal box about the program.
// The definition (data) lives in welcome_box.cpp, the event handlers in welcome_box_events.cpp.
#pragma once

#include "runtime/toolkit/toolkit.h"

namespace WelcomeBox {

inline constexpr int kId = 9;
enum Control : int {
  图片框1 = 1,
  按钮1 = 2,
};
constexpr tk::Ref At(Control control) { return tk::Ref{kId, control}; }
inline constexpr tk::Ref kWindow{kId, 0};

const tk::WindowDef& Definition();

// Event handlers bound by the definition (argument: 0, or the key code of a key-down).
void OnCreated(int argument = 0);
void OnDestroying(int argument = 0);
void On按钮1Clicked(int argument = 0);

}  // namespace WelcomeBox
