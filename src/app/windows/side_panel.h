// SidePanel: the docked browsing panel: mode, letters, search, page selectors, twelve cover tiles.
// The definition (data) lives in side_panel.cpp, the event handlers in side_panel_events.cpp.
#pragma once

#include "runtime/toolkit/toolkit.h"

namespace SidePanel {

// Gives the side panel its window id, the ids of its controls and the declarations of its
// handlers. The definition creates controls under these ids and binds the handlers, and the
// handlers reach the controls again through At, which pairs an id with the window. Letters,
// pictures and captions each occupy an unbroken run of ids, because the definition computes them
// from the first one.
inline constexpr int kId = 2;
// The enum is unscoped so that ids convert to int and can be computed, as in 标签1 + (k - 1). Ids
// must stay unique within the window.
enum Control : int {
  外形框1 = 1,
  标签28 = 2,
  动漫组合框 = 3,
  放大镜图片框 = 4,
  // Despite its name this label is not part of the letter run, and neither is 标签28.
  标签27 = 5,
  搜索编辑框 = 6,
  搜索按钮 = 7,
  副窗口提示标签 = 8,
  搜索漫画组合框 = 9,
  搜索漫画组合框1 = 10,
  查看更新按钮 = 11,
  // Letter run: 标签k has id 20 + k, up to 46.
  标签1 = 21,
  标签2 = 22,
  标签3 = 23,
  标签4 = 24,
  标签5 = 25,
  标签6 = 26,
  标签7 = 27,
  标签8 = 28,
  标签9 = 29,
  标签10 = 30,
  标签11 = 31,
  标签12 = 32,
  标签13 = 33,
  标签14 = 34,
  标签15 = 35,
  标签16 = 36,
  标签17 = 37,
  标签18 = 38,
  标签19 = 39,
  标签20 = 40,
  标签21 = 41,
  标签22 = 42,
  标签23 = 43,
  标签24 = 44,
  标签25 = 45,
  标签26 = 46,
  // Picture run: 图片框n has id 50 + n, up to 62.
  图片框1 = 51,
  图片框2 = 52,
  图片框3 = 53,
  图片框4 = 54,
  图片框5 = 55,
  图片框6 = 56,
  图片框7 = 57,
  图片框8 = 58,
  图片框9 = 59,
  图片框10 = 60,
  图片框11 = 61,
  图片框12 = 62,
  // Caption run: 编辑框n has id 70 + n, so a tile's caption is its picture's id plus 20.
  编辑框1 = 71,
  编辑框2 = 72,
  编辑框3 = 73,
  编辑框4 = 74,
  编辑框5 = 75,
  编辑框6 = 76,
  编辑框7 = 77,
  编辑框8 = 78,
  编辑框9 = 79,
  编辑框10 = 80,
  编辑框11 = 81,
  编辑框12 = 82,
};
constexpr tk::Ref At(Control control) { return tk::Ref{kId, control}; }
// Control id 0 addresses the window itself, so no control may use it.
inline constexpr tk::Ref kWindow{kId, 0};

const tk::WindowDef& Definition();

// Event handlers bound by the definition (argument: 0, or the key code of a key-down).
void OnCreated(int argument = 0);
void OnDestroying(int argument = 0);
void On动漫组合框SelectionChanged(int argument = 0);
// Key code 13 (Enter) starts the search, but only when the search box has text.
void On搜索编辑框KeyDown(int argument = 0);
void On搜索按钮Clicked(int argument = 0);
// Turns pages of the letter listing, while the next handler does so for search results.
void On搜索漫画组合框SelectionChanged(int argument = 0);
void On搜索漫画组合框1SelectionChanged(int argument = 0);
void On查看更新按钮Clicked(int argument = 0);
void On标签1MouseDown(int argument = 0);
void On标签2MouseDown(int argument = 0);
void On标签3MouseDown(int argument = 0);
void On标签4MouseDown(int argument = 0);
void On标签5MouseDown(int argument = 0);
void On标签6MouseDown(int argument = 0);
void On标签7MouseDown(int argument = 0);
void On标签8MouseDown(int argument = 0);
void On标签9MouseDown(int argument = 0);
void On标签10MouseDown(int argument = 0);
void On标签11MouseDown(int argument = 0);
void On标签12MouseDown(int argument = 0);
void On标签13MouseDown(int argument = 0);
void On标签14MouseDown(int argument = 0);
void On标签15MouseDown(int argument = 0);
void On标签16MouseDown(int argument = 0);
void On标签17MouseDown(int argument = 0);
void On标签18MouseDown(int argument = 0);
void On标签19MouseDown(int argument = 0);
void On标签20MouseDown(int argument = 0);
void On标签21MouseDown(int argument = 0);
void On标签22MouseDown(int argument = 0);
void On标签23MouseDown(int argument = 0);
void On标签24MouseDown(int argument = 0);
void On标签25MouseDown(int argument = 0);
void On标签26MouseDown(int argument = 0);
void On图片框1MouseDown(int argument = 0);
void On图片框2MouseDown(int argument = 0);
void On图片框3MouseDown(int argument = 0);
void On图片框4MouseDown(int argument = 0);
void On图片框5MouseDown(int argument = 0);
void On图片框6MouseDown(int argument = 0);
void On图片框7MouseDown(int argument = 0);
void On图片框8MouseDown(int argument = 0);
void On图片框9MouseDown(int argument = 0);
void On图片框10MouseDown(int argument = 0);
void On图片框11MouseDown(int argument = 0);
void On图片框12MouseDown(int argument = 0);

}  // namespace SidePanel
