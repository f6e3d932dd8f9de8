// System-wide hot keys of one window: RegisterHotKey with a remembered callback per id. The
// first registration since the last release subclasses the receiving window so that each
// WM_HOTKEY runs the callback registered with that id, on the UI thread.
#pragma once

#include <windows.h>

#include "app/globals.h"

// Called for WM_HOTKEY of its id, with the window procedure's arguments.
using HotKeyCallback = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct HotKeyRecord {
  HWND window = nullptr;
  int modifiers = 0;   // MOD_* flags, 0 for none
  int virtualKey = 0;  // -1 once the registration has been replaced
  int id = 0;          // from 1 upward; the record at position k (1-based) has id k
  HotKeyCallback callback = nullptr;
};

// The new id, or 0 when Windows refuses the key. A registration of the same key and
// modifiers replaces the earlier one (whatever its window).
int RegisterGlobalHotKey(HWND window, int modifiers, int virtualKey, HotKeyCallback callback);
inline int RegisterGlobalHotKey(HWND window, int virtualKey, HotKeyCallback callback) {
  return RegisterGlobalHotKey(window, 0, virtualKey, callback);
}
// The replacement window procedure of the subclassed window.
LRESULT CALLBACK HotKeyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Releases every key and, when a registration subclassed a window, gives it back its
// window procedure.
void UnregisterAllHotKeys();
