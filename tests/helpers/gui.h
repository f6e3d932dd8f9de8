// Helpers for tests that drive real windows: pump messages until a condition holds, and save
// what a window shows as a PNG for people to look at.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace testgui {

// Dispatches the thread's messages until condition() holds or timeoutMs passes; returns
// whether it held. Waits for messages between checks, never sleeps blindly.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
// Dispatches whatever is waiting now (and what that causes) for at most a short while.
void PumpPending();

// How a window met one probe of the kind the system sends before it calls a window not
// responding (WM_NULL from another thread, answered within timeoutMs).
enum class Probe { Answered, Unanswered, Gone };
// A window destroyed while it was asked did not stop answering: the probe, cut short, finds it
// Gone. A probe that waited its whole time-out is Unanswered, whatever became of the window.
Probe ProbeWindow(HWND window, DWORD timeoutMs = 2000);

// Captures the window as the screen shows it (bring it to the top first) and writes a PNG
// through GDI+. Returns false when nothing could be captured or written.
bool SaveWindowPng(HWND window, const std::string& path);
// The colour at a client point of a window, read from what it paints (PrintWindow of its
// client area); CLR_INVALID when it cannot be read.
COLORREF ClientPixel(HWND window, int x, int y);

}  // namespace testgui
