// ReaderWindow's definition.
#include "app/windows/reader_window.h"

namespace ReaderWindow {

using tk::Kind;

// Describes the comic reader: a page view between two rows of paging controls, each with a
// previous button, a page selector and a next button. Both rows lead to the same shared steps in
// the event handlers, so they behave alike. The description is built once, at the first call, and
// returned by reference.
const tk::WindowDef& Definition() {
  // These positions are only the starting layout: OnResized recomputes the view and the lower row,
  // while the upper row stays put. A window of 1000 by 700 gets a view of 990 by 590 and a lower
  // row at top 670, with lefts 420, 500 and 570.
  static const tk::WindowDef definition{
      .id = kId,
      .name = "ReaderWindow",
      .width = 959,
      .height = 625,
      .visible = false,
      .events = {{tk::kEventCreated, OnCreated}, {tk::kEventDestroying, OnDestroying}, {tk::kEventResized, OnResized}},
      .controls = {
          {.id = 超文本浏览框1, .name = "超文本浏览框1", .kind = Kind::HtmlView, .left = 5, .top = 72, .width = 947, .height = 504,
           .events = {{tk::kEventPageLoaded4, On超文本浏览框1PageLoaded}}},
          {.id = 上页数组合框, .name = "上页数组合框", .kind = Kind::ComboBox, .left = 528, .top = 48, .width = 64, .height = 20,
           .events = {{tk::kEventSelectionChanged, On上页数组合框SelectionChanged}}},
          {.id = 上上一页按钮, .name = "上上一页按钮", .kind = Kind::Button, .left = 448, .top = 48, .width = 72, .height = 20,
           .caption = "上一页", .events = {{tk::kEventClicked, On上上一页按钮Clicked}}},
          {.id = 上下一页按钮, .name = "上下一页按钮", .kind = Kind::Button, .left = 600, .top = 48, .width = 72, .height = 20,
           .caption = "下一页", .events = {{tk::kEventClicked, On上下一页按钮Clicked}}},
          {.id = 下页数组合框, .name = "下页数组合框", .kind = Kind::ComboBox, .left = 504, .top = 597, .width = 64, .height = 20,
           .events = {{tk::kEventSelectionChanged, On下页数组合框SelectionChanged}}},
          {.id = 下上一页按钮, .name = "下上一页按钮", .kind = Kind::Button, .left = 424, .top = 597, .width = 72, .height = 20,
           .caption = "上一页", .events = {{tk::kEventClicked, On下上一页按钮Clicked}}},
          {.id = 下下一页按钮, .name = "下下一页按钮", .kind = Kind::Button, .left = 576, .top = 597, .width = 72, .height = 20,
           .caption = "下一页", .events = {{tk::kEventClicked, On下下一页按钮Clicked}}},
      },
  };
  return definition;
}

}  // namespace ReaderWindow
