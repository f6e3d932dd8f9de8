// Process exit through the run time.
#pragma once

using ExitRoutine = void (*)();

// The routine runs once when the process exits through ExitProgram (or returns from main).
void RegisterExitRoutine(ExitRoutine routine);
// Runs the registered exit routine (once), then ends the process with the code.
[[noreturn]] void ExitProgram(int code);
