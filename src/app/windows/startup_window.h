// StartupWindow: the first window: hot-titles panel, hidden probe page, update timer.
// The definition (data) lives in startup_window.cpp, the event handlers in startup_window_events.cpp.
#pragma once

#include "runtime/toolkit/toolkit.h"

namespace StartupWindow {

inline constexpr int kId = 1;
enum Control : int {
  调试超文本浏览框 = 1,
  时钟1 = 2,
  图片框1 = 3,
};
constexpr tk::Ref At(Control control) { return tk::Ref{kId, control}; }
inline constexpr tk::Ref kWindow{kId, 0};

const tk::WindowDef& Definition();

// Event handlers bound by the definition (argument: 0, or the key code of a key-down).
void OnCreated(int argument = 0);
void OnDestroying(int argument = 0);
void OnMoved(int argument = 0);
void On调试超文本浏览框PageLoaded(int argument = 0);
void On时钟1Tick(int argument = 0);

}  // namespace StartupWindow

// The start-up window's frame callbacks (the skin calls them on the UI thread): the exit
// confirmation and the modal welcome box.
void ConfirmExit();
void ConfirmExitCallback();
void ShowWelcomeBox();
void ShowWelcomeBoxCallback();
