// Process entry: everything happens in ProgramEntry.
#include <windows.h>
#include "app/program.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  ProgramEntry();
  return 0;
}
