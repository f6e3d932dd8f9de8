/*
 * Forwards shell calls to a replaceable function pointer, or to ShellExecuteA when none is set.
 */
#include "runtime/process/shell.h"

#include <shellapi.h>

#include <atomic>

namespace {
std::atomic<ShellExecuteFunction> g_function{nullptr};
}

HINSTANCE ShellExecuteThroughSeam(HWND window, const char* operation, const char* file, const char* parameters,
                                  const char* directory, int show) {
  // Loaded once, so a concurrent reset to null cannot fall between test and call.
  ShellExecuteFunction f = g_function.load();
  if (f) return f(window, operation, file, parameters, directory, show);
  return ShellExecuteA(window, operation, file, parameters, directory, show);
}

void SetShellExecuteFunction(ShellExecuteFunction function) { g_function.store(function); }
