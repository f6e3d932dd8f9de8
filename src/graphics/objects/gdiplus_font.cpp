/*
 * Makes, queries, copies and frees one GDI+ font through the flat API. The creation methods first
 * drop the font held, then hand status and new handle to Created, which keeps the handle on
 * success and leaves the object empty otherwise. The getters read that handle and answer zero when
 * there is none. Copied objects carry the same native handle, so Delete asks SoleOwner before
 * freeing it.
 */
#include "graphics/objects/gdiplus_font.h"

#include "graphics/objects/gdiplus_flat.h"
#include "graphics/objects/graphics_seams.h"

namespace {
using Gdiplus::GpFont;
GpFont* AsFont(void* h) { return static_cast<GpFont*>(h); }
Gdiplus::GpGraphics* AsGraphics(const GdiplusObject* o) {
  return o ? static_cast<Gdiplus::GpGraphics*>(o->GetNativeObject()) : nullptr;
}
constexpr int kLogFontSize = sizeof(LOGFONTA);
static_assert(kLogFontSize == 60, "LOGFONTA is 60 bytes");
}  // namespace

#define FONT_OR_FAIL(result) \
  if (!fontHandle) return StoreInvalid(), result

// Delete has to run before the base assignment, while SoleOwner still answers for the old font.
// Without the self test, x = x would free the handle it is about to keep.
GdiplusFont& GdiplusFont::operator=(const GdiplusFont& other) {
  if (this != &other) {
    Delete();
    GdiplusObject::operator=(other);
    fontHandle = other.fontHandle;
  }
  return *this;
}

GdiplusFont::~GdiplusFont() { Delete(); }

bool GdiplusFont::Delete() {
  if (!fontHandle) return false;
  bool ok = true;
  // SoleOwner is asked before the handle is cleared; a font still shared is just let go, and that
  // counts as success.
  if (SoleOwner()) ok = Store(GraphicsSeamsTable().DeleteFont(fontHandle));
  SetNativeObject(nullptr);
  return ok;
}

bool GdiplusFont::Created(int status, void* font) {
  if (status != 0) font = nullptr;
  bool ok = Store(status);
  SetNativeObject(font);
  return ok;
}

bool GdiplusFont::Create(const GdiplusFontFamily& family, float emSize, int style, int unit) {
  Delete();
  GpFont* font = nullptr;
  auto* native = static_cast<Gdiplus::GpFontFamily*>(family.GetNativeObject());
  int status = native ? gdip::GdipCreateFont(native, emSize, style, static_cast<Gdiplus::GpUnit>(unit), &font) : 2;
  return Created(status, font);
}

bool GdiplusFont::CreateDefault() {
  Delete();
  HGDIOBJ stock = GetStockObject(DEFAULT_GUI_FONT);
  void* buffer = AllocMemory(kLogFontSize);
  // Both early exits leave the font empty without going through Created, so no GDI+ status is
  // recorded for them.
  if (!buffer) return false;
  if (GetObjectA(stock, kLogFontSize, buffer) == 0) {
    FreeMemory(buffer);
    return false;
  }
  HDC screen = GetDC(nullptr);
  GpFont* font = nullptr;
  // GDI+ needs a device context to interpret the LOGFONTA; the screen's is borrowed for this one
  // call and given back before the result is stored.
  int status = gdip::GdipCreateFontFromLogfontA(screen, static_cast<LOGFONTA*>(buffer), &font);
  ReleaseDC(nullptr, screen);
  FreeMemory(buffer);
  return Created(status, font);
}

bool GdiplusFont::CreateFromName(const Text& familyName, float emSize, int style, int unit) {
  Delete();
  GdiplusFontFamily family(Library());
  {
    GdiplusFontCollection installed(Library());
    family.CreateFromName(familyName, &installed);
  }
  GpFont* font = nullptr;
  auto* native = static_cast<Gdiplus::GpFontFamily*>(family.GetNativeObject());
  // A family not found leaves native null and becomes status 2, InvalidParameter, whatever the
  // lookup itself reported.
  int status = native ? gdip::GdipCreateFont(native, emSize, style, static_cast<Gdiplus::GpUnit>(unit), &font) : 2;
  bool ok = Created(status, font);
  family.Delete();
  return ok;
}

bool GdiplusFont::CreateFromDC(HDC dc) {
  Delete();
  GpFont* font = nullptr;
  int status = gdip::GdipCreateFontFromDC(dc, &font);
  return Created(status, font);
}

bool GdiplusFont::CreateFromHFONT(HDC dc, HFONT source) {
  Delete();
  GpFont* font = nullptr;
  int status;
  if (source) {
    void* buffer = AllocMemory(kLogFontSize);
    // A failed allocation and an unreadable font handle both end in the device context's font, so
    // the buffer may be null at the free below.
    if (buffer && GetObjectA(source, kLogFontSize, buffer) != 0) {
      status = gdip::GdipCreateFontFromLogfontA(dc, static_cast<LOGFONTA*>(buffer), &font);
    } else {
      status = gdip::GdipCreateFontFromDC(dc, &font);
    }
    if (buffer) FreeMemory(buffer);
  } else {
    status = gdip::GdipCreateFontFromDC(dc, &font);
  }
  return Created(status, font);
}

bool GdiplusFont::CreateFromLogfont(HDC dc, const LOGFONTA* logfont) {
  Delete();
  GpFont* font = nullptr;
  int status = logfont ? gdip::GdipCreateFontFromLogfontA(dc, const_cast<LOGFONTA*>(logfont), &font)
                       : gdip::GdipCreateFontFromDC(dc, &font);
  return Created(status, font);
}

bool GdiplusFont::Clone(GdiplusObject& target) {
  GpFont* copy = nullptr;
  int status = fontHandle ? gdip::GdipCloneFont(AsFont(fontHandle), &copy) : 2;
  if (status != 0) copy = nullptr;
  bool ok = Store(status);
  target.SetNativeObject(copy);
  return ok;
}

bool GdiplusFont::GetFamily(GdiplusFontFamily& target) {
  Gdiplus::GpFontFamily* family = nullptr;
  int status = fontHandle ? gdip::GdipGetFamily(AsFont(fontHandle), &family) : 2;
  if (status != 0) family = nullptr;
  bool ok = Store(status);
  target.SetNativeObject(family);
  return ok;
}

int GdiplusFont::GetStyle() {
  FONT_OR_FAIL(0);
  INT style = 0;
  // The status is stored but not tested: should GDI+ fail without writing, the starting 0 is
  // returned, so 0 alone doesn't tell a plain style from a failure.
  Store(gdip::GdipGetFontStyle(AsFont(fontHandle), &style));
  return style;
}

float GdiplusFont::GetSize() {
  FONT_OR_FAIL(0.0f);
  Gdiplus::REAL size = 0;
  Store(gdip::GdipGetFontSize(AsFont(fontHandle), &size));
  return size;
}

int GdiplusFont::GetUnit() {
  FONT_OR_FAIL(0);
  Gdiplus::GpUnit unit = Gdiplus::UnitWorld;
  Store(gdip::GdipGetFontUnit(AsFont(fontHandle), &unit));
  return static_cast<int>(unit);
}

float GdiplusFont::GetHeight(const GdiplusObject* graphics) {
  FONT_OR_FAIL(0.0f);
  Gdiplus::REAL height = 0;
  Store(gdip::GdipGetFontHeight(AsFont(fontHandle), AsGraphics(graphics), &height));
  return height;
}

float GdiplusFont::GetHeightGivenDpi(float dpi) {
  FONT_OR_FAIL(0.0f);
  Gdiplus::REAL height = 0;
  Store(gdip::GdipGetFontHeightGivenDPI(AsFont(fontHandle), dpi, &height));
  return height;
}

bool GdiplusFont::GetLogFontA(const GdiplusObject& graphics, Bytes& buffer) {
  FONT_OR_FAIL(false);
  Gdiplus::GpGraphics* native = AsGraphics(&graphics);
  if (!native) return StoreInvalid();
  // Grown but not cut: 20 bytes become 60, while 100 stay 100 and keep their last 40.
  if (buffer.size() < static_cast<size_t>(kLogFontSize)) buffer.resize(kLogFontSize, 0);
  return Store(gdip::GdipGetLogFontA(AsFont(fontHandle), native, reinterpret_cast<LOGFONTA*>(buffer.data())));
}
