#include "graphics/objects/graphics_seams.h"

#include "graphics/objects/gdiplus_flat.h"

namespace {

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
int WINAPI PlatformGetEncoderParameterList(void* image, const CLSID* clsid, UINT size, void* buffer) {
  return gdip::GdipGetEncoderParameterList(static_cast<Gdiplus::GpImage*>(image), clsid, size,
                                           static_cast<Gdiplus::EncoderParameters*>(buffer));
}
HGLOBAL WINAPI PlatformGlobalFree(HGLOBAL block) { return ::GlobalFree(block); }
BOOL WINAPI PlatformDeleteObject(HGDIOBJ object) { return ::DeleteObject(object); }
ULONG PlatformReleaseStream(IStream* stream) { return stream->Release(); }

const GraphicsSeams kPlatform = {
    PlatformDisposeImage,      PlatformDeletePen,    PlatformDeleteBrush,
    PlatformDeleteFont,        PlatformDeleteFontFamily, PlatformDeleteStringFormat,
    PlatformDeleteRegion,      PlatformSetPenUnit,   PlatformGetEncoderParameterList,
    PlatformGlobalFree,        PlatformDeleteObject, PlatformReleaseStream,
};

GraphicsSeams g_seams = kPlatform;

}  // namespace

GraphicsSeams& GraphicsSeamsTable() { return g_seams; }
const GraphicsSeams& PlatformGraphicsSeams() { return kPlatform; }
void ResetGraphicsSeams() { g_seams = kPlatform; }
