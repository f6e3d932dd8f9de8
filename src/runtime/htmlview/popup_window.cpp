/*
 * Shows a popup document's body as text in a top-most window that never activates. The constructor
 * hooks the tree's change callback, so a change to the document invalidates the window; the paint
 * messages then reach Paint, which reads the body's style and text afresh each time. The window
 * itself is made by the first Show, and its user data carries the object pointer that Proc needs
 * to get from a window handle back to the popup.
 */
#include "runtime/htmlview/popup_window.h"

#include <cstdlib>
#include <string>

#include "runtime/htmlview/html_dom.h"
#include "runtime/htmlview/view_host.h"

namespace htmlview {
namespace {

const char kPopupClass[] = "FablewickHtmlPopup";

void RegisterPopupClass(WNDPROC proc) {
  // The static initialiser runs once per process, so later calls cost nothing. A class that
  // already exists counts as registered.
  static const bool registered = [proc] {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_DROPSHADOW;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kPopupClass;
    return RegisterClassExA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  (void)registered;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "solid C0C0C0 1px": the colour and the width, in any order; no border for "none".
void ParseBorder(const Text& border, COLORREF& colour, int& width) {
  // Zeroed first, so that the early return for "none" leaves no border. The colour is written only
  // when a word parses as one, which lets the caller's default stand.
  width = 0;
  size_t i = 0;
  bool styled = false;
  int givenWidth = -1;
  while (i < border.size()) {
    size_t end = border.find(' ', i);
    Text word = LowerCase(border.substr(i, end == Text::npos ? Text::npos : end - i));
    i = end == Text::npos ? border.size() : end + 1;
    if (word.empty()) continue;
    COLORREF c;
    if (word == "none" || word == "hidden") return;
    if (word == "solid" || word == "dashed" || word == "dotted" || word == "double" || word == "inset" ||
        word == "outset" || word == "groove" || word == "ridge") {
      // Without a style word no border is drawn: "1px red" ends with width 0, "solid red 1px" with
      // width 1.
      styled = true;
    } else if (word.size() > 2 && word.compare(word.size() - 2, 2, "px") == 0 && word[0] >= '0' && word[0] <= '9') {
      // atoi stops at the first character that is not a digit, so "2px" gives 2 and "1.5px" gives
      // 1.
      givenWidth = atoi(word.c_str());
    } else if (ParseCssColour(word, c)) {
      colour = c;
    }
  }
  if (styled) width = givenWidth >= 0 ? givenWidth : 3;  // "medium"
  // Bounds both the ring loop in Paint and the inset of the text.
  if (width > 64) width = 64;
}

}  // namespace

// Writes colour only on success, so a caller can preset a default and ignore the result, as Paint
// does.
bool ParseCssColour(const Text& text, COLORREF& colour) {
  Text t = LowerCase(text);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  size_t start = t.find_first_not_of(' ');
  if (start == Text::npos) return false;
  t = t.substr(start);
  struct Named {
    const char* name;
    COLORREF colour;
  };
  static const Named kNames[] = {
      {"white", RGB(255, 255, 255)}, {"black", RGB(0, 0, 0)},       {"silver", RGB(192, 192, 192)},
      {"gray", RGB(128, 128, 128)},  {"red", RGB(255, 0, 0)},       {"green", RGB(0, 128, 0)},
      {"blue", RGB(0, 0, 255)},      {"yellow", RGB(255, 255, 0)},
  };
  for (const Named& n : kNames)
    if (t == n.name) {
      colour = n.colour;
      return true;
    }
  // The "#" is optional. A lone "#" leaves an empty text, which passes the digit check but fits
  // neither length below.
  if (!t.empty() && t[0] == '#') t = t.substr(1);
  for (char c : t)
    if (HexDigit(c) < 0) return false;
  if (t.size() == 6) {
    colour = RGB(HexDigit(t[0]) * 16 + HexDigit(t[1]), HexDigit(t[2]) * 16 + HexDigit(t[3]),
                 HexDigit(t[4]) * 16 + HexDigit(t[5]));
    return true;
  }
  if (t.size() == 3) {
    // Multiplying by 17 doubles the digit: "8" becomes 8 * 17 = 136, which is 0x88, and "f"
    // becomes 255.
    colour = RGB(HexDigit(t[0]) * 17, HexDigit(t[1]) * 17, HexDigit(t[2]) * 17);
    return true;
  }
  return false;
}

PopupWindow::PopupWindow(htmltree::Tree* tree) : tree_(tree) {
  if (!tree_) return;
  // A tree has one observer slot, so this takes it over from whoever held it before.
  tree_->observer = this;
  tree_->onChange = [](void* popup) {
    auto* self = static_cast<PopupWindow*>(popup);
    // Before the first Show there is no window to repaint. No erase is asked for, since Paint
    // fills the whole client area.
    if (self->window_) InvalidateRect(self->window_, nullptr, FALSE);
  };
}

PopupWindow::~PopupWindow() {
  // Unhooks only while the slot is still ours; a later observer keeps its callbacks. This reads
  // the tree, hence the rule that the tree outlives the popup.
  if (tree_ && tree_->observer == this) {
    tree_->onChange = nullptr;
    tree_->observer = nullptr;
  }
  if (window_ && IsWindow(window_)) {
    // DestroyWindow sends messages to Proc before it returns; with the pointer cleared they no
    // longer reach this half-destroyed object.
    SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  window_ = nullptr;
}

bool PopupWindow::Show(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  // A handle whose window has gone is treated like none, and a new window is made.
  if (!window_ || !IsWindow(window_)) {
    RegisterPopupClass(&PopupWindow::Proc);
    window_ = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kPopupClass, "", WS_POPUP, x, y,
                              width, height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window_) return false;
    // Messages sent during creation arrive before this line, which is one reason Proc tests self
    // for null.
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  // Serves both cases: it makes a new window visible and moves, resizes and shows an existing one,
  // without activating it.
  SetWindowPos(window_, HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(window_, nullptr, FALSE);
  return true;
}

void PopupWindow::Hide() {
  if (window_ && IsWindow(window_)) ShowWindow(window_, SW_HIDE);
}

bool PopupWindow::IsOpen() const { return window_ && IsWindow(window_) && IsWindowVisible(window_); }

void PopupWindow::Paint(HDC dc, const RECT& client) const {
  COLORREF background = RGB(255, 255, 255), borderColour = RGB(0, 0, 0);
  int borderWidth = 0;
  Text text;
  if (htmltree::Node* body = tree_ ? tree_->Body() : nullptr) {
    Text style = body->GetAttribute("style");
    ParseCssColour(htmldom::StyleDeclaration(style, "background-color"), background);
    ParseBorder(htmldom::StyleDeclaration(style, "border"), borderColour, borderWidth);
    text = htmltree::InnerText(body);
  }
  HBRUSH fill = CreateSolidBrush(background);
  FillRect(dc, &client, fill);
  DeleteObject(fill);
  if (borderWidth > 0) {
    HBRUSH edge = CreateSolidBrush(borderColour);
    RECT r = client;
    // Each pass draws a ring one pixel thick and steps inwards, stopping early once a small window
    // has no room left.
    for (int i = 0; i < borderWidth && r.right - r.left > 0 && r.bottom - r.top > 0; ++i) {
      FrameRect(dc, &r, edge);
      InflateRect(&r, -1, -1);
    }
    DeleteObject(edge);
  }
  std::wstring wide = Widen(text);
  if (wide.empty()) return;
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  RECT box = client;
  // Keeps two pixels between border and text: a border of 1 insets the text by 3 on each side.
  InflateRect(&box, -(borderWidth + 2), -(borderWidth + 2));
  DrawTextW(dc, wide.c_str(), int(wide.size()), &box, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, oldFont);
}

LRESULT CALLBACK PopupWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<PopupWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_ERASEBKGND:
      // Reports the background as erased, because Paint covers it anyway; erasing first would only
      // flicker.
      return 1;
    case WM_PRINTCLIENT: {
      RECT client;
      GetClientRect(window, &client);
      if (self) self->Paint(reinterpret_cast<HDC>(wParam), client);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint and EndPaint run even without self: they validate the window, and without them
      // WM_PAINT would keep coming.
      HDC dc = BeginPaint(window, &ps);
      RECT client;
      GetClientRect(window, &client);
      if (self) self->Paint(dc, client);
      EndPaint(window, &ps);
      return 0;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace htmlview
