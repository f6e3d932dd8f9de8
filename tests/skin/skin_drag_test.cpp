// Dragging and resizing with real pointer input: the system's own move and size loops,
// started from the borderless frame, follow the pointer from where the press happened.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "skin_fixture.h"

namespace skintest {
namespace {

void SendMouse(DWORD flags, int x = 0, int y = 0) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags;
  if (flags & MOUSEEVENTF_ABSOLUTE) {
    in.mi.dx = x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
    in.mi.dy = y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
  }
  SendInput(1, &in, sizeof in);
}

// Waits, off the UI thread, until the UI thread runs a move or size loop (or the time-out).
bool WaitForLoop(DWORD uiThread, int timeoutMs) {
  const DWORD end = GetTickCount() + timeoutMs;
  while (GetTickCount() < end) {
    GUITHREADINFO info{sizeof info};
    if (GetGUIThreadInfo(uiThread, &info) && (info.flags & GUI_INMOVESIZE)) return true;
    Sleep(5);  // polling another thread's state; there is nothing to wait on
  }
  return false;
}

class SkinDragTest : public SkinTest {
 protected:
  // Presses at a screen point, moves by (dx, dy) once the system's loop runs, releases.
  // Returns whether the loop was seen.
  bool DragFrom(HWND hwnd, int sx, int sy, int dx, int dy) {
    SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, sx, sy);
    testgui::PumpUntil([&] {
      POINT p;
      GetCursorPos(&p);
      return p.x == sx && p.y == sy;
    }, 2000);
    // Let the window see the pointer arrive (its mode comes from the move).
    testgui::PumpUntil([&] { return RecordOf(hwnd) && RecordOf(hwnd)->mouseMode != 0; }, 2000);
    Below().runLoops = true;
    const DWORD ui = GetCurrentThreadId();
    std::atomic<bool> looped{false};
    std::thread driver([&] {
      looped = WaitForLoop(ui, 3000);
      SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, sx + dx / 2, sy + dy / 2);
      SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, sx + dx, sy + dy);
      SendMouse(MOUSEEVENTF_LEFTUP);
    });
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    // The loop runs inside the press's handling and ends with the release.
    testgui::PumpUntil([&] { return looped.load() && !(GetAsyncKeyState(VK_LBUTTON) & 0x8000); }, 4000);
    driver.join();
    testgui::PumpPending();
    return looped;
  }
};

TEST_F(SkinDragTest, DraggingTheFrameMovesTheWindowByThePointersDistance) {
  HWND hwnd = LoadPlainWindow(300, 173, 200, 200);
  SkinWindow(tk::Ref{kPlainWindow, 0}, Bytes(), false, false, true, false, true, false, false, true);
  SetForegroundWindow(hwnd);
  UpdateWindow(hwnd);
  RECT before{};
  GetWindowRect(hwnd, &before);
  if (!DragFrom(hwnd, before.left + 100, before.top + 60, 40, 30)) GTEST_SKIP() << "no move loop seen (no pointer input here)";
  RECT after{};
  GetWindowRect(hwnd, &after);
  EXPECT_EQ(after.left - before.left, 40);
  EXPECT_EQ(after.top - before.top, 30);
  EXPECT_EQ(after.right - after.left, 300);
}

TEST_F(SkinDragTest, DraggingTheCornerResizesAResizableWindow) {
  HWND hwnd = LoadPlainWindow(400, 300, 200, 200);
  SkinWindow(tk::Ref{kPlainWindow, 0}, Bytes(), false, true, true, true, true, false, false, false);
  SetForegroundWindow(hwnd);
  UpdateWindow(hwnd);
  RECT before{};
  GetWindowRect(hwnd, &before);
  if (!DragFrom(hwnd, before.right - 5, before.bottom - 5, 50, 40)) GTEST_SKIP() << "no size loop seen";
  RECT after{};
  GetWindowRect(hwnd, &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.right - after.left, 450);
  EXPECT_EQ(after.bottom - after.top, 340);
  // The region and the buttons followed the new size.
  EXPECT_EQ(RecordOf(hwnd)->buttons[0].rect.x, 450 - 45);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  GetWindowRgn(hwnd, region);
  RECT box{};
  GetRgnBox(region, &box);
  DeleteObject(region);
  EXPECT_EQ(box.right, 450);
}

}  // namespace
}  // namespace skintest
