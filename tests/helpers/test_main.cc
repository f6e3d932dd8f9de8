// Test entry shared by every test program.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  // Once the results are out, the process ends at once: a test program whose worker threads
  // were still running once stayed inside the ordinary exit (module detach) for minutes after
  // printing its results, and CTest waited for it.
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
  return result;
}
