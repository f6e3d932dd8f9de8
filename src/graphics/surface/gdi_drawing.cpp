// GDI_图形: drawing with GDI into the buffer (and, for a few operations, the window DC).
//
// Every shape operation leaves the DC's pen, brush and font as it found them, on every path.
#include <cmath>
#include <cstring>
#include <limits>

#include "graphics/objects/gdi_brush_pen.h"
#include "graphics/objects/graphics_seams.h"
#include "graphics/surface/gdi_surface.h"
#include "graphics/surface/gdi_surface_internal.h"

namespace {
// The set-up helpers append the pen and brush texts to the error text they are given, while the
// methods pass theirs to Fail. Several texts are shared, for instance by the outline and fill
// forms of a rectangle, so a message does not always tell which method failed.
const char kPenMessage[] = "选入画笔失败(SelectObject()返回0)请检查画笔是否已创建";
const char kBrushMessage[] = "选入刷子失败(SelectObject()返回0)请检查刷子是否已创建";
const char kBlackBrushMessage[] = "选入刷子失败(SelectObject()返回0)";
const char kPointMessage[] = "画点失败(SetPixelV()返回值为0)请检查提供的参数是否正常。请检查是否创建图形";
const char kAlphaRange[] = "透明度超出0-255的取值范围，请检查";
const char kClearMessage[] = "清除失败(Rectangle()返回0)请检查GDI_图形是否已创建";
const char kCaptureMessage[] = "捕获窗口失败(BitBlt()返回值为0)请检查GDI_图形是否已创建";
const char kRectangleMessage[] = "画矩形失败(Rectangle()返回0)请检查GDI_图形是否已创建";
const char kEllipseMessage[] = "画椭圆失败(Ellipse()返回0)请检查GDI_图形是否已创建";
const char kFillEllipseMessage[] = "填充椭圆失败(Ellipse()返回0)请检查GDI_图形是否已创建";
const char kArcMessage[] = "画弧线失败(Arc()返回0)请检查GDI_图形是否已创建";
const char kChordMessage[] = "画弧失败(Chord()返回0)请检查GDI_图形是否已创建";
const char kFillPieMessage[] = "填充饼图失败(Pie()返回0)请检查GDI_图形是否已创建";
const char kDrawPieMessage[] = "画饼图失败(Pie()返回0)请检查GDI_图形是否已创建";
const char kMoveMessage[] = "指定画笔位置失败(MoveToEx()返回0)请检查GDI_图形是否已创建";
const char kLineMessage[] = "画直线失败(LineTo()返回0)请检查GDI_图形是否已创建";
const char kGradientMessage[] = "渐变填充失败(GdiGradientFill()返回值为0)";
const char kRoundRectMessage[] = "画圆角矩形失败(RoundRect()返回0)请检查GDI_图形是否已创建";
// Reports a point count that does not fit the curve rule; a failing PolyBezier call has its own
// text below.
const char kBezierCountMessage[] =
    "画多条贝塞尔曲线 的第一个参数 点集合 点 数组类型 中的第一个点指定了起点。剩下的点三个一组——"
    "包括两个控件点和一个终点，必须符合规范，除去一个，必能与3整除！";
const char kBezierMessage[] = "画贝赛尔曲线集合失败(PolyBezier()返回0)请检查GDI_图形是否已创建";
const char kPolylineMessage[] = "画直线集合失败(PolyLine()返回0)请检查GDI_图形是否已创建";
const char kPolygonMessage[] = "画多边形失败(Polygon()返回0)请检查GDI_图形是否已创建";
const char kDrawTextMessage[] = "写出文本失败(DrawTextEx()返回0)请检查GDI_字体是否已创建";
const char kShadowTextMessage[] = "写出文本失败(DrawShadowText()返回0)请检查GDI_字体是否已创建";
const char kCreateFontMessage[] = "创建字体失败(CreateFontA()返回0)请检查GDI_字体是否已创建";
const char kSelectFontMessage[] =
    "选入字体到内存设备场景失败(SelectObject()返回0)请检查GDI_字体是否已创建";
const char kInvertMessage[] = "反色范围失败(InvertRect()返回值为0)";
const char kFillRegionMessage[] = "填充区域失败(FillRgn()返回值为0)";
const char kFrameRegionMessage[] = "描边区域失败(FrameRgn()返回值为0)";
const char kBeginPathMessage[] = "启动路径失败(BeiginPath()返回0)请检查GDI_图形是否已创建";
const char kEndPathMessage[] = "结束路径失败(EndPath()返回0)请检查路径是否已开始";
const char kFillPathMessage[] = "填充路径失败(FillPath()返回0)请检查路径是否已启动";
const char kStrokePathMessage[] = "描边路径失败(StrokePath()返回0)请检查路径是否已启动";

// x + w formed as a real and truncated back; kept inside the 32-bit range.
int32_t Sum(int32_t a, int32_t b) {
  // Added in 64 bits and clamped, so a huge width cannot wrap round to a right edge left of x:
  // 2147483000 + 1000 gives 2147483647.
  int64_t s = static_cast<int64_t>(a) + b;
  if (s > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (s < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(s);
}

enum class Kind { Outline, Pen, Fill, Brush, Clear };

// Sets up a DC for one shape call and puts back what it changed when it goes out of scope.
class Selection {
 public:
  explicit Selection(HDC dc) : dc_(dc) {}
  ~Selection() {
    // The old pen and brush go back first, because GDI will not properly delete a pen that a DC
    // still holds. The caller's pen and brush are only deselected, and the null pen made here is
    // the one object this class owns.
    if (previousPen_) SelectObject(dc_, previousPen_);
    if (previousBrush_) SelectObject(dc_, previousBrush_);
    if (nullPen_) DeleteObject(nullPen_);
  }
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

  bool SelectPen(HPEN pen) {
    // A null handle is refused without touching the DC. Only one previous pen is remembered, so a
    // second SelectPen on the same object would lose the pen the DC started with; the same holds
    // for SelectBrush.
    previousPen_ = pen ? SelectObject(dc_, pen) : nullptr;
    return previousPen_ != nullptr;
  }
  bool SelectBrush(HGDIOBJ brush) {
    previousBrush_ = brush ? SelectObject(dc_, brush) : nullptr;
    return previousBrush_ != nullptr;
  }
  void SelectNullPen() {
    // Keeps shapes from getting an outline in whatever pen the DC happens to hold. Going through
    // SelectPen records the old pen, so the destructor restores it before it deletes this one.
    nullPen_ = CreatePen(PS_NULL, 0, 0);
    SelectPen(nullPen_);
  }

 private:
  HDC dc_;
  HGDIOBJ previousPen_ = nullptr;
  HGDIOBJ previousBrush_ = nullptr;
  HPEN nullPen_ = nullptr;
};

// Selects for an outline (pen, NULL_BRUSH) or pen-only call; false with the pen message.
bool SetUpPen(Selection& selection, GdiPen& pen, bool outline, Text& errors) {
  // On false the reason is already in `errors`, so callers just return and must not report again.
  if (!selection.SelectPen(pen.GetHandle())) {
    errors += kPenMessage;
    return false;
  }
  // Closed shapes fill their inside with the DC's brush, and the null brush keeps them hollow.
  // Arcs, lines and stroked paths have no inside to fill and pass false.
  if (outline) selection.SelectBrush(GetStockObject(NULL_BRUSH));
  return true;
}

// Selects for a fill (null pen, brush) or brush-only call; false with the brush message.
bool SetUpBrush(Selection& selection, GdiBrush& brush, bool fill, Text& errors) {
  // The null pen goes in before the brush is tried. If the brush then fails, the caller's
  // Selection still puts the old pen back. Filling a path involves no pen, so that caller passes
  // false.
  if (fill) selection.SelectNullPen();
  if (!selection.SelectBrush(brush.GetHandle())) {
    errors += kBrushMessage;
    return false;
  }
  return true;
}

bool SetUpClear(Selection& selection, Text& errors) {
  selection.SelectNullPen();
  // A stock brush belongs to the system, so Selection has nothing to delete for it.
  if (!selection.SelectBrush(GetStockObject(BLACK_BRUSH))) {
    errors += kBlackBrushMessage;
    return false;
  }
  return true;
}

std::vector<POINT> ToPoints(const std::vector<点>& points) {
  // Copied coordinate by coordinate, so the result does not depend on how the two point types are
  // laid out. An empty input gives an empty vector.
  std::vector<POINT> out(points.size());
  for (size_t i = 0; i < points.size(); ++i) out[i] = POINT{points[i].x, points[i].y};
  return out;
}

// comctl32 v6's DrawShadowText, found at run time (it is not in every import library and an
// older comctl32 lacks it).
using DrawShadowTextProc = int(WINAPI*)(HDC, LPCWSTR, UINT, RECT*, DWORD, COLORREF, COLORREF, int,
                                        int);
DrawShadowTextProc FindDrawShadowText() {
  // The lookup runs once, on first use, and a null result is kept too. A library loaded here is
  // never freed, because the stored pointer would dangle without it.
  static DrawShadowTextProc proc = [] {
    HMODULE comctl = GetModuleHandleW(L"comctl32.dll");
    if (!comctl) comctl = LoadLibraryW(L"comctl32.dll");
    return comctl ? reinterpret_cast<DrawShadowTextProc>(
                        reinterpret_cast<void*>(GetProcAddress(comctl, "DrawShadowText")))
                  : nullptr;
  }();
  return proc;
}

}  // namespace

int32_t SurfaceTrunc(double v) {
  // NaN is the one value that differs from itself, and it becomes 0. The range checks must come
  // before the cast, since casting a double outside the int range is undefined. The rest is cut
  // towards zero: -2.7 gives -2.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Angle r = (a + 180) degrees with pi taken as 3.1415926535, in double precision.
POINT SurfaceAnglePoint(int32_t x, int32_t y, int32_t w, int32_t h, int32_t angle) {
  const double pi = 3.1415926535;
  // The half turn makes angle 0 point straight up, and growing angles turn counter-clockwise. In a
  // box of 200 by 200 at 0, 0, angle 0 gives the point 100, 50, above the centre.
  double r = (static_cast<double>(angle) + 180.0) * pi / 180.0;
  // The point lies 50 units from the centre whatever the size of the box, because the arc calls
  // use it only for a direction. The result is cut, not rounded: in that same box angle 90 gives
  // 50, 99, since the shortened pi leaves y just below 100. A different pi or rounding would move
  // such points.
  return POINT{SurfaceTrunc(x + 50.0 * std::sin(r) + w / 2.0), SurfaceTrunc(y + 50.0 * std::cos(r) + h / 2.0)};
}

bool GDI_图形::DrawPointBlended(int32_t x, int32_t y, COLORREF colour, int32_t alpha) {
  // Checked before the buffer is read, so a bad alpha changes nothing. Here it is an error,
  // whereas the block calls with an alpha just keep its low byte.
  if (alpha > 255 || alpha < 0) {
    Fail(kAlphaRange);
    return false;
  }
  COLORREF old = GetPixel(Mem(), x, y);
  auto blend = [alpha](uint32_t o, uint32_t n) {
    // A weighted mean, cut to a whole number. With old 100, new 200 and alpha 128 it is 49.8 +
    // 100.4, so 150. Alpha 0 keeps the old value and 255 gives the new one.
    double v = static_cast<double>(o) * (255 - alpha) / 255.0 + static_cast<double>(n) * alpha / 255.0;
    return static_cast<uint32_t>(SurfaceTrunc(v)) & 0xFF;
  };
  // A COLORREF holds red in its lowest byte, then green, then blue, hence the shifts of 0, 8 and
  // 16.
  uint32_t red = blend(old & 0xFF, colour & 0xFF);
  uint32_t green = blend((old >> 8) & 0xFF, (colour >> 8) & 0xFF);
  uint32_t blue = blend((old >> 16) & 0xFF, (colour >> 16) & 0xFF);
  if (!SetPixelV(Mem(), x, y, RGB(red, green, blue))) {
    Fail(kPointMessage);
    return false;
  }
  return true;
}

bool GDI_图形::ClearBuffer() { return ClearBufferRect(0, 0, bufferWidth_, bufferHeight_); }

bool GDI_图形::ClearBufferRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // The arguments are edges, not a width and height, so unlike the shape methods below nothing is
  // added to left and top.
  Selection selection(Mem());
  if (!SetUpClear(selection, Library().g_graphicsErrorText)) return false;
  if (!Rectangle(Mem(), left, top, right, bottom)) {
    Fail(kClearMessage);
    return false;
  }
  return true;
}

bool GDI_图形::CaptureWindow(std::optional<HWND> window, DWORD rop) {
  HDC source = Win();
  HDC fetched = nullptr;
  if (window) {
    // The value may be a null handle, which GetDC takes as the whole screen; that differs from an
    // omitted window, which means this surface's own window DC.
    fetched = GetDC(*window);
    source = fetched;
  }
  // The result is kept so that the fetched DC is released on failure as well as on success. The DC
  // from Win() is not fetched here and so is not released.
  BOOL ok = BitBlt(Mem(), 0, 0, GetWindowWidth(), GetWindowHeight(), source, 0, 0, rop);
  if (fetched) ReleaseDC(*window, fetched);
  if (!ok) {
    Fail(kCaptureMessage);
    return false;
  }
  return true;
}

// Uses the buffer's size, not the window's. It paints on the window DC directly and leaves the
// buffer alone, so a later Present brings the old picture back.
bool GDI_图形::ClearWindow() { return ClearWindowRect(0, 0, bufferWidth_, bufferHeight_); }

bool GDI_图形::ClearWindowRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Selection selection(Win());
  if (!SetUpClear(selection, Library().g_graphicsErrorText)) return false;
  if (!Rectangle(Win(), left, top, right, bottom)) {
    Fail(kClearMessage);
    return false;
  }
  return true;
}

bool GDI_图形::DrawRectangleGdi(GdiPen& pen, int32_t x, int32_t y, int32_t w, int32_t h) {
  // This is the pattern of the outline methods: a Selection on the buffer, set-up that reports its
  // own failure, the GDI call, and the destructor putting the DC back on each return. x + w is an
  // edge that is not itself drawn, so x = 10 and w = 20 cover columns 10 to 29.
  Selection selection(Mem());
  if (!SetUpPen(selection, pen, true, Library().g_graphicsErrorText)) return false;
  if (!Rectangle(Mem(), x, y, Sum(x, w), Sum(y, h))) {
    Fail(kRectangleMessage);
    return false;
  }
  return true;
}

bool GDI_图形::FillRectangleGdi(GdiBrush& brush, int32_t x, int32_t y, int32_t w, int32_t h) {
  // The fill counterpart: a null pen and the caller's brush, so the shape has no border. A border
  // takes a second call to the outline method.
  Selection selection(Mem());
  if (!SetUpBrush(selection, brush, true, Library().g_graphicsErrorText)) return false;
  if (!Rectangle(Mem(), x, y, Sum(x, w), Sum(y, h))) {
    Fail(kRectangleMessage);
    return false;
  }
  return true;
}

bool GDI_图形::DrawEllipseGdi(GdiPen& pen, int32_t x, int32_t y, int32_t w, int32_t h) {
  Selection selection(Mem());
  if (!SetUpPen(selection, pen, true, Library().g_graphicsErrorText)) return false;
  // The ellipse is inscribed in the box from x, y to x + w, y + h; x and y are its top left
  // corner, not its centre.
  if (!Ellipse(Mem(), x, y, Sum(x, w), Sum(y, h))) {
    Fail(kEllipseMessage);
    return false;
  }
  return true;
}

bool GDI_图形::FillEllipseGdi(GdiBrush& brush, int32_t x, int32_t y, int32_t w, int32_t h) {
  Selection selection(Mem());
  if (!SetUpBrush(selection, brush, true, Library().g_graphicsErrorText)) return false;
  if (!Ellipse(Mem(), x, y, Sum(x, w), Sum(y, h))) {
    Fail(kFillEllipseMessage);
    return false;
  }
  return true;
}

bool GDI_图形::DrawArcGdi(GdiPen& pen, int32_t left, int32_t top, int32_t right, int32_t bottom,
                          int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // The box is given by its edges here, and the two points only set directions from its centre, so
  // they need not lie on the curve. The arc runs from the first to the second in the DC's arc
  // direction, counter-clockwise unless changed; swapping them draws the other part.
  Selection selection(Mem());
  if (!SetUpPen(selection, pen, false, Library().g_graphicsErrorText)) return false;
  if (!Arc(Mem(), left, top, right, bottom, x1, y1, x2, y2)) {
    Fail(kArcMessage);
    return false;
  }
  return true;
}

bool GDI_图形::FillChordGdi(GdiBrush& brush, int32_t left, int32_t top, int32_t right,
                            int32_t bottom, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Selection selection(Mem());
  if (!SetUpBrush(selection, brush, true, Library().g_graphicsErrorText)) return false;
  // A chord closes the arc with a straight line between its ends, where a pie closes it through
  // the centre.
  if (!Chord(Mem(), left, top, right, bottom, x1, y1, x2, y2)) {
    Fail(kChordMessage);
    return false;
  }
  return true;
}

bool GDI_图形::FillChordAnglesGdi(GdiBrush& brush, int32_t x, int32_t y, int32_t w, int32_t h,
                                  int32_t startAngle, int32_t endAngle) {
  // The angles become points on rays from the box's centre, which is the form Chord wants. With
  // GDI's default direction the fill covers the part from startAngle counter-clockwise to
  // endAngle.
  POINT a = SurfaceAnglePoint(x, y, w, h, startAngle), b = SurfaceAnglePoint(x, y, w, h, endAngle);
  Selection selection(Mem());
  if (!SetUpBrush(selection, brush, true, Library().g_graphicsErrorText)) return false;
  if (!Chord(Mem(), x, y, Sum(x, w), Sum(y, h), a.x, a.y, b.x, b.y)) {
    Fail(kChordMessage);
    return false;
  }
  return true;
}

bool GDI_图形::FillPieGdi(GdiBrush& brush, int32_t left, int32_t top, int32_t right, int32_t bottom,
                          int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Selection selection(Mem());
  if (!SetUpBrush(selection, brush, true, Library().g_graphicsErrorText)) return false;
  // The points are used as in FillChordGdi, but the area reaches to the centre of the box.
  if (!Pie(Mem(), left, top, right, bottom, x1, y1, x2, y2)) {
    Fail(kFillPieMessage);
    return false;
  }
  return true;
}

bool GDI_图形::DrawPieGdi(GdiPen& pen, int32_t left, int32_t top, int32_t right, int32_t bottom,
                          int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Selection selection(Mem());
  if (!SetUpPen(selection, pen, true, Library().g_graphicsErrorText)) return false;
  // The outline includes the two straight sides to the centre; DrawArcGdi draws the curve alone.
  if (!Pie(Mem(), left, top, right, bottom, x1, y1, x2, y2)) {
    Fail(kDrawPieMessage);
    return false;
  }
  return true;
}

bool GDI_图形::FillPieAnglesGdi(GdiBrush& brush, int32_t x, int32_t y, int32_t w, int32_t h,
                                int32_t startAngle, int32_t endAngle) {
  // Takes x, y, w and h where FillPieGdi takes edges, so the box and the direction points both
  // come from the same four numbers.
  POINT a = SurfaceAnglePoint(x, y, w, h, startAngle), b = SurfaceAnglePoint(x, y, w, h, endAngle);
  Selection selection(Mem());
  if (!SetUpBrush(selection, brush, true, Library().g_graphicsErrorText)) return false;
  if (!Pie(Mem(), x, y, Sum(x, w), Sum(y, h), a.x, a.y, b.x, b.y)) {
    Fail(kFillPieMessage);
    return false;
  }
  return true;
}

bool GDI_图形::DrawPieAnglesGdi(GdiPen& pen, int32_t x, int32_t y, int32_t w, int32_t h,
                                int32_t startAngle, int32_t endAngle) {
  POINT a = SurfaceAnglePoint(x, y, w, h, startAngle), b = SurfaceAnglePoint(x, y, w, h, endAngle);
  Selection selection(Mem());
  // The null brush keeps the slice hollow, so what lies under it in the buffer stays visible.
  if (!SetUpPen(selection, pen, true, Library().g_graphicsErrorText)) return false;
  if (!Pie(Mem(), x, y, Sum(x, w), Sum(y, h), a.x, a.y, b.x, b.y)) {
    Fail(kDrawPieMessage);
    return false;
  }
  return true;
}

bool GDI_图形::DrawArcAnglesGdi(GdiPen& pen, int32_t x, int32_t y, int32_t w, int32_t h,
                                int32_t startAngle, int32_t endAngle) {
  POINT a = SurfaceAnglePoint(x, y, w, h, startAngle), b = SurfaceAnglePoint(x, y, w, h, endAngle);
  Selection selection(Mem());
  // No null brush is selected, as an arc is an open curve and has no inside.
  if (!SetUpPen(selection, pen, false, Library().g_graphicsErrorText)) return false;
  if (!Arc(Mem(), x, y, Sum(x, w), Sum(y, h), a.x, a.y, b.x, b.y)) {
    Fail(kArcMessage);
    return false;
  }
  return true;
}

bool GDI_图形::DrawLineGdi(GdiPen& pen, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Selection selection(Mem());
  if (!SetUpPen(selection, pen, false, Library().g_graphicsErrorText)) return false;
  // MoveToEx sets the DC's current position, which LineTo then draws from, so the two must stay in
  // this order. Selection does not restore the position; after a successful call it is left at x2,
  // y2. LineTo does not paint that end point itself.
  if (!MoveToEx(Mem(), x1, y1, nullptr)) {
    Fail(kMoveMessage);
    return false;
  }
  if (!LineTo(Mem(), x2, y2)) {
    Fail(kLineMessage);
    return false;
  }
  return true;
}

bool GDI_图形::GradientFillGdi(const std::vector<GradientVertex>& vertices, int32_t mode) {
  // Only the two rectangle modes have a mesh here; both read the first two vertices.
  if (vertices.size() < 2 || (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V)) {
    Fail(kGradientMessage);
    return false;
  }
  std::vector<TRIVERTEX> packed(vertices.size());
  for (size_t i = 0; i < vertices.size(); ++i) {
    const GradientVertex& v = vertices[i];
    packed[i].x = v.x;
    packed[i].y = v.y;
    // GDI takes 16-bit colour channels, so the 8-bit value goes into the high byte: 255 becomes
    // 0xFF00. The mask drops higher bits, so 256 counts as 0.
    packed[i].Red = static_cast<COLOR16>((v.red & 0xFF) << 8);
    packed[i].Green = static_cast<COLOR16>((v.green & 0xFF) << 8);
    packed[i].Blue = static_cast<COLOR16>((v.blue & 0xFF) << 8);
    packed[i].Alpha = static_cast<COLOR16>((v.alpha & 0xFF) << 8);
  }
  // One rectangle, with vertices 0 and 1 as its opposite corners. Further vertices are passed
  // along but no mesh entry refers to them.
  GRADIENT_RECT mesh{0, 1};
  if (!GradientFill(Mem(), packed.data(), static_cast<ULONG>(packed.size()), &mesh, 1,
                    static_cast<ULONG>(mode))) {
    Fail(kGradientMessage);
    return false;
  }
  return true;
}

bool GDI_图形::DrawRoundRectGdi(GdiPen& pen, int32_t x, int32_t y, int32_t w, int32_t h,
                                int32_t cornerWidth, int32_t cornerHeight) {
  Selection selection(Mem());
  if (!SetUpPen(selection, pen, true, Library().g_graphicsErrorText)) return false;
  // The corner sizes are the full width and height of the ellipse that rounds the corners, not
  // radii: 20 rounds over 10 pixels on each side.
  if (!RoundRect(Mem(), x, y, Sum(x, w), Sum(y, h), cornerWidth, cornerHeight)) {
    Fail(kRoundRectMessage);
    return false;
  }
  return true;
}

bool GDI_图形::FillRoundRectGdi(GdiBrush& brush, int32_t x, int32_t y, int32_t w, int32_t h,
                                int32_t cornerWidth, int32_t cornerHeight) {
  Selection selection(Mem());
  if (!SetUpBrush(selection, brush, true, Library().g_graphicsErrorText)) return false;
  // Corner sizes mean the same as in DrawRoundRectGdi, so the same numbers give a matching fill
  // and outline.
  if (!RoundRect(Mem(), x, y, Sum(x, w), Sum(y, h), cornerWidth, cornerHeight)) {
    Fail(kRoundRectMessage);
    return false;
  }
  return true;
}

bool GDI_图形::画多条贝塞尔曲线(GdiPen& pen, const 点集合& points, std::optional<int32_t> count) {
  Selection selection(Mem());
  // The pen is selected first but its failure is reported only after the count check, so when both
  // are wrong the count message is the one given. Selection puts the pen back on these early
  // returns too.
  bool penSelected = selection.SelectPen(pen.GetHandle());
  int32_t n = count.value_or(static_cast<int32_t>(points.size()));
  // One start point, then groups of three (two control points and an end point).
  if (n < 1 || (n - 1) % 3 != 0) {
    Fail(kBezierCountMessage);
    return false;
  }
  if (!penSelected) {
    Fail(kPenMessage);
    return false;
  }
  // A count may be smaller than the set, which draws its first part, but never larger, because
  // PolyBezier would read beyond the copied points.
  if (static_cast<size_t>(n) > points.size()) {
    Fail(kBezierMessage);
    return false;
  }
  std::vector<POINT> p = ToPoints(points);
  if (!PolyBezier(Mem(), p.data(), static_cast<DWORD>(n))) {
    Fail(kBezierMessage);
    return false;
  }
  return true;
}

bool GDI_图形::DrawPolylineGdi(GdiPen& pen, const std::vector<点>& points,
                               std::optional<int32_t> count) {
  Selection selection(Mem());
  if (!SetUpPen(selection, pen, false, Library().g_graphicsErrorText)) return false;
  int32_t n = count.value_or(static_cast<int32_t>(points.size()));
  std::vector<POINT> p = ToPoints(points);
  // The tests run left to right, so Polyline is reached only with a count between 0 and the number
  // of points. A bad count gets the same message as a failed call.
  if (n < 0 || static_cast<size_t>(n) > points.size() || !Polyline(Mem(), p.data(), n)) {
    Fail(kPolylineMessage);
    return false;
  }
  return true;
}

bool GDI_图形::DrawPolygonGdi(GdiPen& pen, const std::vector<点>& points,
                              std::optional<int32_t> count) {
  Selection selection(Mem());
  if (!SetUpPen(selection, pen, true, Library().g_graphicsErrorText)) return false;
  int32_t n = count.value_or(static_cast<int32_t>(points.size()));
  std::vector<POINT> p = ToPoints(points);
  // Polygon joins the last point to the first by itself, so the start need not be repeated; that
  // is the difference from DrawPolylineGdi.
  if (n < 0 || static_cast<size_t>(n) > points.size() || !Polygon(Mem(), p.data(), n)) {
    Fail(kPolygonMessage);
    return false;
  }
  return true;
}

bool GDI_图形::FillPolygonGdi(GdiBrush& brush, const std::vector<点>& points,
                              std::optional<int32_t> count) {
  Selection selection(Mem());
  if (!SetUpBrush(selection, brush, true, Library().g_graphicsErrorText)) return false;
  int32_t n = count.value_or(static_cast<int32_t>(points.size()));
  std::vector<POINT> p = ToPoints(points);
  // Where the outline crosses itself, the DC's polygon fill mode decides which parts are filled.
  // By default it alternates, leaving the middle of a five-pointed star empty.
  if (n < 0 || static_cast<size_t>(n) > points.size() || !Polygon(Mem(), p.data(), n)) {
    Fail(kPolygonMessage);
    return false;
  }
  return true;
}

namespace {
// The face name and the text are GBK: they go to the W calls converted with code page 936,
// not through the A calls' system code page, so "宋体" is found on any system.
HFONT MakeFont(const GDI_字体& font) {
  // The converted name is kept in a local because the pointer passed below must stay valid during
  // the call, and CreateFontW needs it to end in a zero unit.
  Bytes face = TextToUtf16(font.faceName);
  // The escapement is passed twice, the second time as the orientation, so the characters turn
  // together with the line of text. It counts tenths of a degree: 900 is a quarter turn. The
  // caller owns the font returned, and null means it could not be made.
  return GraphicsSeamsTable().CreateFontW(font.height, font.width, font.escapement, font.escapement, font.weight,
                                         font.italic ? 1 : 0, font.underline ? 1 : 0, font.strikeOut ? 1 : 0,
                                         GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DRAFT_QUALITY,
                                         DEFAULT_PITCH | FF_DONTCARE, reinterpret_cast<const wchar_t*>(face.data()));
}

// Selects a font for one text call and puts the previous one back, deleting the font.
class FontSelection {
 public:
  FontSelection(HDC dc, HFONT font) : dc_(dc), font_(font) {
    // Takes ownership of the font, and a null font leaves the DC untouched. Made and Selected are
    // told apart so the callers can report the right one of two messages.
    if (font_) previous_ = SelectObject(dc_, font_);
  }
  ~FontSelection() {
    // The font must leave the DC before it can be deleted, so the old one goes back first.
    if (previous_) SelectObject(dc_, previous_);
    if (font_) DeleteObject(font_);
  }
  FontSelection(const FontSelection&) = delete;
  FontSelection& operator=(const FontSelection&) = delete;
  bool Made() const { return font_ != nullptr; }
  bool Selected() const { return previous_ != nullptr; }

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ previous_ = nullptr;
};

void SetBackground(HDC dc, std::optional<COLORREF> background) {
  if (background) {
    // The mode and colour are not put back afterwards; they stay on the DC until something sets
    // them again. An omitted background leaves the pixels between the strokes as they are.
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, *background);
  } else {
    SetBkMode(dc, TRANSPARENT);
  }
}
}  // namespace

bool GDI_图形::DrawTextGdi(const GDI_字体& font, std::optional<COLORREF> background,
                           const Text& text, GdiRect& rect, UINT format) {
  HDC dc = Mem();
  // The background and text colours are set before the font is checked, so they change on the DC
  // even when the call then fails.
  SetBackground(dc, background);
  FontSelection selection(dc, MakeFont(font));
  SetTextColor(dc, font.textColor);
  if (!selection.Made()) {
    Fail(kCreateFontMessage);
    return false;
  }
  if (!selection.Selected()) {
    Fail(kSelectFontMessage);
    return false;
  }
  // DT_MODIFYSTRING may write an ellipsis past the text: give it room.
  Bytes wide = TextToUtf16(text);
  // The size is counted in 16-bit units, and the zeros beyond the copied text also provide the end
  // mark that the length of -1 below relies on.
  std::vector<wchar_t> buffer(wide.size() / 2 + 8, 0);
  std::memcpy(buffer.data(), wide.data(), wide.size());
  // The rectangle is handed over in place, so GdiRect must keep the layout of RECT. With
  // DT_CALCRECT nothing is drawn and the measured size is written back to the caller's rect.
  if (!DrawTextExW(dc, buffer.data(), -1, reinterpret_cast<RECT*>(&rect), format, nullptr)) {
    Fail(kDrawTextMessage);
    return false;
  }
  return true;
}

bool GDI_图形::DrawShadowTextGdi(const GDI_字体& font, std::optional<COLORREF> background,
                                 const Text& text, GdiRect& rect, int32_t ignored, int32_t xOffset,
                                 int32_t yOffset, UINT format) {
  HDC dc = Mem();
  SetBackground(dc, background);
  // No SetTextColor is needed here, as the text colour goes to the shadow call as an argument. The
  // parameter named `ignored` has no effect.
  FontSelection selection(dc, MakeFont(font));
  if (!selection.Made()) {
    Fail(kCreateFontMessage);
    return false;
  }
  if (!selection.Selected()) {
    Fail(kSelectFontMessage);
    return false;
  }
  Bytes wide = TextToUtf16(text);
  const wchar_t* units = reinterpret_cast<const wchar_t*>(wide.data());
  // The count is the converted text's own length, so the call never reads past it.
  UINT length = static_cast<UINT>(lstrlenW(units));
  DrawShadowTextProc draw = FindDrawShadowText();
  // The 0 after the text colour is the shadow's colour, black, and the offsets place the shadow
  // relative to the text. A system without the function gets the same message as a failed draw,
  // and no plain text is drawn in its place.
  if (!draw || !draw(dc, units, length, reinterpret_cast<RECT*>(&rect), format, font.textColor, 0,
                     xOffset, yOffset)) {
    Fail(kShadowTextMessage);
    return false;
  }
  return true;
}

// A point outside the DC's clipping region answers CLR_INVALID, which is returned as it is and
// without a message.
COLORREF GDI_图形::GetBufferPixel(int32_t x, int32_t y) { return GetPixel(Mem(), x, y); }

bool GDI_图形::InvertRectGdi(int32_t x, int32_t y, int32_t w, int32_t h) {
  RECT box{x, y, Sum(x, w), Sum(y, h)};
  // Flips each pixel's colour bits, so a second call with the same rectangle restores the picture.
  // No pen or brush takes part, hence no Selection.
  if (!InvertRect(Mem(), &box)) {
    Fail(kInvertMessage);
    return false;
  }
  return true;
}

// Null when the DC belongs to no window, as with a memory DC.
HWND GDI_图形::GetWindowFromDC() { return WindowFromDC(Win()); }

bool GDI_图形::FillRegionGdi(GdiBrush& brush, GdiRegionSource& region) {
  // FillRgn takes the brush as an argument, so nothing is selected and the DC's own brush stays as
  // it is. A missing region or brush shows up as a failure of this one call.
  if (!FillRgn(Mem(), region.GetRegionHandle(), brush.GetHandle())) {
    Fail(kFillRegionMessage);
    return false;
  }
  return true;
}

bool GDI_图形::FrameRegionGdi(GdiBrush& brush, GdiRegionSource& region, int32_t frameWidth,
                              int32_t frameHeight) {
  // The border is painted with a brush, not a pen. frameWidth is the thickness of its upright
  // strokes and frameHeight that of the level ones.
  if (!FrameRgn(Mem(), region.GetRegionHandle(), brush.GetHandle(), frameWidth, frameHeight)) {
    Fail(kFrameRegionMessage);
    return false;
  }
  return true;
}

bool GDI_图形::BeginPathGdi() {
  // From here until EndPathGdi, drawing calls on the buffer such as lines and polygons are
  // recorded in the path instead of painted. Starting again discards a path already in the DC.
  if (!BeginPath(Mem())) {
    Fail(kBeginPathMessage);
    return false;
  }
  return true;
}

bool GDI_图形::EndPathGdi() {
  // Closes the recording. The path can be filled or stroked only after this, and fails here if
  // none was begun.
  if (!EndPath(Mem())) {
    Fail(kEndPathMessage);
    return false;
  }
  return true;
}

bool GDI_图形::FillPathGdi(GdiBrush& brush) {
  Selection selection(Mem());
  if (!SetUpBrush(selection, brush, false, Library().g_graphicsErrorText)) return false;
  // Open figures are closed before filling, and the path is then gone from the DC. Filling and
  // stroking the same shape therefore means recording it twice. The :: picks GDI's function
  // whatever the class calls its own members.
  if (!::FillPath(Mem())) {
    Fail(kFillPathMessage);
    return false;
  }
  return true;
}

bool GDI_图形::StrokePathGdi(GdiPen& pen) {
  Selection selection(Mem());
  if (!SetUpPen(selection, pen, false, Library().g_graphicsErrorText)) return false;
  // Uses up the path as FillPathGdi does. Figures left open stay open, so only the recorded lines
  // are drawn.
  if (!StrokePath(Mem())) {
    Fail(kStrokePathMessage);
    return false;
  }
  return true;
}

// Reads what the window shows, which can differ from GetBufferPixel until the buffer is presented.
// Outside the clipping region it answers CLR_INVALID too.
COLORREF GDI_图形::GetWindowPixel(int32_t x, int32_t y) { return GetPixel(Win(), x, y); }
