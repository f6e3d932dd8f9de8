// The toolkit with small windows of its own: building, properties by index, events reaching
// their handlers from the messages a person causes, modal and modeless loads, the loop, and
// calls from worker threads.
#include "runtime/toolkit/toolkit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "helpers/gui.h"
#include "runtime/toolkit/toolkit_internal.h"

namespace {

using tk::Kind;
using tk::Ref;

// ---- a log the handlers write ---------------------------------------------------------------

std::vector<std::string> g_log;
// Codes in the order EditKey received them. The key test compares the whole vector, so an extra or
// reordered key fails as well.
std::vector<int> g_keys;
// Thread of the latest Log call. Each logged event overwrites it, so a test has to read it before
// an unrelated handler logs.
DWORD g_handlerThread = 0;
// Starts at the value the test rejects, so the check needs MainCreated to have run and found the
// window hidden.
bool g_createdWhileVisible = true;
bool g_controlsAliveAtDestroying = false;
int g_ticks = 0;
int g_otherTicks = 0;

// The log has no lock. It relies on the handlers running on the UI thread, which the worker test
// checks through g_handlerThread.
void Log(const std::string& s) {
  g_log.push_back(s);
  g_handlerThread = GetCurrentThreadId();
}
int Count(const std::string& s) {
  int n = 0;
  for (auto& e : g_log) n += e == s;
  return n;
}

// ---- window 101: one control of each kind ---------------------------------------------------

enum : int { kMain = 101, kModal = 102, kOther = 103, kFirst = 104, kSecond = 105 };
// Ids count up from 1, so kLabel is 1 and kOwnSize is 11. Control 0 in a Ref means the window
// itself and must stay free. kPicture here is a control id, while tk::kPicture is a property
// index; only the prefix tells them apart.
enum MainControl : int { kLabel = 1, kEdit, kButton, kCombo, kPicture, kShape, kInner, kTimer, kView, kHidden, kOwnSize };

void MainCreated(int) {
  Log("main.created");
  // Asked inside the handler, because by the time LoadWindow returns the window is already shown.
  g_createdWhileVisible = IsWindowVisible(tk::NativeHandle(Ref{kMain, 0})) != 0;
}
void MainDestroying(int) {
  Log("main.destroying");
  // Checks a native child handle and a caption read through the toolkit, so both the child window
  // and the toolkit's record of it must outlive this handler.
  g_controlsAliveAtDestroying = IsWindow(tk::NativeHandle(Ref{kMain, kButton})) != 0 &&
                                tk::GetProperty(Ref{kMain, kLabel}, tk::kCaption).text == "标签";
}
void MainMoved(int) { Log("main.moved"); }
void MainResized(int) { Log("main.resized"); }
void LabelDown(int) { Log("label.down"); }
void PictureDown(int) { Log("picture.down"); }
void ButtonClicked(int) { Log("button.clicked"); }
void ComboChanged(int) { Log("combo.changed"); }
void EditKey(int key) {
  Log("edit.key");
  g_keys.push_back(key);
}
// Counts without logging, so ticks neither fill g_log nor change g_handlerThread.
void TimerTick(int) { ++g_ticks; }
void ViewLoaded1(int) { Log("view.1"); }
void ViewLoaded4(int) { Log("view.4"); }

// The static is built on first use and the same object is returned after that, so the reference
// stays good for the rest of the run. kInner names kShape as its container, which makes its left 5
// and top 5 relative to the shape box. The timer gets no interval here; the message test sets one.
const tk::WindowDef& MainDef() {
  static const tk::WindowDef def{
      .id = kMain,
      .name = "main",
      .width = 400,
      .height = 300,
      .visible = true,
      .caption = "测试窗口",
      .events = {{tk::kEventCreated, MainCreated},
                 {tk::kEventDestroying, MainDestroying},
                 {tk::kEventMoved, MainMoved},
                 {tk::kEventResized, MainResized}},
      .controls = {
          {.id = kLabel, .name = "label", .kind = Kind::Label, .left = 10, .top = 10, .width = 80, .height = 16, .tag = 7,
           .caption = "标签", .textColor = 0xFFFFFF, .backColor = 0xFF00FF, .fontHeight = 12, .fontWeight = 700,
           .events = {{tk::kEventMouseDown, LabelDown}}},
          {.id = kEdit, .name = "edit", .kind = Kind::EditBox, .left = 10, .top = 40, .width = 120, .height = 22,
           .caption = "编辑", .events = {{tk::kEventKeyDown, EditKey}}},
          {.id = kButton, .name = "button", .kind = Kind::Button, .left = 140, .top = 40, .width = 60, .height = 22,
           .caption = "按钮", .events = {{tk::kEventClicked, ButtonClicked}}},
          {.id = kCombo, .name = "combo", .kind = Kind::ComboBox, .left = 210, .top = 40, .width = 80, .height = 20,
           .items = {"一", "二", "三"}, .selection = 0, .events = {{tk::kEventSelectionChanged, ComboChanged}}},
          {.id = kPicture, .name = "picture", .kind = Kind::PictureBox, .left = 10, .top = 80, .width = 40, .height = 30,
           .tag = 8, .events = {{tk::kEventMouseDown, PictureDown}}},
          {.id = kShape, .name = "shape", .kind = Kind::ShapeBox, .left = 100, .top = 80, .width = 100, .height = 60,
           .backColor = 0x00FF00},
          {.id = kInner, .name = "inner", .kind = Kind::Button, .left = 5, .top = 5, .width = 50, .height = 20,
           .caption = "内", .container = kShape, .events = {{tk::kEventClicked, ButtonClicked}}},
          {.id = kTimer, .name = "timer", .kind = Kind::Timer, .left = 300, .top = 100, .width = 24, .height = 24,
           .events = {{tk::kEventTick, TimerTick}}},
          {.id = kView, .name = "view", .kind = Kind::HtmlView, .left = 220, .top = 150, .width = 100, .height = 80,
           .events = {{tk::kEventPageLoaded1, ViewLoaded1}, {tk::kEventPageLoaded4, ViewLoaded4}}},
          {.id = kHidden, .name = "hidden", .kind = Kind::Label, .left = 10, .top = 150, .width = 50, .height = 16,
           .visible = false},
          {.id = kOwnSize, .name = "own size", .kind = Kind::PictureBox, .left = 10, .top = 180, .width = 40, .height = 30,
           .stretch = false},
      },
  };
  return def;
}

// ---- windows for loads and the loop -----------------------------------------------------------

enum OtherControl : int { kOtherTimer = 1 };
enum ModalControl : int { kModalButton = 1 };

// Set by the test straight after the modal LoadWindow returns, which lets ModalDestroying tell
// whether it ran before or after that point.
bool g_modalReturned = false;
bool g_modalDestroyedBeforeReturn = false;
bool g_ownerDisabledDuringModal = false;
// Counts only the OtherTick calls that find the modal window loaded. ModalTick uses it as its
// clock: at 2 it clicks the owner, at 8 it closes the modal window.
int g_ticksDuringModal = 0;

void ModalCreated(int) {
  Log("modal.created");
  // Keep clear of the owner's button so a click at it can only reach the owner.
  tk::MoveControl(Ref{kModal, 0}, 600, 400);
}
void ModalDestroying(int) {
  Log("modal.destroying");
  // Gives true when the window is destroyed from inside the load. Had the load returned first,
  // g_modalReturned would already be true and this would store false.
  g_modalDestroyedBeforeReturn = !g_modalReturned;
}
// Ticks while no modal window is loaded raise g_otherTicks alone. During a modal load each tick
// also overwrites the owner's state, so the test sees what the last such tick found.
void OtherTick(int) {
  ++g_otherTicks;
  if (tk::IsWindowLoaded(kModal)) {
    ++g_ticksDuringModal;
    g_ownerDisabledDuringModal = !IsWindowEnabled(tk::NativeHandle(Ref{kMain, 0}));
  }
}

const tk::WindowDef& ModalDef() {
  static const tk::WindowDef def{
      .id = kModal,
      .name = "modal",
      .width = 200,
      .height = 120,
      .visible = true,
      .caption = "模态",
      .events = {{tk::kEventCreated, ModalCreated}, {tk::kEventDestroying, ModalDestroying}},
      .controls = {{.id = kModalButton, .name = "ok", .kind = Kind::Button, .left = 10, .top = 10, .width = 60,
                    .height = 22, .caption = "确定"}},
  };
  return def;
}

const tk::WindowDef& OtherDef() {
  static const tk::WindowDef def{
      .id = kOther,
      .name = "other",
      .left = 500,
      .top = 50,
      .width = 160,
      .height = 100,
      .visible = true,
      .caption = "其他",
      .controls = {{.id = kOtherTimer, .name = "timer", .kind = Kind::Timer, .interval = 30,
                    .events = {{tk::kEventTick, OtherTick}}}},
  };
  return def;
}

void FirstCreated(int) { Log("first.created"); }
void FirstDestroying(int) { Log("first.destroying"); }
void SecondDestroying(int) { Log("second.destroying"); }
int g_firstTicks = 0;
// Runs on the first window's own 20 ms timer. Tick 2 destroys the second window, ticks 3 and 4 can
// arrive only if the loop is still dispatching, and tick 4 destroys the window that owns this
// timer from inside its handler. The exact comparisons make each destroy happen once.
void FirstTick(int) {
  ++g_firstTicks;
  // The second window goes first: the loop must go on; then the first window ends it.
  if (g_firstTicks == 2) tk::DestroyWindow(kSecond);
  if (g_firstTicks == 4) tk::DestroyWindow(kFirst);
}

const tk::WindowDef& FirstDef() {
  static const tk::WindowDef def{
      .id = kFirst,
      .name = "first",
      .width = 200,
      .height = 100,
      .visible = true,
      .caption = "第一",
      .events = {{tk::kEventCreated, FirstCreated}, {tk::kEventDestroying, FirstDestroying}},
      .controls = {{.id = 1, .name = "timer", .kind = Kind::Timer, .interval = 20,
                    .events = {{tk::kEventTick, FirstTick}}}},
  };
  return def;
}

// Has no timer of its own; FirstTick destroys it from the other window.
const tk::WindowDef& SecondDef() {
  static const tk::WindowDef def{
      .id = kSecond,
      .name = "second",
      .width = 200,
      .height = 100,
      .visible = true,
      .caption = "第二",
      .events = {{tk::kEventDestroying, SecondDestroying}},
  };
  return def;
}

// A 24-bit BMP of one colour.
Bytes SolidBmp(int w, int h, COLORREF color) {
  // BMP rows are padded to a multiple of 4 bytes. A width of 4 gives 12 bytes with no padding; a
  // width of 5 gives 15, rounded up to 16.
  const int stride = (w * 3 + 3) & ~3;
  // The pixels follow a 14-byte file header and a 40-byte info header. A 4 x 3 picture takes 54 +
  // 12 * 3 = 90 bytes.
  const int size = 54 + stride * h;
  // The zero fill also sets the fields not written below, among them the compression field, where
  // 0 means uncompressed.
  Bytes b(size, 0);
  // Writes the least significant byte first, as BMP headers need: 90 becomes 5A 00 00 00.
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  // Planes and bits per pixel are 16-bit fields. Only their low bytes are written, since the high
  // bytes are already 0.
  b[26] = 1;
  b[28] = 24;
  put32(34, stride * h);
  // A positive height means the rows are stored from the bottom up. With a single colour the order
  // makes no difference, but a pattern drawn here would come out upside down.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &b[54 + y * stride + x * 3];
      // BMP pixels are stored blue, green, red, while a COLORREF keeps red in its low byte.
      // RGB(255, 0, 0) is therefore written as 00 00 FF.
      p[0] = GetBValue(color);
      p[1] = GetGValue(color);
      p[2] = GetRValue(color);
    }
  return b;
}

// Gives each test the same start: the shared definitions registered again, and the log and most
// counters cleared. Windows left open by a test are destroyed afterwards. A test that registers a
// window id outside the shared five must destroy that window itself.
class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const tk::WindowDef* d : {&MainDef(), &ModalDef(), &OtherDef(), &FirstDef(), &SecondDef()})
      tk::RegisterWindow(*d);
    g_log.clear();
    g_keys.clear();
    g_ticks = g_otherTicks = g_firstTicks = g_ticksDuringModal = 0;
    g_modalReturned = g_modalDestroyedBeforeReturn = g_ownerDisabledDuringModal = false;
  }
  void TearDown() override {
    // The modal window goes first and the main window last, so a window is gone before the owner
    // it was loaded with. The destroying handlers still log here; the next SetUp clears that.
    for (int id : {kModal, kOther, kSecond, kFirst, kMain})
      if (tk::IsWindowLoaded(id)) tk::DestroyWindow(id);
    // Takes leftover messages off the queue, so they are not dispatched in the middle of the next
    // test.
    testgui::PumpPending();
  }
  // Handle of a control of the main window, or of the window itself for 0. It asks the toolkit on
  // each call, so a test that needs the handle after the window is destroyed has to keep a copy.
  static HWND H(int control) { return tk::NativeHandle(Ref{kMain, control}); }
};

TEST_F(ToolkitTest, BuildsControlsOfEveryKindWithCreatedBeforeShown) {
  ASSERT_TRUE(tk::LoadWindow(kMain));
  EXPECT_EQ(Count("main.created"), 1);
  EXPECT_FALSE(g_createdWhileVisible) << "the created handler runs before the window is shown";
  EXPECT_TRUE(IsWindowVisible(H(0)));

  struct Case {
    int control;
    Kind kind;
    const wchar_t* cls;  // nullptr: no check of the class
  };
  // A null class skips the class check where the toolkit does not have to use a standard Windows
  // control. The HTML view is left to its own test.
  const Case cases[] = {{kLabel, Kind::Label, nullptr},        {kEdit, Kind::EditBox, L"Edit"},
                        {kButton, Kind::Button, L"Button"},    {kCombo, Kind::ComboBox, L"ComboBox"},
                        {kPicture, Kind::PictureBox, nullptr}, {kShape, Kind::ShapeBox, nullptr},
                        {kInner, Kind::Button, L"Button"},     {kTimer, Kind::Timer, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    EXPECT_EQ(tk::KindOf(Ref{kMain, c.control}), c.kind);
    ASSERT_NE(H(c.control), nullptr);
    if (c.cls) {
      wchar_t cls[64] = L"";
      GetClassNameW(H(c.control), cls, 64);
      // Window class names do not depend on case, so the comparison ignores it.
      EXPECT_EQ(_wcsicmp(cls, c.cls), 0);
    }
  }
  EXPECT_EQ(H(kTimer), H(0)) << "a timer answers its window's handle";
  EXPECT_EQ(GetParent(H(kInner)), H(kShape)) << "a contained control lies in its container";
  // The position is measured from the container. Measured from the main window it would be 100 + 5
  // = 105.
  EXPECT_EQ(tk::GetProperty(Ref{kMain, kInner}, tk::kLeft).AsInt(), 5);

  wchar_t caption[64] = L"";
  GetWindowTextW(H(0), caption, 64);
  EXPECT_STREQ(caption, L"测试窗口") << "GBK captions become the right UTF-16";
  GetWindowTextW(H(kButton), caption, 64);
  EXPECT_STREQ(caption, L"按钮");

  EXPECT_EQ(tk::ControlByTag(kMain, 7).ref, (Ref{kMain, kLabel}));
  EXPECT_EQ(tk::ControlByTag(kMain, 7).kind, Kind::Label);
  EXPECT_EQ(tk::ControlByTag(kMain, 8).kind, Kind::PictureBox);
  EXPECT_EQ(tk::ControlByTag(kMain, 99).kind, Kind::None);
  EXPECT_EQ(tk::ControlByTag(kMain, 99).ref.control, 0);
  // SetUp has registered the modal window but nothing has loaded it, so the lookup must go by
  // loaded windows and not by definitions.
  EXPECT_EQ(tk::ControlByTag(kModal, 7).kind, Kind::None) << "no tags of a window that is not loaded";
}

TEST_F(ToolkitTest, PropertiesRoundTripByIndex) {
  ASSERT_TRUE(tk::LoadWindow(kMain));
  struct Case {
    Ref ref;
    int index;
    tk::Value value;
  };
  // The rows run in order on one window, and some later checks rest on what they leave behind:
  // border style 2 after 0, and the edit box's last caption. One index can mean different things
  // for different kinds: tk::kCaption on a timer is its interval, and tk::kPicture on a window is
  // its background colour.
  const Case cases[] = {
      {{kMain, 0}, tk::kCaption, "新标题"},
      {{kMain, 0}, tk::kLeft, 70},
      {{kMain, 0}, tk::kTop, 80},
      {{kMain, 0}, tk::kWidth, 420},
      {{kMain, 0}, tk::kHeight, 310},
      {{kMain, 0}, tk::kPicture, 0x123456},
      {{kMain, 0}, tk::kBorderStyle, 0},
      {{kMain, 0}, tk::kBorderStyle, 2},
      {{kMain, kLabel}, tk::kCaption, "中文字"},
      {{kMain, kLabel}, tk::kCaption, ""},
      {{kMain, kEdit}, tk::kCaption, "漫画标题"},
      {{kMain, kButton}, tk::kCaption, "名称搜索"},
      {{kMain, kButton}, tk::kLeft, 150},
      {{kMain, kButton}, tk::kTop, 45},
      {{kMain, kButton}, tk::kWidth, 70},
      {{kMain, kButton}, tk::kHeight, 24},
      {{kMain, kButton}, tk::kVisible, false},
      {{kMain, kHidden}, tk::kVisible, true},
      {{kMain, kCombo}, tk::kSelection, 2},
      {{kMain, kCombo}, tk::kSelection, -1},
      {{kMain, kCombo}, tk::kWidth, 90},
      {{kMain, kCombo}, tk::kHeight, 24},
      {{kMain, kTimer}, tk::kCaption, 0},
      {{kMain, kTimer}, tk::kLeft, 33},
      {{kMain, kView}, tk::kAddress, "http://127.0.0.1:1/none.htm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "control " << c.ref.control << " index " << c.index << " value "
                                    << c.value.AsText());
    EXPECT_TRUE(tk::SetProperty(c.ref, c.index, c.value));
    tk::Value got = tk::GetProperty(c.ref, c.index);
    // Comparing as text lets numbers, booleans and strings share one table.
    EXPECT_EQ(got.AsText(), c.value.AsText());
  }
  // Text that reads back through the platform's own UTF-16.
  wchar_t edit[64] = L"";
  // A wrong conversion applied in both directions would still pass the round trip above. Reading
  // the UTF-16 text directly catches that.
  GetWindowTextW(H(kEdit), edit, 64);
  EXPECT_STREQ(edit, L"漫画标题");
  EXPECT_EQ(GetWindowLongPtrW(H(0), GWL_STYLE) & WS_THICKFRAME, WS_THICKFRAME);
  tk::SetProperty(Ref{kMain, 0}, tk::kBorderStyle, 0);
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so a result of 0 means that neither
  // is left.
  EXPECT_EQ(GetWindowLongPtrW(H(0), GWL_STYLE) & WS_CAPTION, 0) << "border style 0 leaves no frame";
  // The combo's text (property 8) is its selected item.
  tk::SetProperty(Ref{kMain, kCombo}, tk::kSelection, 1);
  EXPECT_EQ(tk::GetProperty(Ref{kMain, kCombo}, tk::kCaption).text, "二");
  // A window that is not loaded has no properties.
  EXPECT_FALSE(tk::SetProperty(Ref{kModal, 0}, tk::kCaption, "x"));
  EXPECT_EQ(tk::GetProperty(Ref{kModal, 0}, tk::kWidth).AsInt(), 0);
  EXPECT_EQ(tk::NativeHandle(Ref{kModal, 0}), nullptr);
}

TEST_F(ToolkitTest, ComboItemsAndSelectionEvents) {
  ASSERT_TRUE(tk::LoadWindow(kMain));
  Ref combo{kMain, kCombo};
  EXPECT_EQ(tk::ListItemCount(combo), 3);
  EXPECT_EQ(tk::GetListItem(combo, 0), "一");
  EXPECT_EQ(tk::GetProperty(combo, tk::kSelection).AsInt(), 0);
  // Appending and then inserting at 0 turns the three items into five: the new first item, the
  // original three at 1 to 3, and the appended one at 4.
  tk::AppendListItem(combo, "四");
  tk::InsertListItem(combo, 0, "零");
  EXPECT_EQ(tk::ListItemCount(combo), 5);
  EXPECT_EQ(tk::GetListItem(combo, 0), "零");
  EXPECT_EQ(tk::GetListItem(combo, 4), "四");
  EXPECT_EQ(tk::GetListItem(combo, 5), "") << "past the end";
  EXPECT_EQ(tk::GetListItem(combo, -1), "");

  // From code: no event.
  tk::SetProperty(combo, tk::kSelection, 3);
  testgui::PumpPending();
  EXPECT_EQ(Count("combo.changed"), 0);

  // A person's choice: the list box sets the selection, then tells the parent.
  SendMessageW(H(kCombo), CB_SETCURSEL, 2, 0);
  SendMessageW(GetParent(H(kCombo)), WM_COMMAND, MAKEWPARAM(kCombo, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(H(kCombo)));
  EXPECT_EQ(Count("combo.changed"), 1);
  EXPECT_EQ(tk::GetProperty(combo, tk::kSelection).AsInt(), 2);

  tk::ClearListItems(combo);
  EXPECT_EQ(tk::ListItemCount(combo), 0);
  EXPECT_EQ(tk::GetProperty(combo, tk::kSelection).AsInt(), -1);
  EXPECT_EQ(tk::ListItemCount(Ref{kMain, kButton}), 0) << "a button has no items";
}

TEST_F(ToolkitTest, MessagesAPersonCausesReachTheirHandlers) {
  ASSERT_TRUE(tk::LoadWindow(kMain));
  testgui::PumpPending();
  const DWORD ui = GetCurrentThreadId();

  // BM_CLICK makes the button notify its parent as a real press does. SendMessageW on the same
  // thread returns after the handler has run, so the count can be checked without pumping.
  SendMessageW(H(kButton), BM_CLICK, 0, 0);
  EXPECT_EQ(Count("button.clicked"), 1);
  EXPECT_EQ(g_handlerThread, ui);
  // This button's parent is the shape box, so its click notification arrives there and has to be
  // passed on. Both buttons share ButtonClicked, which is why the count goes from 1 to 2.
  SendMessageW(H(kInner), BM_CLICK, 0, 0);
  EXPECT_EQ(Count("button.clicked"), 2) << "a button inside a shape box reaches its handler";

  SendMessageW(H(kLabel), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  // The release must not count as another press, so the pair still gives one event.
  SendMessageW(H(kLabel), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  EXPECT_EQ(Count("label.down"), 1);
  SendMessageW(H(kPicture), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  EXPECT_EQ(Count("picture.down"), 1);

  // Return is sent straight to the edit box and A goes through the queue, which covers both ways a
  // key can arrive. The sent key is handled first, so the expected order is 13, then A.
  SendMessageW(H(kEdit), WM_KEYDOWN, VK_RETURN, 0x001C0001);
  PostMessageW(H(kEdit), WM_KEYDOWN, 'A', 0x001E0001);
  // The result is not checked here: if the wait runs out, the comparison of g_keys below fails.
  testgui::PumpUntil([] { return g_keys.size() >= 2; }, 2000);
  EXPECT_EQ(g_keys, (std::vector<int>{13, 'A'}));

  // Timer: ticks while the interval is set, none once it is 0.
  tk::SetProperty(Ref{kMain, kTimer}, tk::kCaption, 15);
  EXPECT_TRUE(testgui::PumpUntil([] { return g_ticks >= 3; }, 3000));
  tk::SetProperty(Ref{kMain, kTimer}, tk::kCaption, 0);
  // Taken after the interval is set to 0. The other window's five ticks at 30 ms are nominally 150
  // ms, about ten intervals of this 15 ms timer, so a timer still running would show up as a
  // higher count.
  const int stopped = g_ticks;
  // Another window's timer measures time without sleeping: a few of its ticks pass.
  ASSERT_TRUE(tk::LoadWindow(kOther));
  EXPECT_TRUE(testgui::PumpUntil([] { return g_otherTicks >= 5; }, 3000));
  EXPECT_EQ(g_ticks, stopped) << "interval 0 stops the timer";

  // Moved and resized.
  g_log.clear();
  tk::MoveControl(Ref{kMain, 0}, 120, 90);
  EXPECT_EQ(Count("main.moved"), 1);
  EXPECT_EQ(Count("main.resized"), 0);
  // The position is repeated and only the size changes, so a resized event is expected here, where
  // the move above must raise none.
  tk::MoveControl(Ref{kMain, 0}, 120, 90, 450, 320);
  EXPECT_EQ(Count("main.resized"), 1);
  EXPECT_EQ(tk::GetProperty(Ref{kMain, 0}, tk::kLeft).AsInt(), 120);
  EXPECT_EQ(tk::GetProperty(Ref{kMain, 0}, tk::kWidth).AsInt(), 450);
  EXPECT_EQ(tk::GetProperty(Ref{kMain, 0}, tk::kHeight).AsInt(), 320);
  // Omitted values stay.
  tk::MoveControl(Ref{kMain, kButton}, 160);
  EXPECT_EQ(tk::GetProperty(Ref{kMain, kButton}, tk::kLeft).AsInt(), 160);
  // Top 40 and width 60 are the values from MainDef, which shows that the one-argument move left
  // them alone.
  EXPECT_EQ(tk::GetProperty(Ref{kMain, kButton}, tk::kTop).AsInt(), 40);
  EXPECT_EQ(tk::GetProperty(Ref{kMain, kButton}, tk::kWidth).AsInt(), 60);

  // About to be destroyed: the handler runs first, while the controls still exist.
  HWND main = H(0);
  // The handle was copied beforehand because H(0) no longer gives it once the window is unloaded.
  tk::DestroyWindow(kMain);
  EXPECT_EQ(Count("main.destroying"), 1);
  EXPECT_TRUE(g_controlsAliveAtDestroying);
  EXPECT_FALSE(IsWindow(main));
  EXPECT_FALSE(tk::IsWindowLoaded(kMain));
  tk::DestroyWindow(kMain);  // a second destroy does nothing
  EXPECT_EQ(Count("main.destroying"), 1);
}

TEST_F(ToolkitTest, FocusGoesToTheNamedControl) {
  ASSERT_TRUE(tk::LoadWindow(kMain));
  tk::FocusControl(Ref{kMain, kEdit});
  EXPECT_EQ(GetFocus(), H(kEdit));
  tk::FocusControl(Ref{kMain, kButton});
  EXPECT_EQ(GetFocus(), H(kButton));
  // The modal window is registered but not loaded, so the call has no control to go to and the
  // focus must stay on the button.
  tk::FocusControl(Ref{kModal, 1});  // not loaded: nothing happens
  EXPECT_EQ(GetFocus(), H(kButton));
}

TEST_F(ToolkitTest, ClosingByTheFrameRunsTheDestroyingHandler) {
  ASSERT_TRUE(tk::LoadWindow(kMain));
  // WM_CLOSE is what the frame's close button leads to. It must end in the same handler and the
  // same unloaded state as tk::DestroyWindow.
  SendMessageW(H(0), WM_CLOSE, 0, 0);
  EXPECT_EQ(Count("main.destroying"), 1);
  EXPECT_FALSE(tk::IsWindowLoaded(kMain));
}

// Counts windows by the main window's caption, so it works only while that caption is unchanged.
// The LPARAM carries a pointer to the caller's int. Returning TRUE keeps the enumeration going;
// FALSE would stop it at the first window.
BOOL CALLBACK CountMainWindows(HWND hwnd, LPARAM count) {
  wchar_t text[32] = L"";
  GetWindowTextW(hwnd, text, 32);
  if (wcscmp(text, L"测试窗口") == 0) ++*reinterpret_cast<int*>(count);
  return TRUE;
}

TEST_F(ToolkitTest, LoadingALoadedWindowKeepsOneWindow) {
  ASSERT_TRUE(tk::LoadWindow(kMain));
  HWND first = H(0);
  // Loading again reports success without building anything: the handle stays the same and the
  // created handler does not run a second time.
  EXPECT_TRUE(tk::LoadWindow(kMain));
  EXPECT_EQ(H(0), first);
  EXPECT_EQ(Count("main.created"), 1);
  int windows = 0;
  // An unchanged handle alone would not reveal a stray second window, so the thread's top-level
  // windows are counted too.
  EnumThreadWindows(GetCurrentThreadId(), CountMainWindows, reinterpret_cast<LPARAM>(&windows));
  EXPECT_EQ(windows, 1);
  EXPECT_FALSE(tk::LoadWindow(999)) << "an unknown window does not load";
}

// Clicks at a screen point as a person would, through the system's input queue.
void ClickAt(HWND control) {
  RECT rc;
  GetWindowRect(control, &rc);
  const int x = (rc.left + rc.right) / 2, y = (rc.top + rc.bottom) / 2;
  // Absolute mouse input runs from 0 to 65535 across the primary screen, whatever its size. On a
  // screen 1024 pixels wide, x = 512 becomes 512 * 65535 / 1023, rounded to 32800.
  const int ax = MulDiv(x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
  const int ay = MulDiv(y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  INPUT in[3] = {};
  for (INPUT& i : in) {
    i.type = INPUT_MOUSE;
    i.mi.dx = ax;
    i.mi.dy = ay;
  }
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
  in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
  // One call keeps the move, press and release together, with no other input between them. The
  // click goes to whatever window lies at that point, so the control must be visible and uncovered
  // there. It takes effect only once messages are dispatched, so the caller has to keep pumping.
  SendInput(3, in, sizeof(INPUT));
}

int g_clicksAtStart = 0;
// Must be called after OtherTick, which raises the counter it reads. The click goes out on tick 2
// and the window closes on tick 8, which leaves six ticks of 30 ms for a click that wrongly got
// through to appear in the log.
void ModalTick(int) {
  // Runs inside the modal load (from the other window's timer): try the owner, then close.
  if (!tk::IsWindowLoaded(kModal)) return;
  if (g_ticksDuringModal == 2) {
    g_clicksAtStart = Count("button.clicked");
    ClickAt(tk::NativeHandle(Ref{kMain, kButton}));
  }
  if (g_ticksDuringModal >= 8) tk::DestroyWindow(kModal);
}

TEST_F(ToolkitTest, ModalLoadReturnsAfterItsWindowIsDestroyedWhileOtherTimersTick) {
  ASSERT_TRUE(tk::LoadWindow(kMain));
  ASSERT_TRUE(tk::LoadWindow(kOther));
  testgui::PumpPending();
  // The same click reaches the owner when no modal window is open.
  ClickAt(H(kButton));
  // Shows that injected clicks work at all. Without this, the count of 0 during the modal phase
  // could just mean that no click arrived anywhere.
  ASSERT_TRUE(testgui::PumpUntil([] { return Count("button.clicked") == 1; }, 3000))
      << "a click through the input queue reaches the button";

  // The other window's timer drives the modal phase: OtherTick counts and checks the owner,
  // the main window's timer handler (bound to TimerTick) is not used here.
  static tk::WindowDef other = OtherDef();
  other.controls[0].events = {{tk::kEventTick, [](int a) {
                                 OtherTick(a);
                                 ModalTick(a);
                               }}};
  // The loaded window was built with the old handler, so it has to go before the changed
  // definition is registered and loaded.
  tk::DestroyWindow(kOther);
  tk::RegisterWindow(other);
  ASSERT_TRUE(tk::LoadWindow(kOther));

  g_log.clear();
  // Blocks here until ModalTick destroys the modal window, so everything the checks below look at
  // happens inside this call. The log was cleared just before, which leaves only clicks made
  // during the modal phase to be counted.
  const bool loaded = tk::LoadWindow(kModal, kMain, true);
  g_modalReturned = true;
  EXPECT_TRUE(loaded);
  EXPECT_FALSE(tk::IsWindowLoaded(kModal));
  EXPECT_TRUE(g_modalDestroyedBeforeReturn) << "the modal load returns only after its window is gone";
  EXPECT_GE(g_ticksDuringModal, 8) << "another window's timer kept ticking meanwhile";
  EXPECT_TRUE(g_ownerDisabledDuringModal);
  EXPECT_EQ(Count("button.clicked"), 0) << "the owner took no click while the modal window was open";
  EXPECT_TRUE(IsWindowEnabled(H(0))) << "the owner takes input again";
  // Registers the plain definition again, so the copy with the ModalTick handler does not stay
  // behind.
  tk::RegisterWindow(OtherDef());
}

// The update check's pattern: the first tick of a timer opens a modal window and stays inside
// that load; the same timer's next tick, delivered meanwhile, closes it.
enum : int { kTicking = 108 };
// Raised before the first tick enters the modal load, so the nested call of the same handler sees
// 2.
int g_sameTimerTicks = 0;
bool g_secondTickInsideModal = false;
// Tick 1 blocks inside LoadWindow. Tick 2 arrives through the modal loop, notes that the window is
// open, destroys it and stops the timer. Only then does tick 1 go on, stop the timer again and
// log. The local copy of the count matters because the global has already moved to 2 by the time
// tick 1 resumes.
void SameTimerTick(int) {
  const int tick = ++g_sameTimerTicks;
  if (tick == 1) {
    tk::LoadWindow(kModal, kTicking, true);
    tk::SetProperty(Ref{kTicking, 1}, tk::kCaption, 0);
    Log("first tick returned");
  } else if (tick == 2) {
    g_secondTickInsideModal = tk::IsWindowLoaded(kModal);
    tk::DestroyWindow(kModal);
    tk::SetProperty(Ref{kTicking, 1}, tk::kCaption, 0);
  }
}

TEST_F(ToolkitTest, ATimerKeepsTickingInsideAModalLoadItsOwnTickStarted) {
  static const tk::WindowDef ticking{
      .id = kTicking, .name = "ticking", .width = 200, .height = 100, .visible = false,
      .controls = {{.id = 1, .name = "timer", .kind = Kind::Timer, .interval = 20,
                    .events = {{tk::kEventTick, SameTimerTick}}}}};
  tk::RegisterWindow(ticking);
  g_sameTimerTicks = 0;
  g_secondTickInsideModal = false;
  ASSERT_TRUE(tk::LoadWindow(kTicking));  // hidden, like the start-up window
  EXPECT_TRUE(testgui::PumpUntil([] { return Count("first tick returned") == 1; }, 5000));
  EXPECT_TRUE(g_secondTickInsideModal);
  // A count of 1 would mean the timer was held back during its own handler, and 3 that setting the
  // interval to 0 did not stop it.
  EXPECT_EQ(g_sameTimerTicks, 2) << "the timer stopped after the second tick";
  EXPECT_FALSE(tk::IsWindowLoaded(kModal));
  // TearDown does not know this id, so the test destroys the window itself.
  tk::DestroyWindow(kTicking);
}

TEST_F(ToolkitTest, DestroyingTheFirstWindowEndsTheMessageLoop) {
  // Nothing loaded: the loop has nothing to wait for.
  tk::RunMessageLoop();
  // The load order matters: the window loaded first is the one whose end stops the loop, even
  // though another was loaded after it.
  ASSERT_TRUE(tk::LoadWindow(kFirst));
  ASSERT_TRUE(tk::LoadWindow(kSecond));
  // Returns only when FirstTick destroys the first window on its fourth tick. If the loop did not
  // end there, the test would hang and not fail.
  tk::RunMessageLoop();
  EXPECT_FALSE(tk::IsWindowLoaded(kFirst));
  EXPECT_EQ(g_firstTicks, 4) << "the loop went on after the second window and ended with the first";
  // These two are assertions because the comparison below needs both entries: std::find gives
  // end() for a missing one, and the order would then mean nothing.
  ASSERT_EQ(Count("second.destroying"), 1);
  ASSERT_EQ(Count("first.destroying"), 1);
  EXPECT_LT(std::find(g_log.begin(), g_log.end(), "second.destroying"),
            std::find(g_log.begin(), g_log.end(), "first.destroying"));
}

TEST_F(ToolkitTest, WorkerThreadCallsAreCarriedOutOnTheUiThread) {
  ASSERT_TRUE(tk::LoadWindow(kMain));
  const DWORD ui = GetCurrentThreadId();
  // Polled by the UI thread while the worker runs, so it has to be atomic. The plain variables
  // around it are written by the worker and read only after join, which orders those accesses.
  std::atomic<bool> done{false};
  std::string readBack;
  int count = 0;
  DWORD worker = 0;
  std::thread t([&] {
    worker = GetCurrentThreadId();
    tk::SetProperty(Ref{kMain, kLabel}, tk::kCaption, "工作线程");
    tk::MoveControl(Ref{kMain, 0}, 90, 60);  // its moved handler runs, on the UI thread
    tk::AppendListItem(Ref{kMain, kCombo}, "线程");
    count = tk::ListItemCount(Ref{kMain, kCombo});
    readBack = tk::GetProperty(Ref{kMain, kLabel}, tk::kCaption).text;
    tk::ProcessPendingEvents();  // off the UI thread: nothing
    done = true;
  });
  // The UI thread has to pump while the worker runs, because the worker's calls are carried out
  // here. Joining first would leave each thread waiting for the other.
  EXPECT_TRUE(testgui::PumpUntil([&] { return done.load(); }, 5000));
  t.join();
  EXPECT_EQ(readBack, "工作线程");
  // The three items from MainDef plus the appended one. The count is asked for right after the
  // append, so the append must be finished when its call returns.
  EXPECT_EQ(count, 4);
  EXPECT_GE(Count("main.moved"), 1);
  EXPECT_EQ(g_handlerThread, ui);
  EXPECT_NE(worker, ui);
  EXPECT_EQ(tk::UiThreadId(), ui);

  // A worker can close a window too; the destroying handler runs on the UI thread.
  std::thread closer([] { tk::DestroyWindow(kMain); });
  // The same rule holds for closing: pump until the window is gone, and join only after that.
  EXPECT_TRUE(testgui::PumpUntil([] { return !tk::IsWindowLoaded(kMain); }, 5000));
  closer.join();
  EXPECT_EQ(g_handlerThread, ui);
}

TEST_F(ToolkitTest, PictureBoxShowsImageBytesAndNothingForOtherBytes) {
  ASSERT_TRUE(tk::LoadWindow(kMain));
  Ref picture{kMain, kPicture};
  // The picture box definition sets no back colour, so the system's button face colour is expected
  // wherever no picture is drawn.
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  testgui::PumpPending();
  EXPECT_EQ(testgui::ClientPixel(H(kPicture), 20, 15), face) << "no picture: the window's colour";

  const Bytes red = SolidBmp(4, 3, RGB(255, 0, 0));
  ASSERT_TRUE(tk::SetProperty(picture, tk::kPicture, red));
  EXPECT_EQ(tk::GetProperty(picture, tk::kPicture).bytes, red);
  // UpdateWindow has the pending paint carried out at once, so the pixels can be read without
  // pumping.
  UpdateWindow(H(kPicture));
  // Scaled to the box: even the far corner is red.
  EXPECT_EQ(testgui::ClientPixel(H(kPicture), 20, 15), RGB(255, 0, 0));
  // The box is 40 x 30 and the picture 4 x 3, so it is enlarged ten times and its last pixel
  // covers this point.
  EXPECT_EQ(testgui::ClientPixel(H(kPicture), 38, 28), RGB(255, 0, 0));

  // At its own size: the picture's 4 x 3 pixels from the top-left, the rest the background.
  ASSERT_TRUE(tk::SetProperty(Ref{kMain, kOwnSize}, tk::kPicture, red));
  UpdateWindow(H(kOwnSize));
  EXPECT_EQ(testgui::ClientPixel(H(kOwnSize), 1, 1), RGB(255, 0, 0));
  // The last pixel of the unscaled 4 x 3 picture; the two points after it lie outside the picture.
  EXPECT_EQ(testgui::ClientPixel(H(kOwnSize), 3, 2), RGB(255, 0, 0));
  EXPECT_EQ(testgui::ClientPixel(H(kOwnSize), 6, 5), face);
  EXPECT_EQ(testgui::ClientPixel(H(kOwnSize), 30, 20), face);

  const Bytes junk = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'};
  // Setting bytes that are no picture still succeeds. Only the drawing differs: the red picture
  // must be gone and not left standing.
  ASSERT_TRUE(tk::SetProperty(picture, tk::kPicture, junk));
  UpdateWindow(H(kPicture));
  EXPECT_EQ(testgui::ClientPixel(H(kPicture), 20, 15), face) << "bytes that are no picture show nothing";
  ASSERT_TRUE(tk::SetProperty(picture, tk::kPicture, Bytes()));
  EXPECT_TRUE(tk::GetProperty(picture, tk::kPicture).bytes.empty());

  // The label paints its own colours: magenta shows through a colour-keyed parent.
  EXPECT_EQ(testgui::ClientPixel(H(kLabel), 78, 14), RGB(255, 0, 255));
  // The shape box is filled; the window background follows property 10.
  EXPECT_EQ(testgui::ClientPixel(H(kShape), 90, 50), RGB(0, 255, 0));
  tk::SetProperty(Ref{kMain, 0}, tk::kPicture, 0xFF00FF);
  UpdateWindow(H(0));
  // Both points lie outside the controls, so they show the window's own background.
  EXPECT_EQ(testgui::ClientPixel(H(0), 380, 250), RGB(255, 0, 255));
  EXPECT_EQ(testgui::ClientPixel(H(0), 5, 5), RGB(255, 0, 255));
}

TEST_F(ToolkitTest, HtmlViewRaisesBothLoadEventsAfterNavigating) {
  ASSERT_TRUE(tk::LoadWindow(kMain));
  HWND view = H(kView);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(GetParent(view), H(0));
  EXPECT_EQ(tk::GetProperty(Ref{kMain, kView}, tk::kWidth).AsInt(), 100);

  char dir[MAX_PATH] = "";
  GetCurrentDirectoryA(MAX_PATH, dir);
  const std::string path = std::string(dir) + "\\toolkit_view_page.htm";
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  const char page[] = "<html><body><p id=x>页面</p></body></html>";
  DWORD written = 0;
  // The size less 1 leaves out the terminating zero, so the file holds only the page.
  WriteFile(f, page, sizeof(page) - 1, &written, nullptr);
  // The file was opened without sharing, so it has to be closed before the view can read it.
  CloseHandle(f);

  tk::NavigateWebView(Ref{kMain, kView}, path);
  EXPECT_TRUE(testgui::PumpUntil([] { return Count("view.1") >= 1 && Count("view.4") >= 1; }, 10000));
  EXPECT_EQ(tk::GetProperty(Ref{kMain, kView}, tk::kAddress).text, path);
  EXPECT_EQ(g_handlerThread, GetCurrentThreadId());
  // Either event may come more than once, so the order is judged by the first entry of each.
  const auto first1 = std::find(g_log.begin(), g_log.end(), "view.1");
  const auto first4 = std::find(g_log.begin(), g_log.end(), "view.4");
  EXPECT_LT(first1, first4) << "event 1, then event 4";
  DeleteFileA(path.c_str());
}

// A layered window colour-keyed on magenta, over a blue window: a magenta label and a magenta
// shape box show the window behind; a white label stays white.
enum : int { kBehind = 106, kKeyed = 107 };
// Runs before the window is shown, so it is colour-keyed from its first appearance. The layered
// style has to be set before the attributes, or that call fails. Only LWA_COLORKEY is passed, so
// the alpha value of 200 has no effect.
void KeyedCreated(int) {
  HWND h = tk::NativeHandle(Ref{kKeyed, 0});
  SetWindowLongA(h, GWL_EXSTYLE, GetWindowLongA(h, GWL_EXSTYLE) | WS_EX_LAYERED);
  SetLayeredWindowAttributes(h, 0xFF00FF, 200, LWA_COLORKEY);
}

// Reads the screen and not the window's own DC, because only the screen shows what lies behind a
// colour-keyed pixel. The point is given in the control's client coordinates, and the control must
// not be covered by another window.
COLORREF ScreenPixel(HWND control, int x, int y) {
  POINT pt{x, y};
  ClientToScreen(control, &pt);
  HDC screen = GetDC(nullptr);
  COLORREF c = GetPixel(screen, pt.x, pt.y);
  ReleaseDC(nullptr, screen);
  return c;
}

TEST_F(ToolkitTest, MagentaShowsThroughAColourKeyedLayeredWindow) {
  // Colours keep red in the low byte, so 0xFF0000 is blue. Position and size match the keyed
  // window, so there is blue behind each point that is read.
  static const tk::WindowDef behind{.id = kBehind, .name = "behind", .left = 600, .top = 300, .width = 200,
                                    .height = 150, .visible = true, .borderStyle = 0, .backColor = 0xFF0000};
  static const tk::WindowDef keyed{
      .id = kKeyed, .name = "keyed", .left = 600, .top = 300, .width = 200, .height = 150, .visible = true,
      .borderStyle = 0, .backColor = 0xFF00FF, .events = {{tk::kEventCreated, KeyedCreated}},
      .controls = {
          {.id = 1, .name = "magenta", .kind = Kind::Label, .left = 10, .top = 10, .width = 60, .height = 20,
           .caption = "透", .textColor = 0xFFFFFF, .backColor = 0xFF00FF},
          {.id = 2, .name = "white", .kind = Kind::Label, .left = 100, .top = 10, .width = 60, .height = 20,
           .backColor = 0xFFFFFF},
          {.id = 3, .name = "shape", .kind = Kind::ShapeBox, .left = 10, .top = 60, .width = 60, .height = 30,
           .backColor = 0xFF00FF},
      }};
  tk::RegisterWindow(behind);
  tk::RegisterWindow(keyed);
  ASSERT_TRUE(tk::LoadWindow(kBehind));
  ASSERT_TRUE(tk::LoadWindow(kKeyed));
  HWND top = tk::NativeHandle(Ref{kKeyed, 0});
  // Puts the keyed window in front of the blue one, since the readings depend on that order.
  SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  const COLORREF blue = RGB(0, 0, 255);
  HWND magenta = tk::NativeHandle(Ref{kKeyed, 1});
  HWND white = tk::NativeHandle(Ref{kKeyed, 2});
  HWND shape = tk::NativeHandle(Ref{kKeyed, 3});
  // Waits until the white label is on the screen and the shape's point is no longer black, so that
  // the readings are not taken before the windows are drawn.
  EXPECT_TRUE(testgui::PumpUntil(
      [&] { return ScreenPixel(white, 30, 10) == RGB(255, 255, 255) && ScreenPixel(shape, 30, 15) != 0; }, 3000));
  EXPECT_EQ(ScreenPixel(magenta, 55, 15), blue);
  EXPECT_EQ(ScreenPixel(shape, 30, 15), blue);
  EXPECT_EQ(ScreenPixel(top, 190, 140), blue) << "the window's own magenta background too";
  tk::DestroyWindow(kKeyed);
  tk::DestroyWindow(kBehind);
}

// A skin subclasses windows with the A functions and passes messages on with CallWindowProcA.
LONG_PTR g_previousProc = 0;
// A count above 0 proves that the messages really passed through the subclass, so the other checks
// were not met by going around it.
int g_subclassMessages = 0;
// The previous procedure has to be called through CallWindowProcA. What SetWindowLongA returned
// may be a special handle and not a plain function address, so a direct call could crash.
LRESULT CALLBACK AnsiSubclass(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ++g_subclassMessages;
  return CallWindowProcA(reinterpret_cast<WNDPROC>(g_previousProc), h, msg, wp, lp);
}

TEST_F(ToolkitTest, AWindowSubclassedWithTheAFunctionsKeepsItsEventsAndCaption) {
  ASSERT_TRUE(tk::LoadWindow(kMain));
  g_subclassMessages = 0;
  // Setting the procedure with the A function makes Windows treat the window as ANSI and convert
  // text messages on the way. The caption below must survive that conversion.
  g_previousProc = SetWindowLongA(H(0), GWL_WNDPROC, reinterpret_cast<LONG_PTR>(AnsiSubclass));
  ASSERT_NE(g_previousProc, 0);
  tk::SetProperty(Ref{kMain, 0}, tk::kCaption, "欢迎使用");
  EXPECT_EQ(tk::GetProperty(Ref{kMain, 0}, tk::kCaption).text, "欢迎使用");
  SendMessageW(H(kButton), BM_CLICK, 0, 0);
  EXPECT_EQ(Count("button.clicked"), 1);
  tk::MoveControl(Ref{kMain, 0}, 61, 62);
  EXPECT_GE(Count("main.moved"), 1);
  EXPECT_GT(g_subclassMessages, 0);
  // The window is destroyed while still subclassed, so the destroying event has to get through the
  // foreign procedure too.
  tk::DestroyWindow(kMain);
  EXPECT_EQ(Count("main.destroying"), 1);
}

TEST_F(ToolkitTest, MessageBoxAnswersThroughItsSeam) {
  // Static, so the lambda can write to them without a capture.
  static std::string seen;
  static bool seenOkCancel = false;
  tk::SetMessageBoxHook([](const Text& text, bool okCancel) {
    seen = text;
    seenOkCancel = okCancel;
    return 1;
  });
  EXPECT_EQ(tk::ShowMessageBox("是否退出程序?", true), 1);
  EXPECT_EQ(seen, "是否退出程序?");
  EXPECT_TRUE(seenOkCancel);
  // Removes the hook, so later message box calls in the same run are not answered by this test's
  // lambda.
  tk::SetMessageBoxHook(nullptr);
}

TEST_F(ToolkitTest, TextConversionUsesGbkWhateverTheCodePage) {
  // The expected values are literals and no window is loaded, so this checks the conversion
  // functions on their own.
  EXPECT_EQ(tk::Widen("漫画"), std::wstring(L"漫画"));
  EXPECT_EQ(tk::Narrow(L"动画片"), Text("动画片"));
  EXPECT_EQ(tk::Widen(""), std::wstring());
  EXPECT_GT(tk::ScreenWidth(), 0);
  EXPECT_GT(tk::ScreenHeight(), 0);
}

}  // namespace
