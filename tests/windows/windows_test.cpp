// The nine window definitions, loaded through the toolkit with their placeholder handlers:
// every control where and as the definition says, the windows' sizes and visibility, the
// bindings, and a screenshot of each window for people to look at.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/windows/all_windows.h"
#include "app/windows/animation_pick_dialog.h"
#include "app/windows/busy_strip.h"
#include "app/windows/comic_pick_dialog.h"
#include "app/windows/player_window.h"
#include "app/windows/reader_window.h"
#include "app/windows/side_panel.h"
#include "app/windows/startup_window.h"
#include "app/windows/update_dialog.h"
#include "app/windows/welcome_box.h"
#include "helpers/gui.h"
#include "helpers/test_env.h"
#include "runtime/toolkit/toolkit.h"

namespace {

using tk::Kind;
using tk::Ref;

// Loads the window definitions through the toolkit and compares the resulting native windows and
// controls with the definitions and with values written out by hand. This table drives the
// registration, the cleanup and the tests that loop over windows. Before each test the fixture
// registers copies stripped of their events; a test then loads a window by id, reads it back and
// destroys it. The binding test instead reads the original definitions, because the copies have no
// events left. Registration is shared by the whole process, so the suite puts the program's own
// back when it ends.
const tk::WindowDef* const kAll[] = {
    &StartupWindow::Definition(), &SidePanel::Definition(),    &ComicPickDialog::Definition(),
    &AnimationPickDialog::Definition(), &ReaderWindow::Definition(), &PlayerWindow::Definition(),
    &BusyStrip::Definition(),     &UpdateDialog::Definition(), &WelcomeBox::Definition(),
};

// The definitions alone: copies without their event bindings, so what the windows' handlers
// do when they run (captions, moves, fetches) does not hide what the definition built.
void RegisterDefinitionsWithoutHandlers() {
  // Built once, on the first call, and static so the definitions stay alive for as long as the
  // process may use them. Holding each through a unique_ptr keeps its address fixed while the
  // vector grows.
  static std::vector<std::unique_ptr<tk::WindowDef>> copies = [] {
    std::vector<std::unique_ptr<tk::WindowDef>> v;
    for (const tk::WindowDef* d : kAll) {
      // A copy by value, so clearing events below leaves the original definition intact.
      // EventsAreBoundToTheirNamedHandlers depends on that, since it reads the originals.
      auto copy = std::make_unique<tk::WindowDef>(*d);
      copy->events.clear();
      // Controls carry their own event lists apart from the window's, so both levels must be
      // cleared or a control's handler could still run during a load.
      for (tk::ControlDef& c : copy->controls) c.events.clear();
      v.push_back(std::move(copy));
    }
    return v;
  }();
  // Runs again before each test, under the same window ids as the program's own definitions; only
  // the copying is done once.
  for (const auto& copy : copies) tk::RegisterWindow(*copy);
}

// Fixture that swaps the stripped definitions in per test and the real ones back once per suite. A
// test added here that needs live handlers would have to register the original definitions itself.
class WindowsTest : public ::testing::Test {
 protected:
  // Every test here looks at what the definitions build, so none runs the windows' handlers.
  void SetUp() override { RegisterDefinitionsWithoutHandlers(); }
  // The program's own registration comes back for whatever runs next in this process.
  static void TearDownTestSuite() { RegisterAppWindows(); }
  void TearDown() override {
    // The tests destroy their own windows on the normal path, but a failed ASSERT returns early
    // and leaves one loaded. The loaded check makes this sweep cover both cases, so the next test
    // can load the same id afresh.
    for (const tk::WindowDef* d : kAll)
      if (tk::IsWindowLoaded(d->id)) tk::DestroyWindow(d->id);
    // Lets messages still queued from the destroyed windows run now, not in the middle of the next
    // test.
    testgui::PumpPending();
  }
};

// Window size, visibility at load and caption, straight from the window table.
TEST_F(WindowsTest, WindowsHaveTheirSizeVisibilityAndCaption) {
  struct Row {
    int id;
    int width, height;
    bool visible;
    const char* caption;
  };
  // One row for each window in kAll, with literal numbers, so an accidental edit to a definition
  // shows up here even though EveryControlIsBuiltAsDefined would follow the edit and still pass.
  const Row rows[] = {
      {StartupWindow::kId, 660, 599, false, "Fablewick"},
      {SidePanel::kId, 392, 552, false, ""},
      {ComicPickDialog::kId, 300, 173, false, ""},
      {AnimationPickDialog::kId, 300, 173, true, ""},
      {ReaderWindow::kId, 959, 625, false, ""},
      {PlayerWindow::kId, 800, 600, true, ""},
      {BusyStrip::kId, 416, 30, true, "正在读取资料中....请稍等....."},
      {UpdateDialog::kId, 301, 79, true, "    发现新版本,请问需要更新吗?"},
      {WelcomeBox::kId, 456, 136, true, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    ASSERT_TRUE(tk::LoadWindow(r.id));
    // Control id 0 in a Ref means the window itself; other ids name a control in it.
    HWND h = tk::NativeHandle(Ref{r.id, 0});
    ASSERT_NE(h, nullptr);
    // The windows all share the position 50, 50, which is why the rows have no columns for it.
    EXPECT_EQ(tk::GetProperty(Ref{r.id, 0}, tk::kLeft).AsInt(), 50);
    EXPECT_EQ(tk::GetProperty(Ref{r.id, 0}, tk::kTop).AsInt(), 50);
    EXPECT_EQ(tk::GetProperty(Ref{r.id, 0}, tk::kWidth).AsInt(), r.width);
    EXPECT_EQ(tk::GetProperty(Ref{r.id, 0}, tk::kHeight).AsInt(), r.height);
    // IsWindowVisible returns a BOOL that may be any nonzero value, so it is reduced to true or
    // false before the comparison.
    EXPECT_EQ(IsWindowVisible(h) != 0, r.visible);
    EXPECT_EQ(tk::GetProperty(Ref{r.id, 0}, tk::kCaption).text, r.caption);
    tk::DestroyWindow(r.id);
    EXPECT_FALSE(tk::IsWindowLoaded(r.id));
  }
}

// Every control of every definition, as built: kind, rectangle, caption, tag, visibility,
// container, items.
TEST_F(WindowsTest, EveryControlIsBuiltAsDefined) {
  // Expected values come from the definition itself, so new controls are covered without touching
  // this test. It proves that the toolkit honours the data, not that the data is right; the
  // hand-written tables in the other tests do that.
  for (const tk::WindowDef* d : kAll) {
    SCOPED_TRACE(d->name);
    ASSERT_TRUE(tk::LoadWindow(d->id));
    for (const tk::ControlDef& c : d->controls) {
      SCOPED_TRACE(c.name);
      Ref ref{d->id, c.id};
      EXPECT_EQ(tk::KindOf(ref), c.kind);
      EXPECT_EQ(tk::GetProperty(ref, tk::kLeft).AsInt(), c.left);
      EXPECT_EQ(tk::GetProperty(ref, tk::kTop).AsInt(), c.top);
      EXPECT_EQ(tk::GetProperty(ref, tk::kWidth).AsInt(), c.width);
      EXPECT_EQ(tk::GetProperty(ref, tk::kHeight).AsInt(), c.height);
      // A timer has no meaningful visibility, and further down its parent is left out too, but its
      // rectangle and its native handle are still checked.
      if (c.kind != Kind::Timer) EXPECT_EQ(tk::GetProperty(ref, tk::kVisible).AsBool(), c.visible);
      // Captions are compared just for the kinds that show one as their text; a caption defined on
      // another kind is not checked here.
      if (c.kind == Kind::Label || c.kind == Kind::Button || c.kind == Kind::EditBox)
        EXPECT_EQ(tk::GetProperty(ref, tk::kCaption).text, c.caption);
      // Tag 0 means untagged, so there is nothing to look up. For other tags the lookup must lead
      // back to this very control, so two controls sharing a tag in one window would make one of
      // them fail.
      if (c.tag != 0) {
        tk::TaggedControl t = tk::ControlByTag(d->id, c.tag);
        EXPECT_EQ(t.ref, ref);
        EXPECT_EQ(t.kind, c.kind);
      }
      HWND h = tk::NativeHandle(ref);
      ASSERT_NE(h, nullptr);
      if (c.kind != Kind::Timer) {
        // A container of 0 means the control sits directly in the window; otherwise its native
        // parent must be the containing control.
        HWND parent = c.container ? tk::NativeHandle(Ref{d->id, c.container}) : tk::NativeHandle(Ref{d->id, 0});
        EXPECT_EQ(GetParent(h), parent);
      }
      // A height of 0 means the definition names no font, so there is no stored height, weight or
      // face to compare.
      if (c.fontHeight > 0) {
        // Stored fonts: 宋体, GB2312, the character height in pixels and the weight.
        auto font = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0));
        LOGFONTW lf{};
        ASSERT_NE(font, nullptr);
        ASSERT_NE(GetObjectW(font, sizeof(lf), &lf), 0);
        // A negative lfHeight asks GDI for a character height, a positive one for a cell height
        // that includes internal leading. A defined height of 16 must therefore arrive as -16.
        EXPECT_EQ(lf.lfHeight, -c.fontHeight);
        EXPECT_EQ(lf.lfWeight, c.fontWeight);
        EXPECT_EQ(lf.lfCharSet, GB2312_CHARSET);
        EXPECT_STREQ(lf.lfFaceName, L"宋体");
      }
      if (c.kind == Kind::ComboBox) {
        // The count is compared as well as the items, because the loop below walks only the
        // defined items and would miss extra ones in the list.
        EXPECT_EQ(tk::ListItemCount(ref), static_cast<int>(c.items.size()));
        for (size_t i = 0; i < c.items.size(); ++i) EXPECT_EQ(tk::GetListItem(ref, static_cast<int>(i)), c.items[i]);
        EXPECT_EQ(tk::GetProperty(ref, tk::kSelection).AsInt(), c.selection);
      }
    }
    tk::DestroyWindow(d->id);
  }
}

// Places, tags and looks written out from the definition tables, independent of the data.
TEST_F(WindowsTest, SidePanelFamiliesAndFixedControls) {
  ASSERT_TRUE(tk::LoadWindow(SidePanel::kId));
  struct Row {
    int tag;
    Kind kind;
    int left, top, width, height;
    bool visible;
    const char* caption;
  };
  // Samples from each family, enough to pin its grid. Letters step 24 pixels: P is the sixteenth,
  // so tag 116 and left 13 + 15 * 24 = 373, and Q starts the second row. Pictures run four to a
  // row, 96 apart across and 136 down: tag 6 is row 1, column 1, counting from 0, giving 16 + 96 =
  // 112 and 144 + 136 = 280. Each edit box has its picture's tag plus 12 and lies 96 lower.
  const Row rows[] = {
      {101, Kind::Label, 13, 32, 8, 16, true, "A"},     {116, Kind::Label, 373, 32, 8, 16, true, "P"},
      {117, Kind::Label, 13, 56, 8, 16, true, "Q"},     {126, Kind::Label, 229, 56, 8, 16, true, "Z"},
      {1, Kind::PictureBox, 16, 144, 75, 90, false, ""}, {6, Kind::PictureBox, 112, 280, 75, 90, false, ""},
      {12, Kind::PictureBox, 304, 416, 75, 90, false, ""}, {13, Kind::EditBox, 16, 240, 75, 32, true, ""},
      {24, Kind::EditBox, 304, 512, 75, 32, true, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.tag);
    tk::TaggedControl t = tk::ControlByTag(SidePanel::kId, r.tag);
    ASSERT_EQ(t.kind, r.kind);
    EXPECT_EQ(tk::GetProperty(t.ref, tk::kLeft).AsInt(), r.left);
    EXPECT_EQ(tk::GetProperty(t.ref, tk::kTop).AsInt(), r.top);
    EXPECT_EQ(tk::GetProperty(t.ref, tk::kWidth).AsInt(), r.width);
    EXPECT_EQ(tk::GetProperty(t.ref, tk::kHeight).AsInt(), r.height);
    EXPECT_EQ(tk::GetProperty(t.ref, tk::kVisible).AsBool(), r.visible);
    // Captions matter only for the letters; the empty strings in the picture and edit rows are
    // fillers.
    if (r.kind == Kind::Label) EXPECT_EQ(tk::GetProperty(t.ref, tk::kCaption).text, r.caption);
  }
  // Tags run 1 to 24 and 101 to 126, nothing else.
  int tagged = 0;
  // A tag nobody uses yields Kind::None, so each hit adds 1. Tag 0 and the gap from 25 to 100 lie
  // inside the scan, so a stray tag there would push the sum past 50.
  for (int tag = 0; tag <= 200; ++tag) tagged += tk::ControlByTag(SidePanel::kId, tag).kind != Kind::None;
  EXPECT_EQ(tagged, 24 + 26);

  Ref mode = SidePanel::At(SidePanel::动漫组合框);
  EXPECT_EQ(tk::GetListItem(mode, 0), "漫画");
  EXPECT_EQ(tk::GetListItem(mode, 1), "动画片");
  EXPECT_EQ(tk::GetProperty(mode, tk::kSelection).AsInt(), 0) << "the panel starts in comic mode";
  EXPECT_FALSE(tk::GetProperty(SidePanel::At(SidePanel::搜索漫画组合框), tk::kVisible).AsBool());
  EXPECT_FALSE(tk::GetProperty(SidePanel::At(SidePanel::搜索漫画组合框1), tk::kVisible).AsBool());
  EXPECT_FALSE(tk::GetProperty(SidePanel::At(SidePanel::查看更新按钮), tk::kVisible).AsBool());
  EXPECT_EQ(tk::GetProperty(SidePanel::At(SidePanel::搜索按钮), tk::kCaption).text, "名称搜索");
  EXPECT_EQ(tk::GetProperty(SidePanel::At(SidePanel::标签28), tk::kCaption).text, "我在这里--→");
  EXPECT_EQ(GetParent(tk::NativeHandle(SidePanel::At(SidePanel::标签28))),
            tk::NativeHandle(SidePanel::At(SidePanel::外形框1)));
  EXPECT_EQ(tk::GetProperty(SidePanel::kWindow, tk::kBorderStyle).AsInt(), 0) << "the panel has no frame";

  // Looks from the definition table: colours and fonts of the fixed controls and families.
  struct Look {
    // Held as a plain int, which is why it is cast back to SidePanel::Control before At can take
    // it.
    int control;
    int textColor, backColor, fontHeight, fontWeight;
  };
  const Look looks[] = {
      {SidePanel::标签28, 0xFFFFFF, 0xFF00FF, 12, 700},  {SidePanel::标签27, tk::kNoColor, 0xFFFFFF, 0, 400},
      {SidePanel::搜索编辑框, 0x000000, 0xFFFFFF, 16, 400}, {SidePanel::副窗口提示标签, 0xFFFFFF, 0xFF00FF, 16, 700},
      {SidePanel::标签1, 0x000000, 0xFF00FF, 14, 700},   {SidePanel::标签26, 0x000000, 0xFF00FF, 14, 700},
      {SidePanel::编辑框1, 0xFFFFFF, 0xFF00FF, 0, 400},  {SidePanel::编辑框12, 0xFFFFFF, 0xFF00FF, 0, 400},
      {SidePanel::外形框1, tk::kNoColor, 0xFF00FF, 0, 400},
  };
  for (const Look& l : looks) {
    SCOPED_TRACE(l.control);
    const tk::ControlDef* c = tk::FindControlDef(SidePanel::At(static_cast<SidePanel::Control>(l.control)));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->textColor, l.textColor);
    EXPECT_EQ(c->backColor, l.backColor);
    EXPECT_EQ(c->fontHeight, l.fontHeight);
    // With height 0 no font is set, so the 400 in those rows is a filler and is not compared.
    if (l.fontHeight) EXPECT_EQ(c->fontWeight, l.fontWeight);
  }
  EXPECT_FALSE(tk::FindControlDef(SidePanel::At(SidePanel::放大镜图片框))->stretch) << "the magnifier at its own size";
  EXPECT_TRUE(tk::FindControlDef(SidePanel::At(SidePanel::图片框1))->stretch);
  // Only the length of the picture data is checked, so replacing the image means updating this
  // number.
  EXPECT_EQ(tk::GetProperty(SidePanel::At(SidePanel::放大镜图片框), tk::kPicture).bytes.size(), 1088u);
}

// The bindings of the window tables: each event to the handler named for it.
TEST_F(WindowsTest, EventsAreBoundToTheirNamedHandlers) {
  // Control 0 stands for the window's own events. Event numbers have meaning only together with
  // the kind of control: 0 is a click on a button, a changed selection on a combo box and a tick
  // on a timer.
  struct Row {
    const tk::WindowDef& def;
    int control;
    int event;
    tk::Handler handler;
  };
  const Row rows[] = {
      {StartupWindow::Definition(), 0, tk::kEventCreated, StartupWindow::OnCreated},
      {StartupWindow::Definition(), 0, tk::kEventDestroying, StartupWindow::OnDestroying},
      {StartupWindow::Definition(), 0, tk::kEventMoved, StartupWindow::OnMoved},
      {StartupWindow::Definition(), StartupWindow::调试超文本浏览框, 1, StartupWindow::On调试超文本浏览框PageLoaded},
      {StartupWindow::Definition(), StartupWindow::时钟1, 0, StartupWindow::On时钟1Tick},
      {SidePanel::Definition(), 0, tk::kEventCreated, SidePanel::OnCreated},
      {SidePanel::Definition(), 0, tk::kEventDestroying, SidePanel::OnDestroying},
      {SidePanel::Definition(), SidePanel::动漫组合框, 0, SidePanel::On动漫组合框SelectionChanged},
      {SidePanel::Definition(), SidePanel::搜索编辑框, -9, SidePanel::On搜索编辑框KeyDown},
      {SidePanel::Definition(), SidePanel::搜索按钮, 0, SidePanel::On搜索按钮Clicked},
      {SidePanel::Definition(), SidePanel::搜索漫画组合框, 0, SidePanel::On搜索漫画组合框SelectionChanged},
      {SidePanel::Definition(), SidePanel::搜索漫画组合框1, 0, SidePanel::On搜索漫画组合框1SelectionChanged},
      {SidePanel::Definition(), SidePanel::查看更新按钮, 0, SidePanel::On查看更新按钮Clicked},
      {SidePanel::Definition(), SidePanel::标签1, -1, SidePanel::On标签1MouseDown},
      {SidePanel::Definition(), SidePanel::标签13, -1, SidePanel::On标签13MouseDown},
      {SidePanel::Definition(), SidePanel::标签26, -1, SidePanel::On标签26MouseDown},
      {SidePanel::Definition(), SidePanel::图片框1, -1, SidePanel::On图片框1MouseDown},
      {SidePanel::Definition(), SidePanel::图片框12, -1, SidePanel::On图片框12MouseDown},
      {ComicPickDialog::Definition(), 0, tk::kEventCreated, ComicPickDialog::OnCreated},
      {ComicPickDialog::Definition(), 0, tk::kEventDestroying, ComicPickDialog::OnDestroying},
      {ComicPickDialog::Definition(), ComicPickDialog::查看按钮, 0, ComicPickDialog::On查看按钮Clicked},
      {AnimationPickDialog::Definition(), 0, tk::kEventCreated, AnimationPickDialog::OnCreated},
      {AnimationPickDialog::Definition(), 0, tk::kEventDestroying, AnimationPickDialog::OnDestroying},
      {AnimationPickDialog::Definition(), AnimationPickDialog::查看按钮, 0, AnimationPickDialog::On查看按钮Clicked},
      {ReaderWindow::Definition(), 0, tk::kEventCreated, ReaderWindow::OnCreated},
      {ReaderWindow::Definition(), 0, tk::kEventDestroying, ReaderWindow::OnDestroying},
      {ReaderWindow::Definition(), 0, tk::kEventResized, ReaderWindow::OnResized},
      {ReaderWindow::Definition(), ReaderWindow::超文本浏览框1, 4, ReaderWindow::On超文本浏览框1PageLoaded},
      {ReaderWindow::Definition(), ReaderWindow::上页数组合框, 0, ReaderWindow::On上页数组合框SelectionChanged},
      {ReaderWindow::Definition(), ReaderWindow::上上一页按钮, 0, ReaderWindow::On上上一页按钮Clicked},
      {ReaderWindow::Definition(), ReaderWindow::上下一页按钮, 0, ReaderWindow::On上下一页按钮Clicked},
      {ReaderWindow::Definition(), ReaderWindow::下页数组合框, 0, ReaderWindow::On下页数组合框SelectionChanged},
      {ReaderWindow::Definition(), ReaderWindow::下上一页按钮, 0, ReaderWindow::On下上一页按钮Clicked},
      {ReaderWindow::Definition(), ReaderWindow::下下一页按钮, 0, ReaderWindow::On下下一页按钮Clicked},
      {PlayerWindow::Definition(), 0, tk::kEventCreated, PlayerWindow::OnCreated},
      {PlayerWindow::Definition(), 0, tk::kEventResized, PlayerWindow::OnResized},
      {BusyStrip::Definition(), 0, tk::kEventCreated, BusyStrip::OnCreated},
      {UpdateDialog::Definition(), 0, tk::kEventCreated, UpdateDialog::OnCreated},
      {UpdateDialog::Definition(), 0, tk::kEventDestroying, UpdateDialog::OnDestroying},
      {UpdateDialog::Definition(), UpdateDialog::按钮1, 0, UpdateDialog::On按钮1Clicked},
      {UpdateDialog::Definition(), UpdateDialog::按钮2, 0, UpdateDialog::On按钮2Clicked},
      {WelcomeBox::Definition(), 0, tk::kEventCreated, WelcomeBox::OnCreated},
      {WelcomeBox::Definition(), 0, tk::kEventDestroying, WelcomeBox::OnDestroying},
      {WelcomeBox::Definition(), WelcomeBox::按钮1, 0, WelcomeBox::On按钮1Clicked},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.def.name << " control " << r.control << " event " << r.event);
    const std::vector<tk::EventBinding>* events = &r.def.events;
    if (r.control != 0) {
      // Reset first, so that an id missing from the definition stops at the ASSERT instead of
      // being searched for in the window's own events.
      events = nullptr;
      for (const tk::ControlDef& c : r.def.controls)
        if (c.id == r.control) events = &c.events;
      ASSERT_NE(events, nullptr);
    }
    int found = 0;
    for (const tk::EventBinding& b : *events)
      if (b.event == r.event) {
        ++found;
        EXPECT_EQ(b.handler, r.handler);
      }
    // Exactly one: 0 means the binding is missing, and 2 means the same event was bound twice,
    // even if both name the right handler.
    EXPECT_EQ(found, 1);
  }
  // The bindings above are the complete set.
  size_t total = 0;
  for (const tk::WindowDef* d : kAll) {
    total += d->events.size();
    for (const tk::ControlDef& c : d->controls) total += c.events.size();
  }
  // 44 rows, of which the letter and tile families show 3 of 26 and 2 of 12: 77 bindings.
  EXPECT_EQ(total, 77u);
}

// Turns a window name into a lower-case file name with an underscore before each capital except a
// leading one: SidePanel becomes side_panel. Each capital counts separately, so ABC would become
// a_b_c. Bytes outside A to Z pass through unchanged, and an empty name gives an empty string.
std::string FileName(const char* name) {
  std::string s;
  for (const char* p = name; *p; ++p) {
    if (*p >= 'A' && *p <= 'Z' && p != name) s += '_';
    s += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
  }
  return s;
}

// What each window looks like with its definition alone: for people.
TEST_F(WindowsTest, ScreenshotOfEveryWindow) {
  for (const tk::WindowDef* d : kAll) {
    SCOPED_TRACE(d->name);
    ASSERT_TRUE(tk::LoadWindow(d->id));
    // Several definitions start hidden, the side panel and the reader among them, so each window
    // is shown explicitly before its picture is taken.
    tk::SetProperty(Ref{d->id, 0}, tk::kVisible, true);
    HWND h = tk::NativeHandle(Ref{d->id, 0});
    // Raises the window above its siblings; the two flags make the call ignore the zero position
    // and size.
    SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Paints the window's invalid area at once, then the pump handles what is still queued, such
    // as the painting of child controls. Saving before both could catch a half-drawn window.
    UpdateWindow(h);
    testgui::PumpPending();
    const std::string path = testenv::ScreenshotDir() + "/window_" + FileName(d->name) + ".png";
    // An EXPECT, so one picture that cannot be saved is reported with its path while the remaining
    // windows still get theirs.
    EXPECT_TRUE(testgui::SaveWindowPng(h, path)) << path;
    tk::DestroyWindow(d->id);
  }
}

}  // namespace
