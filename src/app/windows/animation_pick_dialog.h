// AnimationPickDialog: an animation's cover, update date and episode list.
// The definition (data) lives in animation_pick_dialog.cpp, the event handlers in animation_pick_dialog_events.cpp.
#pragma once

#include "runtime/toolkit/toolkit.h"

namespace AnimationPickDialog {

inline constexpr int kId = 4;
enum Control : int {
  标签1 = 1,
  组合框1 = 2,
  查看按钮 = 3,
  图片框1 = 4,
};
constexpr tk::Ref At(Control control) { return tk::Ref{kId, control}; }
inline constexpr tk::Ref kWindow{kId, 0};

const tk::WindowDef& Definition();

// Event handlers bound by the definition (argument: 0, or the key code of a key-down).
void OnCreated(int argument = 0);
// Ends the pick: its workers, still running or not, write nothing from here on.
void OnDestroying(int argument = 0);
void On查看按钮Clicked(int argument = 0);

}  // namespace AnimationPickDialog
