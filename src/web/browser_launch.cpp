/*
 * Forwards a launch to ShellExecuteA, or to a replacement function when one is set.
 */
#include "web/browser_launch.h"

#include <shellapi.h>

#include <atomic>

namespace {
std::atomic<BrowserLaunchFunction> g_launch{nullptr};
}

HINSTANCE LaunchThroughShell(HWND window, const char* operation, const char* file, const char* parameters,
                             const char* directory, int show) {
  // Loaded once, so the check and the call use the same pointer even if it is replaced in between.
  BrowserLaunchFunction f = g_launch.load();
  if (f) return f(window, operation, file, parameters, directory, show);
  return ShellExecuteA(window, operation, file, parameters, directory, show);
}

void SetBrowserLaunchFunction(BrowserLaunchFunction function) { g_launch.store(function); }
