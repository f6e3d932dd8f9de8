#include "app/program.h"

#include <windows.h>

#include "graphics/objects/graphics_library.h"

// GDI+ starts in the second library instance, then in the first; it is never shut down.
ModuleStartupHook g_moduleStartupHooks[5] = {
    nullptr,
    [] { StartGdiplus(SecondGraphicsLibrary()); },
    [] { StartGdiplus(FirstGraphicsLibrary()); },
    nullptr,
    nullptr,
};
FreeLibraryErrorTextsHook g_freeLibraryErrorTextsHook = FreeLibraryErrorTexts;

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
