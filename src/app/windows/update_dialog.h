// UpdateDialog: the offer to open the forum when the update marker is missing.
// The definition (data) lives in update_dialog.cpp, the event handlers in update_dialog_events.cpp.
#pragma once

#include "runtime/toolkit/toolkit.h"

namespace UpdateDialog {

inline constexpr int kId = 8;
enum Control : int {
  按钮1 = 1,
  按钮2 = 2,
};
constexpr tk::Ref At(Control control) { return tk::Ref{kId, control}; }
inline constexpr tk::Ref kWindow{kId, 0};

const tk::WindowDef& Definition();

// Event handlers bound by the definition (argument: 0, or the key code of a key-down).
void OnCreated(int argument = 0);
void OnDestroying(int argument = 0);
void On按钮1Clicked(int argument = 0);
void On按钮2Clicked(int argument = 0);

}  // namespace UpdateDialog
