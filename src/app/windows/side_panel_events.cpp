// SidePanel's event handlers.
#include "app/windows/side_panel.h"

namespace SidePanel {

// Placeholders: the behaviour arrives with the window's handlers.
void OnCreated(int) {}
void OnDestroying(int) {}
void On动漫组合框SelectionChanged(int) {}
void On搜索编辑框KeyDown(int) {}
void On搜索按钮Clicked(int) {}
void On搜索漫画组合框SelectionChanged(int) {}
void On搜索漫画组合框1SelectionChanged(int) {}
void On查看更新按钮Clicked(int) {}
void On标签1MouseDown(int) {}
void On标签2MouseDown(int) {}
void On标签3MouseDown(int) {}
void On标签4MouseDown(int) {}
void On标签5MouseDown(int) {}
void On标签6MouseDown(int) {}
void On标签7MouseDown(int) {}
void On标签8MouseDown(int) {}
void On标签9MouseDown(int) {}
void On标签10MouseDown(int) {}
void On标签11MouseDown(int) {}
void On标签12MouseDown(int) {}
void On标签13MouseDown(int) {}
void On标签14MouseDown(int) {}
void On标签15MouseDown(int) {}
void On标签16MouseDown(int) {}
void On标签17MouseDown(int) {}
void On标签18MouseDown(int) {}
void On标签19MouseDown(int) {}
void On标签20MouseDown(int) {}
void On标签21MouseDown(int) {}
void On标签22MouseDown(int) {}
void On标签23MouseDown(int) {}
void On标签24MouseDown(int) {}
void On标签25MouseDown(int) {}
void On标签26MouseDown(int) {}
void On图片框1MouseDown(int) {}
void On图片框2MouseDown(int) {}
void On图片框3MouseDown(int) {}
void On图片框4MouseDown(int) {}
void On图片框5MouseDown(int) {}
void On图片框6MouseDown(int) {}
void On图片框7MouseDown(int) {}
void On图片框8MouseDown(int) {}
void On图片框9MouseDown(int) {}
void On图片框10MouseDown(int) {}
void On图片框11MouseDown(int) {}
void On图片框12MouseDown(int) {}

}  // namespace SidePanel
