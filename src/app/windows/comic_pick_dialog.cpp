// ComicPickDialog's definition.
#include "app/windows/comic_pick_dialog.h"

namespace ComicPickDialog {

using tk::Kind;

// Describes the comic pick dialog as data: a window of 300 by 173, its controls and the handlers
// bound to their events. The description is a function-local static, built at the first call and
// then returned by reference, so callers share one constant object.
const tk::WindowDef& Definition() {
  // Designated initialisers must keep the member order of tk::WindowDef, or the code does not
  // compile.
  static const tk::WindowDef definition{
      .id = kId,
      .name = "ComicPickDialog",
      .width = 300,
      .height = 173,
      .visible = false,
      .events = {{tk::kEventCreated, OnCreated}, {tk::kEventDestroying, OnDestroying}},
      .controls = {
          {.id = 标签1, .name = "标签1", .kind = Kind::Label, .left = 120, .top = 40, .width = 176, .height = 16,
           .visible = false, .caption = "更新时间:", .textColor = 0x000000, .backColor = 0xFFFFFF},
          {.id = 组合框1, .name = "组合框1", .kind = Kind::ComboBox, .left = 136, .top = 64, .width = 152, .height = 20},
          {.id = 查看按钮, .name = "查看按钮", .kind = Kind::Button, .left = 176, .top = 120, .width = 80, .height = 24,
           .caption = "查  看", .events = {{tk::kEventClicked, On查看按钮Clicked}}},
          {.id = 图片框1, .name = "图片框1", .kind = Kind::PictureBox, .left = 16, .top = 48, .width = 88, .height = 104,
           .visible = false, .stretch = true},
      },
  };
  return definition;
}

}  // namespace ComicPickDialog
