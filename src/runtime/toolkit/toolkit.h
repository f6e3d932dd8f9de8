// The window toolkit: windows and controls built from definitions, properties by index,
// events delivered to bound handlers on the UI thread, modal and modeless loads, the
// message loop.
//
// Texts are GBK; they become UTF-16 (code page 936) only at the platform calls, so captions
// show right whatever the system's code page. The UI thread is the thread that first uses
// the toolkit; calls from any other thread are carried out on the UI thread (a synchronous
// SendMessage to a hidden toolkit window), so no control is touched off its thread. Such a
// call waits until the UI thread takes messages: the UI thread must never wait for a worker
// (join, or a lock the worker holds across a toolkit call).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "runtime/text/text.h"

namespace tk {

enum class Kind { None, Window, Label, EditBox, PictureBox, ComboBox, Button, ShapeBox, Timer, HtmlView };

// A window or a control: control 0 names the window itself.
struct Ref {
  int window = 0;
  int control = 0;
  friend bool operator==(const Ref&, const Ref&) = default;
};

// A property value: an integer, a text or bytes. Reading a text-valued property as an
// integer (or the other way) converts: AsInt parses the text, AsText writes the decimal.
struct Value {
  enum class Type { Integer, Text, Bytes };
  Type type = Type::Integer;
  int64_t integer = 0;
  Text text;
  Bytes bytes;

  Value() = default;
  Value(int v) : type(Type::Integer), integer(v) {}
  Value(unsigned v) : type(Type::Integer), integer(v) {}
  Value(long v) : type(Type::Integer), integer(v) {}
  Value(unsigned long v) : type(Type::Integer), integer(static_cast<int64_t>(v)) {}
  Value(long long v) : type(Type::Integer), integer(v) {}
  Value(bool v) : type(Type::Integer), integer(v ? 1 : 0) {}
  Value(const Text& v) : type(Type::Text), text(v) {}
  Value(Text&& v) : type(Type::Text), text(std::move(v)) {}
  Value(const char* v) : type(Type::Text), text(v ? v : "") {}
  Value(const Bytes& v) : type(Type::Bytes), bytes(v) {}
  Value(Bytes&& v) : type(Type::Bytes), bytes(std::move(v)) {}

  int AsInt() const;
  Text AsText() const;
  bool AsBool() const { return AsInt() != 0; }
};

// Property indexes.
inline constexpr int kLeft = 0, kTop = 1, kWidth = 2, kHeight = 3, kVisible = 5;
inline constexpr int kCaption = 8;      // window caption, label/edit/button text; timer interval (ms, 0 stops)
inline constexpr int kBorderStyle = 9;  // window: 0 none, 1 fixed single, 2 sizable
inline constexpr int kPicture = 10;     // picture box: image bytes; window: background colour (COLORREF)
inline constexpr int kAddress = 11;     // HTML view address (setting it navigates)
inline constexpr int kSelection = 19;   // combo selection, 0-based, -1 none; set from code raises no event

// Event numbers.
inline constexpr int kEventCreated = 0;  // window created; button clicked; combo selection changed; timer tick
inline constexpr int kEventClicked = 0, kEventSelectionChanged = 0, kEventTick = 0;
inline constexpr int kEventPageLoaded1 = 1, kEventPageLoaded4 = 4;  // HTML view
inline constexpr int kEventDestroying = 2, kEventMoved = 3, kEventResized = 4;  // window
inline constexpr int kEventMouseDown = -1;  // label, picture box: left button pressed
inline constexpr int kEventKeyDown = -9;    // edit box: key down, argument = key code

// A handler takes one argument: 0, or the key code for event -9.
using Handler = void (*)(int argument);

struct EventBinding {
  int event = 0;
  Handler handler = nullptr;
};

inline constexpr int kNoColor = -1;
using PictureSource = const Bytes& (*)();

// A control of a window definition. Designated initialisers keep definitions readable;
// whatever is left out takes the toolkit's default.
struct ControlDef {
  int id = 0;                // 1.. within its window
  const char* name = "";     // the control's name (GBK), for messages and tests
  Kind kind = Kind::None;
  int left = 0, top = 0, width = 0, height = 0;  // inside the window's client area or the container
  int tag = 0;               // 0: no tag
  bool visible = true;
  Text caption{};            // label/edit/button text
  TextList items{};           // combo box items
  int selection = -1;        // combo box selection at load
  int textColor = kNoColor;  // COLORREF or kNoColor
  int backColor = kNoColor;
  int fontHeight = 0;        // character height in pixels, 0: the toolkit's default font
  int fontWeight = 400;      // FW_NORMAL / FW_BOLD
  int container = 0;         // id of the containing shape or picture box; 0: the window
  int interval = 0;          // timer interval in ms at load (0 stopped)
  PictureSource picture = nullptr;  // stored picture of a picture box
  bool stretch = true;       // picture shown scaled to the box (true) or at its own size
  bool multiline = false;    // edit box wraps its text
  bool border = true;        // edit box drawn with a border
  std::vector<EventBinding> events{};
};

struct WindowDef {
  int id = 0;
  const char* name = "";
  int left = 50, top = 50, width = 0, height = 0;  // outer size
  bool visible = false;       // shown when loaded
  Text caption{};
  int borderStyle = 1;        // property 9 at load
  int backColor = kNoColor;   // property 10 at load; kNoColor: the system's face colour
  std::vector<EventBinding> events{};
  std::vector<ControlDef> controls{};
};

// Makes a definition known to LoadWindow (by its id). Registering the same id again
// replaces the definition; the definition must outlive the registration.
void RegisterWindow(const WindowDef& definition);
const WindowDef* FindWindowDef(int window);

// Builds the window, runs its created handler, shows it when visible at load. A loaded
// window stays the one window (the call returns true and does nothing else). Modal: returns
// only after the window is destroyed; the owner takes no input meanwhile, and events of
// other windows, timer ticks included, keep arriving. parent 0: no owner.
bool LoadWindow(int window, int parent = 0, bool modal = false);
bool IsWindowLoaded(int window);
// Runs the about-to-be-destroyed handler, then destroys the window. Destroying the first
// window (the one loaded while no other was) ends RunMessageLoop; destroyed while the loop
// runs, it ends the program (see ProgramLeft).
void DestroyWindow(int window);

Value GetProperty(Ref ref, int index);
bool SetProperty(Ref ref, int index, const Value& value);
inline Value GetProperty(int window, int control, int index) { return GetProperty(Ref{window, control}, index); }
inline bool SetProperty(int window, int control, int index, const Value& value) {
  return SetProperty(Ref{window, control}, index, value);
}

struct TaggedControl {
  Ref ref;                 // control 0 when no control has the tag
  Kind kind = Kind::None;
};
TaggedControl ControlByTag(int window, int tag);
Kind KindOf(Ref ref);
// The window or control's native handle; a timer answers its window's; 0 when not loaded.
HWND NativeHandle(Ref ref);

// Omitted values stay as they are. For a window, left and top are screen pixels.
void MoveControl(Ref ref, int left, std::optional<int> top = std::nullopt,
                 std::optional<int> width = std::nullopt, std::optional<int> height = std::nullopt);
void FocusControl(Ref ref);
void RedrawControl(Ref ref);

// Combo box items, 0-based.
Text GetListItem(Ref combo, int index);
int ListItemCount(Ref combo);
void AppendListItem(Ref combo, const Text& text);
void InsertListItem(Ref combo, int index, const Text& text);
void ClearListItems(Ref combo);

// A modal message box with the toolkit's default title: 0 when OK, 1 otherwise. `answered`
// gets the same answer once, as soon as the box is answered: before the call returns when a
// handler that the box's loop delivered is still running (the call itself returns only once
// that handler has). Once the program has been left, a box still up is closed as if
// cancelled and no new one is shown (the call answers 1 at once).
int ShowMessageBox(const Text& text, bool okCancel = false, const std::function<void(int)>& answered = nullptr);
// Tests answer message boxes through this seam; nullptr restores the real box.
using MessageBoxHook = int (*)(const Text& text, bool okCancel);
void SetMessageBoxHook(MessageBoxHook hook);

// Runs the unit on the UI thread and returns when it has run: directly there, through one
// synchronous call from any other thread. Its steps run back to back: no other event of the
// UI thread comes between them (unless a step itself waits for events), so a worker's
// result checked and written inside one unit cannot meet a window replaced halfway.
void RunOnUiThread(const std::function<void()>& unit);

// Dispatches the UI thread's waiting messages, then returns. Off the UI thread: nothing.
void ProcessPendingEvents();
LRESULT SendWindowMessage(Ref window, UINT message, WPARAM wParam, LPARAM lParam);
int ScreenWidth();
int ScreenHeight();
// The system's visual style (common controls 6) for the caller's windows.
void EnableVisualStyle();
void NavigateWebView(Ref view, const Text& address);
// Runs until the first window is destroyed (returns at once when none is loaded).
void RunMessageLoop();
// True from the moment the first window goes while RunMessageLoop runs: the program has been
// left. From then on LoadWindow loads nothing and answers false, RunMessageLoop returns at
// once, message boxes close as cancelled, and whatever waits for the network on the UI thread
// is to give up. Any thread.
bool ProgramLeft();
// Forgets that the program was left, so a test program can run another program lifetime.
void StartAnew();

// Facts for tests and diagnostics.
bool OnUiThread();
DWORD UiThreadId();
const ControlDef* FindControlDef(Ref ref);

}  // namespace tk
