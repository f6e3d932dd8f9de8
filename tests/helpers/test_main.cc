// Test entry shared by every test program.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

#include "runtime/toolkit/toolkit.h"

namespace {

// A test that leaves the program (its first window goes while the message loop runs) leaves
// it for itself only: every test starts with a program that has not been left.
class StartAnewEachTest : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { tk::StartAnew(); }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new StartAnewEachTest);
  int result = RUN_ALL_TESTS();
  // Once the results are out, the process ends at once: a test program whose worker threads
  // were still running once stayed inside the ordinary exit (module detach) for minutes after
  // printing its results, and CTest waited for it.
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
  return result;
}
