#include "app/program.h"

#include <windows.h>

ModuleStartupHook g_moduleStartupHooks[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
FreeLibraryErrorTextsHook g_freeLibraryErrorTextsHook = nullptr;

namespace {
ProgramStepObserver g_observer = nullptr;
void Step(const char* name) {
  if (g_observer) g_observer(name);
}
}  // namespace

void SetProgramStepObserver(ProgramStepObserver observer) { g_observer = observer; }

// Start-up grows with the toolkit; until then the program starts and ends cleanly.
void RunProgram(int) {
  Step("InitGlobals");
  InitGlobals();
}

void OnProgramExit() {
  Step("FreeGlobals");
  FreeGlobals();
  Step("FreeLibraryErrorTexts");
  if (g_freeLibraryErrorTextsHook) g_freeLibraryErrorTextsHook();
}

void ProgramEntry() {
  RunProgram(0);
  OnProgramExit();
  ExitProcess(0);
}
