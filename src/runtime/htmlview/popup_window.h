// A page's popup in the built-in view: a borderless top-most window that shows the popup
// document's body (its text, on the body's background colour, inside the body's border) until
// it is hidden or goes. It never takes the focus.
#pragma once

#include <windows.h>

#include "runtime/htmlview/html_tree.h"

namespace htmlview {

class PopupWindow {
 public:
  // tree is the popup's document; it must outlive this object. Its changes repaint the popup.
  explicit PopupWindow(htmltree::Tree* tree);
  ~PopupWindow();
  PopupWindow(const PopupWindow&) = delete;
  PopupWindow& operator=(const PopupWindow&) = delete;

  // Shows the popup at screen position x, y with that size (moved there when already shown).
  bool Show(int x, int y, int width, int height);
  void Hide();
  bool IsOpen() const;
  HWND Window() const { return window_; }

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Paint(HDC dc, const RECT& client) const;

  htmltree::Tree* tree_;
  HWND window_ = nullptr;
};

// A colour as a page's style gives it: "#RRGGBB", "RRGGBB", "#RGB" or a few names; false when
// the text is none of these.
bool ParseCssColour(const Text& text, COLORREF& colour);

}  // namespace htmlview
