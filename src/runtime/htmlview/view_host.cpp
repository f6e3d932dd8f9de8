/*
 * Creates a view's child window and routes its messages to the ContainerOwner given at creation.
 * The owner pointer travels through CreateWindowExA into the window's user data, where the window
 * procedure finds it for later messages. OLE start-up and text conversion stand apart and share no
 * state with the window.
 */
#include "runtime/htmlview/view_host.h"

#include <ole2.h>

namespace htmlview {
namespace {

const char kContainerClass[] = "FablewickHtmlView";

LRESULT CALLBACK ContainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcA(window, message, wParam, lParam);
  }
  auto* owner = reinterpret_cast<ContainerOwner*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // No owner is stored before WM_NCCREATE or after WM_NCDESTROY, so messages outside that span get
  // default handling.
  if (!owner) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_SIZE:
      owner->OnContainerResized(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_SETFOCUS:
      owner->OnContainerFocused();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the document window covers the whole client area
    case kLoadMessage:
      owner->OnLoadMessage();
      return 0;
    case WM_NCDESTROY:
      // Cleared before the callback, so messages arriving during the owner's teardown no longer
      // reach it. The owner is not used after the callback returns.
      SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      owner->OnContainerDestroyed();
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterContainerClass() {
  // The first call's result is kept for the process, failure included.
  static const bool registered = [] {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ContainerProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kContainerClass;
    return RegisterClassExA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

}  // namespace

HWND CreateContainerWindow(HWND parent, int left, int top, int width, int height, bool visible,
                           ContainerOwner* owner) {
  if (!RegisterContainerClass()) return nullptr;
  DWORD style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | (visible ? WS_VISIBLE : 0);
  return CreateWindowExA(0, kContainerClass, "", style, left, top, width, height, parent, nullptr,
                         GetModuleHandleA(nullptr), owner);
}

void EnsureOleForThread() {
  // Left initialised for the thread's life: documents handed out may outlive any one view.
  static thread_local bool done = false;
  if (done) return;
  done = true;
  OleInitialize(nullptr);
}

std::wstring Widen(const Text& text) {
  if (text.empty()) return std::wstring();
  // This first call only measures. The explicit length means no terminator is counted: one
  // two-byte GBK character gives n = 1. A failure gives 0 and so an empty string.
  int n = MultiByteToWideChar(936, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring out(size_t(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(936, 0, text.data(), int(text.size()), out.data(), n);
  return out;
}

}  // namespace htmlview
