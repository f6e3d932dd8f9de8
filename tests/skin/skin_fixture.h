// Shared set-up of the skin tests: GDI+ in both library instances, the globals, and a plain
// toolkit window that a test sizes and skins itself.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/globals.h"
#include "graphics/objects/graphics_library.h"
#include "helpers/gui.h"
#include "runtime/toolkit/toolkit.h"
#include "skin/skin.h"

namespace skintest {

inline constexpr int kPlainWindow = 301;

// What reached the procedure under the skin (the toolkit's, wrapped by the test).
struct BelowLog {
  std::vector<UINT> messages;
  std::vector<WPARAM> ncHitTests;  // WM_NCLBUTTONDOWN: swallowed, the loops would block the test
  std::vector<LPARAM> ncPoints;
  bool runLoops = false;  // let WM_NCLBUTTONDOWN through to the system's loops
};
BelowLog& Below();

// Loads the plain window at (left, top) with the given outer size and puts the recording
// procedure under where the skin will go. Returns its handle.
HWND LoadPlainWindow(int width, int height, int left = 60, int top = 60);

class SkinTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;
};

std::shared_ptr<SkinRecord> RecordOf(HWND hwnd);
LPARAM Point(int x, int y);

}  // namespace skintest
