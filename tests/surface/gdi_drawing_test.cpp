// GDI drawing into the buffer: results by pixels, the exact messages of failures, and the
// DC's selections left as they were on every path.
#include <functional>

#include "graphics/objects/gdi_brush_pen.h"
#include "graphics/objects/graphics_seams.h"
#include "graphics/surface/gdi_surface_internal.h"
#include "helpers/test_env.h"
#include "surface_fixture.h"

namespace surfacetest {
namespace {

// These texts are compared whole with EXPECT_EQ, so a changed character or punctuation mark in the
// surface's wording fails the tests here. ClearBuffer reports a shorter brush message without the
// closing hint, which is why its case spells the text out instead of using kBrush.
const std::string kPen = "选入画笔失败(SelectObject()返回0)请检查画笔是否已创建";
const std::string kBrush = "选入刷子失败(SelectObject()返回0)请检查刷子是否已创建";
// Written by the pen or brush object itself when its handle is asked for and none was created. The
// surface then adds its own message, so a missing pen reads kNoPen + kPen, in that order.
const std::string kNoPen = "未创建画笔或曾创建画笔但创建失败！";
const std::string kNoBrush = "未创建刷子或曾创建刷子但创建失败！";
// A valid count is one start point plus groups of three: 1, 4, 7 and so on.
const std::string kBezierCount =
    "画多条贝塞尔曲线 的第一个参数 点集合 点 数组类型 中的第一个点指定了起点。剩下的点三个一组——"
    "包括两个控件点和一个终点，必须符合规范，除去一个，必能与3整除！";
// Also the answer when the count has the right form but exceeds the points supplied, so it stands
// for more than a failed PolyBezier.
const std::string kBezier = "画贝赛尔曲线集合失败(PolyBezier()返回0)请检查GDI_图形是否已创建";
const std::string kPolyline = "画直线集合失败(PolyLine()返回0)请检查GDI_图形是否已创建";
const std::string kPolygon = "画多边形失败(Polygon()返回0)请检查GDI_图形是否已创建";
const std::string kGradient = "渐变填充失败(GdiGradientFill()返回值为0)";
const std::string kAlphaRange = "透明度超出0-255的取值范围，请检查";
const std::string kEndPath = "结束路径失败(EndPath()返回0)请检查路径是否已开始";
const std::string kFillPath = "填充路径失败(FillPath()返回0)请检查路径是否已启动";
const std::string kRectangle = "画矩形失败(Rectangle()返回0)请检查GDI_图形是否已创建";

// A created 200 x 100 surface over a test window, its buffer filled white.
class GdiDrawingTest : public SurfaceTest {
 protected:
  // The window must exist before the surface is created from its handle. The error text is cleared
  // last, so a test body starts from an empty string and can compare the whole of it.
  void SetUp() override {
    SurfaceTest::SetUp();
    window_ = std::make_unique<TestWindow>(60, 60, 200, 100);
    surface_ = std::make_unique<GDI_图形>(Lib());
    ASSERT_TRUE(surface_->CreateFromWindowHandle(window_->Handle()));
    // A white ground lets the tests prove where nothing was drawn: no pen, brush or text colour
    // used for drawing below is white.
    FillDc(Mem(), 0, 0, 200, 100, RGB(255, 255, 255));
    ASSERT_TRUE(pen_.Create(PS_SOLID, 1, RGB(0, 0, 255)));
    ASSERT_TRUE(brush_.CreateSolid(RGB(0, 128, 0)));
    Errors().clear();
  }
  // The surface goes first, while its window still exists. It also goes before the pens and
  // brushes, which as members live until the fixture is destroyed.
  void TearDown() override {
    surface_.reset();
    window_.reset();
  }
  HDC Mem() { return surface_->GetMemoryDeviceHandle(); }
  COLORREF Px(int x, int y) { return GetPixel(Mem(), x, y); }
  // The result of the save is ignored: the picture is for people to look at, and a failed write
  // does not fail the test.
  void SaveScreenshot(const char* name) {
    surface_->SaveToFile(testenv::ScreenshotDir() + "/surface_" + name + ".bmp");
  }

  std::unique_ptr<TestWindow> window_;
  std::unique_ptr<GDI_图形> surface_;
  GdiPen pen_;
  GdiBrush brush_;
  // Never created, in contrast to pen_ and brush_; passing these two drives an operation into its
  // missing-object path.
  GdiPen noPen_;
  GdiBrush noBrush_;
};

using Op = std::function<bool(GDI_图形&, GdiPen&, GdiBrush&)>;
// The name is used for SCOPED_TRACE, so a failure inside a loop over the table says which
// operation it came from.
struct NamedOp {
  const char* name;
  Op op;
};

// Shared by the text tests. A test that needs another colour, height or face changes a copy,
// because later expectations still read kFont.textColor.
const GDI_字体 kFont{0, 16, 0, 400, RGB(0, 0, 0), false, false, false, "宋体"};

// Every entry takes a pen and a brush even if it uses neither, so one loop can run the whole table
// with created or uncreated objects. Some entries fail even with good objects: the bad Bézier
// count, nine points asked of an array of two, and the path operations with no path begun.
std::vector<NamedOp> SelectingOps() {
  return {
      {"ClearBuffer", [](GDI_图形& s, GdiPen&, GdiBrush&) { return s.ClearBuffer(); }},
      {"ClearBufferRect", [](GDI_图形& s, GdiPen&, GdiBrush&) { return s.ClearBufferRect(1, 1, 5, 5); }},
      {"DrawRectangleGdi", [](GDI_图形& s, GdiPen& p, GdiBrush&) { return s.DrawRectangleGdi(p, 1, 1, 9, 9); }},
      {"FillRectangleGdi", [](GDI_图形& s, GdiPen&, GdiBrush& b) { return s.FillRectangleGdi(b, 1, 1, 9, 9); }},
      {"DrawEllipseGdi", [](GDI_图形& s, GdiPen& p, GdiBrush&) { return s.DrawEllipseGdi(p, 1, 1, 9, 9); }},
      {"FillEllipseGdi", [](GDI_图形& s, GdiPen&, GdiBrush& b) { return s.FillEllipseGdi(b, 1, 1, 9, 9); }},
      {"DrawArcGdi", [](GDI_图形& s, GdiPen& p, GdiBrush&) { return s.DrawArcGdi(p, 0, 0, 20, 20, 0, 0, 20, 20); }},
      {"FillChordGdi", [](GDI_图形& s, GdiPen&, GdiBrush& b) { return s.FillChordGdi(b, 0, 0, 20, 20, 0, 0, 20, 20); }},
      {"FillChordAnglesGdi", [](GDI_图形& s, GdiPen&, GdiBrush& b) { return s.FillChordAnglesGdi(b, 0, 0, 20, 20, 0, 90); }},
      {"FillPieGdi", [](GDI_图形& s, GdiPen&, GdiBrush& b) { return s.FillPieGdi(b, 0, 0, 20, 20, 0, 0, 20, 20); }},
      {"DrawPieGdi", [](GDI_图形& s, GdiPen& p, GdiBrush&) { return s.DrawPieGdi(p, 0, 0, 20, 20, 0, 0, 20, 20); }},
      {"FillPieAnglesGdi", [](GDI_图形& s, GdiPen&, GdiBrush& b) { return s.FillPieAnglesGdi(b, 0, 0, 20, 20, 0, 90); }},
      {"DrawPieAnglesGdi", [](GDI_图形& s, GdiPen& p, GdiBrush&) { return s.DrawPieAnglesGdi(p, 0, 0, 20, 20, 0, 90); }},
      {"DrawArcAnglesGdi", [](GDI_图形& s, GdiPen& p, GdiBrush&) { return s.DrawArcAnglesGdi(p, 0, 0, 20, 20, 0, 90); }},
      {"DrawLineGdi", [](GDI_图形& s, GdiPen& p, GdiBrush&) { return s.DrawLineGdi(p, 0, 0, 20, 20); }},
      {"DrawRoundRectGdi", [](GDI_图形& s, GdiPen& p, GdiBrush&) { return s.DrawRoundRectGdi(p, 0, 0, 20, 20, 4, 4); }},
      {"FillRoundRectGdi", [](GDI_图形& s, GdiPen&, GdiBrush& b) { return s.FillRoundRectGdi(b, 0, 0, 20, 20, 4, 4); }},
      {"画多条贝塞尔曲线", [](GDI_图形& s, GdiPen& p, GdiBrush&) { return s.画多条贝塞尔曲线(p, {{0, 0}, {5, 9}, {9, 5}, {20, 20}}); }},
      {"画多条贝塞尔曲线 bad count", [](GDI_图形& s, GdiPen& p, GdiBrush&) { return s.画多条贝塞尔曲线(p, {{0, 0}, {5, 9}}); }},
      {"DrawPolylineGdi", [](GDI_图形& s, GdiPen& p, GdiBrush&) { return s.DrawPolylineGdi(p, {{0, 0}, {5, 9}, {9, 5}}); }},
      {"DrawPolylineGdi too many", [](GDI_图形& s, GdiPen& p, GdiBrush&) { return s.DrawPolylineGdi(p, {{0, 0}, {5, 9}}, 9); }},
      {"DrawPolygonGdi", [](GDI_图形& s, GdiPen& p, GdiBrush&) { return s.DrawPolygonGdi(p, {{0, 0}, {5, 9}, {9, 5}}); }},
      {"FillPolygonGdi", [](GDI_图形& s, GdiPen&, GdiBrush& b) { return s.FillPolygonGdi(b, {{0, 0}, {5, 9}, {9, 5}}); }},
      {"DrawTextGdi", [](GDI_图形& s, GdiPen&, GdiBrush&) { GdiRect r{0, 0, 100, 30}; return s.DrawTextGdi(kFont, RGB(1, 2, 3), "文字", r, 0); }},
      {"DrawTextGdi no face", [](GDI_图形& s, GdiPen&, GdiBrush&) { GdiRect r{0, 0, 100, 30}; return s.DrawTextGdi(kFont, std::nullopt, "", r, 0); }},
      {"DrawShadowTextGdi", [](GDI_图形& s, GdiPen&, GdiBrush&) { GdiRect r{0, 0, 100, 30}; return s.DrawShadowTextGdi(kFont, std::nullopt, "文字a", r, 0, 2, 2, 0); }},
      {"FillPathGdi", [](GDI_图形& s, GdiPen&, GdiBrush& b) { return s.FillPathGdi(b); }},
      {"StrokePathGdi", [](GDI_图形& s, GdiPen& p, GdiBrush&) { return s.StrokePathGdi(p); }},
  };
}

// The test puts its own pen, brush and font into the DC and runs each operation twice. An
// operation that restored a stock object, or returned early without restoring, would leave a
// handle different from the three compared here.
TEST_F(GdiDrawingTest, SelectionsAreUnchangedAfterEverySuccessAndFailure) {
  HDC dc = Mem();
  HPEN myPen = CreatePen(PS_DOT, 1, RGB(9, 9, 9));
  HBRUSH myBrush = CreateSolidBrush(RGB(7, 7, 7));
  HFONT myFont = CreateFontA(12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ oldPen = SelectObject(dc, myPen), oldBrush = SelectObject(dc, myBrush), oldFont = SelectObject(dc, myFont);
  for (const NamedOp& op : SelectingOps()) {
    for (bool withObjects : {true, false}) {
      SCOPED_TRACE(std::string(op.name) + (withObjects ? " with pen and brush" : " without"));
      // The result is dropped on purpose: successes and failures are mixed in the table, and the
      // selections must hold after both.
      op.op(*surface_, withObjects ? pen_ : noPen_, withObjects ? brush_ : noBrush_);
      EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), myPen);
      EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), myBrush);
      EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), myFont);
    }
  }
  // GDI does not delete a pen or brush that is still selected into a DC, so the old objects go
  // back in before the DeleteObject calls.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldFont);
  DeleteObject(myPen);
  DeleteObject(myBrush);
  DeleteObject(myFont);
}

// The surface is valid here and only the pen and brush are missing, so the expected text is the
// object's message followed by the message of the step that stopped the operation.
TEST_F(GdiDrawingTest, MissingPenOrBrushAppendsTheSelectionMessage) {
  struct Case {
    const char* name;
    std::function<bool(GDI_图形&, GdiPen&, GdiBrush&)> op;
    std::string message;
  };
  // The two Bézier rows differ in where they stop. Two points break the count rule, so the count
  // message follows kNoPen; one point passes the rule, the selection is tried, and kPen follows
  // instead.
  const Case cases[] = {
      {"DrawRectangleGdi", [](GDI_图形& s, GdiPen& p, GdiBrush&) { return s.DrawRectangleGdi(p, 1, 1, 9, 9); }, kNoPen + kPen},
      {"DrawLineGdi", [](GDI_图形& s, GdiPen& p, GdiBrush&) { return s.DrawLineGdi(p, 1, 1, 9, 9); }, kNoPen + kPen},
      {"FillRectangleGdi", [](GDI_图形& s, GdiPen&, GdiBrush& b) { return s.FillRectangleGdi(b, 1, 1, 9, 9); }, kNoBrush + kBrush},
      {"FillPathGdi", [](GDI_图形& s, GdiPen&, GdiBrush& b) { return s.FillPathGdi(b); }, kNoBrush + kBrush},
      // The count is checked before the pen is reported.
      {"画多条贝塞尔曲线", [](GDI_图形& s, GdiPen& p, GdiBrush&) { return s.画多条贝塞尔曲线(p, {{0, 0}, {1, 1}}); }, kNoPen + kBezierCount},
      {"画多条贝塞尔曲线 good count", [](GDI_图形& s, GdiPen& p, GdiBrush&) { return s.画多条贝塞尔曲线(p, {{0, 0}}); }, kNoPen + kPen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Seeded so that replacing can be told from appending: if the pen or brush appended, the
    // result would still begin with this text.
    Errors() = "earlier;";
    EXPECT_FALSE(c.op(*surface_, noPen_, noBrush_));
    EXPECT_EQ(Errors(), c.message);  // the pen and brush replace the text, the surface appends
  }
}

// The pen and brush are created in this test, so no kNoPen or kNoBrush prefix appears; the failure
// comes from the released DC alone.
TEST_F(GdiDrawingTest, ReleasedSurfaceFailsWithTheFirstStepsMessageAndTouchesNothing) {
  // Taken before Release, since the old handle value is needed at the end to ask GDI whether the
  // DC is really gone.
  HDC staleMemory = Mem();
  ASSERT_TRUE(surface_->Release());
  struct Case {
    const char* name;
    std::function<bool(GDI_图形&, GdiPen&, GdiBrush&)> op;
    std::string message;
  };
  const Case cases[] = {
      {"FillRectangleGdi", [](GDI_图形& s, GdiPen&, GdiBrush& b) { return s.FillRectangleGdi(b, 1, 1, 9, 9); }, kBrush},
      {"DrawRectangleGdi", [](GDI_图形& s, GdiPen& p, GdiBrush&) { return s.DrawRectangleGdi(p, 1, 1, 9, 9); }, kPen},
      {"ClearBuffer", [](GDI_图形& s, GdiPen&, GdiBrush&) { return s.ClearBuffer(); }, "选入刷子失败(SelectObject()返回0)"},
      {"EndPathGdi", [](GDI_图形& s, GdiPen&, GdiBrush&) { return s.EndPathGdi(); }, kEndPath},
      {"DrawPointBlended", [](GDI_图形& s, GdiPen&, GdiBrush&) { return s.DrawPointBlended(1, 1, 0, 10); },
       "画点失败(SetPixelV()返回值为0)请检查提供的参数是否正常。请检查是否创建图形"},
      {"Present", [](GDI_图形& s, GdiPen&, GdiBrush&) { return s.Present(); },
       "将内存设备场景内容复制到窗口设备场景失败(BitBlt()返回值为0)请检查图形是否创建成功"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Errors().clear();
    EXPECT_FALSE(c.op(*surface_, pen_, brush_));
    EXPECT_EQ(Errors(), c.message);
  }
  // The readers have no error text to check, so their failure values are tested: CLR_INVALID for a
  // pixel and an empty array for the whole buffer.
  EXPECT_EQ(surface_->GetBufferPixel(0, 0), CLR_INVALID);
  EXPECT_TRUE(surface_->GetPixelData().empty());
  // GetObjectType returns 0 for a handle that no longer names a GDI object, which shows that
  // Release deleted the memory DC.
  EXPECT_EQ(GetObjectType(staleMemory), 0u);
}

TEST_F(GdiDrawingTest, FillRectangleCoversTheBoxWithoutAnOutline) {
  ASSERT_TRUE(surface_->FillRectangleGdi(brush_, 10, 20, 30, 40));
  const COLORREF green = RGB(0, 128, 0), white = RGB(255, 255, 255);
  // GDI's Rectangle with a null pen leaves the right and bottom edges out.
  EXPECT_EQ(Px(10, 20), green);
  // The arguments are x, y, width and height, so the box ends at 10 + 30 = 40 and 20 + 40 = 60.
  // The farthest pixel asserted green is 38, 58; column 39 and row 59 are not checked, being the
  // edges the null pen leaves out.
  EXPECT_EQ(Px(38, 58), green);
  EXPECT_EQ(Px(9, 20), white);
  EXPECT_EQ(Px(10, 19), white);
  EXPECT_EQ(Px(40, 40), white);
  EXPECT_EQ(Px(20, 60), white);
  EXPECT_EQ(Errors(), "");
}

TEST_F(GdiDrawingTest, ClearBufferBlackensTheWholeBuffer) {
  ASSERT_TRUE(surface_->ClearBuffer());
  for (POINT p : {POINT{0, 0}, POINT{198, 98}, POINT{100, 50}}) EXPECT_EQ(Px(p.x, p.y), RGB(0, 0, 0));
  // The buffer is black after the first clear, so it is painted green again; otherwise the partial
  // clear below could not be seen.
  ASSERT_TRUE(surface_->FillRectangleGdi(brush_, 0, 0, 200, 100));
  // Here the last two arguments act as the right and bottom edges, unlike the width and height of
  // FillRectangleGdi. As a size, 20 would carry the box to 30 and turn the pixel at 25, 25 black,
  // but it must stay green.
  ASSERT_TRUE(surface_->ClearBufferRect(10, 10, 20, 20));
  EXPECT_EQ(Px(10, 10), RGB(0, 0, 0));
  EXPECT_EQ(Px(25, 25), RGB(0, 128, 0));
}

// Each channel moves from the old value towards the new one by alpha/255. With alpha 51, blue over
// green gives 255 * 51 / 255 = 51 for green and 255 * 204 / 255 = 204 for blue. Alpha 0 keeps the
// old pixel and 255 replaces it; 256 and -1 are refused and leave the pixel as it was.
TEST_F(GdiDrawingTest, BlendedPointTable) {
  struct Case {
    COLORREF old, colour;
    int alpha;
    bool ok;
    COLORREF expected;
  };
  const Case cases[] = {
      {RGB(0, 0, 0), RGB(255, 0, 0), 128, true, RGB(128, 0, 0)},
      {RGB(255, 0, 0), RGB(0, 0, 0), 128, true, RGB(127, 0, 0)},
      {RGB(10, 20, 30), RGB(200, 100, 50), 0, true, RGB(10, 20, 30)},
      {RGB(10, 20, 30), RGB(200, 100, 50), 255, true, RGB(200, 100, 50)},
      {RGB(0, 0, 255), RGB(0, 255, 0), 51, true, RGB(0, 51, 204)},
      // Bits above the colour's three bytes do not spill into blue.
      {RGB(0, 0, 0), 0xFF00FF00, 255, true, RGB(0, 255, 0)},
      {RGB(1, 2, 3), RGB(9, 9, 9), 256, false, RGB(1, 2, 3)},
      {RGB(1, 2, 3), RGB(9, 9, 9), -1, false, RGB(1, 2, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha);
    // The old colour is set through GDI directly, so the blend under test is the only surface
    // operation that can influence the result.
    SetPixelV(Mem(), 5, 5, c.old);
    Errors().clear();
    EXPECT_EQ(surface_->DrawPointBlended(5, 5, c.colour, c.alpha), c.ok);
    EXPECT_EQ(Px(5, 5), c.expected);
    EXPECT_EQ(Errors(), c.ok ? "" : kAlphaRange);
  }
}

// Angles start at the top and run counter-clockwise: 0 is the top, 90 the left, 180 the bottom,
// 270 the right, and 360 the top again. The 49s are part of the contract: a rewrite that yields 50
// for those angles fails here and may move pie and arc edges by a pixel.
TEST(SurfaceAngles, AnglePointsOfTheBox) {
  struct Case {
    int angle;
    LONG x, y;
  };
  for (Case c : {Case{0, 50, 0}, Case{270, 100, 50}, Case{90, 0, 49}, Case{180, 49, 100}, Case{360, 50, 0}}) {
    SCOPED_TRACE(c.angle);
    POINT p = SurfaceAnglePoint(0, 0, 100, 100, c.angle);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
  }
  // The box origin is added and 100 is a size, not an edge: x is 10 + 100 / 2 = 60, and y is the
  // top, 20.
  POINT offset = SurfaceAnglePoint(10, 20, 100, 100, 0);
  EXPECT_EQ(offset.x, 60);
  EXPECT_EQ(offset.y, 20);
}

TEST_F(GdiDrawingTest, PieByAnglesFillsTheQuarterBetweenTheRadials) {
  // From up (0) counter-clockwise to the left (90): the upper-left quarter.
  ASSERT_TRUE(surface_->FillPieAnglesGdi(brush_, 0, 0, 100, 100, 0, 90));
  // All four probes lie about 28 pixels from the centre at 50, 50, well inside the radius of 50.
  // The three white ones are therefore white because of the angles, not because they miss the
  // ellipse.
  EXPECT_EQ(Px(30, 30), RGB(0, 128, 0));
  EXPECT_EQ(Px(70, 30), RGB(255, 255, 255));
  EXPECT_EQ(Px(70, 70), RGB(255, 255, 255));
  EXPECT_EQ(Px(30, 70), RGB(255, 255, 255));
}

TEST_F(GdiDrawingTest, BezierCounts) {
  // Seven points are one start and two groups of three, so every count from 0 to 7 can be tried
  // without going past the array.
  const 点集合 seven{{0, 0}, {10, 30}, {20, 30}, {30, 0}, {40, 30}, {50, 30}, {60, 0}};
  for (int count = 0; count <= 7; ++count) {
    SCOPED_TRACE(count);
    Errors().clear();
    bool ok = surface_->画多条贝塞尔曲线(pen_, seven, count);
    bool allowed = count == 1 || count == 4 || count == 7;
    if (count == 1) {
      // Let through; GDI itself may refuse a lone start point.
      EXPECT_EQ(Errors(), ok ? "" : kBezier);
      continue;
    }
    EXPECT_EQ(ok, allowed);
    EXPECT_EQ(Errors(), allowed ? "" : kBezierCount);
  }
  Errors().clear();
  // Without a count the array's own size is used, so an empty array is count 0 and breaks the
  // rule.
  EXPECT_FALSE(surface_->画多条贝塞尔曲线(pen_, 点集合{}));
  EXPECT_EQ(Errors(), kBezierCount);
  // More points asked for than the array has: refused, never read past.
  Errors().clear();
  // Ten satisfies the rule, being 1 + 3 * 3, so the refusal comes from the later check against the
  // four points present and carries kBezier instead of kBezierCount.
  EXPECT_FALSE(surface_->画多条贝塞尔曲线(pen_, 点集合{{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 10));
  EXPECT_EQ(Errors(), kBezier);
  ASSERT_TRUE(surface_->画多条贝塞尔曲线(pen_, seven));
  // A Bézier curve passes through its first point, so this pixel takes the blue of pen_.
  EXPECT_EQ(Px(0, 0), RGB(0, 0, 255));
}

// The three operations share the same count rules: a count above the array size or below zero is
// refused, and an absent count means the whole array.
TEST_F(GdiDrawingTest, PolyCountsBeyondTheArrayAreRefused) {
  const std::vector<点> three{{0, 0}, {50, 50}, {0, 50}};
  struct Case {
    const char* name;
    std::function<bool(std::optional<int32_t>)> op;
    std::string message;
  };
  const Case cases[] = {
      {"polyline", [&](std::optional<int32_t> n) { return surface_->DrawPolylineGdi(pen_, three, n); }, kPolyline},
      {"polygon", [&](std::optional<int32_t> n) { return surface_->DrawPolygonGdi(pen_, three, n); }, kPolygon},
      {"fill polygon", [&](std::optional<int32_t> n) { return surface_->FillPolygonGdi(brush_, three, n); }, kPolygon},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Errors().clear();
    EXPECT_FALSE(c.op(4));
    EXPECT_FALSE(c.op(-1));
    // The text is not cleared between the two calls, so two refusals leave the message twice. This
    // also shows that the surface appends.
    EXPECT_EQ(Errors(), c.message + c.message);
    Errors().clear();
    EXPECT_TRUE(c.op(std::nullopt));
    EXPECT_TRUE(c.op(3));
    EXPECT_EQ(Errors(), "");
  }
  // The point lies inside the triangle, since 10 < 40 < 50, and away from its edges. Green proves
  // the fill, as the pen used by the other two cases is blue.
  EXPECT_EQ(Px(10, 40), RGB(0, 128, 0));
}

// A vertex holds x, y, then red, green, blue and alpha. The two vertices are opposite corners of
// the box 0..100 by 0..50, whose right and bottom edges are not painted, as the white probes at
// 50, 50 and 100, 25 show.
TEST_F(GdiDrawingTest, GradientRunsFromTheFirstVertexToTheSecond) {
  std::vector<GradientVertex> v{{0, 0, 255, 0, 0, 0}, {100, 50, 0, 0, 255, 0}};
  ASSERT_TRUE(surface_->GradientFillGdi(v, GRADIENT_FILL_RECT_H));
  COLORREF left = Px(0, 25), right = Px(99, 25), middle = Px(50, 25);
  EXPECT_GE(GetRValue(left), 250);
  EXPECT_LE(GetBValue(left), 5);
  EXPECT_GE(GetBValue(right), 250);
  EXPECT_LE(GetRValue(right), 5);
  // Halfway across, red has fallen to about 255 * 50 / 100 = 127; the tolerance of 4 allows for
  // rounding in the platform's interpolation.
  EXPECT_NEAR(GetRValue(middle), 127, 4);
  EXPECT_EQ(Px(50, 50), RGB(255, 255, 255));
  EXPECT_EQ(Px(100, 25), RGB(255, 255, 255));
  ASSERT_TRUE(surface_->GradientFillGdi(v, GRADIENT_FILL_RECT_V));
  // This pixel was blue after the horizontal pass, so red here proves that the second fill ran
  // down the box instead.
  EXPECT_GE(GetRValue(Px(99, 0)), 250);
  // The limit is looser than in the horizontal case because fifty rows make larger steps: the last
  // row reaches about 255 * 49 / 50 = 249, below the 250 used above.
  EXPECT_GE(GetBValue(Px(0, 49)), 240);

  // The first two entries have an accepted mode but too few vertices; the last two have good
  // vertices but a mode other than the two rectangle modes, 0 and 1.
  for (auto refused : {std::make_pair(std::vector<GradientVertex>{v[0]}, 0),
                       std::make_pair(std::vector<GradientVertex>{}, 1), std::make_pair(v, 2),
                       std::make_pair(v, -1)}) {
    Errors().clear();
    EXPECT_FALSE(surface_->GradientFillGdi(refused.first, refused.second));
    EXPECT_EQ(Errors(), kGradient);
  }
}

TEST_F(GdiDrawingTest, TextBackgroundIsTransparentUnlessAColourIsGiven) {
  GdiRect box{0, 0, 200, 50};
  ASSERT_TRUE(surface_->DrawTextGdi(kFont, std::nullopt, "漫画 A", box, DT_LEFT | DT_TOP | DT_SINGLELINE));
  // Counts touched pixels in the corner where the text starts. The limit is low because the glyph
  // shapes depend on the fonts installed.
  int changed = 0;
  for (int x = 0; x < 100; ++x)
    for (int y = 0; y < 20; ++y) changed += Px(x, y) != RGB(255, 255, 255);
  EXPECT_GT(changed, 10) << "glyphs drawn";
  EXPECT_EQ(Px(150, 10), RGB(255, 255, 255)) << "nothing drawn beyond the text";
  // The text colour stays set in the DC after the call, unlike the font, whose previous selection
  // is restored.
  EXPECT_EQ(GetTextColor(Mem()), kFont.textColor);

  // The lower half of the buffer, so the first text stays visible in the screenshot and does not
  // mix with this one.
  GdiRect second{0, 50, 200, 100};
  ASSERT_TRUE(surface_->DrawTextGdi(kFont, RGB(255, 0, 0), "漫画 A", second, DT_LEFT | DT_TOP | DT_SINGLELINE));
  EXPECT_EQ(Px(1, 51), RGB(255, 0, 0)) << "the text's cell takes the background colour";
  // The background mode also stays as the call set it. A caller that draws text on this DC by its
  // own means must set the mode itself.
  EXPECT_EQ(GetBkMode(Mem()), OPAQUE);

  // With DT_CALCRECT the platform measures and does not draw, so an empty rectangle is valid input
  // and is enlarged to the size of the text.
  GdiRect measure{0, 0, 0, 0};
  ASSERT_TRUE(surface_->DrawTextGdi(kFont, std::nullopt, "漫画漫画", measure, DT_CALCRECT | DT_SINGLELINE));
  EXPECT_GT(measure.right, 20) << "DT_CALCRECT writes the caller's rectangle";
  EXPECT_GT(measure.bottom, 8);
  SaveScreenshot("text");
}

// Red text with a black shadow offset by 3, 3 on white makes the two parts countable by colour
// alone.
TEST_F(GdiDrawingTest, ShadowTextDrawsTextAndShadow) {
  GDI_字体 font = kFont;
  font.textColor = RGB(255, 0, 0);
  font.height = 24;
  GdiRect box{10, 10, 190, 60};
  bool ok = surface_->DrawShadowTextGdi(font, std::nullopt, "漫画a", box, 0, 3, 3, DT_LEFT | DT_TOP | DT_SINGLELINE);
  if (!ok) {
    // Only a comctl32 without DrawShadowText may refuse; the message says so.
    EXPECT_EQ(Errors(), "写出文本失败(DrawShadowText()返回0)请检查GDI_字体是否已创建");
    GTEST_SKIP() << "DrawShadowText unavailable";
  }
  int red = 0, dark = 0;
  for (int x = 10; x < 120; ++x)
    for (int y = 10; y < 45; ++y) {
      COLORREF c = Px(x, y);
      // White has full green and so falls in neither count. The thresholds are wide because
      // smoothed glyph edges blend with the ground.
      red += GetRValue(c) > 200 && GetGValue(c) < 80;
      dark += GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100;
    }
  EXPECT_GT(red, 20);
  EXPECT_GT(dark, 5);
  SaveScreenshot("shadow_text");
}

// Has the signature of CreateFontW so that it can take that entry in the seams table, and makes
// font creation fail for any arguments.
HFONT WINAPI RefuseFont(int, int, int, int, int, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                        const wchar_t*) {
  return nullptr;
}

TEST_F(GdiDrawingTest, FontThatCannotBeMadeOrSelected) {
  // A face name longer than LF_FACESIZE is cut short by the platform, not refused.
  GDI_字体 font = kFont;
  // Forty characters exceed LF_FACESIZE, which is 32 including the terminator.
  font.faceName = std::string(40, 'x');
  GdiRect box{0, 0, 50, 50};
  EXPECT_TRUE(surface_->DrawTextGdi(font, std::nullopt, "a", box, 0));
  EXPECT_EQ(Errors(), "");

  // A font the platform refuses: the message, nothing drawn, the text colour set all the same.
  GraphicsSeamsTable().CreateFontW = RefuseFont;
  font = kFont;
  font.textColor = RGB(1, 2, 3);
  // A copy of the whole buffer, so that "nothing drawn" is checked for every pixel and not for a
  // few samples.
  const Bytes before = surface_->GetPixelData();
  const bool ok = surface_->DrawTextGdi(font, std::nullopt, "漫画", box, 0);
  // Put back before the checks, so the refusing function does not stay in the shared table for the
  // code that follows.
  ResetGraphicsSeams();
  EXPECT_FALSE(ok);
  EXPECT_EQ(Errors(), "创建字体失败(CreateFontA()返回0)请检查GDI_字体是否已创建");
  // Shows the order of steps: the text colour is set before the font is created, so it stays
  // changed when creation fails.
  EXPECT_EQ(GetTextColor(Mem()), RGB(1, 2, 3));
  EXPECT_EQ(surface_->GetPixelData(), before);

  ASSERT_TRUE(surface_->Release());
  Errors().clear();
  // With the real function back, the font can be created but there is no DC to select it into, so
  // the message is that of the later step.
  EXPECT_FALSE(surface_->DrawTextGdi(kFont, std::nullopt, "a", box, 0));
  EXPECT_EQ(Errors(), "选入字体到内存设备场景失败(SelectObject()返回0)请检查GDI_字体是否已创建");
}

TEST_F(GdiDrawingTest, PathsAndInvert) {
  Errors().clear();
  // No path has been begun, so both calls fail, and their messages join in call order.
  EXPECT_FALSE(surface_->EndPathGdi());
  EXPECT_FALSE(surface_->FillPathGdi(brush_));
  EXPECT_EQ(Errors(), kEndPath + kFillPath);
  ASSERT_TRUE(surface_->BeginPathGdi());
  // Between BeginPath and EndPath the outline is recorded in the path and not painted. The box is
  // 20..40 in both directions, so of the two probes below 30, 30 is inside and 50, 30 outside.
  ASSERT_TRUE(surface_->DrawRectangleGdi(pen_, 20, 20, 20, 20));
  ASSERT_TRUE(surface_->EndPathGdi());
  ASSERT_TRUE(surface_->FillPathGdi(brush_));
  EXPECT_EQ(Px(30, 30), RGB(0, 128, 0));
  EXPECT_EQ(Px(50, 30), RGB(255, 255, 255));
  // Inverting white gives black. The right and bottom edges are exclusive, so 10, 10 stays white.
  ASSERT_TRUE(surface_->InvertRectGdi(0, 0, 10, 10));
  EXPECT_EQ(Px(5, 5), RGB(0, 0, 0));
  EXPECT_EQ(Px(10, 10), RGB(255, 255, 255));
}

// Owns the region handle from construction to destruction. GetRegionHandle only lends it, so a
// user of the handle must not delete it or keep it longer than this object.
class RectRegion : public GdiRegionSource {
 public:
  RectRegion(int l, int t, int r, int b) : region_(CreateRectRgn(l, t, r, b)) {}
  ~RectRegion() { DeleteObject(region_); }
  HRGN GetRegionHandle() override { return region_; }

 private:
  HRGN region_;
};

TEST_F(GdiDrawingTest, RegionsFillAndFrame) {
  RectRegion region(10, 10, 30, 30);
  ASSERT_TRUE(surface_->FillRegionGdi(brush_, region));
  EXPECT_EQ(Px(20, 20), RGB(0, 128, 0));
  GdiBrush blue;
  ASSERT_TRUE(blue.CreateSolid(RGB(0, 0, 255)));
  // The frame is drawn inward, two pixels thick, with a second brush so that it differs from the
  // fill: the corner turns blue and the middle keeps its green.
  ASSERT_TRUE(surface_->FrameRegionGdi(blue, region, 2, 2));
  EXPECT_EQ(Px(10, 10), RGB(0, 0, 255));
  EXPECT_EQ(Px(20, 20), RGB(0, 128, 0));
  EXPECT_EQ(surface_->GetWindowFromDC(), window_->Handle());
  // A null region with a good brush and a live surface isolates the failure of the fill itself.
  struct NoRegion : GdiRegionSource {
    HRGN GetRegionHandle() override { return nullptr; }
  } none;
  Errors().clear();
  EXPECT_FALSE(surface_->FillRegionGdi(brush_, none));
  EXPECT_EQ(Errors(), "填充区域失败(FillRgn()返回值为0)");
}

}  // namespace
}  // namespace surfacetest
