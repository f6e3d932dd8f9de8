// GDI_图形: the drawing surface. A double buffer for one window or device context (a memory DC
// with a compatible bitmap selected and a GDI+ graphics on it), or a GDI+ graphics over a
// picture. GDI drawing and GDI+ drawing both land in the buffer; the present operations copy
// it to the window.
//
// GDI operations return false on failure and append their fixed message to the error text of
// the surface's library instance; GDI+ operations keep the call's Status in that instance's
// status word and return whether it is Ok.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "graphics/objects/gdiplus_object.h"
#include "graphics/objects/graphics_library.h"
#include "runtime/text/text.h"
#include "runtime/toolkit/toolkit.h"

class GdiPen;
class GdiBrush;
class GdiplusPen;
class GdiplusBrush;
class GdiplusFont;
class GdiplusStringFormat;
class GdiplusRegion;
class GdiplusImage;

// ---- records ----

struct 点 {
  int32_t x = 0, y = 0;
};
using 点集合 = std::vector<点>;

// Font description of the GDI text operations.
struct GDI_字体 {
  int32_t width = 0;
  int32_t height = 0;
  int32_t escapement = 0;  // also the orientation
  int32_t weight = 0;
  COLORREF textColor = 0;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  Text faceName;
};

// Laid out like a Win32 RECT; handed to GDI by reference.
struct GdiRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
static_assert(sizeof(GdiRect) == sizeof(RECT));

// One vertex of GradientFillGdi; colours 0 to 255.
struct GradientVertex {
  int32_t x = 0, y = 0, red = 0, green = 0, blue = 0, alpha = 0;
};

struct RgbColor {
  int32_t red = 0, green = 0, blue = 0;
};
// Hue 0 to 360 degrees; saturation and lightness 0 to 100.
struct HslColor {
  int32_t hue = 0, saturation = 0, lightness = 0;
};

RgbColor HslToRgb(const HslColor& hsl);
HslColor RgbToHsl(const RgbColor& rgb);

// ---- objects the surface takes that the library has no class for ----

// A picture that gives a GDI bitmap (DrawPicture, DrawPictureTransparent).
class GdiBitmapSource {
 public:
  virtual HBITMAP GetBitmapHandle() = 0;

 protected:
  ~GdiBitmapSource() = default;
};

// A region that gives a GDI region (FillRegionGdi, FrameRegionGdi).
class GdiRegionSource {
 public:
  virtual HRGN GetRegionHandle() = 0;

 protected:
  ~GdiRegionSource() = default;
};

// The flat API's metafile enumeration callback.
using MetafileEnumProc = BOOL(CALLBACK*)(int recordType, UINT flags, UINT dataSize, const BYTE* data,
                                         void* callbackData);

class GDI_图形 : public GdiplusObject {
 public:
  // A surface reports to the error text and status word of the instance it is built for.
  explicit GDI_图形(GraphicsLibrary& library = SecondGraphicsLibrary());
  ~GDI_图形() override;
  // Copies share no handles: a copy has this surface's window, rectangle, sizes and origin and
  // holds no device context, bitmap or graphics, so each handle is given back exactly once.
  GDI_图形(const GDI_图形&) = delete;
  GDI_图形& operator=(const GDI_图形&) = delete;
  std::unique_ptr<GDI_图形> Copy() const;

  // ---- object, creation and release ----
  void OnNativeObjectSet(void* value) override;
  void* GetNativeGraphics() const;
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  int32_t GetWindowWidth() const;
  int32_t GetWindowHeight() const;
  bool CreateFromWindowHandle(HWND window);
  // A window or control of the toolkit; one without a native handle gives the screen.
  bool CreateFromWindow(tk::Ref window) { return CreateFromWindowHandle(tk::NativeHandle(window)); }
  bool CreateFromWindowSized(tk::Ref window, int32_t width, int32_t height) {
    return CreateFromWindowHandleSized(tk::NativeHandle(window), width, height);
  }
  bool CreateFromWindowHandleSized(HWND window, int32_t width, int32_t height);
  bool CreateFromDeviceHandleSized(HDC dc, int32_t width, int32_t height);
  bool 创建_自设备句柄(HDC dc);
  bool CreateFromImage(GdiplusImage& picture);

  // ---- GDI drawing ----
  bool DrawPointBlended(int32_t x, int32_t y, COLORREF colour, int32_t alpha);
  bool ClearBuffer();
  bool ClearBufferRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  bool CaptureWindow(std::optional<HWND> window = std::nullopt, DWORD rop = SRCCOPY);
  bool ClearWindow();
  bool ClearWindowRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  bool DrawRectangleGdi(GdiPen& pen, int32_t x, int32_t y, int32_t w, int32_t h);
  bool FillRectangleGdi(GdiBrush& brush, int32_t x, int32_t y, int32_t w, int32_t h);
  bool DrawEllipseGdi(GdiPen& pen, int32_t x, int32_t y, int32_t w, int32_t h);
  bool FillEllipseGdi(GdiBrush& brush, int32_t x, int32_t y, int32_t w, int32_t h);
  bool DrawArcGdi(GdiPen& pen, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x1,
                  int32_t y1, int32_t x2, int32_t y2);
  bool FillChordGdi(GdiBrush& brush, int32_t left, int32_t top, int32_t right, int32_t bottom,
                    int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  bool FillChordAnglesGdi(GdiBrush& brush, int32_t x, int32_t y, int32_t w, int32_t h,
                          int32_t startAngle, int32_t endAngle);
  bool FillPieGdi(GdiBrush& brush, int32_t left, int32_t top, int32_t right, int32_t bottom,
                  int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  bool DrawPieGdi(GdiPen& pen, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x1,
                  int32_t y1, int32_t x2, int32_t y2);
  bool FillPieAnglesGdi(GdiBrush& brush, int32_t x, int32_t y, int32_t w, int32_t h,
                        int32_t startAngle, int32_t endAngle);
  bool DrawPieAnglesGdi(GdiPen& pen, int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle,
                        int32_t endAngle);
  bool DrawArcAnglesGdi(GdiPen& pen, int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle,
                        int32_t endAngle);
  bool DrawLineGdi(GdiPen& pen, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  bool GradientFillGdi(const std::vector<GradientVertex>& vertices, int32_t mode);
  bool DrawRoundRectGdi(GdiPen& pen, int32_t x, int32_t y, int32_t w, int32_t h,
                        int32_t cornerWidth, int32_t cornerHeight);
  bool FillRoundRectGdi(GdiBrush& brush, int32_t x, int32_t y, int32_t w, int32_t h,
                        int32_t cornerWidth, int32_t cornerHeight);
  bool 画多条贝塞尔曲线(GdiPen& pen, const 点集合& points, std::optional<int32_t> count = std::nullopt);
  bool DrawPolylineGdi(GdiPen& pen, const std::vector<点>& points,
                       std::optional<int32_t> count = std::nullopt);
  bool DrawPolygonGdi(GdiPen& pen, const std::vector<点>& points,
                      std::optional<int32_t> count = std::nullopt);
  bool DrawTextGdi(const GDI_字体& font, std::optional<COLORREF> background, const Text& text,
                   GdiRect& rect, UINT format);
  bool DrawShadowTextGdi(const GDI_字体& font, std::optional<COLORREF> background, const Text& text,
                         GdiRect& rect, int32_t ignored, int32_t xOffset, int32_t yOffset,
                         UINT format);
  COLORREF GetBufferPixel(int32_t x, int32_t y);
  bool FillPolygonGdi(GdiBrush& brush, const std::vector<点>& points,
                      std::optional<int32_t> count = std::nullopt);
  bool InvertRectGdi(int32_t x, int32_t y, int32_t w, int32_t h);
  HWND GetWindowFromDC();
  bool FillRegionGdi(GdiBrush& brush, GdiRegionSource& region);
  bool FrameRegionGdi(GdiBrush& brush, GdiRegionSource& region, int32_t frameWidth,
                      int32_t frameHeight);
  bool BeginPathGdi();
  bool EndPathGdi();
  bool FillPathGdi(GdiBrush& brush);
  bool StrokePathGdi(GdiPen& pen);
  COLORREF GetWindowPixel(int32_t x, int32_t y);

  // ---- present, copy and pixel data ----
  bool DrawPicture(GdiBitmapSource& picture, int32_t x, int32_t y, int32_t sourceX, int32_t sourceY,
                   std::optional<int32_t> width = std::nullopt,
                   std::optional<int32_t> height = std::nullopt, DWORD rop = SRCCOPY);
  bool DrawPictureTransparent(GdiBitmapSource& picture, int32_t x, int32_t y,
                              std::optional<int32_t> width, std::optional<int32_t> height,
                              int32_t sourceX, int32_t sourceY, std::optional<int32_t> sourceWidth,
                              std::optional<int32_t> sourceHeight, COLORREF transparent);
  bool Present(DWORD rop = SRCCOPY);
  void OffsetOrigin(int32_t dx, int32_t dy);
  void MirrorRect(const RectI& rect, int32_t mode);
  bool PresentRect(int32_t x, int32_t y, int32_t width, int32_t height, DWORD rop = SRCCOPY);
  bool PresentAlpha(int32_t x, int32_t y, int32_t width, int32_t height, int32_t alpha);
  bool CopyFrom(const GDI_图形& other, DWORD rop = SRCCOPY);
  bool TransparentCopyFrom(const GDI_图形& other, int32_t x, int32_t y, int32_t width,
                           int32_t height, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                           int32_t sourceHeight, COLORREF transparent);
  bool CopyFromRect(const GDI_图形& other, int32_t x, int32_t y, int32_t width, int32_t height,
                    DWORD rop = SRCCOPY);
  void ToGrayscale();
  void AdjustHsl(float hueDelta, float saturationDelta, float lightnessDelta);
  int32_t SetPixelData(const Bytes& pixels);
  Bytes GetPixelData();
  void SaveToFile(const Text& path);
  Bytes GetBitmapFileData();
  Bytes BuildBitmapFileData(const Bytes& pixels);
  bool AlphaCopyFrom(const GDI_图形& other, int32_t x, int32_t y, int32_t width, int32_t height,
                     int32_t alpha);

  // ---- handles and release ----
  HWND GetWindowHandle() const;
  // The device contexts while the surface holds them; 0 once released.
  HDC GetDeviceHandle() const;
  HDC GetMemoryDeviceHandle() const;
  bool Release();

  // ---- GDI+ operations ----
  // (declared in the order of the method table; see gdiplus_operations.cpp)

 private:
  // What a create made, so that Release gives back only what this surface holds, once.
  struct Held {
    bool windowDC = false;       // the window DC is usable (fetched or given)
    bool windowDCOwned = false;  // fetched with GetDC: Release gives it back
    bool memoryDC = false;
    bool bitmap = false;
    bool bitmapSelected = false;  // previous bitmap is to be selected back
  };
  struct DibImage;  // headers, colour table and bits of the buffer bitmap

  bool CreateWindowSurface(HWND window, std::optional<std::pair<int32_t, int32_t>> size);
  bool CreateDeviceSurface(HDC dc, std::optional<std::pair<int32_t, int32_t>> size);
  bool FinishCreate();
  void GiveBackGdi();
  void Fail(const char* message);
  bool FailGdiplus(int status);
  HDC Mem() const { return held_.memoryDC ? memoryDC_ : nullptr; }
  HDC Win() const { return held_.windowDC ? windowDC_ : nullptr; }
  HBITMAP Bmp() const { return held_.bitmap ? bufferBitmap_ : nullptr; }
  void* Gfx() const { return graphics_; }
  bool ReadDib(DibImage& image, bool withBits);
  static Bytes AssembleFileImage(const DibImage& image, const Bytes& bits);

  HDC windowDC_ = nullptr;
  HDC memoryDC_ = nullptr;
  HBITMAP bufferBitmap_ = nullptr;
  HGDIOBJ previousBitmap_ = nullptr;
  HWND windowHandle_ = nullptr;
  RECT windowRect_{};
  int32_t bufferWidth_ = 0;
  int32_t bufferHeight_ = 0;
  int32_t originX_ = 0;
  int32_t originY_ = 0;
  void* graphics_ = nullptr;
  Held held_;
};
