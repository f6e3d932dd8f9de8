// The one place the web-page automation hands an address to the shell, so tests can stand in
// for it (under Wine an http address would start the host's browser).
#pragma once

#include <windows.h>

using BrowserLaunchFunction = HINSTANCE (*)(HWND window, const char* operation, const char* file,
                                            const char* parameters, const char* directory, int show);

// ShellExecuteA, or the function a test put in its place.
HINSTANCE LaunchThroughShell(HWND window, const char* operation, const char* file, const char* parameters,
                             const char* directory, int show);
// nullptr restores ShellExecuteA.
void SetBrowserLaunchFunction(BrowserLaunchFunction function);
