// UpdateDialog's definition.
#include "app/windows/update_dialog.h"

namespace UpdateDialog {

using tk::Kind;

// Being a function-local static, the definition is built on the first call and later calls return
// the same object, so the reference stays valid while the program runs. The ids come from the
// header's enum, which At() uses to address these buttons.
const tk::WindowDef& Definition() {
  static const tk::WindowDef definition{
      .id = kId,
      .name = "UpdateDialog",
      .width = 301,
      .height = 79,
      .visible = true,
      .caption = "    发现新版本,请问需要更新吗?",
      .events = {{tk::kEventCreated, OnCreated}, {tk::kEventDestroying, OnDestroying}},
      .controls = {
          {.id = 按钮1, .name = "按钮1", .kind = Kind::Button, .left = 72, .top = 48, .width = 56, .height = 25,
           .caption = "确  定", .events = {{tk::kEventClicked, On按钮1Clicked}}},
          {.id = 按钮2, .name = "按钮2", .kind = Kind::Button, .left = 168, .top = 48, .width = 56, .height = 25,
           .caption = "取  消", .events = {{tk::kEventClicked, On按钮2Clicked}}},
      },
  };
  return definition;
}

}  // namespace UpdateDialog
