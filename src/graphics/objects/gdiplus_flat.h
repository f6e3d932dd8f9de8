// The GDI+ flat API as the library calls it: MinGW's declarations, reached through short names.
// Include this only in .cpp files; public headers keep native objects as opaque words.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

namespace gdip = Gdiplus::DllExports;
using GpStatusCode = Gdiplus::GpStatus;
