// GdiplusFont: one GDI+ font, made from a family, a family name, the default GUI font, a
// device context, a GDI font or a LOGFONTA.
#pragma once

#include <windows.h>

#include "graphics/objects/gdiplus_font_family.h"
#include "graphics/objects/gdiplus_object.h"

class GdiplusFont : public GdiplusObject {
 public:
  explicit GdiplusFont(GraphicsLibrary& library = SecondGraphicsLibrary()) : GdiplusObject(library) {}
  GdiplusFont(const GdiplusFont&) = default;
  GdiplusFont& operator=(const GdiplusFont& other);
  ~GdiplusFont() override;

  void OnNativeObjectSet(void* handle) override { fontHandle = handle; }
  // False, without a call, when the font is empty.
  virtual bool Delete();
  bool Create(const GdiplusFontFamily& family, float emSize, int style = 0, int unit = 0);
  bool CreateDefault();
  // Looks the family up among the installed fonts; the family is released again afterwards.
  bool CreateFromName(const Text& familyName, float emSize, int style = 0, int unit = 0);
  bool CreateFromDC(HDC dc);
  // Without a readable font handle, the device context's current font.
  bool CreateFromHFONT(HDC dc, HFONT font);
  bool CreateFromLogfont(HDC dc, const LOGFONTA* logfont);
  bool Clone(GdiplusObject& target);
  bool GetFamily(GdiplusFontFamily& target);
  int GetStyle();
  float GetSize();
  int GetUnit();
  // Line spacing in the graphics' unit; without a graphics, at the screen's 96 DPI.
  float GetHeight(const GdiplusObject* graphics = nullptr);
  float GetHeightGivenDpi(float dpi);
  // GDI+ writes a 60-byte LOGFONTA; a shorter buffer is grown to that size first.
  bool GetLogFontA(const GdiplusObject& graphics, Bytes& buffer);

 private:
  bool Created(int status, void* font);

  void* fontHandle = nullptr;
};
