// The one place the program calls ShellExecuteA (the update dialog's forum page, the
// automation's default browser), so tests can stand in for the shell: under Wine an http
// address would start the host's browser.
#pragma once

#include <windows.h>

using ShellExecuteFunction = HINSTANCE (*)(HWND window, const char* operation, const char* file,
                                           const char* parameters, const char* directory, int show);

// ShellExecuteA, or the function a test put in its place.
HINSTANCE ShellExecuteThroughSeam(HWND window, const char* operation, const char* file, const char* parameters,
                                  const char* directory, int show);
// nullptr restores ShellExecuteA.
void SetShellExecuteFunction(ShellExecuteFunction function);
