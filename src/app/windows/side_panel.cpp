// SidePanel's definition: fixed controls, the letter index family and the cover-tile family.
#include "app/windows/side_panel.h"

#include "assets/assets.h"

namespace SidePanel {

using tk::Kind;

namespace {

// Assembles the side panel's window description from three sources: a literal list of fixed
// controls, a loop for the 26 letter labels and two loops for the twelve cover tiles. The loops
// derive ids, tags, positions and handlers from a running number, so they depend on the
// consecutive ids in the header and on the order of the handler tables. The finished description
// is built once and then shared by reference.
constexpr int kMagenta = 0xFF00FF;  // the panel's transparent colour key
constexpr int kWhite = 0xFFFFFF;
constexpr int kBlack = 0x000000;
constexpr int kBold = 700, kRegular = 400;

// Slot k - 1 must hold the handler of 标签k. A handler's argument does not tell which label was
// pressed, so each letter needs its own function, and a swapped pair here would open the wrong
// letter.
const tk::Handler kLetterHandlers[26] = {On标签1MouseDown, On标签2MouseDown, On标签3MouseDown, On标签4MouseDown, On标签5MouseDown, On标签6MouseDown, On标签7MouseDown, On标签8MouseDown, On标签9MouseDown, On标签10MouseDown, On标签11MouseDown, On标签12MouseDown, On标签13MouseDown, On标签14MouseDown, On标签15MouseDown, On标签16MouseDown, On标签17MouseDown, On标签18MouseDown, On标签19MouseDown, On标签20MouseDown, On标签21MouseDown, On标签22MouseDown, On标签23MouseDown, On标签24MouseDown, On标签25MouseDown, On标签26MouseDown};
// Same rule for the tiles: slot n - 1 belongs to 图片框n, whose handler passes n to OnTile, which
// reads item n - 1 of the current title and link lists.
const tk::Handler kTileHandlers[12] = {On图片框1MouseDown, On图片框2MouseDown, On图片框3MouseDown, On图片框4MouseDown, On图片框5MouseDown, On图片框6MouseDown, On图片框7MouseDown, On图片框8MouseDown, On图片框9MouseDown, On图片框10MouseDown, On图片框11MouseDown, On图片框12MouseDown};

// Fixed controls come first, then the families are appended in the order letters, pictures,
// captions. Magenta backgrounds must equal the colour key that OnCreated sets on the layered
// window: they then drop out and leave only the text visible over the start-up window.
tk::WindowDef Build() {
  tk::WindowDef d{
      .id = kId,
      .name = "SidePanel",
      .width = 392,
      .height = 552,
      .visible = false,
      // No frame: the panel is docked over the start-up window and only its controls show.
      .borderStyle = 0,
      .events = {{tk::kEventCreated, OnCreated}, {tk::kEventDestroying, OnDestroying}},
      .controls = {
          {.id = 外形框1, .name = "外形框1", .kind = Kind::ShapeBox, .left = 224, .top = 0, .width = 88, .height = 20,
           .backColor = kMagenta},
          {.id = 标签28, .name = "标签28", .kind = Kind::Label, .left = 6, .top = 2, .width = 80, .height = 16,
           .caption = "我在这里--→", .textColor = kWhite, .backColor = kMagenta, .fontHeight = 12, .fontWeight = kBold,
           .container = 外形框1},
          {.id = 动漫组合框, .name = "动漫组合框", .kind = Kind::ComboBox, .left = 315, .top = 0, .width = 64, .height = 20,
           .items = {"漫画", "动画片"}, .selection = 0,
           .events = {{tk::kEventSelectionChanged, On动漫组合框SelectionChanged}}},
          // The magnifier's stored picture is shown at its own size.
          {.id = 放大镜图片框, .name = "放大镜图片框", .kind = Kind::PictureBox, .left = 9, .top = 75, .width = 22, .height = 27,
           .picture = MagnifierPicture, .stretch = false},
          // Fills the gap between the magnifier and the search box.
          {.id = 标签27, .name = "标签27", .kind = Kind::Label, .left = 31, .top = 78, .width = 8, .height = 22,
           .backColor = kWhite},
          {.id = 搜索编辑框, .name = "搜索编辑框", .kind = Kind::EditBox, .left = 39, .top = 78, .width = 289, .height = 22,
           .textColor = kBlack, .backColor = kWhite, .fontHeight = 16, .fontWeight = kRegular,
           .events = {{tk::kEventKeyDown, On搜索编辑框KeyDown}}},
          {.id = 搜索按钮, .name = "搜索按钮", .kind = Kind::Button, .left = 328, .top = 78, .width = 58, .height = 22,
           .caption = "名称搜索", .events = {{tk::kEventClicked, On搜索按钮Clicked}}},
          {.id = 副窗口提示标签, .name = "副窗口提示标签", .kind = Kind::Label, .left = 8, .top = 114, .width = 192, .height = 24,
           .textColor = kWhite, .backColor = kMagenta, .fontHeight = 16, .fontWeight = kBold},
          {.id = 搜索漫画组合框, .name = "搜索漫画组合框", .kind = Kind::ComboBox, .left = 152, .top = 115, .width = 48, .height = 20,
           .visible = false, .events = {{tk::kEventSelectionChanged, On搜索漫画组合框SelectionChanged}}},
          {.id = 搜索漫画组合框1, .name = "搜索漫画组合框1", .kind = Kind::ComboBox, .left = 153, .top = 116, .width = 48, .height = 20,
           .visible = false, .events = {{tk::kEventSelectionChanged, On搜索漫画组合框1SelectionChanged}}},
          {.id = 查看更新按钮, .name = "查看更新按钮", .kind = Kind::Button, .left = 320, .top = 115, .width = 64, .height = 20,
           .visible = false, .caption = "查看更新", .events = {{tk::kEventClicked, On查看更新按钮Clicked}}},
      },
  };

  // The letter index: 标签k shows the k-th letter, A to P on the first row, Q to Z on the second.
  static const char* const kLabelNames[26] = {"标签1", "标签2", "标签3", "标签4", "标签5", "标签6", "标签7", "标签8", "标签9", "标签10", "标签11", "标签12", "标签13", "标签14", "标签15", "标签16", "标签17", "标签18", "标签19", "标签20", "标签21", "标签22", "标签23", "标签24", "标签25", "标签26"};
  // k counts from 1 to match the label names and tags, hence the k - 1 wherever an array or an id
  // offset is used.
  for (int k = 1; k <= 26; ++k) {
    // The column restarts at 17: k = 16 (P) gives left 13 + 24 * 15 = 373 and top 32, k = 17 (Q)
    // gives left 13 and top 56, and k = 26 (Z) gives left 229.
    const bool firstRow = k <= 16;
    // Tags 101 to 126 are what SetLetterLabelsVisible looks the labels up by, so the offset of 100
    // must change in both places. It also keeps the letters clear of the tile tags 1 to 24.
    d.controls.push_back(tk::ControlDef{
        .id = 标签1 + (k - 1), .name = kLabelNames[k - 1], .kind = Kind::Label,
        .left = 13 + 24 * (k - (firstRow ? 1 : 17)), .top = firstRow ? 32 : 56, .width = 8, .height = 16,
        .tag = 100 + k, .caption = Text(1, static_cast<char>('A' + k - 1)),
        .textColor = kBlack, .backColor = kMagenta, .fontHeight = 14, .fontWeight = kBold,
        .events = {{tk::kEventMouseDown, kLetterHandlers[k - 1]}}});
  }

  // The cover tiles: picture box n (tag n) over its caption box (tag 12 + n), four to a row.
  static const char* const kPictureNames[12] = {"图片框1", "图片框2", "图片框3", "图片框4", "图片框5", "图片框6", "图片框7", "图片框8", "图片框9", "图片框10", "图片框11", "图片框12"};
  static const char* const kCaptionNames[12] = {"编辑框1", "编辑框2", "编辑框3", "编辑框4", "编辑框5", "编辑框6", "编辑框7", "编辑框8", "编辑框9", "编辑框10", "编辑框11", "编辑框12"};
  // Pictures start hidden, whereas the caption boxes below are not marked so.
  for (int n = 1; n <= 12; ++n) {
    // Column and row count from zero: n = 7 gives c = 2 and r = 1, so the picture lands at left
    // 208 and top 280.
    const int c = (n - 1) % 4, r = (n - 1) / 4;
    d.controls.push_back(tk::ControlDef{
        .id = 图片框1 + (n - 1), .name = kPictureNames[n - 1], .kind = Kind::PictureBox,
        .left = 16 + 96 * c, .top = 144 + 136 * r, .width = 75, .height = 90, .tag = n, .visible = false,
        .stretch = true, .events = {{tk::kEventMouseDown, kTileHandlers[n - 1]}}});
  }
  // A second pass with the same column and row formula keeps each caption under its picture. In
  // every row the picture takes 90, a gap 6, the caption 32 and another gap 8, which makes the
  // step of 136. The last captions end at 240 + 272 + 32 = 544, within the panel's height of 552.
  for (int n = 1; n <= 12; ++n) {
    const int c = (n - 1) % 4, r = (n - 1) / 4;
    // The caption for n = 7 gets id 77, tag 19, left 208 and top 376, which is 96 below the top of
    // its picture.
    d.controls.push_back(tk::ControlDef{
        .id = 编辑框1 + (n - 1), .name = kCaptionNames[n - 1], .kind = Kind::EditBox,
        .left = 16 + 96 * c, .top = 240 + 136 * r, .width = 75, .height = 32, .tag = 12 + n,
        .textColor = kWhite, .backColor = kMagenta, .multiline = true, .border = false});
  }
  return d;
}

}  // namespace

// Build runs at the first call only, and the language guards that initialisation against
// concurrent first calls. The reference stays valid until the program's static objects are
// destroyed.
const tk::WindowDef& Definition() {
  static const tk::WindowDef definition = Build();
  return definition;
}

}  // namespace SidePanel
