// Paths and process facts that several test programs need.
#pragma once
#include <string>

namespace testenv {
// The source tree and build tree, from the environment CTest gives each test.
std::string SourceDir();
std::string BuildDir();
// A folder under the build tree for screenshots people look at.
std::string ScreenshotDir();
// True when running under Wine (some platform calls answer differently there).
bool RunningUnderWine();
}  // namespace testenv
