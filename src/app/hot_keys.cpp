#include "app/hot_keys.h"

#include <memory>

int RegisterGlobalHotKey(HWND window, int modifiers, int virtualKey, HotKeyCallback callback) {
  // Without a live window the key would go to the thread's queue and nothing could be
  // subclassed: refused like a key that Windows refuses.
  if (!window || !IsWindow(window) || !callback) return 0;
  // Replaced records stay in the list so that position k keeps naming id k.
  for (const std::shared_ptr<HotKeyRecord>& record : g_hotKeys) {
    if (record->virtualKey == virtualKey && record->modifiers == modifiers) {
      record->virtualKey = -1;
      UnregisterHotKey(record->window, record->id);
    }
  }
  int id = g_lastHotKeyId + 1;
  if (!RegisterHotKey(window, id, static_cast<UINT>(modifiers), static_cast<UINT>(virtualKey))) return 0;
  g_lastHotKeyId = id;
  g_hotKeys.push_back(std::make_shared<HotKeyRecord>(HotKeyRecord{window, modifiers, virtualKey, id, callback}));
  if (id == 1) {
    g_hotKeyWindow = window;
    g_hotKeyPreviousProc = SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&HotKeyWindowProc));
  }
  return id;
}

LRESULT CALLBACK HotKeyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HOTKEY && wParam >= 1 && wParam <= g_hotKeys.size()) {
    // Held for the call: the callback may release every key (the reader closing).
    std::shared_ptr<HotKeyRecord> record = g_hotKeys[wParam - 1];
    if (record && record->callback) return record->callback(window, message, wParam, lParam);
  }
  WNDPROC previous = reinterpret_cast<WNDPROC>(g_hotKeyPreviousProc);
  if (!previous) return DefWindowProcA(window, message, wParam, lParam);
  return CallWindowProcA(previous, window, message, wParam, lParam);
}

void UnregisterAllHotKeys() {
  for (const std::shared_ptr<HotKeyRecord>& record : g_hotKeys) UnregisterHotKey(record->window, record->id);
  bool subclassed = g_lastHotKeyId > 0;
  g_lastHotKeyId = 0;
  std::vector<std::shared_ptr<HotKeyRecord>>().swap(g_hotKeys);
  // Only a window that still exists and still runs our procedure is given its own back.
  if (subclassed && g_hotKeyWindow && IsWindow(g_hotKeyWindow) && g_hotKeyPreviousProc &&
      GetWindowLongA(g_hotKeyWindow, GWL_WNDPROC) == reinterpret_cast<LONG_PTR>(&HotKeyWindowProc)) {
    SetWindowLongA(g_hotKeyWindow, GWL_WNDPROC, g_hotKeyPreviousProc);
  }
}
