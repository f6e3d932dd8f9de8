/*
 * Answers path questions from environment variables on each call, taking the current directory
 * when one is unset or empty, and detects Wine by an export its ntdll adds.
 */
#include "helpers/test_env.h"

#include <windows.h>

#include <cstdlib>

namespace testenv {

static std::string Env(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

std::string SourceDir() { return Env("FABLEWICK_SOURCE_DIR", "."); }
std::string BuildDir() { return Env("FABLEWICK_BUILD_DIR", "."); }

std::string ScreenshotDir() {
  std::string dir = BuildDir() + "/screenshots";
  // An existing folder only makes this call fail, which leaves the path usable.
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

bool RunningUnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace testenv
