// Program start and exit: the order in which the process-wide state is built, the module
// start-ups run, the first window loads, and everything is released at exit.
#pragma once

#include "app/globals.h"

// The process entry: never returns (ends through ExitProgram(0)).
[[noreturn]] void ProgramEntry();

// Start-up steps 1 to 6 with the given first window: floating-point defaults, InitGlobals,
// the exit routine, the five module start-up hooks, the first window (modeless, no parent),
// the message loop. Returns when the first window is destroyed. ProgramEntry runs it with
// StartupWindow; tests run it with a window of their own.
void RunProgram(int firstWindow);

// The exit routine registered with the run time: FreeGlobals, then the library error texts.
void OnProgramExit();

// The five module start-ups, run in order; hooks 2 and 3 are the second and the first
// graphics library instance's StartGdiplus; an empty hook is nullptr.
using ModuleStartupHook = void (*)();
extern ModuleStartupHook g_moduleStartupHooks[5];

// Test seam: when set, each start-up and exit step is reported by name, in order
// ("fpu", "InitGlobals", "RegisterExitRoutine", "hook1".."hook5", "LoadWindow",
// "RunMessageLoop", "FreeGlobals", "FreeLibraryErrorTexts").
using ProgramStepObserver = void (*)(const char* step);
void SetProgramStepObserver(ProgramStepObserver observer);
