// Files of the run time. Paths are GBK texts.
#pragma once

#include "runtime/text/text.h"

// The program's directory, without a trailing separator.
Text RunDirectory();
// The whole file; empty on failure.
Bytes ReadFileBytes(const Text& path);
// Creates or replaces the file; false on failure.
bool WriteFileBytes(const Text& path, const Bytes& bytes);
bool FileExists(const Text& path);
// Not called DeleteFile: that name is the platform's macro for DeleteFileA/W.
bool DeleteFileAt(const Text& path);
