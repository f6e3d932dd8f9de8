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

#include "graphics/objects/gdi_brush_pen.h"
#include "graphics/objects/gdiplus_object.h"
#include "graphics/objects/graphics_library.h"
#include "runtime/text/text.h"
#include "runtime/toolkit/toolkit.h"

// Forward declarations are enough here because these classes appear only in references, pointers
// and std::unique_ptr. Code that destroys or refills the region vector of MeasureCharacterRanges
// needs the full GdiplusRegion definition.
class GdiplusPen;
class GdiplusBrush;
class GdiplusFont;
class GdiplusStringFormat;
class GdiplusRegion;
class GdiplusImage;

// ---- records ----

struct 点 {
  // Two 32-bit integers in x, y order, the same shape as a Win32 POINT. Unlike GdiRect, no
  // assertion guards this, so keep the order and the width.
  int32_t x = 0, y = 0;
};
using 点集合 = std::vector<点>;

// Font description of the GDI text operations.
struct GDI_字体 {
  int32_t width = 0;
  int32_t height = 0;
  int32_t escapement = 0;  // also the orientation
  int32_t weight = 0;
  // A COLORREF keeps red in its lowest byte, so pure red is 0x000000FF. The GDI+ operations below
  // take ARGB values, where red sits in the third byte; the two forms can't be exchanged.
  COLORREF textColor = 0;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  Text faceName;
};

// Laid out like a Win32 RECT; handed to GDI by reference.
struct GdiRect {
  // The last two fields are edges, not a size: a box 100 wide starting at left 10 has right 110.
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
// This checks the size only. Swapping two fields would still compile and would hand GDI the wrong
// edges, so the order left, top, right, bottom has to stay.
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
  // Whole-number steps give 361 * 101 * 101 = 3,682,561 different values, far fewer than the
  // 16,777,216 colours of an 8-bit RGB triple.
  int32_t hue = 0, saturation = 0, lightness = 0;
};

RgbColor HslToRgb(const HslColor& hsl);
// Since HslColor has fewer values than RgbColor, some different colours must share one result.
// Converting there and back can't restore every colour exactly, so keep the RGB value when it's
// needed again.
HslColor RgbToHsl(const RgbColor& rgb);

// ---- objects the surface takes that the library has no class for ----

// A region that gives a GDI region (FillRegionGdi, FrameRegionGdi).
class GdiRegionSource {
 public:
  virtual HRGN GetRegionHandle() = 0;

 protected:
  // Protected and not virtual: a region can't be deleted through this interface, so code that
  // receives a GdiRegionSource only borrows it and its owner destroys it by its real type.
  ~GdiRegionSource() = default;
};

// The flat API's metafile enumeration callback.
using MetafileEnumProc = BOOL(CALLBACK*)(int recordType, UINT flags, UINT dataSize, const BYTE* data,
                                         void* callbackData);

// Two sets of resources live here. The GDI handles count as held only while their flag in held_ is
// set; the graphics counts as held while graphics_ is not null. A window or device create fills
// both sets, while CreateFromImage fills only graphics_, so on a fresh object Mem(), Win() and
// Bmp() stay null and there is no GDI target. Drawing needs a successful create first.
class GDI_图形 : public GdiplusObject {
 public:
  // A surface reports to the error text and status word of the instance it is built for.
  explicit GDI_图形(GraphicsLibrary& library = SecondGraphicsLibrary());
  // Runs Release, which still reports to the library instance, so that instance must outlive the
  // surface. Windows also requires ReleaseDC on the thread that called GetDC, so a surface made
  // from a window should be destroyed on the thread that created it.
  ~GDI_图形() override;
  // Copies share no handles: a copy has this surface's window, rectangle, sizes and origin and
  // holds no device context, bitmap or graphics, so each handle is given back exactly once.
  GDI_图形(const GDI_图形&) = delete;
  GDI_图形& operator=(const GDI_图形&) = delete;
  // The copy reports to the same library instance. Its GetWidth and GetHeight answer with the
  // source's sizes at once, although there is no buffer behind them until a create is called on
  // the copy.
  std::unique_ptr<GDI_图形> Copy() const;

  // ---- object, creation and release ----
  void OnNativeObjectSet(void* value) override;
  // The surface keeps ownership. The pointer goes stale at the next Release or successful create,
  // so fetch it again instead of storing it.
  void* GetNativeGraphics() const;
  // The size of the buffer, which can differ from the window's. It is 0 before the first create,
  // stays at its last value after Release, and is not changed by CreateFromImage, so it doesn't
  // tell whether a buffer exists or how large a picture is.
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  // Worked out from the rectangle recorded at creation: left 100 and right 900 give 800. Resizing
  // the window later doesn't change the answer; a new create does.
  int32_t GetWindowWidth() const;
  int32_t GetWindowHeight() const;
  // The buffer gets the size of the whole window rectangle, frame included, although GetDC's
  // context covers the client area. A handle of 0 means the screen: GetDC then gives the screen's
  // context and the size comes from the system metrics.
  bool CreateFromWindowHandle(HWND window);
  // A window or control of the toolkit; one without a native handle gives the screen.
  bool CreateFromWindow(tk::Ref window) { return CreateFromWindowHandle(tk::NativeHandle(window)); }
  bool CreateFromWindowSized(tk::Ref window, int32_t width, int32_t height) {
    return CreateFromWindowHandleSized(tk::NativeHandle(window), width, height);
  }
  // The size applies to the buffer alone; the window rectangle is still recorded, so
  // GetWindowWidth and GetWidth may differ afterwards.
  bool CreateFromWindowHandleSized(HWND window, int32_t width, int32_t height);
  // The context is borrowed and has to stay valid for as long as the surface uses it. What the
  // surface held is given back before dc is looked at, so a call with 0 still ends the earlier
  // surface, and dc must not be one of this surface's own contexts.
  bool CreateFromDeviceHandleSized(HDC dc, int32_t width, int32_t height);
  // The size comes from the window that WindowFromDC finds. A context tied to no window, such as a
  // memory DC, has no rectangle to measure; use the sized form for it.
  bool 创建_自设备句柄(HDC dc);
  // The new graphics is fetched before the old one is deleted, so a failure leaves the surface as
  // it was; that failure is returned but not put in the status word. GDI handles of an earlier
  // create stay held, and the new graphics goes straight into graphics_ without becoming the
  // native object. The picture must outlive the graphics made on it.
  bool CreateFromImage(GdiplusImage& picture);

  // ---- GDI drawing ----
  bool DrawPointBlended(int32_t x, int32_t y, COLORREF colour, int32_t alpha);
  bool ClearBuffer();
  bool ClearBufferRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // std::nullopt and a handle of 0 are different arguments here: the optional keeps "no window
  // given" apart from a null HWND.
  bool CaptureWindow(std::optional<HWND> window = std::nullopt, DWORD rop = SRCCOPY);
  bool ClearWindow();
  bool ClearWindowRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  bool DrawRectangleGdi(GdiPen& pen, int32_t x, int32_t y, int32_t w, int32_t h);
  bool FillRectangleGdi(GdiBrush& brush, int32_t x, int32_t y, int32_t w, int32_t h);
  bool DrawEllipseGdi(GdiPen& pen, int32_t x, int32_t y, int32_t w, int32_t h);
  bool FillEllipseGdi(GdiBrush& brush, int32_t x, int32_t y, int32_t w, int32_t h);
  // This form takes the edges of the bounding box, while the forms with w and h take its size.
  // Edges 10, 10, 110, 60 describe the same box as x 10, y 10, w 100, h 50.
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
  // rect is not const because GDI may write to it: with DT_CALCRECT in the format, DrawText stores
  // the measured rectangle there instead of drawing. Pass a copy if the original is needed again.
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
  // GDI records a path between BeginPathGdi and EndPathGdi, and it can be filled or stroked only
  // after the end call. Filling uses the path up, so an outline drawn after a fill needs the path
  // recorded again.
  bool BeginPathGdi();
  bool EndPathGdi();
  bool FillPathGdi(GdiBrush& brush);
  bool StrokePathGdi(GdiPen& pen);
  COLORREF GetWindowPixel(int32_t x, int32_t y);

  // ---- present, copy and pixel data ----
  bool DrawPicture(GdiPictureSource& picture, int32_t x, int32_t y, int32_t sourceX, int32_t sourceY,
                   std::optional<int32_t> width = std::nullopt,
                   std::optional<int32_t> height = std::nullopt, DWORD rop = SRCCOPY);
  // The optional sizes stand before required arguments and so have no defaults; a caller without a
  // size has to write std::nullopt.
  bool DrawPictureTransparent(GdiPictureSource& picture, int32_t x, int32_t y,
                              std::optional<int32_t> width, std::optional<int32_t> height,
                              int32_t sourceX, int32_t sourceY, std::optional<int32_t> sourceWidth,
                              std::optional<int32_t> sourceHeight, COLORREF transparent);
  // SRCCOPY replaces the target's pixels; another raster operation combines them with the
  // source's.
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
  // Borrowed from the surface, which deletes it in Release or at the next window or device create.
  // Whoever selects an object into it should select the former one back before then.
  HDC GetMemoryDeviceHandle() const;
  // True only if there was a graphics and GDI+ deleted it with Ok. The GDI handles are given back
  // whatever the result, so false doesn't mean something is still held. A second call finds
  // nothing to free and returns false. Sizes, window handle and origin keep their values.
  bool Release();

  // ---- GDI+ operations ----
  // Each stores its call's Status in the instance's status word. A surface without a graphics
  // answers InvalidParameter (2) without calling GDI+; value getters then give 0.
  // Matrices, paths, cached bitmaps, metafiles and image attributes: any object of the family
  // whose native object is one.
  int GetCompositingMode();
  bool SetCompositingMode(int mode);
  bool GetRenderingOrigin(int32_t& x, int32_t& y);
  bool SetRenderingOrigin(int32_t x, int32_t y);
  int GetCompositingQuality();
  bool SetCompositingQuality(int quality);
  bool SetSmoothingMode(int mode);
  int GetSmoothingMode();
  bool SetTextRenderingHint(int hint);
  int GetTextRenderingHint();
  bool SetInterpolationMode(int mode);
  int GetInterpolationMode();
  bool SetPixelOffsetMode(int mode);
  int GetPixelOffsetMode();
  bool SetWorldTransform(GdiplusObject& matrix);
  bool GetWorldTransform(GdiplusObject& target);
  bool ResetWorldTransform();
  // An order of 0 is MatrixOrderPrepend: the new step acts on a point before the transform already
  // set. With a move by 10 in place, adding a scale of 2 takes x = 5 to 5 * 2 + 10 = 20; appending
  // it (order 1) would give (5 + 10) * 2 = 30.
  bool MultiplyWorldTransform(GdiplusObject& matrix, int order = 0);
  bool TranslateWorldTransform(float dx, float dy, int order = 0);
  bool ScaleWorldTransform(float sx, float sy, int order = 0);
  bool RotateWorldTransform(float angle, int order = 0);
  bool SetPageUnit(int unit);
  int GetPageUnit();
  bool SetPageScale(float scale);
  float GetPageScale();
  float GetDpiX();
  float GetDpiY();
  // The points are replaced in place by their converted values. The destination space comes first;
  // swapping the two arguments performs the opposite conversion.
  bool TransformPoints(int destinationSpace, int sourceSpace, std::vector<PointF>& points);
  bool TransformPointsI(int destinationSpace, int sourceSpace, std::vector<点>& points);
  uint32_t GetNearestColor(uint32_t argb);
  bool DrawLine(GdiplusPen& pen, float x1, float y1, float x2, float y2);
  bool DrawLineI(GdiplusPen& pen, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  bool DrawLines(GdiplusPen& pen, const std::vector<PointF>& points);
  bool DrawLinesI(GdiplusPen& pen, const std::vector<点>& points);
  bool DrawArc(GdiplusPen& pen, float x, float y, float width, float height, float startAngle,
               float sweepAngle);
  bool DrawArcI(GdiplusPen& pen, int32_t x, int32_t y, int32_t width, int32_t height,
                float startAngle, float sweepAngle);
  bool DrawBezier(GdiplusPen& pen, float x1, float y1, float x2, float y2, float x3, float y3,
                  float x4, float y4);
  bool DrawBezierI(GdiplusPen& pen, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                   int32_t y3, int32_t x4, int32_t y4);
  // GDI+ joins the curves end to end: the first takes 4 points and each further one takes 3 more,
  // reusing the previous end point. Three curves therefore need 4 + 3 + 3 = 10 points.
  bool DrawBeziers(GdiplusPen& pen, const std::vector<PointF>& points);
  bool DrawBeziersI(GdiplusPen& pen, const std::vector<点>& points);
  bool DrawRectangle(GdiplusPen& pen, float x, float y, float width, float height);
  bool DrawRectangleI(GdiplusPen& pen, int32_t x, int32_t y, int32_t width, int32_t height);
  bool DrawRectangles(GdiplusPen& pen, const std::vector<RectF>& rects);
  bool DrawRectanglesI(GdiplusPen& pen, const std::vector<RectI>& rects);
  bool DrawEllipse(GdiplusPen& pen, float x, float y, float width, float height);
  bool DrawEllipseI(GdiplusPen& pen, int32_t x, int32_t y, int32_t width, int32_t height);
  bool DrawPie(GdiplusPen& pen, float x, float y, float width, float height, float startAngle,
               float sweepAngle);
  bool DrawPieI(GdiplusPen& pen, int32_t x, int32_t y, int32_t width, int32_t height,
                float startAngle, float sweepAngle);
  bool DrawPolygon(GdiplusPen& pen, const std::vector<PointF>& points);
  bool DrawPolygonI(GdiplusPen& pen, const std::vector<点>& points);
  bool DrawPath(GdiplusPen& pen, GdiplusObject& path);
  bool DrawCurve(GdiplusPen& pen, const std::vector<PointF>& points);
  bool DrawCurveI(GdiplusPen& pen, const std::vector<点>& points);
  // The tension sets how far the curve bends between points; 0 gives straight lines.
  bool DrawCurve2(GdiplusPen& pen, const std::vector<PointF>& points, float tension);
  bool DrawCurve2I(GdiplusPen& pen, const std::vector<点>& points, float tension);
  // Draws only part of the curve, though the points outside that part still shape its ends. With 6
  // points, offset 1 and 3 segments, the drawn part runs from points[1] to points[4]. The offset
  // plus the segments must stay below the number of points.
  bool DrawCurve3(GdiplusPen& pen, const std::vector<PointF>& points, int32_t offset,
                  int32_t segments, float tension);
  bool DrawCurve3I(GdiplusPen& pen, const std::vector<点>& points, int32_t offset,
                   int32_t segments, float tension);
  bool DrawClosedCurve(GdiplusPen& pen, const std::vector<PointF>& points);
  bool DrawClosedCurveI(GdiplusPen& pen, const std::vector<点>& points);
  bool DrawClosedCurve2(GdiplusPen& pen, const std::vector<PointF>& points, float tension);
  bool DrawClosedCurve2I(GdiplusPen& pen, const std::vector<点>& points, float tension);
  // The colour is 0xAARRGGBB, so the default is opaque white and opaque red is 0xFFFF0000.
  bool Clear(uint32_t argb = 0xFFFFFFFFu);
  bool FillRectangle(GdiplusBrush& brush, float x, float y, float width, float height);
  bool FillRectangleRect(GdiplusBrush& brush, const RectF& rect);
  bool FillRectangleI(GdiplusBrush& brush, int32_t x, int32_t y, int32_t width, int32_t height);
  bool FillRectangles(GdiplusBrush& brush, const std::vector<RectF>& rects);
  bool FillRectanglesI(GdiplusBrush& brush, const std::vector<RectI>& rects);
  // A fill mode of 0 is FillModeAlternate: areas enclosed an even number of times stay empty, such
  // as the middle of a five-pointed star drawn in one stroke. Mode 1, winding, fills that middle.
  bool FillPolygon(GdiplusBrush& brush, const std::vector<PointF>& points, int fillMode = 0);
  bool FillPolygonI(GdiplusBrush& brush, const std::vector<点>& points, int fillMode = 0);
  bool FillEllipse(GdiplusBrush& brush, float x, float y, float width, float height);
  bool FillEllipseI(GdiplusBrush& brush, int32_t x, int32_t y, int32_t width, int32_t height);
  bool FillPie(GdiplusBrush& brush, float x, float y, float width, float height, float startAngle,
               float sweepAngle);
  bool FillPieI(GdiplusBrush& brush, int32_t x, int32_t y, int32_t width, int32_t height,
                float startAngle, float sweepAngle);
  bool FillPath(GdiplusBrush& brush, GdiplusObject& path);
  bool FillClosedCurve(GdiplusBrush& brush, const std::vector<PointF>& points);
  bool FillClosedCurve2(GdiplusBrush& brush, const std::vector<PointF>& points, float tension,
                        int fillMode = 0);
  bool FillClosedCurveI(GdiplusBrush& brush, const std::vector<点>& points);
  bool FillClosedCurve2I(GdiplusBrush& brush, const std::vector<点>& points, float tension,
                         int fillMode = 0);
  bool FillRegion(GdiplusBrush& brush, GdiplusRegion& region);
  bool DrawString(const Text& text, GdiplusFont& font, GdiplusBrush& brush,
                  std::optional<RectF> layout = std::nullopt,
                  GdiplusStringFormat* format = nullptr);
  // layout is input and boundingBox receives the measured result.
  bool MeasureString(const Text& text, GdiplusFont& font, std::optional<RectF> layout,
                     GdiplusStringFormat* format, RectF& boundingBox);
  // Replaces the caller's regions by count new regions of this surface's instance, which
  // receive the format's character ranges in order.
  bool MeasureCharacterRanges(const Text& text, GdiplusFont& font, std::optional<RectF> layout,
                              GdiplusStringFormat* format, int32_t count,
                              std::vector<std::unique_ptr<GdiplusRegion>>& regions);
  // One position per UTF-16 unit of the text; fewer are refused (InvalidParameter).
  bool DrawDriverString(const Text& text, GdiplusFont& font, GdiplusBrush& brush,
                        const std::vector<PointF>& positions, int flags = 1,
                        const GdiplusObject* matrix = nullptr);
  // Without a given size, GDI+ draws an image at its physical size, not pixel for pixel. A
  // 300-pixel image at 150 dpi covers 300 * 96 / 150 = 192 pixels on a 96 dpi surface. Use
  // DrawImageRect when the size in pixels matters.
  bool DrawImage(GdiplusImage& image, float x, float y);
  bool DrawImageI(GdiplusImage& image, int32_t x, int32_t y);
  bool DrawCachedBitmap(GdiplusObject& cachedBitmap, float x, float y);
  bool DrawImageRect(GdiplusImage& image, float x, float y, float width, float height);
  bool DrawImageRectI(GdiplusImage& image, int32_t x, int32_t y, int32_t width, int32_t height);
  // The points are where the image's upper left, upper right and lower left corners go. GDI+
  // derives the fourth as second + third - first: (0,0), (100,0) and (20,50) put it at (120,50),
  // which shears the image.
  bool DrawImagePoints(GdiplusImage& image, float x1, float y1, float x2, float y2, float x3,
                       float y3);
  bool DrawImagePointsI(GdiplusImage& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        int32_t x3, int32_t y3);
  // A source unit of 2 is UnitPixel, so the source rectangle is measured in the image's pixels.
  bool DrawImagePointRect(GdiplusImage& image, float x, float y, float sourceX, float sourceY,
                          float sourceWidth, float sourceHeight, int sourceUnit = 2);
  bool DrawImagePointRectI(GdiplusImage& image, int32_t x, int32_t y, int32_t sourceX,
                           int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
                           int sourceUnit = 2);
  bool DrawImageRectRect(GdiplusImage& image, float x, float y, float width, float height,
                         float sourceX, float sourceY, float sourceWidth, float sourceHeight,
                         int sourceUnit = 2, const GdiplusObject* attributes = nullptr);
  bool DrawImageRectRectI(GdiplusImage& image, int32_t x, int32_t y, int32_t width,
                          int32_t height, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                          int32_t sourceHeight, int sourceUnit = 2,
                          const GdiplusObject* attributes = nullptr);
  bool DrawImagePointsRect(GdiplusImage& image, float x1, float y1, float x2, float y2, float x3,
                           float y3, float sourceX, float sourceY, float sourceWidth,
                           float sourceHeight, int sourceUnit = 2,
                           const GdiplusObject* attributes = nullptr);
  bool DrawImagePointsRectI(GdiplusImage& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            int32_t x3, int32_t y3, int32_t sourceX, int32_t sourceY,
                            int32_t sourceWidth, int32_t sourceHeight, int sourceUnit = 2,
                            const GdiplusObject* attributes = nullptr);
  // GDI+ calls the callback for the records while this call is running, so callbackData has to
  // stay valid only until it returns. A callback that returns FALSE stops the enumeration.
  bool EnumerateMetafileDestPoint(GdiplusObject& metafile, const PointF& destination,
                                  MetafileEnumProc callback, void* callbackData = nullptr,
                                  const GdiplusObject* attributes = nullptr);
  bool EnumerateMetafileDestPointI(GdiplusObject& metafile, const 点& destination,
                                   MetafileEnumProc callback, void* callbackData = nullptr,
                                   const GdiplusObject* attributes = nullptr);
  bool EnumerateMetafileDestPoints(GdiplusObject& metafile, const std::vector<PointF>& points,
                                   MetafileEnumProc callback, void* callbackData = nullptr,
                                   const GdiplusObject* attributes = nullptr);
  bool EnumerateMetafileDestPointsI(GdiplusObject& metafile, const std::vector<点>& points,
                                    MetafileEnumProc callback, void* callbackData = nullptr,
                                    const GdiplusObject* attributes = nullptr);
  bool EnumerateMetafileDestRect(GdiplusObject& metafile, const RectF& destination,
                                 MetafileEnumProc callback, void* callbackData = nullptr,
                                 const GdiplusObject* attributes = nullptr);
  bool EnumerateMetafileDestRectI(GdiplusObject& metafile, const RectI& destination,
                                  MetafileEnumProc callback, void* callbackData = nullptr,
                                  const GdiplusObject* attributes = nullptr);
  bool EnumerateMetafileSrcRectDestPoint(GdiplusObject& metafile, const PointF& destination,
                                         const RectF& source, int sourceUnit,
                                         MetafileEnumProc callback, void* callbackData = nullptr,
                                         const GdiplusObject* attributes = nullptr);
  bool EnumerateMetafileSrcRectDestPointI(GdiplusObject& metafile, const 点& destination,
                                          const RectI& source, int sourceUnit,
                                          MetafileEnumProc callback, void* callbackData = nullptr,
                                          const GdiplusObject* attributes = nullptr);
  bool EnumerateMetafileSrcRectDestPoints(GdiplusObject& metafile,
                                          const std::vector<PointF>& points, const RectF& source,
                                          int sourceUnit, MetafileEnumProc callback,
                                          void* callbackData = nullptr,
                                          const GdiplusObject* attributes = nullptr);
  bool EnumerateMetafileSrcRectDestPointsI(GdiplusObject& metafile, const std::vector<点>& points,
                                           const RectI& source, int sourceUnit,
                                           MetafileEnumProc callback,
                                           void* callbackData = nullptr,
                                           const GdiplusObject* attributes = nullptr);
  bool EnumerateMetafileSrcRectDestRect(GdiplusObject& metafile, const RectF& destination,
                                        const RectF& source, int sourceUnit,
                                        MetafileEnumProc callback, void* callbackData = nullptr,
                                        const GdiplusObject* attributes = nullptr);
  bool EnumerateMetafileSrcRectDestRectI(GdiplusObject& metafile, const RectI& destination,
                                         const RectI& source, int sourceUnit,
                                         MetafileEnumProc callback, void* callbackData = nullptr,
                                         const GdiplusObject* attributes = nullptr);
  // A combine mode of 0 is CombineModeReplace: the old clip is dropped. Intersecting with it or
  // adding to it needs another mode.
  bool SetClipGraphics(const GDI_图形& other, int combineMode = 0);
  bool SetClipPath(GdiplusObject& path, int combineMode = 0);
  bool SetClipRect(float x, float y, float width, float height, int combineMode = 0);
  bool SetClipRectI(int32_t x, int32_t y, int32_t width, int32_t height, int combineMode = 0);
  bool SetClipRegion(GdiplusRegion& region, int combineMode = 0);
  bool SetClipHrgn(HRGN region, int combineMode = 0);
  bool ResetClip();
  bool TranslateClip(float dx, float dy);
  bool TranslateClipI(int32_t dx, int32_t dy);
  bool GetClip(GdiplusRegion& target);
  // An empty rectangle is also the answer of a surface without a graphics; the status word tells
  // the two apart.
  RectF GetClipBounds();
  RectI GetClipBoundsI();
  RectF GetVisibleClipBounds();
  RectI GetVisibleClipBoundsI();
  // False can also mean that the question could not be asked, as on a surface without a graphics.
  // Look at the status word before relying on it.
  bool IsClipEmpty();
  bool IsVisibleClipEmpty();
  bool IsVisiblePoint(float x, float y);
  bool IsVisiblePointI(int32_t x, int32_t y);
  bool IsVisibleRect(float x, float y, float width, float height);
  bool IsVisibleRectI(int32_t x, int32_t y, int32_t width, int32_t height);
  // Pass the returned value to RestoreGraphics. Saved states form a stack: after saving A and then
  // B, restoring A also discards B.
  uint32_t SaveGraphics();
  bool RestoreGraphics(uint32_t state);
  uint32_t BeginContainer(const RectF& destination, const RectF& source, int unit = 0);
  uint32_t BeginContainerI(const RectI& destination, const RectI& source, int unit = 0);
  uint32_t BeginContainer2();
  // Containers nest on the same stack as saved states, so end the inner one first; ending an outer
  // one closes those opened inside it.
  bool EndContainer(uint32_t container);
  bool Comment(const Bytes& bytes);

 private:
  // What a create made, so that Release gives back only what this surface holds, once.
  struct Held {
    bool windowDC = false;       // the window DC is usable (fetched or given)
    bool windowDCOwned = false;  // fetched with GetDC: Release gives it back
    // A create sets each flag as soon as it has the matching handle. If the bitmap can't be made,
    // both device context flags are set and bitmap is not, so cleanup frees the contexts and skips
    // the bitmap.
    bool memoryDC = false;
    bool bitmap = false;
    bool bitmapSelected = false;  // previous bitmap is to be selected back
  };
  struct DibImage;  // headers, colour table and bits of the buffer bitmap

  // DropHeld must run before windowHandle_ is overwritten, because ReleaseDC needs the old window
  // together with the old context. A given size is applied last and wins: window 0 on a 1920 by
  // 1080 screen with size 200 by 100 records the screen as window rectangle but makes a 200 by 100
  // buffer. A failing step returns at once; what was made so far waits for the next cleanup.
  bool CreateWindowSurface(HWND window, std::optional<std::pair<int32_t, int32_t>> size);
  bool CreateDeviceSurface(HDC dc, std::optional<std::pair<int32_t, int32_t>> size);
  // The bitmap is made compatible with windowDC_, because a new memory DC holds a monochrome
  // bitmap and would yield a monochrome buffer. It's selected before the graphics is created so
  // that GDI+ draws into it. TRANSPARENT keeps GDI text from painting boxes behind its letters.
  // The result covers the bitmap and its selection, not the creation of the graphics.
  bool FinishCreate();
  // The order matters: GDI doesn't delete a bitmap that is still selected, so the previous one
  // goes back first. Clearing held_ at the end makes a repeated call do nothing. Delete the
  // graphics before calling this.
  void GiveBackGdi();
  // Differs from Release in not storing the delete status, so starting a new create doesn't
  // overwrite the result of the last GDI+ operation.
  void DropHeld();
  // Appends without a separator and clears nothing, so messages of several failures run together
  // in the instance's text.
  void Fail(const char* message);
  // The result is false whatever the status, which lets a caller store it and leave in one return
  // statement.
  bool FailGdiplus(int status);
  // Runs one flat-API call on the graphics and keeps its Status; InvalidParameter without one.
  template <class Call>
  bool Run(Call&& call);
  // Use these accessors rather than the raw fields. GiveBackGdi resets only the flags, so
  // memoryDC_, windowDC_ and bufferBitmap_ still contain old handle values afterwards.
  HDC Mem() const { return held_.memoryDC ? memoryDC_ : nullptr; }
  HDC Win() const { return held_.windowDC ? windowDC_ : nullptr; }
  HBITMAP Bmp() const { return held_.bitmap ? bufferBitmap_ : nullptr; }
  // Needs no flag, since graphics_ itself is set to null once the graphics is deleted.
  void* Gfx() const { return graphics_; }
  bool ReadDib(DibImage& image, bool withBits);
  static Bytes AssembleFileImage(const DibImage& image, const Bytes& bits);

  HDC windowDC_ = nullptr;
  HDC memoryDC_ = nullptr;
  HBITMAP bufferBitmap_ = nullptr;
  // The bitmap the memory DC came with. The surface doesn't delete it, only selects it back to
  // free the buffer bitmap for deletion.
  HGDIOBJ previousBitmap_ = nullptr;
  HWND windowHandle_ = nullptr;
  RECT windowRect_{};
  int32_t bufferWidth_ = 0;
  int32_t bufferHeight_ = 0;
  // Creates and Release leave the origin alone, so an offset carries over to the next buffer, and
  // Copy takes it along.
  int32_t originX_ = 0;
  int32_t originY_ = 0;
  // Owned by the surface and cast to GpGraphics where GDI+ needs it. It may differ from the native
  // object, because CreateFromImage sets this field alone.
  void* graphics_ = nullptr;
  Held held_;
};
