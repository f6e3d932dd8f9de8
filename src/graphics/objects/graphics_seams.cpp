/*
 * Keeps a replaceable table of the GDI+, GDI, memory and COM calls that the graphics classes reach
 * indirectly. Thin wrappers give each platform function the signature its table entry expects,
 * mostly by turning void* handles into GDI+ types and statuses into int. A constant table holds
 * these wrappers, and a changeable copy of it is what callers use, so an entry can be exchanged at
 * run time and the whole set restored later.
 */
#include "graphics/objects/graphics_seams.h"

#include "graphics/objects/gdiplus_flat.h"

namespace {

// The WINAPI convention is part of the function's type on 32-bit Windows, so it has to match the
// table entry. The cast is unchecked: the handle must really be of the kind named.
int WINAPI PlatformDisposeImage(void* p) { return gdip::GdipDisposeImage(static_cast<Gdiplus::GpImage*>(p)); }
int WINAPI PlatformDeletePen(void* p) { return gdip::GdipDeletePen(static_cast<Gdiplus::GpPen*>(p)); }
int WINAPI PlatformDeleteBrush(void* p) { return gdip::GdipDeleteBrush(static_cast<Gdiplus::GpBrush*>(p)); }
int WINAPI PlatformDeleteFont(void* p) { return gdip::GdipDeleteFont(static_cast<Gdiplus::GpFont*>(p)); }
int WINAPI PlatformDeleteFontFamily(void* p) {
  return gdip::GdipDeleteFontFamily(static_cast<Gdiplus::GpFontFamily*>(p));
}
int WINAPI PlatformDeleteStringFormat(void* p) {
  return gdip::GdipDeleteStringFormat(static_cast<Gdiplus::GpStringFormat*>(p));
}
int WINAPI PlatformDeleteRegion(void* p) { return gdip::GdipDeleteRegion(static_cast<Gdiplus::GpRegion*>(p)); }
int WINAPI PlatformSetPenUnit(void* p, int unit) {
  return gdip::GdipSetPenUnit(static_cast<Gdiplus::GpPen*>(p), static_cast<Gdiplus::GpUnit>(unit));
}
// First half of a pair: the size reported here is what the buffer for
// PlatformGetEncoderParameterList() must hold.
int WINAPI PlatformGetEncoderParameterListSize(void* image, const CLSID* clsid, UINT* size) {
  return gdip::GdipGetEncoderParameterListSize(static_cast<Gdiplus::GpImage*>(image), clsid, size);
}
int WINAPI PlatformGetEncoderParameterList(void* image, const CLSID* clsid, UINT size, void* buffer) {
  return gdip::GdipGetEncoderParameterList(static_cast<Gdiplus::GpImage*>(image), clsid, size,
                                           static_cast<Gdiplus::EncoderParameters*>(buffer));
}
// Parameters travel as an untyped block that must already be laid out as EncoderParameters. A null
// block stays null.
const Gdiplus::EncoderParameters* AsParameters(const void* block) {
  return static_cast<const Gdiplus::EncoderParameters*>(block);
}
int WINAPI PlatformSaveImageToFile(void* image, const WCHAR* name, const CLSID* clsid, const void* parameters) {
  return gdip::GdipSaveImageToFile(static_cast<Gdiplus::GpImage*>(image), name, clsid, AsParameters(parameters));
}
int WINAPI PlatformSaveImageToStream(void* image, IStream* stream, const CLSID* clsid, const void* parameters) {
  return gdip::GdipSaveImageToStream(static_cast<Gdiplus::GpImage*>(image), stream, clsid, AsParameters(parameters));
}
// Appends a frame to a multi-frame save already begun on this image by one of the two save calls
// above.
int WINAPI PlatformSaveAdd(void* image, const void* parameters) {
  return gdip::GdipSaveAdd(static_cast<Gdiplus::GpImage*>(image), AsParameters(parameters));
}
int WINAPI PlatformSaveAddImage(void* image, void* other, const void* parameters) {
  return gdip::GdipSaveAddImage(static_cast<Gdiplus::GpImage*>(image), static_cast<Gdiplus::GpImage*>(other),
                                AsParameters(parameters));
}
// The fourteen arguments are passed by position, and many share a type, so a swapped pair would
// compile unnoticed.
HFONT WINAPI PlatformCreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                                 DWORD underline, DWORD strikeOut, DWORD charset, DWORD outPrecision,
                                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const wchar_t* face) {
  return ::CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut, charset,
                       outPrecision, clipPrecision, quality, pitchAndFamily, face);
}
// Success reads the other way round from the GDI+ wrappers' 0: GlobalFree returns null on success
// and the block itself on failure, while DeleteObject below returns nonzero on success.
HGLOBAL WINAPI PlatformGlobalFree(HGLOBAL block) { return ::GlobalFree(block); }
BOOL WINAPI PlatformDeleteObject(HGDIOBJ object) { return ::DeleteObject(object); }
// Calls through the stream, so it must not be null. The result is the remaining reference count,
// not a status.
ULONG PlatformReleaseStream(IStream* stream) { return stream->Release(); }

// Entries must follow the order in which the struct declares them. One left out would still
// compile but would not get its platform function.
const GraphicsSeams kPlatform = {
    .DisposeImage = PlatformDisposeImage,
    .DeletePen = PlatformDeletePen,
    .DeleteBrush = PlatformDeleteBrush,
    .DeleteFont = PlatformDeleteFont,
    .DeleteFontFamily = PlatformDeleteFontFamily,
    .DeleteStringFormat = PlatformDeleteStringFormat,
    .DeleteRegion = PlatformDeleteRegion,
    .SetPenUnit = PlatformSetPenUnit,
    .GetEncoderParameterListSize = PlatformGetEncoderParameterListSize,
    .GetEncoderParameterList = PlatformGetEncoderParameterList,
    .SaveImageToFile = PlatformSaveImageToFile,
    .SaveImageToStream = PlatformSaveImageToStream,
    .SaveAdd = PlatformSaveAdd,
    .SaveAddImage = PlatformSaveAddImage,
    .CreateFontW = PlatformCreateFontW,
    .GlobalFree = PlatformGlobalFree,
    .DeleteObject = PlatformDeleteObject,
    .ReleaseStream = PlatformReleaseStream,
};

// Defined after kPlatform because it copies it, and objects in one file are initialised in order.
GraphicsSeams g_seams = kPlatform;

}  // namespace

// Hands out the live table by reference, so a changed entry affects later calls by every user.
GraphicsSeams& GraphicsSeamsTable() { return g_seams; }
const GraphicsSeams& PlatformGraphicsSeams() { return kPlatform; }
// Copies all entries back at once; references obtained earlier stay valid and see the restored
// functions.
void ResetGraphicsSeams() { g_seams = kPlatform; }
