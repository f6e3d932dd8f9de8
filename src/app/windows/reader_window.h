// ReaderWindow: the comic page reader.
// The definition (data) lives in reader_window.cpp, the event handlers in reader_window_events.cpp.
#pragma once

#include "runtime/toolkit/toolkit.h"

namespace ReaderWindow {

inline constexpr int kId = 5;
enum Control : int {
  超文本浏览框1 = 1,
  上页数组合框 = 2,
  上上一页按钮 = 3,
  上下一页按钮 = 4,
  下页数组合框 = 5,
  下上一页按钮 = 6,
  下下一页按钮 = 7,
};
constexpr tk::Ref At(Control control) { return tk::Ref{kId, control}; }
inline constexpr tk::Ref kWindow{kId, 0};

const tk::WindowDef& Definition();

// Event handlers bound by the definition (argument: 0, or the key code of a key-down).
void OnCreated(int argument = 0);
void OnDestroying(int argument = 0);
void OnResized(int argument = 0);
void On超文本浏览框1PageLoaded(int argument = 0);
void On上页数组合框SelectionChanged(int argument = 0);
void On上上一页按钮Clicked(int argument = 0);
void On上下一页按钮Clicked(int argument = 0);
void On下页数组合框SelectionChanged(int argument = 0);
void On下上一页按钮Clicked(int argument = 0);
void On下下一页按钮Clicked(int argument = 0);

}  // namespace ReaderWindow
