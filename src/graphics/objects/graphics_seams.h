// The few platform calls of the graphics library that tests replace: the releases (so a test
// can count what is freed, and when) and the calls that Wine's GDI+ answers by ending the
// process. Every other call goes to the platform directly.
#pragma once

#include <windows.h>

struct GraphicsSeams {
  // Flat-API releases, one per kind of native object; each answers a GDI+ Status.
  int(WINAPI* DisposeImage)(void* image);
  int(WINAPI* DeletePen)(void* pen);
  int(WINAPI* DeleteBrush)(void* brush);
  int(WINAPI* DeleteFont)(void* font);
  int(WINAPI* DeleteFontFamily)(void* family);
  int(WINAPI* DeleteStringFormat)(void* format);
  int(WINAPI* DeleteRegion)(void* region);
  // Stubs that end the process under Wine 8.
  int(WINAPI* SetPenUnit)(void* pen, int unit);
  int(WINAPI* GetEncoderParameterList)(void* image, const CLSID* clsid, UINT size, void* buffer);
  // Memory and GDI releases.
  HGLOBAL(WINAPI* GlobalFree)(HGLOBAL block);
  BOOL(WINAPI* DeleteObject)(HGDIOBJ object);
  // The release of a memory stream's COM stream (IUnknown::Release).
  ULONG (*ReleaseStream)(IStream* stream);
};

// The table in use; starts with the platform's calls.
GraphicsSeams& GraphicsSeamsTable();
// The platform's calls, for a replacement that passes a call on.
const GraphicsSeams& PlatformGraphicsSeams();
// Puts the platform's calls back.
void ResetGraphicsSeams();
