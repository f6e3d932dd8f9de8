// The hot-key registry, message by message: what RegisterHotKey is asked, which records the
// registry keeps, whether the receiving window is subclassed and given back, and which
// callback a WM_HOTKEY reaches.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/globals.h"
#include "app/hot_keys.h"
#include "helpers/gui.h"

namespace {

std::vector<std::string> g_calls;       // callbacks run, by name and id
std::vector<UINT> g_ownMessages;        // messages that reached the window's own procedure

LRESULT CALLBACK OwnProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_HOTKEY || m == WM_USER + 7) g_ownMessages.push_back(m);
  return DefWindowProcW(w, m, wp, lp);
}

LRESULT CallbackA(HWND, UINT m, WPARAM wp, LPARAM) {
  g_calls.push_back("A" + std::to_string(wp) + (m == WM_HOTKEY ? "" : "?"));
  return 11;
}
LRESULT CallbackB(HWND, UINT m, WPARAM wp, LPARAM) {
  g_calls.push_back("B" + std::to_string(wp) + (m == WM_HOTKEY ? "" : "?"));
  return 22;
}

HWND MakeWindow() {
  static bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = OwnProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"HotKeyTestWindow";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  return CreateWindowExW(0, L"HotKeyTestWindow", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

LONG_PTR ProcOf(HWND w) { return GetWindowLongA(w, GWL_WNDPROC); }
const LONG_PTR kRegistryProc = reinterpret_cast<LONG_PTR>(&HotKeyWindowProc);

class HotKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    window = MakeWindow();
    blocker = MakeWindow();
    ASSERT_TRUE(window && blocker);
    ownProc = ProcOf(window);
    g_calls.clear();
    g_ownMessages.clear();
  }
  void TearDown() override {
    UnregisterAllHotKeys();
    for (int id : blocked) UnregisterHotKey(blocker, id);
    DestroyWindow(window);
    DestroyWindow(blocker);
  }
  // Another window holds the key first, so the registry's registration is refused.
  bool Block(int modifiers, int vk) {
    int id = 0x100 + static_cast<int>(blocked.size());
    if (!RegisterHotKey(blocker, id, modifiers, vk)) return false;
    blocked.push_back(id);
    return true;
  }
  HWND window = nullptr, blocker = nullptr;
  LONG_PTR ownProc = 0;
  std::vector<int> blocked;
};

struct Registration {
  int modifiers;
  int vk;
  bool refused;  // the key is held by another window first
  HotKeyCallback callback;
};

struct Case {
  const char* name;
  std::vector<Registration> registrations;
  std::vector<int> results;      // what each RegisterGlobalHotKey gave
  std::vector<int> recordKeys;   // virtualKey of each kept record, in order (ids 1, 2, ...)
  bool subclassed;
  int hotKeyId;                  // a WM_HOTKEY for this id ...
  const char* reaches;           // ... reaches this callback call ("" : the window's own procedure)
};

TEST_F(HotKeys, RegistrationsRecordsSubclassingAndDelivery) {
  const Case cases[] = {
      {"one key", {{0, VK_LEFT, false, CallbackA}}, {1}, {VK_LEFT}, true, 1, "A1"},
      {"duplicate replaced", {{0, VK_LEFT, false, CallbackA}, {0, VK_LEFT, false, CallbackB}}, {1, 2},
       {-1, VK_LEFT}, true, 2, "B2"},
      {"modifier kept apart", {{0, VK_LEFT, false, CallbackA}, {MOD_CONTROL, VK_LEFT, false, CallbackB}}, {1, 2},
       {VK_LEFT, VK_LEFT}, true, 1, "A1"},
      {"refused keeps its id", {{0, VK_F9, true, CallbackA}, {0, VK_RIGHT, false, CallbackB}}, {0, 1}, {VK_RIGHT},
       true, 1, "B1"},
      {"both refused", {{0, VK_F9, true, CallbackA}, {0, VK_F10, true, CallbackB}}, {0, 0}, {}, false, 1, ""},
      {"unknown id passes on", {{0, VK_LEFT, false, CallbackA}}, {1}, {VK_LEFT}, true, 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_calls.clear();
    g_ownMessages.clear();
    std::vector<int> results;
    for (const Registration& r : c.registrations) {
      if (r.refused) ASSERT_TRUE(Block(r.modifiers, r.vk));
      results.push_back(RegisterGlobalHotKey(window, r.modifiers, r.vk, r.callback));
    }
    EXPECT_EQ(results, c.results);
    std::vector<int> keys;
    for (size_t k = 0; k < g_hotKeys.size(); ++k) {
      keys.push_back(g_hotKeys[k]->virtualKey);
      EXPECT_EQ(g_hotKeys[k]->id, static_cast<int>(k) + 1);
      EXPECT_EQ(g_hotKeys[k]->window, window);
    }
    EXPECT_EQ(keys, c.recordKeys);
    EXPECT_EQ(g_lastHotKeyId, static_cast<int>(c.recordKeys.size()));
    EXPECT_EQ(ProcOf(window) == kRegistryProc, c.subclassed);

    LRESULT result = SendMessageW(window, WM_HOTKEY, c.hotKeyId, MAKELPARAM(0, VK_LEFT));
    if (*c.reaches) {
      EXPECT_EQ(g_calls, std::vector<std::string>{c.reaches});
      EXPECT_EQ(result, c.reaches[0] == 'A' ? 11 : 22);
      EXPECT_TRUE(g_ownMessages.empty());
    } else {
      EXPECT_TRUE(g_calls.empty());
      EXPECT_EQ(g_ownMessages, std::vector<UINT>{WM_HOTKEY});
    }
    // Every other message goes on to the window's own procedure.
    g_ownMessages.clear();
    SendMessageW(window, WM_USER + 7, 0, 0);
    EXPECT_EQ(g_ownMessages, std::vector<UINT>{WM_USER + 7});

    UnregisterAllHotKeys();
    EXPECT_TRUE(g_hotKeys.empty());
    EXPECT_EQ(g_lastHotKeyId, 0);
    EXPECT_EQ(ProcOf(window), ownProc);
    for (int id : blocked) UnregisterHotKey(blocker, id);
    blocked.clear();
  }
}

TEST_F(HotKeys, ReplacedRegistrationIsReleasedWithWindows) {
  ASSERT_EQ(RegisterGlobalHotKey(window, 0, VK_LEFT, CallbackA), 1);
  ASSERT_EQ(RegisterGlobalHotKey(window, 0, VK_LEFT, CallbackB), 2);
  // Id 1 is no longer registered with Windows, id 2 is.
  EXPECT_FALSE(UnregisterHotKey(window, 1));
  EXPECT_TRUE(UnregisterHotKey(window, 2));
  // Another window can now take the key only because the registry gave id 1 up.
  EXPECT_TRUE(RegisterHotKey(blocker, 0x200, 0, VK_LEFT));
  UnregisterHotKey(blocker, 0x200);
}

TEST_F(HotKeys, AfterReleaseIdsStartAgainAndTheWindowIsSubclassedAgain) {
  ASSERT_EQ(RegisterGlobalHotKey(window, 0, VK_LEFT, CallbackA), 1);
  ASSERT_EQ(RegisterGlobalHotKey(window, 0, VK_RIGHT, CallbackB), 2);
  UnregisterAllHotKeys();
  EXPECT_EQ(ProcOf(window), ownProc);
  // Both keys are free again for anyone.
  EXPECT_TRUE(RegisterHotKey(blocker, 0x300, 0, VK_LEFT));
  EXPECT_TRUE(RegisterHotKey(blocker, 0x301, 0, VK_RIGHT));
  UnregisterHotKey(blocker, 0x300);
  UnregisterHotKey(blocker, 0x301);

  EXPECT_EQ(RegisterGlobalHotKey(window, 0, VK_RIGHT, CallbackB), 1);
  EXPECT_EQ(ProcOf(window), kRegistryProc);
  SendMessageW(window, WM_HOTKEY, 1, 0);
  EXPECT_EQ(g_calls, std::vector<std::string>{"B1"});
  // A second release restores once and touches nothing more.
  UnregisterAllHotKeys();
  UnregisterAllHotKeys();
  EXPECT_EQ(ProcOf(window), ownProc);
}

TEST_F(HotKeys, NoWindowOrNoCallbackIsRefusedWithoutAnId) {
  EXPECT_EQ(RegisterGlobalHotKey(nullptr, 0, VK_F7, CallbackA), 0);
  EXPECT_EQ(RegisterGlobalHotKey(window, 0, VK_F7, nullptr), 0);
  EXPECT_TRUE(g_hotKeys.empty());
  EXPECT_EQ(g_lastHotKeyId, 0);
  // The key stayed free.
  EXPECT_TRUE(RegisterHotKey(blocker, 0x400, 0, VK_F7));
  UnregisterHotKey(blocker, 0x400);
  EXPECT_EQ(RegisterGlobalHotKey(window, 0, VK_F7, CallbackA), 1);
}

TEST_F(HotKeys, ReleaseWithoutRegistrationLeavesAGoneWindowAlone) {
  ASSERT_EQ(RegisterGlobalHotKey(window, 0, VK_LEFT, CallbackA), 1);
  UnregisterAllHotKeys();
  // g_hotKeyWindow still names the window; once it is gone, a release must not reach it.
  HWND gone = window;
  DestroyWindow(gone);
  window = MakeWindow();
  ownProc = ProcOf(window);
  EXPECT_EQ(g_hotKeyWindow, gone);
  UnregisterAllHotKeys();
  EXPECT_EQ(ProcOf(window), ownProc);
  // A hot key for the old id, even one that still met the registry's procedure, runs no
  // callback: it goes on to the procedure the registry had replaced.
  HotKeyWindowProc(window, WM_HOTKEY, 1, MAKELPARAM(0, VK_LEFT));
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(g_ownMessages, std::vector<UINT>{WM_HOTKEY});
  // The next window is subclassed afresh, and id 1 reaches its callback, not the old one.
  g_ownMessages.clear();
  ASSERT_EQ(RegisterGlobalHotKey(window, 0, VK_LEFT, CallbackB), 1);
  EXPECT_EQ(g_hotKeyWindow, window);
  EXPECT_EQ(ProcOf(window), kRegistryProc);
  EXPECT_EQ(SendMessageW(window, WM_HOTKEY, 1, MAKELPARAM(0, VK_LEFT)), 22);
  EXPECT_EQ(g_calls, std::vector<std::string>{"B1"});
  EXPECT_TRUE(g_ownMessages.empty());
  UnregisterAllHotKeys();
  EXPECT_EQ(ProcOf(window), ownProc);
}

// Where the platform turns a key press into WM_HOTKEY, the press runs the callback.
TEST_F(HotKeys, RealKeyPressReachesTheCallbackWherePlatformDeliversIt) {
  ASSERT_EQ(RegisterGlobalHotKey(window, 0, VK_F8, CallbackA), 1);
  INPUT input[2] = {};
  input[0].type = input[1].type = INPUT_KEYBOARD;
  input[0].ki.wVk = input[1].ki.wVk = VK_F8;
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  ASSERT_EQ(SendInput(2, input, sizeof(INPUT)), 2u);
  if (!testgui::PumpUntil([] { return !g_calls.empty(); }, 3000))
    GTEST_SKIP() << "this platform delivered no WM_HOTKEY for a synthesized key";
  EXPECT_EQ(g_calls, std::vector<std::string>{"A1"});
}

}  // namespace
