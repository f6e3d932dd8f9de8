// Records the library's releases through its seams, passing each call on to the platform.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "graphics/objects/graphics_seams.h"

struct SeamRecorder {
  // (what, handle) in call order: "image", "pen", "brush", "font", "family", "format",
  // "region", "globalfree", "stream", "gdiobject", "encoderparams".
  static std::vector<std::pair<std::string, void*>>& Calls();
  static int Count(const std::string& what);
  static int Count(const std::string& what, void* handle);
  // Index of the first call of `what` on `handle`, or -1.
  static int IndexOf(const std::string& what, void* handle);

  SeamRecorder();   // installs the recording calls and clears the record
  ~SeamRecorder();  // puts the platform's calls back
};
