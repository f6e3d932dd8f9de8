// Program start, exit and the order in which the process-wide state is built and released.
#pragma once

[[noreturn]] void ProgramEntry();
void InitGlobals();
void FreeGlobals();
void OnProgramExit();
