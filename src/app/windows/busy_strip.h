// BusyStrip: the busy notice while pages are fetched.
// The definition (data) lives in busy_strip.cpp, the event handlers in busy_strip_events.cpp.
#pragma once

#include "runtime/toolkit/toolkit.h"

namespace BusyStrip {

inline constexpr int kId = 7;
inline constexpr tk::Ref kWindow{kId, 0};

const tk::WindowDef& Definition();

// Event handlers bound by the definition (argument: 0, or the key code of a key-down).
void OnCreated(int argument = 0);

}  // namespace BusyStrip
