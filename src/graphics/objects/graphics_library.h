// The graphics library's module: its two instances, GDI+ start-up, the records handed to the
// flat API and the text and GUID conversions every wrapper class uses.
//
// The program holds the library twice. Each instance keeps its own module words; an object
// reports to the instance it was built for. Only the second instance has the linear gradient
// brush and only the first has the plain GDI brush and pen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/text/text.h"

// One instance's module words. Nothing outside the library reads them.
struct GraphicsLibrary {
  // Status of the last flat-API call a method of this instance made (0 Ok, 2 InvalidParameter...).
  int32_t g_lastGdiplusStatus = 0;
  // Fixed failure messages of the GDI operations; never shown, released at exit.
  Text g_graphicsErrorText;
  // What GdiplusStartup handed back; GDI+ is never shut down.
  uintptr_t g_gdiplusToken = 0;
  // Which instance this is (1 or 2), for tests and diagnostics.
  int instanceNumber = 0;
};

GraphicsLibrary& FirstGraphicsLibrary();
GraphicsLibrary& SecondGraphicsLibrary();

// Records laid out like the flat API's structures of the same role (32-bit fields).
struct PointF {
  float x = 0, y = 0;
};
struct RectF {
  float x = 0, y = 0, width = 0, height = 0;
};
struct RectI {
  int32_t x = 0, y = 0, width = 0, height = 0;
};
struct SizeF {
  float width = 0, height = 0;
};
// The integer point record (x, y: 32-bit signed, in that order) is the drawing surface's;
// the library only passes it on by reference.
struct 点;

// Starts GDI+ for the instance and keeps its token. Always returns 0; the status is not looked at.
int StartGdiplus(GraphicsLibrary& library);

// The text (GBK, code page 936) as a zero-terminated UTF-16 string, as bytes (terminator included).
Bytes TextToUtf16(const Text& text);
// A zero-terminated UTF-16 string as a text (GBK, code page 936); a null address gives "".
Text Utf16ToText(const wchar_t* s);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" of sixteen GUID bytes; "" unless 16 bytes are given.
Text GuidToText(const Bytes& guid);
// The sixteen bytes of a GUID text in memory order; sixteen zeros for a text that is no GUID.
Bytes TextToClsid(const Text& text);

// Releases both instances' error texts, the first instance's first. Run at program exit.
void FreeLibraryErrorTexts();
