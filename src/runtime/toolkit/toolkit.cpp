// The window toolkit over Win32 (W functions; texts converted from GBK at the boundary).
//
// Records live in maps keyed by window id; every entry point looks its window up again, so
// a handler that destroys its own window (or another) leaves nothing dangling behind it.
#include "runtime/toolkit/toolkit.h"

#include <commctrl.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

#include "runtime/htmlview/html_view.h"
#include "runtime/toolkit/picture.h"
#include "runtime/toolkit/toolkit_internal.h"

namespace tk {

// ---- values -------------------------------------------------------------------------------

int Value::AsInt() const {
  // A text is read as far as its leading digits go: "12px" gives 12 and "abc" gives 0. Byte arrays
  // have no number and give 0.
  switch (type) {
    case Type::Integer:
      return static_cast<int>(integer);
    case Type::Text:
      return static_cast<int>(std::strtoll(text.c_str(), nullptr, 10));
    case Type::Bytes:
      return 0;
  }
  return 0;
}

Text Value::AsText() const {
  switch (type) {
    case Type::Integer:
      return std::to_string(integer);
    case Type::Text:
      return text;
    case Type::Bytes:
      // Zero bytes inside the array are kept; this does not stop at the first one as ToText does.
      return Text(bytes.begin(), bytes.end());
  }
  return Text();
}

// ---- GBK <-> UTF-16 -------------------------------------------------------------------------

std::wstring Widen(const Text& text) {
  // The first call measures and the second converts. An empty text must return before that,
  // because the API treats a length of 0 as an error. With the length passed explicitly no
  // terminator is counted, and zero bytes inside the text survive.
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(936, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring w(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(936, 0, text.data(), static_cast<int>(text.size()), w.data(), n);
  return w;
}

Text Narrow(const std::wstring& text) {
  if (text.empty()) return Text();
  // Code page 936 is GBK. A character it cannot hold is replaced by the system's default
  // character, so narrowing and widening again may not give back the same text.
  int n = WideCharToMultiByte(936, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  Text t(n > 0 ? n : 0, '\0');
  if (n > 0) WideCharToMultiByte(936, 0, text.data(), static_cast<int>(text.size()), t.data(), n, nullptr, nullptr);
  return t;
}

namespace {

// ---- records --------------------------------------------------------------------------------

constexpr wchar_t kWindowClass[] = L"FablewickToolkitWindow";
constexpr wchar_t kLabelClass[] = L"FablewickToolkitLabel";
constexpr wchar_t kPictureClass[] = L"FablewickToolkitPicture";
constexpr wchar_t kShapeClass[] = L"FablewickToolkitShape";
constexpr wchar_t kHostClass[] = L"FablewickToolkitHost";
constexpr UINT kCallMessage = WM_APP + 0x2A1;  // lParam: std::function<void()>*
// The offset keeps the timers of controls apart from other timers on the same window. Control 5
// uses timer id 0x7005, and WM_TIMER subtracts the base again to find the control.
constexpr UINT_PTR kTimerBase = 0x7000;         // timer id = base + control id

// Owns one GDI font and deletes it with the record. Copying is barred because two owners would
// delete the same font twice. An empty handle means the shared default font, which this type never
// holds.
struct FontHandle {
  HFONT font = nullptr;
  FontHandle() = default;
  FontHandle(const FontHandle&) = delete;
  FontHandle& operator=(const FontHandle&) = delete;
  ~FontHandle() {
    if (font) DeleteObject(font);
  }
};

// Keeps one solid brush and makes a new one only when another colour is asked for. The WM_CTLCOLOR
// answers return this brush to the system, which does not take it over, so it has to outlive the
// message; a brush made for each message would leak.
struct BrushHandle {
  HBRUSH brush = nullptr;
  COLORREF color = 0;
  BrushHandle() = default;
  BrushHandle(const BrushHandle&) = delete;
  BrushHandle& operator=(const BrushHandle&) = delete;
  ~BrushHandle() { Reset(); }
  void Reset() {
    if (brush) DeleteObject(brush);
    brush = nullptr;
  }
  HBRUSH Get(COLORREF c) {
    if (!brush || color != c) {
      Reset();
      brush = CreateSolidBrush(c);
      color = c;
    }
    return brush;
  }
};

// The state of one control at run time. Its def points into the registered WindowDef, so that
// definition must outlive the record. For a control with a native window, place and visibility are
// read from that window, and the fields here serve when hwnd is null.
struct ControlRec {
  const ControlDef* def = nullptr;
  HWND hwnd = nullptr;
  // Timers have no window: their place and state are kept here.
  int left = 0, top = 0, width = 0, height = 0;
  bool visible = true;
  int interval = 0;
  Text caption;  // label text (own painting)
  int textColor = kNoColor;
  int backColor = kNoColor;
  FontHandle font;
  BrushHandle brush;
  // Kept as given, even when they do not decode, so reading the property back returns the same
  // bytes.
  Bytes pictureBytes;
  Picture picture;
  std::unique_ptr<HtmlView> view;
  // The last address asked for; it is the answer when no view could be made.
  Text address;
  // The EDIT class's own procedure, which EditProc calls after raising its event.
  WNDPROC editProc = nullptr;
};

struct WindowRec {
  const WindowDef* def = nullptr;
  int id = 0;
  HWND hwnd = nullptr;
  int owner = 0;           // parent window id at load
  int disabledOwner = 0;   // a modal window: the owner it disabled
  int disableCount = 0;    // modal windows currently holding this window disabled
  // False until the controls are built, so the move and size messages sent during creation reach
  // no handler.
  bool eventsEnabled = false;
  // Set before the destroying event is raised. Destruction can start in tk::DestroyWindow or in
  // WM_DESTROY, and this keeps the handler from running twice, also when the handler itself asks
  // for destruction.
  bool destroyingRan = false;
  int borderStyle = 1;
  int backColor = kNoColor;
  // The caption as set, GBK: read back from here, not through the window, whose procedure a
  // skin may have made an ANSI one (and so converting through the system's code page).
  Text caption;
  BrushHandle brush;
  std::map<int, std::unique_ptr<ControlRec>> controls;
};

std::atomic<DWORD> g_uiThread{0};
HWND g_host = nullptr;
HFONT g_defaultFont = nullptr;
std::map<int, const WindowDef*> g_definitions;
std::map<int, std::unique_ptr<WindowRec>> g_windows;
std::unordered_map<HWND, Ref> g_byHandle;
int g_firstWindow = 0;
bool g_loopEnded = false;
int g_loopDepth = 0;  // RunMessageLoop calls under way
// Set when the first window goes while the message loop runs: the program has been left.
std::atomic<bool> g_left{false};
MessageBoxHook g_messageBoxHook = nullptr;
// Above 0 while code sets a combo box selection. A counter rather than a flag, so a nested change
// does not switch events back on too early.
int g_settingSelection = 0;

LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK LabelProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK PictureProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ShapeProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK HostProc(HWND, UINT, WPARAM, LPARAM);
bool DeliverPostedAnswer(UINT msg, WPARAM wp, LPARAM lp);
void CancelMessageBoxes();
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);

void RegisterClasses(HINSTANCE instance) {
  // One structure is refilled for each class, so the icon is cleared once the window class has it.
  // No class sets a background brush: erasing and filling are left to the procedures below.
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = WindowProc;
  wc.lpszClassName = kWindowClass;
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  RegisterClassExW(&wc);
  wc.hIcon = nullptr;
  wc.lpfnWndProc = LabelProc;
  wc.lpszClassName = kLabelClass;
  RegisterClassExW(&wc);
  wc.lpfnWndProc = PictureProc;
  wc.lpszClassName = kPictureClass;
  RegisterClassExW(&wc);
  wc.lpfnWndProc = ShapeProc;
  wc.lpszClassName = kShapeClass;
  RegisterClassExW(&wc);
  wc.lpfnWndProc = HostProc;
  wc.lpszClassName = kHostClass;
  RegisterClassExW(&wc);
}

// The UI thread is the first thread that needs the toolkit.
void EnsureInit() {
  if (g_host) return;
  DWORD expected = 0;
  // Succeeds only while no UI thread is recorded, so a later call cannot move the role to another
  // thread.
  g_uiThread.compare_exchange_strong(expected, GetCurrentThreadId());
  HINSTANCE instance = GetModuleHandleW(nullptr);
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  RegisterClasses(instance);
  // A message-only window is never shown; it exists to receive calls from other threads. It has to
  // be created on the UI thread, because Windows runs a window's procedure on the thread that
  // created it.
  g_host = CreateWindowExW(0, kHostClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  g_defaultFont = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"宋体");
}

// Runs f on the UI thread: directly there, through a synchronous SendMessage elsewhere.
template <typename F>
auto OnUi(F&& f) -> decltype(f()) {
  using R = decltype(f());
  if (OnUiThread() || !g_host) {
    if (!g_uiThread.load()) EnsureInit();
    return f();
  }
  if constexpr (std::is_void_v<R>) {
    // The callable and the result live on this stack and are captured by reference. That works
    // because SendMessageW returns only after the UI thread has run the call. The UI thread must
    // be dispatching messages for this to finish, and the caller must not hold a lock that the UI
    // thread may be waiting for.
    std::function<void()> call = [&] { f(); };
    SendMessageW(g_host, kCallMessage, 0, reinterpret_cast<LPARAM>(&call));
  } else {
    R result{};
    std::function<void()> call = [&] { result = f(); };
    SendMessageW(g_host, kCallMessage, 0, reinterpret_cast<LPARAM>(&call));
    return result;
  }
}

WindowRec* FindWindowRec(int window) {
  auto it = g_windows.find(window);
  return it == g_windows.end() ? nullptr : it->second.get();
}

ControlRec* FindControlRec(Ref ref) {
  WindowRec* w = FindWindowRec(ref.window);
  if (!w) return nullptr;
  auto it = w->controls.find(ref.control);
  return it == w->controls.end() ? nullptr : it->second.get();
}

const ControlDef* ControlDefOf(const WindowDef* def, int control) {
  if (!def) return nullptr;
  for (const ControlDef& c : def->controls)
    if (c.id == control) return &c;
  return nullptr;
}

Ref RefOf(HWND hwnd) {
  auto it = g_byHandle.find(hwnd);
  return it == g_byHandle.end() ? Ref{} : it->second;
}

Handler FindHandler(Ref ref, int event) {
  WindowRec* w = FindWindowRec(ref.window);
  // Events are dropped before the window is fully built. Among several bindings for one event the
  // first in the definition wins.
  if (!w || !w->eventsEnabled) return nullptr;
  const std::vector<EventBinding>* events = nullptr;
  if (ref.control == 0) {
    events = &w->def->events;
  } else if (const ControlDef* c = ControlDefOf(w->def, ref.control)) {
    events = &c->events;
  }
  if (!events) return nullptr;
  for (const EventBinding& b : *events)
    if (b.event == event) return b.handler;
  return nullptr;
}

// Looks the handler up and calls it; nothing of the caller's records may be used afterwards.
void Raise(Ref ref, int event, int argument = 0) {
  // The handler is a plain pointer taken out of the definition before the call, so it stays usable
  // even if the handler destroys the window that raised the event.
  if (Handler h = FindHandler(ref, event)) h(argument);
}

COLORREF FaceColor() { return GetSysColor(COLOR_BTNFACE); }

COLORREF WindowBackColor(const WindowRec* w) {
  return w && w->backColor != kNoColor ? static_cast<COLORREF>(w->backColor) : FaceColor();
}

// The colour a control without its own background shows: its container's.
COLORREF ContainerColor(Ref ref) {
  WindowRec* w = FindWindowRec(ref.window);
  if (!w) return FaceColor();
  const ControlDef* def = ControlDefOf(w->def, ref.control);
  // Stops after 16 levels, so containers that name each other in a definition cannot loop forever.
  int guard = 0;
  while (def && def->container != 0 && guard++ < 16) {
    ControlRec* container = FindControlRec(Ref{ref.window, def->container});
    if (container && container->backColor != kNoColor) return static_cast<COLORREF>(container->backColor);
    def = ControlDefOf(w->def, def->container);
  }
  return WindowBackColor(w);
}

COLORREF OwnBackColor(Ref ref, const ControlRec* c) {
  return c && c->backColor != kNoColor ? static_cast<COLORREF>(c->backColor) : ContainerColor(ref);
}

HFONT FontOf(const ControlRec* c) { return c && c->font.font ? c->font.font : g_defaultFont; }

// Style 0 is a borderless popup, 2 a sizable window with a maximize box, and any other number a
// fixed window with a caption. Each clips its children, so filling the background does not paint
// over them.
DWORD WindowStyle(int borderStyle) {
  switch (borderStyle) {
    case 0:
      return WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;
    case 2:
      return WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    default:
      return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  }
}

void ApplyBorderStyle(WindowRec* w, int style) {
  w->borderStyle = style;
  LONG_PTR current = GetWindowLongPtrW(w->hwnd, GWL_STYLE);
  // Only these bits are exchanged, so visibility, the disabled state and child clipping survive
  // the change. Going from style 2 to 1 drops the sizing frame and the maximize box and keeps the
  // caption.
  const LONG_PTR frameBits = WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_BORDER | WS_DLGFRAME;
  LONG_PTR next = (current & ~frameBits) | (WindowStyle(style) & frameBits);
  SetWindowLongPtrW(w->hwnd, GWL_STYLE, next);
  // Windows caches the frame, and SWP_FRAMECHANGED makes it work the frame out again. The other
  // flags leave place, size, order and activation alone.
  SetWindowPos(w->hwnd, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Drops the records of a window whose native window is gone.
void ForgetWindow(int window) {
  auto it = g_windows.find(window);
  if (it == g_windows.end()) return;
  std::unique_ptr<WindowRec> rec = std::move(it->second);
  g_windows.erase(it);
  for (auto& [id, c] : rec->controls)
    if (c->hwnd) g_byHandle.erase(c->hwnd);
  if (rec->hwnd) g_byHandle.erase(rec->hwnd);
  if (window == g_firstWindow) {
    g_firstWindow = 0;
    g_loopEnded = true;
    if (g_loopDepth > 0) {
      g_left = true;
      CancelMessageBoxes();
    }
  }
  // Wake any loop waiting in GetMessage so it sees the window gone.
  if (g_host) PostMessageW(g_host, WM_NULL, 0, 0);
}

// Undoes the disabling done by one modal window. With two modal windows over one owner the count
// goes 2, 1, 0, and the owner accepts input again only at 0. Clearing disabledOwner makes a second
// call harmless, which matters because both DestroyWindow and WM_DESTROY come here.
void ReleaseOwner(WindowRec* w) {
  if (!w || !w->disabledOwner) return;
  WindowRec* owner = FindWindowRec(w->disabledOwner);
  w->disabledOwner = 0;
  if (owner && owner->disableCount > 0 && --owner->disableCount == 0) EnableWindow(owner->hwnd, TRUE);
}

// ---- window procedures ------------------------------------------------------------------------

// Messages every container (window, shape box, picture box) answers for its child controls.
bool ContainerMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  switch (msg) {
    case WM_COMMAND: {
      HWND child = reinterpret_cast<HWND>(lp);
      // Menus and accelerators send WM_COMMAND with no child handle.
      if (!child) return false;
      Ref ref = RefOf(child);
      ControlRec* c = FindControlRec(ref);
      if (!c) return false;
      const int code = HIWORD(wp);
      // The record is not touched after Raise, because the handler may have destroyed it.
      if (c->def->kind == Kind::Button && code == BN_CLICKED) {
        Raise(ref, kEventClicked);
      } else if (c->def->kind == Kind::ComboBox && code == CBN_SELCHANGE && g_settingSelection == 0) {
        Raise(ref, kEventSelectionChanged);
      }
      *result = 0;
      return true;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN: {
      HWND child = reinterpret_cast<HWND>(lp);
      Ref ref = RefOf(child);
      ControlRec* c = FindControlRec(ref);
      if (!c) return false;
      HDC dc = reinterpret_cast<HDC>(wp);
      // A button asks for the brush behind it, so it gets the container's colour and its corners
      // blend in.
      if (msg == WM_CTLCOLORBTN) {
        *result = reinterpret_cast<LRESULT>(c->brush.Get(ContainerColor(ref)));
        return true;
      }
      // The kind decides, not the message: a disabled or read-only edit box sends
      // WM_CTLCOLORSTATIC and still has to keep its colours.
      if (c->def->kind != Kind::EditBox) return false;
      if (c->textColor != kNoColor) SetTextColor(dc, static_cast<COLORREF>(c->textColor));
      COLORREF back = c->backColor != kNoColor ? static_cast<COLORREF>(c->backColor) : GetSysColor(COLOR_WINDOW);
      SetBkColor(dc, back);
      *result = reinterpret_cast<LRESULT>(c->brush.Get(back));
      return true;
    }
  }
  return false;
}

void FillBackground(HWND hwnd, HDC dc, COLORREF color) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // This arrives before CreateWindowExW returns, so the handle is tied to the record here, by the
  // id LoadWindow passed as the creation parameter. LoadWindow must therefore store the record
  // before it creates the window. Messages that come earlier still find no record and get the
  // default treatment.
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    int id = static_cast<int>(reinterpret_cast<INT_PTR>(cs->lpCreateParams));
    if (WindowRec* w = FindWindowRec(id)) {
      w->hwnd = hwnd;
      g_byHandle[hwnd] = Ref{id, 0};
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  Ref self = RefOf(hwnd);
  WindowRec* w = FindWindowRec(self.window);
  if (!w || w->hwnd != hwnd) return DefWindowProcW(hwnd, msg, wp, lp);

  LRESULT result = 0;
  if (ContainerMessage(hwnd, msg, wp, lp, &result)) return result;
  switch (msg) {
    case WM_ERASEBKGND:
      FillBackground(hwnd, reinterpret_cast<HDC>(wp), WindowBackColor(w));
      return 1;
    case WM_MOVE:
      Raise(self, kEventMoved);
      return 0;
    case WM_SIZE:
      Raise(self, kEventResized);
      return 0;
    case WM_TIMER: {
      if (wp > kTimerBase) {
        Ref timer{self.window, static_cast<int>(wp - kTimerBase)};
        ControlRec* c = FindControlRec(timer);
        // KillTimer leaves a WM_TIMER that is already queued, so the interval is checked again to
        // drop a late tick from a stopped timer.
        if (c && c->interval > 0) Raise(timer, kEventTick);
        return 0;
      }
      break;
    }
    case WM_CLOSE:
      // This is the toolkit's function taking a window id, not the Win32 one. It raises the
      // destroying event and frees the owner before the native window goes.
      DestroyWindow(self.window);
      return 0;
    case WM_DESTROY: {
      // Destroyed by its owner or the system rather than by DestroyWindow: the handler still
      // runs first, while the controls exist.
      if (!w->destroyingRan) {
        w->destroyingRan = true;
        Raise(self, kEventDestroying);
      }
      // The handler may have changed the records, so the window is looked up anew. WM_DESTROY
      // reaches a parent before its children are destroyed, so the views are closed here while
      // their native windows still exist.
      if (WindowRec* again = FindWindowRec(self.window)) {
        ReleaseOwner(again);
        for (auto& [id, c] : again->controls) {
          if (c->def->kind == Kind::Timer) KillTimer(hwnd, kTimerBase + id);
          c->view.reset();
        }
      }
      return 0;
    }
    case WM_NCDESTROY:
      // The last message a window gets. The records stay until now because the children are
      // destroyed between WM_DESTROY and this point, and their messages still look them up.
      ForgetWindow(self.window);
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

void PaintLabel(HWND hwnd, HDC dc, Ref self) {
  ControlRec* c = FindControlRec(self);
  FillBackground(hwnd, dc, OwnBackColor(self, c));
  if (!c || c->caption.empty()) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  HGDIOBJ old = SelectObject(dc, FontOf(c));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, c->textColor != kNoColor ? static_cast<COLORREF>(c->textColor) : RGB(0, 0, 0));
  std::wstring text = Widen(c->caption);
  // The text wraps at the label's width, and DT_NOPREFIX prints an ampersand as it is instead of
  // underlining the next letter.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
}

void PaintPicture(HWND hwnd, HDC dc, Ref self) {
  ControlRec* c = FindControlRec(self);
  RECT rc;
  GetClientRect(hwnd, &rc);
  // Painted off screen first so a scaled picture never flickers over its background.
  HDC mem = CreateCompatibleDC(dc);
  // Made from the target context, because a new memory context is monochrome and a bitmap made
  // from that would be too. A side of 0 is raised to 1 so that a collapsed box still gets a
  // bitmap.
  HBITMAP bmp = CreateCompatibleBitmap(dc, rc.right > 0 ? rc.right : 1, rc.bottom > 0 ? rc.bottom : 1);
  HGDIOBJ old = SelectObject(mem, bmp);
  FillBackground(hwnd, mem, OwnBackColor(self, c));
  if (c && !c->picture.Empty()) c->picture.Draw(mem, rc.right, rc.bottom, c->def->stretch);
  BitBlt(dc, 0, 0, rc.right, rc.bottom, mem, 0, 0, SRCCOPY);
  // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
  // first.
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
}

void PaintShape(HWND hwnd, HDC dc, Ref self) { FillBackground(hwnd, dc, OwnBackColor(self, FindControlRec(self))); }

using PaintFunction = void (*)(HWND, HDC, Ref);

// Painting shared by the toolkit's own control classes (also for WM_PRINTCLIENT, so a
// window can be captured with PrintWindow).
bool PaintMessage(HWND hwnd, UINT msg, WPARAM wp, Ref self, PaintFunction paint) {
  switch (msg) {
    // Claims the erase is done without drawing anything. The paint functions cover the whole
    // client area, and erasing first would make the control flicker.
    case WM_ERASEBKGND:
      return true;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      paint(hwnd, dc, self);
      EndPaint(hwnd, &ps);
      return true;
    }
    case WM_PRINTCLIENT:
      paint(hwnd, reinterpret_cast<HDC>(wp), self);
      return true;
  }
  return false;
}

LRESULT CALLBACK LabelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Ref self = RefOf(hwnd);
  if (PaintMessage(hwnd, msg, wp, self, PaintLabel)) return msg == WM_ERASEBKGND ? 1 : 0;
  // The label keeps its font in the record and the default procedure does not remember WM_SETFONT,
  // so the question is answered from the record.
  if (msg == WM_GETFONT) return reinterpret_cast<LRESULT>(FontOf(FindControlRec(self)));
  if (msg == WM_LBUTTONDOWN) {
    Raise(self, kEventMouseDown);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK PictureProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Ref self = RefOf(hwnd);
  LRESULT result = 0;
  if (ContainerMessage(hwnd, msg, wp, lp, &result)) return result;
  if (PaintMessage(hwnd, msg, wp, self, PaintPicture)) return msg == WM_ERASEBKGND ? 1 : 0;
  if (msg == WM_LBUTTONDOWN) {
    Raise(self, kEventMouseDown);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK ShapeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Ref self = RefOf(hwnd);
  LRESULT result = 0;
  if (ContainerMessage(hwnd, msg, wp, lp, &result)) return result;
  if (PaintMessage(hwnd, msg, wp, self, PaintShape)) return msg == WM_ERASEBKGND ? 1 : 0;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Both are read before the event is raised, since the handler may free the record. If the edit
  // box itself is gone afterwards, the key must not be passed on to it.
  Ref self = RefOf(hwnd);
  ControlRec* c = FindControlRec(self);
  WNDPROC previous = c ? c->editProc : nullptr;
  if (msg == WM_KEYDOWN) {
    Raise(self, kEventKeyDown, static_cast<int>(wp));
    if (!IsWindow(hwnd)) return 0;
  }
  if (!previous) return DefWindowProcW(hwnd, msg, wp, lp);
  return CallWindowProcW(previous, hwnd, msg, wp, lp);
}

LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (DeliverPostedAnswer(msg, wp, lp)) return 0;
  if (msg == kCallMessage) {
    auto* call = reinterpret_cast<std::function<void()>*>(lp);
    if (call) (*call)();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// ---- building ---------------------------------------------------------------------------------

HtmlViewFactory g_htmlViewFactory = &HtmlView::Create;

void HtmlViewLoaded(void* context, int event) {
  auto packed = reinterpret_cast<uintptr_t>(context);
  // Takes apart what BuildControl packed: 0x30005 is window 3, control 5. Passing ids instead of a
  // record pointer means an event that comes late finds no record and does nothing. Loaded events
  // other than these two are ignored.
  Ref ref{static_cast<int>(packed >> 16), static_cast<int>(packed & 0xFFFF)};
  if (event == kEventPageLoaded1 || event == kEventPageLoaded4) Raise(ref, event);
}

// A container has to stand before its children in the definition. If its native window does not
// exist yet, the child is placed directly on the top-level window.
HWND ParentHandleFor(WindowRec* w, const ControlDef& def) {
  if (def.container != 0) {
    ControlRec* container = FindControlRec(Ref{w->id, def.container});
    if (container && container->hwnd) return container->hwnd;
  }
  return w->hwnd;
}

// Makes the record first and then the native control, so the record exists even where no native
// window follows, as for a timer. Its handle enters g_byHandle after creation, so events the
// control would send while being created find no target.
void BuildControl(WindowRec* w, const ControlDef& def) {
  auto rec = std::make_unique<ControlRec>();
  ControlRec* c = rec.get();
  c->def = &def;
  c->left = def.left;
  c->top = def.top;
  c->width = def.width;
  c->height = def.height;
  c->visible = def.visible;
  c->caption = def.caption;
  c->textColor = def.textColor;
  c->backColor = def.backColor;
  if (def.fontHeight > 0)
    c->font.font = CreateFontW(-def.fontHeight, 0, 0, 0, def.fontWeight, 0, 0, 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"宋体");
  w->controls[def.id] = std::move(rec);

  HINSTANCE instance = GetModuleHandleW(nullptr);
  HWND parent = ParentHandleFor(w, def);
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (def.visible ? WS_VISIBLE : 0);
  const wchar_t* cls = nullptr;
  std::wstring text;
  int height = def.height;
  switch (def.kind) {
    case Kind::Label:
      cls = kLabelClass;
      break;
    case Kind::PictureBox:
      cls = kPictureClass;
      style |= WS_CLIPCHILDREN;
      break;
    case Kind::ShapeBox:
      cls = kShapeClass;
      style |= WS_CLIPCHILDREN;
      break;
    case Kind::EditBox:
      cls = L"EDIT";
      style |= WS_TABSTOP | (def.border ? WS_BORDER : 0) |
               (def.multiline ? (ES_MULTILINE | ES_AUTOVSCROLL) : ES_AUTOHSCROLL);
      text = Widen(def.caption);
      break;
    case Kind::Button:
      cls = L"BUTTON";
      style |= WS_TABSTOP | BS_PUSHBUTTON;
      text = Widen(def.caption);
      break;
    case Kind::ComboBox:
      cls = L"COMBOBOX";
      style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
      // For a combo box the height given to Windows includes the dropped list: a defined height of
      // 24 creates a window of 224, of which the closed field shows 24.
      height = def.height + 200;  // the dropped list
      break;
    case Kind::Timer:
      c->interval = def.interval;
      // The timer runs on the top-level window, as the control has none. An interval of 0 leaves
      // it stopped until its caption property, which holds the interval, is set.
      if (def.interval > 0) SetTimer(w->hwnd, kTimerBase + def.id, static_cast<UINT>(def.interval), nullptr);
      return;
    case Kind::HtmlView: {
      const int windowId = w->id;
      // Packs both ids into the callback's pointer, window above and control in the low 16 bits,
      // so control ids have to fit in 16 bits.
      auto context = reinterpret_cast<void*>(static_cast<uintptr_t>((windowId << 16) | (def.id & 0xFFFF)));
      std::unique_ptr<HtmlView> view;
      if (g_htmlViewFactory)
        view = g_htmlViewFactory(parent, def.left, def.top, def.width, def.height, def.visible, HtmlViewLoaded,
                                 context);
      // Making a browser may dispatch messages (a worker's call among them): look again.
      c = FindControlRec(Ref{windowId, def.id});
      if (!c) return;
      c->view = std::move(view);
      if (c->view) {
        c->hwnd = c->view->Window();
        if (c->hwnd) {
          // The view creates its own window, so it is given the control id and entered in the
          // handle map by hand, as CreateWindowExW and the code below do for the others.
          SetWindowLongPtrW(c->hwnd, GWLP_ID, def.id);
          g_byHandle[c->hwnd] = Ref{windowId, def.id};
        }
        return;
      }
      // No view available: an empty child keeps the control's place.
      cls = kShapeClass;
      break;
    }
    case Kind::Window:
    case Kind::None:
      return;
  }
  c->hwnd = CreateWindowExW(0, cls, text.c_str(), style, def.left, def.top, def.width, height, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(def.id)), instance, nullptr);
  if (!c->hwnd) return;
  g_byHandle[c->hwnd] = Ref{w->id, def.id};
  // WM_SETFONT hands over the handle, not a copy, so the font must live as long as the control;
  // the record owns it.
  SendMessageW(c->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(c)), FALSE);
  if (def.kind == Kind::EditBox) {
    // Replaces the procedure of this one edit box, not of the class, and keeps the old one, which
    // still does the editing. The handle is registered just before, so EditProc can find the
    // record.
    c->editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(c->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditProc)));
  } else if (def.kind == Kind::ComboBox) {
    // The selection field takes the defined height (the borders add 6 pixels).
    if (def.height > 8) SendMessageW(c->hwnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), def.height - 6);
    for (const Text& item : def.items) {
      std::wstring wi = Widen(item);
      SendMessageW(c->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wi.c_str()));
    }
    // CB_SETCURSEL sends no selection notice, so a preset choice looks the same to the handlers as
    // one that was always there. A negative selection leaves the field empty.
    if (def.selection >= 0) SendMessageW(c->hwnd, CB_SETCURSEL, static_cast<WPARAM>(def.selection), 0);
  } else if (def.kind == Kind::PictureBox && def.picture) {
    c->pictureBytes = def.picture();
    c->picture.Load(c->pictureBytes);
  }
}

// ---- geometry -----------------------------------------------------------------------------------

RECT RectInParent(HWND hwnd) {
  RECT rc{};
  GetWindowRect(hwnd, &rc);
  HWND parent = GetParent(hwnd);
  if (parent && (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD))
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

}  // namespace

// Takes effect for views built afterwards. With a null factory an HTML view control becomes an
// empty shape that keeps its place.
void SetHtmlViewFactory(HtmlViewFactory factory) { g_htmlViewFactory = factory; }

// ---- public interface -------------------------------------------------------------------------

bool OnUiThread() { return g_uiThread.load() != 0 && g_uiThread.load() == GetCurrentThreadId(); }
DWORD UiThreadId() { return g_uiThread.load(); }

// Stores the address, not a copy, so the definition must live as long as the toolkit. Registering
// the same id again affects the next load; a window already open keeps the definition it was built
// from.
void RegisterWindow(const WindowDef& definition) {
  OnUi([&] {
    EnsureInit();
    g_definitions[definition.id] = &definition;
  });
}

const WindowDef* FindWindowDef(int window) {
  return OnUi([&]() -> const WindowDef* {
    auto it = g_definitions.find(window);
    return it == g_definitions.end() ? nullptr : it->second;
  });
}

// Reads the registered definitions, so it answers also for windows that are not loaded.
const ControlDef* FindControlDef(Ref ref) {
  return OnUi([&]() -> const ControlDef* {
    auto it = g_definitions.find(ref.window);
    return it == g_definitions.end() ? nullptr : ControlDefOf(it->second, ref.control);
  });
}

bool LoadWindow(int window, int parent, bool modal) {
  return OnUi([&]() -> bool {
    // Once the program has been left no window comes back, not even as a new first window.
    if (g_left) return false;
    EnsureInit();
    if (FindWindowRec(window)) return true;  // a loaded window stays the one window
    auto defIt = g_definitions.find(window);
    if (defIt == g_definitions.end()) return false;
    const WindowDef* def = defIt->second;
    WindowRec* owner = parent ? FindWindowRec(parent) : nullptr;
    const bool first = g_windows.empty();

    auto rec = std::make_unique<WindowRec>();
    WindowRec* w = rec.get();
    w->def = def;
    w->id = window;
    w->owner = owner ? parent : 0;
    w->borderStyle = def->borderStyle;
    w->backColor = def->backColor;
    w->caption = def->caption;
    g_windows[window] = std::move(rec);

    std::wstring caption = Widen(def->caption);
    HWND hwnd = CreateWindowExW(0, kWindowClass, caption.c_str(), WindowStyle(def->borderStyle), def->left, def->top,
                                def->width, def->height, owner ? owner->hwnd : nullptr, nullptr,
                                GetModuleHandleW(nullptr), reinterpret_cast<void*>(static_cast<INT_PTR>(window)));
    if (!hwnd) {
      ForgetWindow(window);
      return false;
    }
    if (first) {
      g_firstWindow = window;
      g_loopEnded = false;
    }
    for (const ControlDef& c : def->controls) {
      w = FindWindowRec(window);
      if (!w) return false;
      BuildControl(w, c);
    }
    w = FindWindowRec(window);
    if (!w) return false;
    w->eventsEnabled = true;
    Raise(Ref{window, 0}, kEventCreated);

    w = FindWindowRec(window);
    if (!w) return true;  // its created handler destroyed it
    if (def->visible) ShowWindow(w->hwnd, SW_SHOW);
    if (!modal) return true;

    if (WindowRec* o = parent ? FindWindowRec(parent) : nullptr) {
      w->disabledOwner = parent;
      if (o->disableCount++ == 0) EnableWindow(o->hwnd, FALSE);
    }
    MSG msg;
    while (FindWindowRec(window) && !g_loopEnded) {
      BOOL got = GetMessageW(&msg, nullptr, 0, 0);
      if (got == 0) {  // someone asked the thread to quit: leave it for the outer loop
        PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      if (got < 0) break;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    ReleaseOwner(FindWindowRec(window));
    return true;
  });
}

bool IsWindowLoaded(int window) {
  return OnUi([&] { return FindWindowRec(window) != nullptr; });
}

void DestroyWindow(int window) {
  OnUi([&] {
    WindowRec* w = FindWindowRec(window);
    if (!w) return;
    if (!w->destroyingRan) {
      w->destroyingRan = true;
      Raise(Ref{window, 0}, kEventDestroying);
    }
    // The handler may already have destroyed the window through a nested call, so it is looked up
    // again before the native window is touched.
    w = FindWindowRec(window);
    if (!w) return;
    // Give the owner back its input before the window goes, so activation returns to it.
    ReleaseOwner(w);
    ::DestroyWindow(w->hwnd);
  });
}

Kind KindOf(Ref ref) {
  return OnUi([&] {
    if (ref.control == 0) return FindWindowRec(ref.window) ? Kind::Window : Kind::None;
    ControlRec* c = FindControlRec(ref);
    return c ? c->def->kind : Kind::None;
  });
}

HWND NativeHandle(Ref ref) {
  return OnUi([&]() -> HWND {
    WindowRec* w = FindWindowRec(ref.window);
    if (!w) return nullptr;
    if (ref.control == 0) return w->hwnd;
    ControlRec* c = FindControlRec(ref);
    if (!c) return nullptr;
    // A timer has no window of its own and answers with the one its ticks arrive on.
    return c->def->kind == Kind::Timer ? w->hwnd : c->hwnd;
  });
}

TaggedControl ControlByTag(int window, int tag) {
  return OnUi([&] {
    TaggedControl found;
    WindowRec* w = FindWindowRec(window);
    // Tag 0 means untagged, so it matches nothing. With a duplicate tag the first control in the
    // definition is found.
    if (!w || tag == 0) return found;
    for (const ControlDef& c : w->def->controls) {
      if (c.tag == tag) {
        found.ref = Ref{window, c.id};
        found.kind = c.kind;
        break;
      }
    }
    return found;
  });
}

namespace {

// One property number can mean different things by kind: the caption of a timer is its interval,
// and the picture property gives image bytes for a picture box but the background colour
// elsewhere. A missing window or control, or a property that does not apply, gives a default
// value.
Value GetPropertyUi(Ref ref, int index) {
  WindowRec* w = FindWindowRec(ref.window);
  if (!w) return Value();
  if (ref.control == 0) {
    switch (index) {
      case kLeft:
      case kTop:
      case kWidth:
      case kHeight: {
        RECT rc{};
        GetWindowRect(w->hwnd, &rc);
        const int v[] = {rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top};
        // The property number itself is the index, so the four place constants must stay 0 to 3 in
        // the order left, top, width, height. The same holds for the two arrays further down.
        return Value(v[index]);
      }
      case kVisible:
        return Value((GetWindowLongPtrW(w->hwnd, GWL_STYLE) & WS_VISIBLE) != 0);
      case kCaption:
        return Value(w->caption);
      case kBorderStyle:
        return Value(w->borderStyle);
      case kPicture:
        return Value(static_cast<int>(WindowBackColor(w)));
    }
    return Value();
  }
  ControlRec* c = FindControlRec(ref);
  if (!c) return Value();
  const Kind kind = c->def->kind;
  switch (index) {
    case kLeft:
    case kTop:
    case kWidth:
    case kHeight: {
      if (!c->hwnd) {
        const int v[] = {c->left, c->top, c->width, c->height};
        return Value(v[index]);
      }
      RECT rc = RectInParent(c->hwnd);
      const int v[] = {rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top};
      return Value(v[index]);
    }
    case kVisible:
      if (!c->hwnd) return Value(c->visible);
      // Reads the control's own style bit. IsWindowVisible would also demand visible parents and
      // would report a shown control on a hidden window as hidden.
      return Value((GetWindowLongPtrW(c->hwnd, GWL_STYLE) & WS_VISIBLE) != 0);
    case kCaption:
      if (kind == Kind::Timer) return Value(c->interval);
      if (kind == Kind::Label || kind == Kind::ShapeBox || kind == Kind::PictureBox) return Value(c->caption);
      if (kind == Kind::ComboBox) {
        int sel = static_cast<int>(SendMessageW(c->hwnd, CB_GETCURSEL, 0, 0));
        return Value(sel >= 0 ? GetListItem(ref, sel) : Text());
      }
      if (c->hwnd) {
        int n = GetWindowTextLengthW(c->hwnd);
        // One extra character holds the terminator. The reported length may exceed the real one,
        // so the string is then cut to what was actually copied.
        std::wstring t(n + 1, L'\0');
        n = GetWindowTextW(c->hwnd, t.data(), n + 1);
        t.resize(n > 0 ? n : 0);
        return Value(Narrow(t));
      }
      return Value(Text());
    case kPicture:
      if (kind == Kind::PictureBox) return Value(c->pictureBytes);
      // The colour as painted: without one of its own, the control reports the one it takes from
      // its container.
      return Value(static_cast<int>(OwnBackColor(ref, c)));
    case kAddress:
      if (kind == Kind::HtmlView) return Value(c->view ? c->view->Address() : c->address);
      return Value(Text());
    case kSelection:
      if (kind == Kind::ComboBox && c->hwnd) return Value(static_cast<int>(SendMessageW(c->hwnd, CB_GETCURSEL, 0, 0)));
      return Value(-1);
  }
  return Value();
}

// A value left out keeps its present setting, so one property can be changed without knowing the
// others. Windows are placed in screen coordinates and controls in those of their parent; a
// control without a native window only has its record updated.
void MoveUi(Ref ref, std::optional<int> left, std::optional<int> top, std::optional<int> width,
            std::optional<int> height) {
  WindowRec* w = FindWindowRec(ref.window);
  if (!w) return;
  if (ref.control == 0) {
    RECT rc{};
    GetWindowRect(w->hwnd, &rc);
    SetWindowPos(w->hwnd, nullptr, left.value_or(rc.left), top.value_or(rc.top), width.value_or(rc.right - rc.left),
                 height.value_or(rc.bottom - rc.top), SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  ControlRec* c = FindControlRec(ref);
  if (!c) return;
  if (!c->hwnd) {
    c->left = left.value_or(c->left);
    c->top = top.value_or(c->top);
    c->width = width.value_or(c->width);
    c->height = height.value_or(c->height);
    return;
  }
  RECT rc = RectInParent(c->hwnd);
  int h = height.value_or(rc.bottom - rc.top);
  if (c->def->kind == Kind::ComboBox) {
    // Matches BuildControl: a new height of 26 gives a selection field of 20, with 200 added for
    // the dropped list. The list part is added even when only the position changes, because the
    // present height read above covers just the closed field.
    if (height && *height > 8) SendMessageW(c->hwnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), *height - 6);
    h += 200;
  }
  SetWindowPos(c->hwnd, nullptr, left.value_or(rc.left), top.value_or(rc.top), width.value_or(rc.right - rc.left), h,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

bool SetPropertyUi(Ref ref, int index, const Value& value) {
  WindowRec* w = FindWindowRec(ref.window);
  if (!w) return false;
  // The place properties work alike for windows and controls, so they are settled before the two
  // part ways. Below, false means that the property does not apply to this kind.
  switch (index) {
    case kLeft:
      MoveUi(ref, value.AsInt(), std::nullopt, std::nullopt, std::nullopt);
      return true;
    case kTop:
      MoveUi(ref, std::nullopt, value.AsInt(), std::nullopt, std::nullopt);
      return true;
    case kWidth:
      MoveUi(ref, std::nullopt, std::nullopt, value.AsInt(), std::nullopt);
      return true;
    case kHeight:
      MoveUi(ref, std::nullopt, std::nullopt, std::nullopt, value.AsInt());
      return true;
    default:
      break;
  }
  if (ref.control == 0) {
    switch (index) {
      case kVisible:
        ShowWindow(w->hwnd, value.AsBool() ? SW_SHOW : SW_HIDE);
        return true;
      case kCaption: {
        w->caption = value.AsText();
        std::wstring t = Widen(w->caption);
        SetWindowTextW(w->hwnd, t.c_str());
        return true;
      }
      case kBorderStyle:
        ApplyBorderStyle(w, value.AsInt());
        return true;
      case kPicture:
        w->backColor = value.AsInt();
        // The children are redrawn too, because those without a colour of their own show the
        // window's.
        RedrawWindow(w->hwnd, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
        return true;
    }
    return false;
  }
  ControlRec* c = FindControlRec(ref);
  if (!c) return false;
  const Kind kind = c->def->kind;
  switch (index) {
    case kVisible:
      if (!c->hwnd) {
        c->visible = value.AsBool();
      } else {
        ShowWindow(c->hwnd, value.AsBool() ? SW_SHOW : SW_HIDE);
      }
      return true;
    case kCaption:
      if (kind == Kind::Timer) {
        c->interval = value.AsInt();
        // Setting a timer under an id already in use restarts it with the new interval, so no
        // KillTimer is needed first.
        const UINT_PTR id = kTimerBase + ref.control;
        if (c->interval > 0)
          SetTimer(w->hwnd, id, static_cast<UINT>(c->interval), nullptr);
        else
          KillTimer(w->hwnd, id);
        return true;
      }
      if (kind == Kind::Label || kind == Kind::ShapeBox || kind == Kind::PictureBox) {
        c->caption = value.AsText();
        if (c->hwnd) InvalidateRect(c->hwnd, nullptr, TRUE);
        return true;
      }
      // A drop-down list shows the chosen item, not free text; it is changed through the selection
      // property.
      if (kind == Kind::ComboBox || !c->hwnd) return false;
      {
        std::wstring t = Widen(value.AsText());
        SetWindowTextW(c->hwnd, t.c_str());
      }
      return true;
    case kPicture:
      if (kind == Kind::PictureBox) {
        // A text is taken byte for byte as image data, for callers that hold a picture in a text.
        c->pictureBytes = value.type == Value::Type::Bytes ? value.bytes : Bytes(value.text.begin(), value.text.end());
        c->picture.Load(c->pictureBytes);  // bytes that are no picture show nothing
        if (c->hwnd) InvalidateRect(c->hwnd, nullptr, TRUE);
        return true;
      }
      if (kind == Kind::Label || kind == Kind::ShapeBox) {
        c->backColor = value.AsInt();
        if (c->hwnd) InvalidateRect(c->hwnd, nullptr, TRUE);
        return true;
      }
      return false;
    case kAddress:
      if (kind != Kind::HtmlView) return false;
      c->address = value.AsText();
      if (c->view) c->view->Navigate(c->address);
      return true;
    case kSelection:
      if (kind != Kind::ComboBox || !c->hwnd) return false;
      ++g_settingSelection;  // a selection made by code raises no event
      // An index of -1 clears the selection.
      SendMessageW(c->hwnd, CB_SETCURSEL, static_cast<WPARAM>(value.AsInt()), 0);
      --g_settingSelection;
      return true;
  }
  return false;
}

}  // namespace

Value GetProperty(Ref ref, int index) {
  return OnUi([&] { return GetPropertyUi(ref, index); });
}

bool SetProperty(Ref ref, int index, const Value& value) {
  return OnUi([&] { return SetPropertyUi(ref, index, value); });
}

void MoveControl(Ref ref, int left, std::optional<int> top, std::optional<int> width, std::optional<int> height) {
  OnUi([&] { MoveUi(ref, left, top, width, height); });
}

void FocusControl(Ref ref) {
  OnUi([&] {
    HWND h = nullptr;
    if (ControlRec* c = ref.control ? FindControlRec(ref) : nullptr) h = c->hwnd;
    if (!ref.control)
      if (WindowRec* w = FindWindowRec(ref.window)) h = w->hwnd;
    // Control 0 means the window itself. A timer has no native window, so focusing it does
    // nothing.
    if (h) SetFocus(h);
  });
}

void RedrawControl(Ref ref) {
  OnUi([&] {
    HWND h = nullptr;
    if (ControlRec* c = ref.control ? FindControlRec(ref) : nullptr) h = c->hwnd;
    if (!ref.control)
      if (WindowRec* w = FindWindowRec(ref.window)) h = w->hwnd;
    // RDW_UPDATENOW paints before the call returns, so a busy caller can show progress without
    // running the message loop.
    if (h) RedrawWindow(h, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  });
}

namespace {
// Null for a missing control or one of another kind, which makes the list functions below do
// nothing or return an empty result.
HWND ComboHandle(Ref ref) {
  ControlRec* c = FindControlRec(ref);
  return c && c->def->kind == Kind::ComboBox ? c->hwnd : nullptr;
}
}  // namespace

Text GetListItem(Ref combo, int index) {
  return OnUi([&] {
    HWND h = ComboHandle(combo);
    if (!h || index < 0) return Text();
    // The length comes without the terminator, so the buffer gets one character more. An index
    // past the end gives CB_ERR and thus an empty text, which looks the same as an empty item.
    LRESULT n = SendMessageW(h, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n == CB_ERR || n < 0) return Text();
    std::wstring t(static_cast<size_t>(n) + 1, L'\0');
    LRESULT got = SendMessageW(h, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(t.data()));
    t.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return Narrow(t);
  });
}

int ListItemCount(Ref combo) {
  return OnUi([&] {
    HWND h = ComboHandle(combo);
    if (!h) return 0;
    LRESULT n = SendMessageW(h, CB_GETCOUNT, 0, 0);
    return n < 0 ? 0 : static_cast<int>(n);
  });
}

void AppendListItem(Ref combo, const Text& text) {
  OnUi([&] {
    if (HWND h = ComboHandle(combo)) {
      std::wstring t = Widen(text);
      SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    }
  });
}

void InsertListItem(Ref combo, int index, const Text& text) {
  OnUi([&] {
    if (HWND h = ComboHandle(combo)) {
      std::wstring t = Widen(text);
      // An index of -1 appends at the end.
      SendMessageW(h, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(t.c_str()));
    }
  });
}

void ClearListItems(Ref combo) {
  OnUi([&] {
    if (HWND h = ComboHandle(combo)) SendMessageW(h, CB_RESETCONTENT, 0, 0);
  });
}

void SetMessageBoxHook(MessageBoxHook hook) {
  OnUi([&] { g_messageBoxHook = hook; });
}

namespace {

// A message box being shown, and whether its answer has been passed on yet.
struct MessageBoxCall {
  std::function<void(int)> answered;
  HWND box = nullptr;
  WNDPROC boxProc = nullptr;
  bool given = false;  // OK or Cancel pressed: the box's dialog has ended
  bool told = false;
  unsigned serial = 0;  // names the call in a posted answer
};
unsigned g_messageBoxSerial = 0;
std::vector<MessageBoxCall*> g_messageBoxes;  // innermost last; UI thread only
HHOOK g_messageBoxCbt = nullptr;
constexpr UINT kAnsweredMessage = WM_APP + 0x71;

void TellAnswer(MessageBoxCall* call, int answer) {
  if (call->told) return;
  call->told = true;
  if (call->answered) call->answered(answer);
}

// The box's own procedure ends its dialog on OK or Cancel, but its call returns only when
// its loop regains control: a handler that the box's loop delivered (and that waits for the
// network meanwhile) would hold the answer back. The answer is passed on as soon as it is
// given, from the next message the thread delivers.
LRESULT CALLBACK MessageBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  MessageBoxCall* call = nullptr;
  for (MessageBoxCall* c : g_messageBoxes)
    if (c->box == hwnd) call = c;
  if (!call) return DefWindowProcW(hwnd, msg, wp, lp);
  LRESULT result = CallWindowProcW(call->boxProc, hwnd, msg, wp, lp);
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    call->given = true;
    if (call->answered && g_host)
      PostMessageW(g_host, kAnsweredMessage, LOWORD(wp) == IDOK ? 0 : 1, static_cast<LPARAM>(call->serial));
  }
  return result;
}

// Ends a box's dialog as its Cancel would; its call returns once its loop regains control.
void CancelBox(MessageBoxCall* call) {
  if (call->given || !call->box || !IsWindow(call->box)) return;
  call->given = true;
  EndDialog(call->box, IDCANCEL);
}

// Claims the dialog that the innermost unclaimed call shows, when it is activated.
LRESULT CALLBACK MessageBoxCbtProc(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_ACTIVATE && !g_messageBoxes.empty()) {
    HWND hwnd = reinterpret_cast<HWND>(wp);
    MessageBoxCall* call = g_messageBoxes.back();
    wchar_t name[16] = L"";
    GetClassNameW(hwnd, name, 16);
    if (!call->box && wcscmp(name, L"#32770") == 0) {
      bool known = false;
      for (MessageBoxCall* c : g_messageBoxes) known = known || c->box == hwnd;
      if (!known) {
        call->box = hwnd;
        call->boxProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MessageBoxProc)));
        // A box that comes up as the program is left goes at once.
        if (g_left) CancelBox(call);
      }
    }
  }
  return CallNextHookEx(g_messageBoxCbt, code, wp, lp);
}

// Runs a posted answer whose call is still waiting for its box to return.
bool DeliverPostedAnswer(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != kAnsweredMessage) return false;
  // An answer whose call has returned meanwhile finds no call: it was passed on there.
  for (MessageBoxCall* c : g_messageBoxes)
    if (c->serial == static_cast<unsigned>(lp)) {
      TellAnswer(c, static_cast<int>(wp));
      break;
    }
  return true;
}

// Once the program has been left no box may hold the thread: each one up is cancelled, from
// the innermost out, so every call returns and the loops below them end.
void CancelMessageBoxes() {
  for (auto it = g_messageBoxes.rbegin(); it != g_messageBoxes.rend(); ++it) CancelBox(*it);
}

}  // namespace

int ShowMessageBox(const Text& text, bool okCancel, const std::function<void(int)>& answered) {
  return OnUi([&] {
    // Left, the program asks nothing more: the box is not shown and counts as cancelled.
    if (g_left) {
      if (answered) answered(1);
      return 1;
    }
    if (g_messageBoxHook) {
      int answer = g_messageBoxHook(text, okCancel);
      if (answered) answered(answer);
      return answer;
    }
    // The toolkit's default title: the program's own name.
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring title = path;
    size_t slash = title.find_last_of(L"\\/");
    if (slash != std::wstring::npos) title = title.substr(slash + 1);
    size_t dot = title.find_last_of(L'.');
    if (dot != std::wstring::npos) title.resize(dot);
    HWND owner = GetActiveWindow();
    if (owner && RefOf(owner).window == 0) owner = nullptr;
    std::wstring body = Widen(text);
    MessageBoxCall call;
    call.answered = answered;
    call.serial = ++g_messageBoxSerial;
    g_messageBoxes.push_back(&call);
    if (!g_messageBoxCbt) g_messageBoxCbt = SetWindowsHookExW(WH_CBT, MessageBoxCbtProc, nullptr, GetCurrentThreadId());
    int result = MessageBoxW(owner, body.c_str(), title.c_str(), okCancel ? MB_OKCANCEL : MB_OK);
    g_messageBoxes.pop_back();
    if (call.box && call.boxProc && IsWindow(call.box))
      SetWindowLongPtrW(call.box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(call.boxProc));
    if (g_messageBoxes.empty() && g_messageBoxCbt) {
      UnhookWindowsHookEx(g_messageBoxCbt);
      g_messageBoxCbt = nullptr;
    }
    int answer = result == IDOK ? 0 : 1;
    TellAnswer(&call, answer);
    return answer;
  });
}

// Returns after the unit has run, also when called from another thread.
void RunOnUiThread(const std::function<void()>& unit) {
  if (unit) OnUi([&] { unit(); });
}

void ProcessPendingEvents() {
  // Messages belong to the thread that owns the window, so on another thread there is nothing to
  // process.
  if (!OnUiThread()) return;
  MSG msg;
  // Bounded, so a flood of posted messages cannot hold the caller forever.
  for (int i = 0; i < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (msg.message == WM_QUIT) {
      // PeekMessageW has taken the quit message off the queue, so it is posted again for the outer
      // loop to see.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

LRESULT SendWindowMessage(Ref window, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND h = NativeHandle(window);
  // Sent in the ANSI form, so a text passed by pointer is a byte string, which Windows converts by
  // the system's code page where the window is a Unicode one.
  return h ? SendMessageA(h, message, wParam, lParam) : 0;
}

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

void EnableVisualStyle() {
  // The executable carries the common-controls 6 manifest; this registers the classes.
  OnUi([] {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
  });
}

void NavigateWebView(Ref view, const Text& address) { SetProperty(view, kAddress, Value(address)); }

void RunMessageLoop() {
  OnUi([] {
    EnsureInit();
    if (g_left) return;
    ++g_loopDepth;
    MSG msg;
    while (g_firstWindow != 0 && !g_loopEnded) {
      BOOL got = GetMessageW(&msg, nullptr, 0, 0);
      if (got <= 0) break;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    --g_loopDepth;
  });
}

bool ProgramLeft() { return g_left.load(); }

// Touches nothing else: a test program that never shows a window keeps no UI thread.
void StartAnew() { g_left = false; }

}  // namespace tk
