// PlayerWindow's definition.
#include "app/windows/player_window.h"

namespace PlayerWindow {

using tk::Kind;

const tk::WindowDef& Definition() {
  static const tk::WindowDef definition{
      .id = kId,
      .name = "PlayerWindow",
      .width = 800,
      .height = 600,
      .visible = true,
      .events = {{tk::kEventCreated, OnCreated}, {tk::kEventResized, OnResized}},
      .controls = {
          // No events: the window's resized handler lays it out.
          {.id = 超文本浏览框1, .name = "超文本浏览框1", .kind = Kind::HtmlView, .left = 0, .top = 30, .width = 616, .height = 472},
      },
  };
  return definition;
}

}  // namespace PlayerWindow
