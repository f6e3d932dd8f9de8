// BusyStrip's definition: a caption and nothing else.
#include "app/windows/busy_strip.h"

namespace BusyStrip {

const tk::WindowDef& Definition() {
  static const tk::WindowDef definition{
      .id = kId,
      .name = "BusyStrip",
      .width = 416,
      .height = 30,
      .visible = true,
      .caption = "正在读取资料中....请稍等.....",
      .events = {{tk::kEventCreated, OnCreated}},
  };
  return definition;
}

}  // namespace BusyStrip
