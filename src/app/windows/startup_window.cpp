// StartupWindow's definition.
#include "app/windows/startup_window.h"

namespace StartupWindow {

using tk::Kind;

// Describes the start-up window: a hidden web page, a timer and the picture box used for the hot
// titles. It is built once, at the first call, and returned by reference.
const tk::WindowDef& Definition() {
  // The timer starts idle at interval 0; OnCreated writes 1000 to it and its tick handler writes 0
  // again. 图片框1 ends at 4 + 259 = 263, just before the side panel's docking offset of 264.
  static const tk::WindowDef definition{
      .id = kId,
      .name = "StartupWindow",
      .width = 660,
      .height = 599,
      .visible = false,
      .caption = "Fablewick",
      .events = {{tk::kEventCreated, OnCreated}, {tk::kEventDestroying, OnDestroying}, {tk::kEventMoved, OnMoved}},
      .controls = {
          {.id = 调试超文本浏览框, .name = "调试超文本浏览框", .kind = Kind::HtmlView,
           .left = 152, .top = 16, .width = 32, .height = 24, .visible = false,
           .events = {{tk::kEventPageLoaded1, On调试超文本浏览框PageLoaded}}},
          {.id = 时钟1, .name = "时钟1", .kind = Kind::Timer, .left = 408, .top = 8, .width = 24, .height = 24,
           .interval = 0, .events = {{tk::kEventTick, On时钟1Tick}}},
          // Painted by the hot-titles panel through a window subclass.
          {.id = 图片框1, .name = "图片框1", .kind = Kind::PictureBox, .left = 4, .top = 50, .width = 259, .height = 545},
      },
  };
  return definition;
}

}  // namespace StartupWindow
