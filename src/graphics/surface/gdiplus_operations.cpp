// GDI_图形: the GDI+ operations on the surface's graphics.
//
// Every operation is one flat-API call on the graphics with the other objects' native objects,
// texts as UTF-16 and arrays as contiguous blocks. Its Status goes to the instance's status
// word. A surface without a graphics answers InvalidParameter without calling GDI+, because
// some flat-API functions crash on a null graphics.
#include <cstring>

#include "graphics/objects/gdiplus_brush.h"
#include "graphics/objects/gdiplus_flat.h"
#include "graphics/objects/gdiplus_font.h"
#include "graphics/objects/gdiplus_image.h"
#include "graphics/objects/gdiplus_pen.h"
#include "graphics/objects/gdiplus_region.h"
#include "graphics/objects/gdiplus_string_format.h"
#include "graphics/surface/gdi_surface.h"
#include "graphics/surface/gdi_surface_internal.h"

namespace {
using namespace Gdiplus;

// The same numbers as the GDI+ Status values InvalidParameter and NotImplemented, so a refusal
// made here reads like an answer from GDI+ itself.
constexpr int kInvalidParameter = 2;
constexpr int kNotImplemented = 6;

// The P and R helpers below reinterpret these structs in place instead of copying them, so the
// sizes must agree or GDI+ would step wrongly through an array. The asserts compare sizes only;
// the fields must also keep the GDI+ order: x, y, then width, height.
static_assert(sizeof(::PointF) == sizeof(Gdiplus::PointF));
static_assert(sizeof(点) == sizeof(Gdiplus::Point));
static_assert(sizeof(::RectF) == sizeof(Gdiplus::RectF));
static_assert(sizeof(RectI) == sizeof(Gdiplus::Rect));

// The native object behind a wrapper, as the flat API wants it. The cast is unchecked: T must be
// the kind of object the wrapper really holds, which matters most for parameters typed as plain
// GdiplusObject (matrix, path, metafile).
template <class T>
T* N(const GdiplusObject& object) {
  return static_cast<T*>(object.GetNativeObject());
}
// The pointer form serves optional arguments such as a string format, image attributes or a driver
// string's matrix. An absent object turns into a null native pointer, which is how the flat API
// spells "use the default".
template <class T>
T* N(const GdiplusObject* object) {
  return object ? static_cast<T*>(object->GetNativeObject()) : nullptr;
}

// Views a point array as GDI+ points without copying. An empty vector gives a plain null, because
// data() of an empty vector may be any pointer; Count gives 0 beside it.
const Gdiplus::PointF* P(const std::vector<::PointF>& v) {
  return v.empty() ? nullptr : reinterpret_cast<const Gdiplus::PointF*>(v.data());
}
// The writable form, picked by overload for the TransformPoints pair, where GDI+ writes its
// results back into the caller's vector.
Gdiplus::PointF* P(std::vector<::PointF>& v) {
  return v.empty() ? nullptr : reinterpret_cast<Gdiplus::PointF*>(v.data());
}
const Gdiplus::Point* P(const std::vector<点>& v) {
  return v.empty() ? nullptr : reinterpret_cast<const Gdiplus::Point*>(v.data());
}
Gdiplus::Point* P(std::vector<点>& v) {
  return v.empty() ? nullptr : reinterpret_cast<Gdiplus::Point*>(v.data());
}
// The rectangle counterpart of P, with the same rule that an empty vector gives null.
const Gdiplus::RectF* R(const std::vector<::RectF>& v) {
  return v.empty() ? nullptr : reinterpret_cast<const Gdiplus::RectF*>(v.data());
}
const Gdiplus::Rect* R(const std::vector<RectI>& v) {
  return v.empty() ? nullptr : reinterpret_cast<const Gdiplus::Rect*>(v.data());
}
// The single-value forms return a reference to the caller's own object under its GDI+ type.
// Nothing is copied, so the result, or an address taken from it, lasts only as long as the
// argument.
const Gdiplus::RectF& R(const ::RectF& r) { return reinterpret_cast<const Gdiplus::RectF&>(r); }
const Gdiplus::Rect& R(const RectI& r) { return reinterpret_cast<const Gdiplus::Rect&>(r); }
const Gdiplus::PointF& P(const ::PointF& p) { return reinterpret_cast<const Gdiplus::PointF&>(p); }
const Gdiplus::Point& P(const 点& p) { return reinterpret_cast<const Gdiplus::Point&>(p); }

// The flat API counts in signed 32-bit INT, so an array must not hold more elements than that type
// can express.
template <class V>
INT Count(const V& v) {
  return static_cast<INT>(v.size());
}

// Only the pointer's type changes. The function must really have the signature and calling
// convention of EnumerateMetafileProc, since the compiler can no longer check it.
EnumerateMetafileProc Callback(MetafileEnumProc callback) {
  return reinterpret_cast<EnumerateMetafileProc>(callback);
}

// The text as UTF-16 with its length in units.
struct Wide {
  // The converted bytes belong to this object, so the pointer from Units() is good only while it
  // lives. Users keep it as a named local until Run has returned.
  explicit Wide(const Text& text) : bytes(TextToUtf16(text)) {}
  const WCHAR* Units() const { return reinterpret_cast<const WCHAR*>(bytes.data()); }
  // Counts up to the first zero unit, so the converted text must be terminated, and anything after
  // an embedded zero is left out. The count is in UTF-16 units, not characters: one character
  // outside the basic plane counts as 2.
  INT Length() const { return lstrlenW(Units()); }
  Bytes bytes;
};

// Wine's GDI+ ends the process in these metafile enumerations instead of answering.
bool EnumerationKillsProcess() {
  // Worked out on the first call and kept, since the answer cannot change while the process runs.
  // ntdll is loaded in every Windows process, so GetModuleHandleA finds it without loading
  // anything, and the wine_get_version export is the mark of Wine.
  static const bool wine = [] {
    HMODULE ntdll = GetModuleHandleA("ntdll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  }();
  return wine;
}
}  // namespace

// The common path of the operations that report success as a bool. Without a graphics the callable
// is never invoked, so nothing it would write, such as an output parameter or a local result, is
// touched. Otherwise the Status it returns goes through Store, whose answer becomes the method's
// result.
template <class Call>
bool GDI_图形::Run(Call&& call) {
  if (!graphics_) return FailGdiplus(kInvalidParameter);
  return Store(call(static_cast<GpGraphics*>(graphics_)));
}

namespace {
// A value getter: GDI+ writes into a zeroed local, which is the result whatever the Status.
template <class T, class Call>
T GetValue(void* graphics, GraphicsLibrary& library, Call&& call, T fallback = T{}) {
  // This is a free function without access to Run or Store, so it repeats the null test and writes
  // the status word itself. GET passes no fallback, so a surface without a graphics yields a zero
  // value.
  if (!graphics) {
    library.g_lastGdiplusStatus = kInvalidParameter;
    return fallback;
  }
  // Zeroed first, so that a call which fails before writing its output still gives a defined
  // result.
  T value{};
  library.g_lastGdiplusStatus = call(static_cast<GpGraphics*>(graphics), &value);
  return value;
}
}  // namespace

// Wraps a flat-API call for a getter. The call expression must use the names g and out, which are
// the lambda's parameters, and may use the method's own arguments, captured by reference. It works
// only inside members of GDI_图形, because it names graphics_ and Library(). Commas in the call are
// harmless inside its parentheses, but a type with a bare comma would split the macro's arguments.
#define GET(type, call) GetValue<type>(graphics_, Library(), [&](GpGraphics* g, type* out) { return call; })

// A failure gives 0, which is also the value of CompositingModeSourceOver. The caller must read
// the status word to tell the two apart; the same holds for the other mode getters, where 0 is the
// default mode.
int GDI_图形::GetCompositingMode() {
  return static_cast<int>(GET(CompositingMode, gdip::GdipGetCompositingMode(g, out)));
}
// The number is cast to the GDI+ enumeration without a range check, here and in the other mode
// setters, so judging an unknown value is left to GDI+ and shows in the Status.
bool GDI_图形::SetCompositingMode(int mode) {
  return Run([&](GpGraphics* g) { return gdip::GdipSetCompositingMode(g, static_cast<CompositingMode>(mode)); });
}
// x and y are assigned whatever Status GDI+ returns, so a failed call can set them to 0. Without a
// graphics the lambda does not run and they keep their old values.
bool GDI_图形::GetRenderingOrigin(int32_t& x, int32_t& y) {
  return Run([&](GpGraphics* g) {
    // Separate INT locals, so the pointers have exactly the type the flat API expects and are
    // defined even if GDI+ writes nothing.
    INT ox = 0, oy = 0;
    Status s = gdip::GdipGetRenderingOrigin(g, &ox, &oy);
    x = ox;
    y = oy;
    return s;
  });
}
bool GDI_图形::SetRenderingOrigin(int32_t x, int32_t y) {
  return Run([&](GpGraphics* g) { return gdip::GdipSetRenderingOrigin(g, x, y); });
}
// 0, the result on failure, is also CompositingQualityDefault.
int GDI_图形::GetCompositingQuality() {
  return static_cast<int>(GET(CompositingQuality, gdip::GdipGetCompositingQuality(g, out)));
}
bool GDI_图形::SetCompositingQuality(int quality) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipSetCompositingQuality(g, static_cast<CompositingQuality>(quality));
  });
}
bool GDI_图形::SetSmoothingMode(int mode) {
  return Run([&](GpGraphics* g) { return gdip::GdipSetSmoothingMode(g, static_cast<SmoothingMode>(mode)); });
}
int GDI_图形::GetSmoothingMode() {
  return static_cast<int>(GET(SmoothingMode, gdip::GdipGetSmoothingMode(g, out)));
}
bool GDI_图形::SetTextRenderingHint(int hint) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipSetTextRenderingHint(g, static_cast<TextRenderingHint>(hint));
  });
}
// 0 stands for TextRenderingHintSystemDefault as well as for a failed call, so the status word
// decides which it is.
int GDI_图形::GetTextRenderingHint() {
  return static_cast<int>(GET(TextRenderingHint, gdip::GdipGetTextRenderingHint(g, out)));
}
bool GDI_图形::SetInterpolationMode(int mode) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipSetInterpolationMode(g, static_cast<InterpolationMode>(mode));
  });
}
int GDI_图形::GetInterpolationMode() {
  return static_cast<int>(GET(InterpolationMode, gdip::GdipGetInterpolationMode(g, out)));
}
bool GDI_图形::SetPixelOffsetMode(int mode) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipSetPixelOffsetMode(g, static_cast<PixelOffsetMode>(mode));
  });
}
int GDI_图形::GetPixelOffsetMode() {
  return static_cast<int>(GET(PixelOffsetMode, gdip::GdipGetPixelOffsetMode(g, out)));
}
// The matrix wrapper must hold a GpMatrix. GDI+ copies its elements, so later changes to the
// matrix do not affect the surface.
bool GDI_图形::SetWorldTransform(GdiplusObject& matrix) {
  return Run([&](GpGraphics* g) { return gdip::GdipSetWorldTransform(g, N<GpMatrix>(matrix)); });
}
bool GDI_图形::GetWorldTransform(GdiplusObject& target) {
  // GDI+ overwrites the target's own matrix; a target without one is refused.
  if (graphics_ && !target.GetNativeObject()) return FailGdiplus(kInvalidParameter);
  // Reached without a graphics too: the test above lets that case through so that Run gives the
  // answer.
  return Run([&](GpGraphics* g) { return gdip::GdipGetWorldTransform(g, N<GpMatrix>(target)); });
}
bool GDI_图形::ResetWorldTransform() {
  return Run([&](GpGraphics* g) { return gdip::GdipResetWorldTransform(g); });
}
// Combines the given matrix with the current transform instead of replacing it. Order 0 (prepend)
// applies the new matrix to a point before the existing transform, 1 (append) after it.
bool GDI_图形::MultiplyWorldTransform(GdiplusObject& matrix, int order) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipMultiplyWorldTransform(g, N<GpMatrix>(matrix), static_cast<MatrixOrder>(order));
  });
}
// The order matters once a scale or rotation is in place. With a scale of 2 already set,
// translating by (10, 0) takes the point (1, 0) to (22, 0) when prepended, since (1 + 10) * 2 =
// 22, but to (12, 0) when appended, since 1 * 2 + 10 = 12.
bool GDI_图形::TranslateWorldTransform(float dx, float dy, int order) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipTranslateWorldTransform(g, dx, dy, static_cast<MatrixOrder>(order));
  });
}
bool GDI_图形::ScaleWorldTransform(float sx, float sy, int order) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipScaleWorldTransform(g, sx, sy, static_cast<MatrixOrder>(order));
  });
}
// The angle is in degrees. A positive one turns clockwise on the screen, because the y axis points
// down by default.
bool GDI_图形::RotateWorldTransform(float angle, int order) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipRotateWorldTransform(g, angle, static_cast<MatrixOrder>(order));
  });
}
// Sets the unit in which page coordinates are measured before they become device pixels. GDI+ does
// not accept UnitWorld (0) as a page unit.
bool GDI_图形::SetPageUnit(int unit) {
  return Run([&](GpGraphics* g) { return gdip::GdipSetPageUnit(g, static_cast<GpUnit>(unit)); });
}
// 0 on failure is UnitWorld, which is never a valid page unit, so here the failure value cannot be
// mistaken for a real setting.
int GDI_图形::GetPageUnit() { return static_cast<int>(GET(GpUnit, gdip::GdipGetPageUnit(g, out))); }
bool GDI_图形::SetPageScale(float scale) {
  return Run([&](GpGraphics* g) { return gdip::GdipSetPageScale(g, scale); });
}
// Gives 0 when there is no graphics or the call fails, so check the status before dividing by it.
// The same goes for the two resolution getters below.
float GDI_图形::GetPageScale() { return GET(REAL, gdip::GdipGetPageScale(g, out)); }
float GDI_图形::GetDpiX() { return GET(REAL, gdip::GdipGetDpiX(g, out)); }
float GDI_图形::GetDpiY() { return GET(REAL, gdip::GdipGetDpiY(g, out)); }
// Converts the points in place, and the destination space comes before the source space. The
// spaces are 0 world, 1 page and 2 device. With pixels as the page unit, page scale 1 and a world
// translation of (10, 5), going from 0 to 2 turns (1, 1) into (11, 6).
bool GDI_图形::TransformPoints(int destinationSpace, int sourceSpace, std::vector<::PointF>& points) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipTransformPoints(g, static_cast<CoordinateSpace>(destinationSpace),
                                     static_cast<CoordinateSpace>(sourceSpace), P(points), Count(points));
  });
}
// The same conversion on whole-number points. A fractional result cannot be kept, so converting
// there and back may not return the original values under a scale or rotation.
bool GDI_图形::TransformPointsI(int destinationSpace, int sourceSpace, std::vector<点>& points) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipTransformPointsI(g, static_cast<CoordinateSpace>(destinationSpace),
                                      static_cast<CoordinateSpace>(sourceSpace), P(points), Count(points));
  });
}
// colour is both input and output: it goes in as the wanted colour and GDI+ replaces it with the
// nearest one the device can show. Without a graphics the argument comes back unchanged. The bool
// from Run is dropped, so the status word is the sole sign of failure.
uint32_t GDI_图形::GetNearestColor(uint32_t argb) {
  ARGB colour = argb;
  Run([&](GpGraphics* g) { return gdip::GdipGetNearestColor(g, &colour); });
  return colour;
}

// ---- lines and outlines ----

bool GDI_图形::DrawLine(GdiplusPen& pen, float x1, float y1, float x2, float y2) {
  // Coordinates here and in the other drawing calls are world coordinates: GDI+ takes them through
  // the world and page transforms and then cuts the result to the clip.
  return Run([&](GpGraphics* g) { return gdip::GdipDrawLine(g, N<GpPen>(pen), x1, y1, x2, y2); });
}
bool GDI_图形::DrawLineI(GdiplusPen& pen, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return Run([&](GpGraphics* g) { return gdip::GdipDrawLineI(g, N<GpPen>(pen), x1, y1, x2, y2); });
}
// Joins consecutive points, so n points make n - 1 segments, and the last point is not joined back
// to the first. DrawPolygon does that.
bool GDI_图形::DrawLines(GdiplusPen& pen, const std::vector<::PointF>& points) {
  return Run([&](GpGraphics* g) { return gdip::GdipDrawLines(g, N<GpPen>(pen), P(points), Count(points)); });
}
bool GDI_图形::DrawLinesI(GdiplusPen& pen, const std::vector<点>& points) {
  return Run([&](GpGraphics* g) { return gdip::GdipDrawLinesI(g, N<GpPen>(pen), P(points), Count(points)); });
}
// The box bounds the whole ellipse of which the arc is a part. Angles are in degrees, clockwise
// from the positive x axis. In the box (0, 0, 100, 100), start 0 and sweep 90 run from (100, 50)
// to (50, 100).
bool GDI_图形::DrawArc(GdiplusPen& pen, float x, float y, float width, float height,
                       float startAngle, float sweepAngle) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipDrawArc(g, N<GpPen>(pen), x, y, width, height, startAngle, sweepAngle);
  });
}
// Only the box is in whole numbers; the angles stay real.
bool GDI_图形::DrawArcI(GdiplusPen& pen, int32_t x, int32_t y, int32_t width, int32_t height,
                        float startAngle, float sweepAngle) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipDrawArcI(g, N<GpPen>(pen), x, y, width, height, startAngle, sweepAngle);
  });
}
// The curve runs from point 1 to point 4. Points 2 and 3 are control points that pull it and are
// generally not on it.
bool GDI_图形::DrawBezier(GdiplusPen& pen, float x1, float y1, float x2, float y2, float x3,
                          float y3, float x4, float y4) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipDrawBezier(g, N<GpPen>(pen), x1, y1, x2, y2, x3, y3, x4, y4);
  });
}
bool GDI_图形::DrawBezierI(GdiplusPen& pen, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           int32_t x3, int32_t y3, int32_t x4, int32_t y4) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipDrawBezierI(g, N<GpPen>(pen), x1, y1, x2, y2, x3, y3, x4, y4);
  });
}
// Each curve after the first starts at the end of the one before, so the number of points must be
// 1 more than a multiple of 3. Seven points make two curves that share the fourth point.
bool GDI_图形::DrawBeziers(GdiplusPen& pen, const std::vector<::PointF>& points) {
  return Run([&](GpGraphics* g) { return gdip::GdipDrawBeziers(g, N<GpPen>(pen), P(points), Count(points)); });
}
bool GDI_图形::DrawBeziersI(GdiplusPen& pen, const std::vector<点>& points) {
  return Run([&](GpGraphics* g) { return gdip::GdipDrawBeziersI(g, N<GpPen>(pen), P(points), Count(points)); });
}
bool GDI_图形::DrawRectangle(GdiplusPen& pen, float x, float y, float width, float height) {
  return Run([&](GpGraphics* g) { return gdip::GdipDrawRectangle(g, N<GpPen>(pen), x, y, width, height); });
}
bool GDI_图形::DrawRectangleI(GdiplusPen& pen, int32_t x, int32_t y, int32_t width, int32_t height) {
  return Run([&](GpGraphics* g) { return gdip::GdipDrawRectangleI(g, N<GpPen>(pen), x, y, width, height); });
}
// Draws the whole array with one call, so there is a single Status for all the rectangles.
bool GDI_图形::DrawRectangles(GdiplusPen& pen, const std::vector<::RectF>& rects) {
  return Run([&](GpGraphics* g) { return gdip::GdipDrawRectangles(g, N<GpPen>(pen), R(rects), Count(rects)); });
}
bool GDI_图形::DrawRectanglesI(GdiplusPen& pen, const std::vector<RectI>& rects) {
  return Run([&](GpGraphics* g) { return gdip::GdipDrawRectanglesI(g, N<GpPen>(pen), R(rects), Count(rects)); });
}
bool GDI_图形::DrawEllipse(GdiplusPen& pen, float x, float y, float width, float height) {
  return Run([&](GpGraphics* g) { return gdip::GdipDrawEllipse(g, N<GpPen>(pen), x, y, width, height); });
}
bool GDI_图形::DrawEllipseI(GdiplusPen& pen, int32_t x, int32_t y, int32_t width, int32_t height) {
  return Run([&](GpGraphics* g) { return gdip::GdipDrawEllipseI(g, N<GpPen>(pen), x, y, width, height); });
}
// Draws the arc and also the two lines from its ends to the centre of the ellipse, unlike DrawArc.
// The angles work as they do there.
bool GDI_图形::DrawPie(GdiplusPen& pen, float x, float y, float width, float height,
                       float startAngle, float sweepAngle) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipDrawPie(g, N<GpPen>(pen), x, y, width, height, startAngle, sweepAngle);
  });
}
bool GDI_图形::DrawPieI(GdiplusPen& pen, int32_t x, int32_t y, int32_t width, int32_t height,
                        float startAngle, float sweepAngle) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipDrawPieI(g, N<GpPen>(pen), x, y, width, height, startAngle, sweepAngle);
  });
}
// GDI+ closes the figure from the last point to the first, so the first point need not be
// repeated.
bool GDI_图形::DrawPolygon(GdiplusPen& pen, const std::vector<::PointF>& points) {
  return Run([&](GpGraphics* g) { return gdip::GdipDrawPolygon(g, N<GpPen>(pen), P(points), Count(points)); });
}
bool GDI_图形::DrawPolygonI(GdiplusPen& pen, const std::vector<点>& points) {
  return Run([&](GpGraphics* g) { return gdip::GdipDrawPolygonI(g, N<GpPen>(pen), P(points), Count(points)); });
}
// The path wrapper must hold a GpPath; its type here is only GdiplusObject, so the compiler cannot
// catch another kind.
bool GDI_图形::DrawPath(GdiplusPen& pen, GdiplusObject& path) {
  return Run([&](GpGraphics* g) { return gdip::GdipDrawPath(g, N<GpPen>(pen), N<GpPath>(path)); });
}
// Draws a cardinal spline through all the points with the default tension of GDI+, 0.5. DrawCurve2
// takes the tension from the caller.
bool GDI_图形::DrawCurve(GdiplusPen& pen, const std::vector<::PointF>& points) {
  return Run([&](GpGraphics* g) { return gdip::GdipDrawCurve(g, N<GpPen>(pen), P(points), Count(points)); });
}
bool GDI_图形::DrawCurveI(GdiplusPen& pen, const std::vector<点>& points) {
  return Run([&](GpGraphics* g) { return gdip::GdipDrawCurveI(g, N<GpPen>(pen), P(points), Count(points)); });
}
// Tension 0 gives straight segments between the points; larger values bend the curve more.
bool GDI_图形::DrawCurve2(GdiplusPen& pen, const std::vector<::PointF>& points, float tension) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipDrawCurve2(g, N<GpPen>(pen), P(points), Count(points), tension);
  });
}
bool GDI_图形::DrawCurve2I(GdiplusPen& pen, const std::vector<点>& points, float tension) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipDrawCurve2I(g, N<GpPen>(pen), P(points), Count(points), tension);
  });
}
// Draws part of the spline while the other points still shape it. offset is the index of the point
// where drawing starts, and segments is how many gaps between points to draw, so offset + segments
// must not pass the last index. With five points, offset 1 and segments 2 draw from points[1] to
// points[3].
bool GDI_图形::DrawCurve3(GdiplusPen& pen, const std::vector<::PointF>& points, int32_t offset,
                          int32_t segments, float tension) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipDrawCurve3(g, N<GpPen>(pen), P(points), Count(points), offset, segments, tension);
  });
}
bool GDI_图形::DrawCurve3I(GdiplusPen& pen, const std::vector<点>& points, int32_t offset,
                           int32_t segments, float tension) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipDrawCurve3I(g, N<GpPen>(pen), P(points), Count(points), offset, segments, tension);
  });
}
// Like DrawCurve, but the spline also runs from the last point back to the first, as a smooth
// loop.
bool GDI_图形::DrawClosedCurve(GdiplusPen& pen, const std::vector<::PointF>& points) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipDrawClosedCurve(g, N<GpPen>(pen), P(points), Count(points));
  });
}
bool GDI_图形::DrawClosedCurveI(GdiplusPen& pen, const std::vector<点>& points) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipDrawClosedCurveI(g, N<GpPen>(pen), P(points), Count(points));
  });
}
bool GDI_图形::DrawClosedCurve2(GdiplusPen& pen, const std::vector<::PointF>& points, float tension) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipDrawClosedCurve2(g, N<GpPen>(pen), P(points), Count(points), tension);
  });
}
bool GDI_图形::DrawClosedCurve2I(GdiplusPen& pen, const std::vector<点>& points, float tension) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipDrawClosedCurve2I(g, N<GpPen>(pen), P(points), Count(points), tension);
  });
}

// ---- fills ----

bool GDI_图形::Clear(uint32_t argb) {
  // Replaces the pixels inside the clip instead of blending over them. The top byte of argb is
  // alpha, so 0xFF0000FF gives opaque blue, while 0x000000FF is fully transparent.
  return Run([&](GpGraphics* g) { return gdip::GdipGraphicsClear(g, argb); });
}
bool GDI_图形::FillRectangle(GdiplusBrush& brush, float x, float y, float width, float height) {
  return Run([&](GpGraphics* g) { return gdip::GdipFillRectangle(g, N<GpBrush>(brush), x, y, width, height); });
}
// A convenience form. Both the null test and the status come from FillRectangle.
bool GDI_图形::FillRectangleRect(GdiplusBrush& brush, const ::RectF& rect) {
  return FillRectangle(brush, rect.x, rect.y, rect.width, rect.height);
}
bool GDI_图形::FillRectangleI(GdiplusBrush& brush, int32_t x, int32_t y, int32_t width, int32_t height) {
  return Run([&](GpGraphics* g) { return gdip::GdipFillRectangleI(g, N<GpBrush>(brush), x, y, width, height); });
}
bool GDI_图形::FillRectangles(GdiplusBrush& brush, const std::vector<::RectF>& rects) {
  return Run([&](GpGraphics* g) { return gdip::GdipFillRectangles(g, N<GpBrush>(brush), R(rects), Count(rects)); });
}
bool GDI_图形::FillRectanglesI(GdiplusBrush& brush, const std::vector<RectI>& rects) {
  return Run([&](GpGraphics* g) { return gdip::GdipFillRectanglesI(g, N<GpBrush>(brush), R(rects), Count(rects)); });
}
// fillMode decides what counts as inside when edges cross: 0 alternates between inside and outside
// at each crossing, 1 uses the winding number. A five-pointed star drawn in one stroke has an
// empty centre with 0 and a filled one with 1.
bool GDI_图形::FillPolygon(GdiplusBrush& brush, const std::vector<::PointF>& points, int fillMode) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipFillPolygon(g, N<GpBrush>(brush), P(points), Count(points), static_cast<FillMode>(fillMode));
  });
}
bool GDI_图形::FillPolygonI(GdiplusBrush& brush, const std::vector<点>& points, int fillMode) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipFillPolygonI(g, N<GpBrush>(brush), P(points), Count(points), static_cast<FillMode>(fillMode));
  });
}
bool GDI_图形::FillEllipse(GdiplusBrush& brush, float x, float y, float width, float height) {
  return Run([&](GpGraphics* g) { return gdip::GdipFillEllipse(g, N<GpBrush>(brush), x, y, width, height); });
}
bool GDI_图形::FillEllipseI(GdiplusBrush& brush, int32_t x, int32_t y, int32_t width, int32_t height) {
  return Run([&](GpGraphics* g) { return gdip::GdipFillEllipseI(g, N<GpBrush>(brush), x, y, width, height); });
}
// Fills the wedge between the arc and the centre. Box and angles have the same meaning as for
// DrawPie.
bool GDI_图形::FillPie(GdiplusBrush& brush, float x, float y, float width, float height,
                       float startAngle, float sweepAngle) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipFillPie(g, N<GpBrush>(brush), x, y, width, height, startAngle, sweepAngle);
  });
}
bool GDI_图形::FillPieI(GdiplusBrush& brush, int32_t x, int32_t y, int32_t width, int32_t height,
                        float startAngle, float sweepAngle) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipFillPieI(g, N<GpBrush>(brush), x, y, width, height, startAngle, sweepAngle);
  });
}
// Which areas are inside follows from the fill mode stored in the path itself, so there is no
// fillMode argument as in FillPolygon.
bool GDI_图形::FillPath(GdiplusBrush& brush, GdiplusObject& path) {
  return Run([&](GpGraphics* g) { return gdip::GdipFillPath(g, N<GpBrush>(brush), N<GpPath>(path)); });
}
// Uses the GDI+ defaults, tension 0.5 and the alternate fill mode. FillClosedCurve2 lets the
// caller choose both.
bool GDI_图形::FillClosedCurve(GdiplusBrush& brush, const std::vector<::PointF>& points) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipFillClosedCurve(g, N<GpBrush>(brush), P(points), Count(points));
  });
}
bool GDI_图形::FillClosedCurve2(GdiplusBrush& brush, const std::vector<::PointF>& points,
                                float tension, int fillMode) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipFillClosedCurve2(g, N<GpBrush>(brush), P(points), Count(points), tension,
                                      static_cast<FillMode>(fillMode));
  });
}
bool GDI_图形::FillClosedCurveI(GdiplusBrush& brush, const std::vector<点>& points) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipFillClosedCurveI(g, N<GpBrush>(brush), P(points), Count(points));
  });
}
bool GDI_图形::FillClosedCurve2I(GdiplusBrush& brush, const std::vector<点>& points, float tension,
                                 int fillMode) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipFillClosedCurve2I(g, N<GpBrush>(brush), P(points), Count(points), tension,
                                       static_cast<FillMode>(fillMode));
  });
}
bool GDI_图形::FillRegion(GdiplusBrush& brush, GdiplusRegion& region) {
  return Run([&](GpGraphics* g) { return gdip::GdipFillRegion(g, N<GpBrush>(brush), N<GpRegion>(region)); });
}

// ---- text ----

bool GDI_图形::DrawString(const Text& text, GdiplusFont& font, GdiplusBrush& brush,
                          std::optional<::RectF> layout, GdiplusStringFormat* format) {
  // Kept in a local so the units outlive the call in which GDI+ reads them.
  Wide wide(text);
  ::RectF box = layout.value_or(::RectF{});
  // An absent layout has become a zero rectangle, which GDI+ reads as a starting point at (0, 0)
  // with no limit on width or height: the text is neither wrapped nor cut to a box. An absent
  // format goes in as null and selects the default formatting.
  return Run([&](GpGraphics* g) {
    return gdip::GdipDrawString(g, wide.Units(), wide.Length(), N<GpFont>(font), &R(box),
                                N<GpStringFormat>(format), N<GpBrush>(brush));
  });
}
// Finds the space the text would take with the same layout and format rules as DrawString, so pass
// the same arguments to both. GDI+ writes straight into boundingBox, which keeps its old content
// if there is no graphics.
bool GDI_图形::MeasureString(const Text& text, GdiplusFont& font, std::optional<::RectF> layout,
                             GdiplusStringFormat* format, ::RectF& boundingBox) {
  Wide wide(text);
  ::RectF box = layout.value_or(::RectF{});
  return Run([&](GpGraphics* g) {
    // The two null pointers at the end decline the optional outputs, the numbers of characters and
    // lines that fitted.
    return gdip::GdipMeasureString(g, wide.Units(), wide.Length(), N<GpFont>(font), &R(box),
                                   N<GpStringFormat>(format),
                                   reinterpret_cast<Gdiplus::RectF*>(&boundingBox), nullptr, nullptr);
  });
}
// Fills one region for each character range set beforehand on the string format, so count must go
// with the ranges held there. The regions are created here and handed to the caller through the
// vector, which owns them.
bool GDI_图形::MeasureCharacterRanges(const Text& text, GdiplusFont& font,
                                      std::optional<::RectF> layout, GdiplusStringFormat* format,
                                      int32_t count,
                                      std::vector<std::unique_ptr<GdiplusRegion>>& regions) {
  // Tested before the clear, so a negative count leaves the caller's vector as it was.
  if (count < 0) return FailGdiplus(kInvalidParameter);
  // Destroys any regions left from an earlier call, so the result holds exactly count entries and
  // never a mix of old and new ones.
  regions.clear();
  // Plain native pointers in the same order as regions, because the flat API wants one contiguous
  // array of handles. They are borrowed: the wrappers in regions stay the owners.
  std::vector<GpRegion*> handles;
  for (int32_t i = 0; i < count; ++i) {
    regions.push_back(std::make_unique<GdiplusRegion>(Library()));
    // Must come before the next line, which reads the wrapper's native region; GDI+ fills existing
    // regions and does not create them.
    regions.back()->Create();
    handles.push_back(N<GpRegion>(*regions.back()));
  }
  Wide wide(text);
  ::RectF box = layout.value_or(::RectF{});
  // By now the regions exist, and the test for a graphics happens only here. A failed call
  // therefore still leaves count entries in the vector, so judge success by the return value and
  // not by the vector's size.
  return Run([&](GpGraphics* g) {
    return gdip::GdipMeasureCharacterRanges(g, wide.Units(), wide.Length(), N<GpFont>(font), R(box),
                                            N<GpStringFormat>(format), count,
                                            handles.empty() ? nullptr : handles.data());
  });
}
bool GDI_图形::DrawDriverString(const Text& text, GdiplusFont& font, GdiplusBrush& brush,
                                const std::vector<::PointF>& positions, int flags,
                                const GdiplusObject* matrix) {
  // The length of this text in UTF-16 units sets how many positions are needed: a character stored
  // as a surrogate pair needs two. The test comes before Run, so a short array is refused whether
  // or not there is a graphics.
  Wide wide(text);
  // GDI+ reads one position per character: fewer would make it read past the array.
  if (positions.size() < static_cast<size_t>(wide.Length())) return FailGdiplus(kInvalidParameter);
  // Skips the layout step of DrawString: each unit is put at its given position, which is on the
  // baseline. The flags decide whether units are characters or glyph indices; with the
  // character-lookup flag (1) they are characters. A null matrix adds no further transform.
  return Run([&](GpGraphics* g) {
    return gdip::GdipDrawDriverString(g, reinterpret_cast<const UINT16*>(wide.Units()), wide.Length(),
                                      N<GpFont>(font), N<GpBrush>(brush), P(positions), flags,
                                      N<GpMatrix>(matrix));
  });
}

// ---- images ----

bool GDI_图形::DrawImage(GdiplusImage& image, float x, float y) {
  // With no size given, GDI+ draws the image at its physical size, which depends on its
  // resolution. An image 300 pixels wide at 150 dpi is 2 inches, so on a 96 dpi surface without
  // other scaling it covers 192 pixels. Use DrawImageRect for an exact size.
  return Run([&](GpGraphics* g) { return gdip::GdipDrawImage(g, N<GpImage>(image), x, y); });
}
bool GDI_图形::DrawImageI(GdiplusImage& image, int32_t x, int32_t y) {
  return Run([&](GpGraphics* g) { return gdip::GdipDrawImageI(g, N<GpImage>(image), x, y); });
}
// The flat API takes whole coordinates here, so the fraction is dropped toward zero: 3.9 becomes 3
// and -3.9 becomes -3. GDI+ draws a cached bitmap only while the world transform is at most a
// translation, so a scale or rotation makes the call fail.
bool GDI_图形::DrawCachedBitmap(GdiplusObject& cachedBitmap, float x, float y) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipDrawCachedBitmap(g, N<GpCachedBitmap>(cachedBitmap), SurfaceTrunc(x), SurfaceTrunc(y));
  });
}
// Stretches the whole image to the given box, whatever its resolution or proportions.
bool GDI_图形::DrawImageRect(GdiplusImage& image, float x, float y, float width, float height) {
  return Run([&](GpGraphics* g) { return gdip::GdipDrawImageRect(g, N<GpImage>(image), x, y, width, height); });
}
bool GDI_图形::DrawImageRectI(GdiplusImage& image, int32_t x, int32_t y, int32_t width, int32_t height) {
  return Run([&](GpGraphics* g) { return gdip::GdipDrawImageRectI(g, N<GpImage>(image), x, y, width, height); });
}
// The points are where the image's upper-left, upper-right and lower-left corners go; the fourth
// corner follows as point 2 + point 3 - point 1. With (0, 0), (10, 0) and (5, 8) it lands on (15,
// 8), so the image is sheared to the right.
bool GDI_图形::DrawImagePoints(GdiplusImage& image, float x1, float y1, float x2, float y2,
                               float x3, float y3) {
  const std::vector<::PointF> points{{x1, y1}, {x2, y2}, {x3, y3}};
  // GDI+ wants exactly three points for this parallelogram, hence the fixed count.
  return Run([&](GpGraphics* g) { return gdip::GdipDrawImagePoints(g, N<GpImage>(image), P(points), 3); });
}
bool GDI_图形::DrawImagePointsI(GdiplusImage& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                int32_t x3, int32_t y3) {
  const std::vector<点> points{{x1, y1}, {x2, y2}, {x3, y3}};
  return Run([&](GpGraphics* g) { return gdip::GdipDrawImagePointsI(g, N<GpImage>(image), P(points), 3); });
}
// Draws only the given part of the image, without scaling to a target box. sourceUnit is the unit
// of the four source values; 2 means pixels.
bool GDI_图形::DrawImagePointRect(GdiplusImage& image, float x, float y, float sourceX,
                                  float sourceY, float sourceWidth, float sourceHeight,
                                  int sourceUnit) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipDrawImagePointRect(g, N<GpImage>(image), x, y, sourceX, sourceY, sourceWidth,
                                        sourceHeight, static_cast<GpUnit>(sourceUnit));
  });
}
bool GDI_图形::DrawImagePointRectI(GdiplusImage& image, int32_t x, int32_t y, int32_t sourceX,
                                   int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
                                   int sourceUnit) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipDrawImagePointRectI(g, N<GpImage>(image), x, y, sourceX, sourceY, sourceWidth,
                                         sourceHeight, static_cast<GpUnit>(sourceUnit));
  });
}
// Scales the source part into the target box. The target is in world coordinates, while the source
// is in sourceUnit within the image. Absent attributes mean no colour adjustment.
bool GDI_图形::DrawImageRectRect(GdiplusImage& image, float x, float y, float width, float height,
                                 float sourceX, float sourceY, float sourceWidth,
                                 float sourceHeight, int sourceUnit,
                                 const GdiplusObject* attributes) {
  return Run([&](GpGraphics* g) {
    // The two null pointers stand for the abort callback and its data, so the caller has no way to
    // stop a long draw.
    return gdip::GdipDrawImageRectRect(g, N<GpImage>(image), x, y, width, height, sourceX, sourceY,
                                       sourceWidth, sourceHeight, static_cast<GpUnit>(sourceUnit),
                                       N<GpImageAttributes>(attributes), nullptr, nullptr);
  });
}
bool GDI_图形::DrawImageRectRectI(GdiplusImage& image, int32_t x, int32_t y, int32_t width,
                                  int32_t height, int32_t sourceX, int32_t sourceY,
                                  int32_t sourceWidth, int32_t sourceHeight, int sourceUnit,
                                  const GdiplusObject* attributes) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipDrawImageRectRectI(g, N<GpImage>(image), x, y, width, height, sourceX, sourceY,
                                        sourceWidth, sourceHeight, static_cast<GpUnit>(sourceUnit),
                                        N<GpImageAttributes>(attributes), nullptr, nullptr);
  });
}
// Combines the two ideas above: a part of the image, in sourceUnit, is mapped onto the
// parallelogram given by three corners, in the same order as for DrawImagePoints.
bool GDI_图形::DrawImagePointsRect(GdiplusImage& image, float x1, float y1, float x2, float y2,
                                   float x3, float y3, float sourceX, float sourceY,
                                   float sourceWidth, float sourceHeight, int sourceUnit,
                                   const GdiplusObject* attributes) {
  const std::vector<::PointF> points{{x1, y1}, {x2, y2}, {x3, y3}};
  return Run([&](GpGraphics* g) {
    return gdip::GdipDrawImagePointsRect(g, N<GpImage>(image), P(points), 3, sourceX, sourceY,
                                         sourceWidth, sourceHeight, static_cast<GpUnit>(sourceUnit),
                                         N<GpImageAttributes>(attributes), nullptr, nullptr);
  });
}
bool GDI_图形::DrawImagePointsRectI(GdiplusImage& image, int32_t x1, int32_t y1, int32_t x2,
                                    int32_t y2, int32_t x3, int32_t y3, int32_t sourceX,
                                    int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
                                    int sourceUnit, const GdiplusObject* attributes) {
  const std::vector<点> points{{x1, y1}, {x2, y2}, {x3, y3}};
  return Run([&](GpGraphics* g) {
    return gdip::GdipDrawImagePointsRectI(g, N<GpImage>(image), P(points), 3, sourceX, sourceY,
                                          sourceWidth, sourceHeight, static_cast<GpUnit>(sourceUnit),
                                          N<GpImageAttributes>(attributes), nullptr, nullptr);
  });
}

// ---- metafile enumerations ----

bool GDI_图形::EnumerateMetafileDestPoint(GdiplusObject& metafile, const ::PointF& destination,
                                          MetafileEnumProc callback, void* callbackData,
                                          const GdiplusObject* attributes) {
  // GDI+ calls the callback for the metafile's records before this call returns, so callbackData
  // must stay valid until then. It is passed through untouched. Records are drawn only if the
  // callback plays them, and a callback that returns FALSE ends the enumeration.
  return Run([&](GpGraphics* g) {
    return gdip::GdipEnumerateMetafileDestPoint(g, N<GpMetafile>(metafile), P(destination),
                                                Callback(callback), callbackData,
                                                N<GpImageAttributes>(attributes));
  });
}
bool GDI_图形::EnumerateMetafileDestPointI(GdiplusObject& metafile, const 点& destination,
                                           MetafileEnumProc callback, void* callbackData,
                                           const GdiplusObject* attributes) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipEnumerateMetafileDestPointI(g, N<GpMetafile>(metafile), P(destination),
                                                 Callback(callback), callbackData,
                                                 N<GpImageAttributes>(attributes));
  });
}
// The points give the target parallelogram, with its corners in the same order as for
// DrawImagePoints.
bool GDI_图形::EnumerateMetafileDestPoints(GdiplusObject& metafile,
                                           const std::vector<::PointF>& points,
                                           MetafileEnumProc callback, void* callbackData,
                                           const GdiplusObject* attributes) {
  // graphics_ is tested first so that a surface without one still gets InvalidParameter from Run,
  // as everywhere else. Under Wine the answer is NotImplemented and the callback is never called.
  // The guarded methods below follow the same pattern.
  if (graphics_ && EnumerationKillsProcess()) return FailGdiplus(kNotImplemented);
  return Run([&](GpGraphics* g) {
    return gdip::GdipEnumerateMetafileDestPoints(g, N<GpMetafile>(metafile), P(points), Count(points),
                                                 Callback(callback), callbackData,
                                                 N<GpImageAttributes>(attributes));
  });
}
bool GDI_图形::EnumerateMetafileDestPointsI(GdiplusObject& metafile, const std::vector<点>& points,
                                            MetafileEnumProc callback, void* callbackData,
                                            const GdiplusObject* attributes) {
  if (graphics_ && EnumerationKillsProcess()) return FailGdiplus(kNotImplemented);
  return Run([&](GpGraphics* g) {
    return gdip::GdipEnumerateMetafileDestPointsI(g, N<GpMetafile>(metafile), P(points), Count(points),
                                                  Callback(callback), callbackData,
                                                  N<GpImageAttributes>(attributes));
  });
}
// Scales the metafile to the target rectangle. This form has no Wine guard; the guard is set per
// flat function, so do not carry it over from one overload to another by analogy.
bool GDI_图形::EnumerateMetafileDestRect(GdiplusObject& metafile, const ::RectF& destination,
                                         MetafileEnumProc callback, void* callbackData,
                                         const GdiplusObject* attributes) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipEnumerateMetafileDestRect(g, N<GpMetafile>(metafile), R(destination),
                                               Callback(callback), callbackData,
                                               N<GpImageAttributes>(attributes));
  });
}
bool GDI_图形::EnumerateMetafileDestRectI(GdiplusObject& metafile, const RectI& destination,
                                          MetafileEnumProc callback, void* callbackData,
                                          const GdiplusObject* attributes) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipEnumerateMetafileDestRectI(g, N<GpMetafile>(metafile), R(destination),
                                                Callback(callback), callbackData,
                                                N<GpImageAttributes>(attributes));
  });
}
// Plays only the source part of the metafile, given in sourceUnit, at the target point.
bool GDI_图形::EnumerateMetafileSrcRectDestPoint(GdiplusObject& metafile,
                                                 const ::PointF& destination, const ::RectF& source,
                                                 int sourceUnit, MetafileEnumProc callback,
                                                 void* callbackData,
                                                 const GdiplusObject* attributes) {
  if (graphics_ && EnumerationKillsProcess()) return FailGdiplus(kNotImplemented);
  return Run([&](GpGraphics* g) {
    return gdip::GdipEnumerateMetafileSrcRectDestPoint(
        g, N<GpMetafile>(metafile), P(destination), R(source), static_cast<Unit>(sourceUnit),
        Callback(callback), callbackData, N<GpImageAttributes>(attributes));
  });
}
bool GDI_图形::EnumerateMetafileSrcRectDestPointI(GdiplusObject& metafile, const 点& destination,
                                                  const RectI& source, int sourceUnit,
                                                  MetafileEnumProc callback, void* callbackData,
                                                  const GdiplusObject* attributes) {
  if (graphics_ && EnumerationKillsProcess()) return FailGdiplus(kNotImplemented);
  return Run([&](GpGraphics* g) {
    return gdip::GdipEnumerateMetafileSrcRectDestPointI(
        g, N<GpMetafile>(metafile), P(destination), R(source), static_cast<Unit>(sourceUnit),
        Callback(callback), callbackData, N<GpImageAttributes>(attributes));
  });
}
// Goes to GDI+ under Wine as well, while the integer form below is stopped by the guard.
bool GDI_图形::EnumerateMetafileSrcRectDestPoints(GdiplusObject& metafile,
                                                  const std::vector<::PointF>& points,
                                                  const ::RectF& source, int sourceUnit,
                                                  MetafileEnumProc callback, void* callbackData,
                                                  const GdiplusObject* attributes) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipEnumerateMetafileSrcRectDestPoints(
        g, N<GpMetafile>(metafile), P(points), Count(points), R(source),
        static_cast<Unit>(sourceUnit), Callback(callback), callbackData, N<GpImageAttributes>(attributes));
  });
}
bool GDI_图形::EnumerateMetafileSrcRectDestPointsI(GdiplusObject& metafile,
                                                   const std::vector<点>& points,
                                                   const RectI& source, int sourceUnit,
                                                   MetafileEnumProc callback, void* callbackData,
                                                   const GdiplusObject* attributes) {
  if (graphics_ && EnumerationKillsProcess()) return FailGdiplus(kNotImplemented);
  return Run([&](GpGraphics* g) {
    return gdip::GdipEnumerateMetafileSrcRectDestPointsI(
        g, N<GpMetafile>(metafile), P(points), Count(points), R(source),
        static_cast<Unit>(sourceUnit), Callback(callback), callbackData, N<GpImageAttributes>(attributes));
  });
}
// Scales the source part to the target rectangle. Mind the order: the target comes first, then the
// source.
bool GDI_图形::EnumerateMetafileSrcRectDestRect(GdiplusObject& metafile,
                                                const ::RectF& destination, const ::RectF& source,
                                                int sourceUnit, MetafileEnumProc callback,
                                                void* callbackData,
                                                const GdiplusObject* attributes) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipEnumerateMetafileSrcRectDestRect(
        g, N<GpMetafile>(metafile), R(destination), R(source), static_cast<Unit>(sourceUnit),
        Callback(callback), callbackData, N<GpImageAttributes>(attributes));
  });
}
bool GDI_图形::EnumerateMetafileSrcRectDestRectI(GdiplusObject& metafile, const RectI& destination,
                                                 const RectI& source, int sourceUnit,
                                                 MetafileEnumProc callback, void* callbackData,
                                                 const GdiplusObject* attributes) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipEnumerateMetafileSrcRectDestRectI(
        g, N<GpMetafile>(metafile), R(destination), R(source), static_cast<Unit>(sourceUnit),
        Callback(callback), callbackData, N<GpImageAttributes>(attributes));
  });
}

// ---- clip ----

bool GDI_图形::SetClipGraphics(const GDI_图形& other, int combineMode) {
  // Takes the clip of the other surface's graphics and combines it with this one's, which alone is
  // changed. combineMode is 0 replace, 1 intersect, 2 union, 3 xor, 4 exclude (current minus new)
  // or 5 complement (new minus current), and means the same in all the SetClip methods.
  return Run([&](GpGraphics* g) {
    return gdip::GdipSetClipGraphics(g, N<GpGraphics>(other), static_cast<CombineMode>(combineMode));
  });
}
bool GDI_图形::SetClipPath(GdiplusObject& path, int combineMode) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipSetClipPath(g, N<GpPath>(path), static_cast<CombineMode>(combineMode));
  });
}
// The rectangle is in world coordinates, so the transform in force at this moment places it. With
// a clip of (0, 0, 100, 100), mode 1 and the rectangle (50, 50, 100, 100) leave (50, 50, 50, 50).
bool GDI_图形::SetClipRect(float x, float y, float width, float height, int combineMode) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipSetClipRect(g, x, y, width, height, static_cast<CombineMode>(combineMode));
  });
}
bool GDI_图形::SetClipRectI(int32_t x, int32_t y, int32_t width, int32_t height, int combineMode) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipSetClipRectI(g, x, y, width, height, static_cast<CombineMode>(combineMode));
  });
}
bool GDI_图形::SetClipRegion(GdiplusRegion& region, int combineMode) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipSetClipRegion(g, N<GpRegion>(region), static_cast<CombineMode>(combineMode));
  });
}
// Takes a raw GDI handle and not a wrapper. This method does not delete it, so it remains the
// caller's to free. GDI regions are in device units, so the world transform does not move the
// shape as it does for SetClipRect.
bool GDI_图形::SetClipHrgn(HRGN region, int combineMode) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipSetClipHrgn(g, region, static_cast<CombineMode>(combineMode));
  });
}
// Makes the clip infinite again, so drawing is limited only by the surface itself.
bool GDI_图形::ResetClip() {
  return Run([&](GpGraphics* g) { return gdip::GdipResetClip(g); });
}
// Moves the existing clip by an offset and leaves its shape and the world transform alone.
bool GDI_图形::TranslateClip(float dx, float dy) {
  return Run([&](GpGraphics* g) { return gdip::GdipTranslateClip(g, dx, dy); });
}
bool GDI_图形::TranslateClipI(int32_t dx, int32_t dy) {
  return Run([&](GpGraphics* g) { return gdip::GdipTranslateClipI(g, dx, dy); });
}
bool GDI_图形::GetClip(GdiplusRegion& target) {
  // GDI+ copies the clip into the target's own region; a target without one is refused.
  if (graphics_ && !target.GetNativeObject()) return FailGdiplus(kInvalidParameter);
  // Changes to the target afterwards do not alter the surface's clip; SetClipRegion puts an edited
  // region back.
  return Run([&](GpGraphics* g) { return gdip::GdipGetClip(g, N<GpRegion>(target)); });
}
::RectF GDI_图形::GetClipBounds() {
  ::RectF r{};
  // r starts as zeros and is the result even on failure, so an all-zero rectangle can mean an
  // empty clip or an error, and the status word tells which. A clip that was never set is infinite
  // and gives a huge rectangle, not the surface's size.
  Run([&](GpGraphics* g) { return gdip::GdipGetClipBounds(g, reinterpret_cast<Gdiplus::RectF*>(&r)); });
  return r;
}
RectI GDI_图形::GetClipBoundsI() {
  RectI r{};
  Run([&](GpGraphics* g) { return gdip::GdipGetClipBoundsI(g, reinterpret_cast<Gdiplus::Rect*>(&r)); });
  return r;
}
::RectF GDI_图形::GetVisibleClipBounds() {
  ::RectF r{};
  // The clip cut to what the surface can show, so unlike GetClipBounds it stays finite when no
  // clip is set.
  Run([&](GpGraphics* g) {
    return gdip::GdipGetVisibleClipBounds(g, reinterpret_cast<Gdiplus::RectF*>(&r));
  });
  return r;
}
RectI GDI_图形::GetVisibleClipBoundsI() {
  RectI r{};
  Run([&](GpGraphics* g) {
    return gdip::GdipGetVisibleClipBoundsI(g, reinterpret_cast<Gdiplus::Rect*>(&r));
  });
  return r;
}
// false is also the answer after a failure, so it proves that the clip has content only if the
// status is Ok. The other yes-or-no queries below share this rule.
bool GDI_图形::IsClipEmpty() { return GET(BOOL, gdip::GdipIsClipEmpty(g, out)) != 0; }
bool GDI_图形::IsVisibleClipEmpty() { return GET(BOOL, gdip::GdipIsVisibleClipEmpty(g, out)) != 0; }
// The point is in world coordinates and is tested against the visible clip after the transform.
bool GDI_图形::IsVisiblePoint(float x, float y) {
  return GET(BOOL, gdip::GdipIsVisiblePoint(g, x, y, out)) != 0;
}
bool GDI_图形::IsVisiblePointI(int32_t x, int32_t y) {
  return GET(BOOL, gdip::GdipIsVisiblePointI(g, x, y, out)) != 0;
}
// True as soon as some part of the rectangle touches the visible clip; it need not lie wholly
// inside.
bool GDI_图形::IsVisibleRect(float x, float y, float width, float height) {
  return GET(BOOL, gdip::GdipIsVisibleRect(g, x, y, width, height, out)) != 0;
}
bool GDI_图形::IsVisibleRectI(int32_t x, int32_t y, int32_t width, int32_t height) {
  return GET(BOOL, gdip::GdipIsVisibleRectI(g, x, y, width, height, out)) != 0;
}

// ---- states and containers ----

uint32_t GDI_图形::SaveGraphics() { return GET(GraphicsState, gdip::GdipSaveGraphics(g, out)); }
// state must come from SaveGraphics on this same surface. Saved states are stacked: after saving A
// and then B, restoring A also discards B, which can no longer be restored.
bool GDI_图形::RestoreGraphics(uint32_t state) {
  return Run([&](GpGraphics* g) { return gdip::GdipRestoreGraphics(g, state); });
}
// Opens a nested state whose transform maps the source rectangle, in the given unit, onto the
// destination. With source (0, 0, 100, 100) in pixels and destination (50, 50, 200, 200), the
// scale is 2 and the point (10, 10) lands on (70, 70). Keep the returned number for EndContainer;
// 0 comes back on failure.
uint32_t GDI_图形::BeginContainer(const ::RectF& destination, const ::RectF& source, int unit) {
  return GET(GraphicsContainer, gdip::GdipBeginContainer(g, &R(destination), &R(source),
                                                         static_cast<GpUnit>(unit), out));
}
uint32_t GDI_图形::BeginContainerI(const RectI& destination, const RectI& source, int unit) {
  return GET(GraphicsContainer, gdip::GdipBeginContainerI(g, &R(destination), &R(source),
                                                          static_cast<GpUnit>(unit), out));
}
// Opens a container without any source-to-destination mapping, for isolating changes to the
// surface's settings until EndContainer.
uint32_t GDI_图形::BeginContainer2() { return GET(GraphicsContainer, gdip::GdipBeginContainer2(g, out)); }
// Puts back the state from before the matching Begin call. Containers share one stack with saved
// states, so anything saved or opened inside this container and not yet closed goes with it.
bool GDI_图形::EndContainer(uint32_t container) {
  return Run([&](GpGraphics* g) { return gdip::GdipEndContainer(g, container); });
}
// Adds the bytes as a comment record when the graphics is recording a metafile; it draws nothing.
// Empty input goes in as size 0 with a null pointer.
bool GDI_图形::Comment(const Bytes& bytes) {
  return Run([&](GpGraphics* g) {
    return gdip::GdipComment(g, static_cast<UINT>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
  });
}
