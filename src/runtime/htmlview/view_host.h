// Pieces both HTML view backends share: the container window and COM start-up.
#pragma once

#include <windows.h>

#include <string>

#include "runtime/text/text.h"

namespace htmlview {

// What the container window reports to the backend that owns it.
class ContainerOwner {
 public:
  virtual void OnContainerResized(int width, int height) = 0;
  virtual void OnContainerFocused() = 0;
  virtual void OnLoadMessage() = 0;      // kLoadMessage arrived
  virtual void OnContainerDestroyed() = 0;  // WM_NCDESTROY: the window is gone

 protected:
  ~ContainerOwner() = default;
};

// Posted to the container when a background load has finished.
constexpr UINT kLoadMessage = WM_USER + 0x1F0;

// Creates the view's container window (a child of parent) reporting to owner; null on failure.
HWND CreateContainerWindow(HWND parent, int left, int top, int width, int height, bool visible,
                           ContainerOwner* owner);

// OLE for this thread, once; later calls do nothing.
void EnsureOleForThread();

// GBK text to UTF-16 and back (code page 936).
std::wstring Widen(const Text& text);

}  // namespace htmlview
