#include "app/program.h"

#include <windows.h>
#include <xmmintrin.h>

#include "app/http_request.h"
#include "app/windows/all_windows.h"
#include "app/windows/startup_window.h"
#include "graphics/objects/graphics_library.h"
#include "runtime/process/process.h"
#include "runtime/toolkit/toolkit.h"

// GDI+ starts in the second library instance, then in the first; it is never shut down.
ModuleStartupHook g_moduleStartupHooks[5] = {
    nullptr,
    [] { StartGdiplus(SecondGraphicsLibrary()); },
    [] { StartGdiplus(FirstGraphicsLibrary()); },
    nullptr,
    nullptr,
};

namespace {

ProgramStepObserver g_observer = nullptr;

void Step(const char* name) {
  if (g_observer) g_observer(name);
}

// Round to nearest, every exception masked, extended x87 precision; SSE likewise.
void ResetFloatingPoint() {
  asm volatile("fninit");
  _mm_setcsr(0x1F80);
}

}  // namespace

void SetProgramStepObserver(ProgramStepObserver observer) { g_observer = observer; }

void RunProgram(int firstWindow) {
  Step("fpu");
  ResetFloatingPoint();
  Step("InitGlobals");
  InitGlobals();
  Step("RegisterExitRoutine");
  RegisterExitRoutine(OnProgramExit);
  static const char* const kHookSteps[5] = {"hook1", "hook2", "hook3", "hook4", "hook5"};
  for (int i = 0; i < 5; ++i) {
    Step(kHookSteps[i]);
    if (g_moduleStartupHooks[i]) g_moduleStartupHooks[i]();  // results are not inspected
  }
  // HttpRequest delivers the toolkit's events between its reads.
  SetPendingEventsHook(tk::ProcessPendingEvents);
  RegisterAppWindows();
  Step("LoadWindow");
  tk::LoadWindow(firstWindow);
  Step("RunMessageLoop");
  tk::RunMessageLoop();
}

void OnProgramExit() {
  Step("FreeGlobals");
  FreeGlobals();
  Step("FreeLibraryErrorTexts");
  FreeLibraryErrorTexts();
}

void ProgramEntry() {
  RunProgram(StartupWindow::kId);
  ExitProgram(0);
}
