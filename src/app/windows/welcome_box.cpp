// WelcomeBox's definition.
#include "app/windows/welcome_box.h"

namespace WelcomeBox {

using tk::Kind;

const tk::WindowDef& Definition() {
  static const tk::WindowDef definition{
      .id = kId,
      .name = "WelcomeBox",
      .width = 456,
      .height = 136,
      .visible = true,
      .events = {{tk::kEventCreated, OnCreated}, {tk::kEventDestroying, OnDestroying}},
      .controls = {
          // The owner-drawn text panel (painted through a window subclass), container of 按钮1.
          {.id = 图片框1, .name = "图片框1", .kind = Kind::PictureBox, .left = 8, .top = 32, .width = 456, .height = 104},
          {.id = 按钮1, .name = "按钮1", .kind = Kind::Button, .left = 352, .top = 72, .width = 64, .height = 20,
           .caption = "确  定", .container = 图片框1, .events = {{tk::kEventClicked, On按钮1Clicked}}},
      },
  };
  return definition;
}

}  // namespace WelcomeBox
