// Process exit through the run time: the registered routine runs once, whichever way the
// process leaves (ExitProgram, or a return from main through the C run time's exit).
#include "runtime/process/process.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<ExitRoutine> g_exitRoutine{nullptr};
std::atomic<bool> g_exitRoutineRan{false};
std::atomic<bool> g_atexitHooked{false};

void RunExitRoutineOnce() {
  if (g_exitRoutineRan.exchange(true)) return;
  ExitRoutine routine = g_exitRoutine.load();
  if (routine) routine();
}

}  // namespace

void RegisterExitRoutine(ExitRoutine routine) {
  g_exitRoutine.store(routine);
  if (!g_atexitHooked.exchange(true)) std::atexit(RunExitRoutineOnce);
}

void ExitProgram(int code) {
  RunExitRoutineOnce();
  ExitProcess(static_cast<UINT>(code));
}
