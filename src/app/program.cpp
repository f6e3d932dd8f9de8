#include "app/program.h"
#include <windows.h>

// Start-up grows with the windows; until then the program starts and ends cleanly.
void InitGlobals() {}
void FreeGlobals() {}
void OnProgramExit() { FreeGlobals(); }

void ProgramEntry() {
  InitGlobals();
  OnProgramExit();
  ExitProcess(0);
}
