// The few platform calls of the graphics library that tests replace: the releases (so a test
// can count what is freed, and when), the calls that Wine's GDI+ answers by ending the process
// or not at all, the saves (so a test can read the encoder parameters block they are handed)
// and the font create of the text methods (which the platform refuses for no name). Every
// other call goes to the platform directly.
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
  // Stubs that end the process under Wine 8, and the size call Wine does not implement.
  int(WINAPI* SetPenUnit)(void* pen, int unit);
  int(WINAPI* GetEncoderParameterListSize)(void* image, const CLSID* clsid, UINT* size);
  int(WINAPI* GetEncoderParameterList)(void* image, const CLSID* clsid, UINT size, void* buffer);
  // The saves; `parameters` is the encoder parameters block, or null.
  int(WINAPI* SaveImageToFile)(void* image, const WCHAR* name, const CLSID* clsid, const void* parameters);
  int(WINAPI* SaveImageToStream)(void* image, IStream* stream, const CLSID* clsid, const void* parameters);
  int(WINAPI* SaveAdd)(void* image, const void* parameters);
  int(WINAPI* SaveAddImage)(void* image, void* other, const void* parameters);
  // CreateFontW, for the drawing surface's text methods.
  HFONT(WINAPI* CreateFontW)(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                             DWORD underline, DWORD strikeOut, DWORD charset, DWORD outPrecision,
                             DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const wchar_t* face);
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
