/*
 * Checks the pen wrapper against the platform's GDI+ by setting a property, reading it back
 * through the matching getter and comparing the two. Each test builds its own pens, and a
 * default-constructed one, which has no native object, serves the failure cases. Failure is judged
 * by the return value, by the status in Library().g_lastGdiplusStatus, or by the caller's arrays
 * staying as they were. One test swaps an entry in the shared seam table and has to restore it
 * before it ends.
 */
#include <gtest/gtest.h>

#include <functional>

#include "graphics/objects/gdiplus_brush.h"
#include "graphics/objects/gdiplus_pen.h"
#include "graphics/objects/graphics_seams.h"
#include "helpers/test_env.h"
#include "test_objects.h"

namespace {

// GdipSetPenUnit ends the process under Wine: the unit is observed at the seam instead.
std::vector<int> g_unitsPassed;
// Returns 0, the GDI+ success status, so the caller carries on as if the unit had been set while
// the pen itself is left alone.
int WINAPI RecordUnit(void* pen, int unit) {
  g_unitsPassed.push_back(unit);
  return 0;
}

TEST(GdiplusPen, CreateWithTheUnitOmitted) {
  GdiplusPen pen;
  ASSERT_TRUE(pen.Create(0xFF102030, 1.0f));
  EXPECT_EQ(pen.GetWidth(), 1.0f);
  EXPECT_EQ(pen.GetUnit(), 0);  // UnitWorld
  EXPECT_EQ(pen.GetColor(), 0xFF102030u);
  EXPECT_EQ(pen.GetPenType(), 0);  // solid colour
  // The pen already holds a native object here. A refused Create leaves it with none, so the
  // earlier pen is gone as well.
  EXPECT_FALSE(pen.Create(0xFF000000, 1.0f, 99));  // a unit GDI+ refuses
  EXPECT_EQ(pen.GetNativeObject(), nullptr);
}

TEST(GdiplusPen, SetUnitTruncatesTowardZero) {
  GdiplusPen pen;
  ASSERT_TRUE(pen.Create(0xFF000000, 1.0f));
  GraphicsSeamsTable().SetPenUnit = RecordUnit;
  g_unitsPassed.clear();
  // The values tell truncation from its neighbours: 2.9 gives 2 where rounding would give 3, and
  // -2.7 gives -2 where rounding down would give -3.
  struct Case { float unit; int passed; } cases[] = {{2.9f, 2}, {-0.5f, 0}, {3.0f, 3}, {-2.7f, -2}, {0.99f, 0}};
  // EXPECT and not ASSERT: a failed ASSERT would return from the test and skip the reset below,
  // leaving the recorder installed.
  for (const auto& c : cases) EXPECT_TRUE(pen.SetUnit(c.unit)) << c.unit;
  ResetGraphicsSeams();
  // The loop below indexes the record up to 4, so a wrong size has to end the test here.
  ASSERT_EQ(g_unitsPassed.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(g_unitsPassed[i], cases[i].passed) << cases[i].unit;
  GdiplusPen empty;
  EXPECT_FALSE(empty.SetUnit(2.0f));  // no pen: no call at all
  EXPECT_EQ(empty.Library().g_lastGdiplusStatus, 2);
}

TEST(GdiplusPen, CapsAndJoins) {
  GdiplusPen pen;
  ASSERT_TRUE(pen.Create(0xFF000000, 3.0f));
  EXPECT_TRUE(pen.SetLineCap(2, 3, 2));  // triangle start, ... round dash
  EXPECT_EQ(pen.GetStartCap(), 2);
  EXPECT_EQ(pen.GetEndCap(), 3);
  EXPECT_EQ(pen.GetDashCap(), 2);
  EXPECT_EQ(pen.GetDashCap2(), 2);
  EXPECT_TRUE(pen.SetLineCap2(1, 1, 0));
  EXPECT_EQ(pen.GetStartCap(), 1);
  EXPECT_EQ(pen.GetDashCap2(), 0);
  EXPECT_TRUE(pen.SetStartCap(0x11));
  EXPECT_EQ(pen.GetStartCap(), 0x11);
  EXPECT_TRUE(pen.SetLineJoin(2));
  EXPECT_EQ(pen.GetLineJoin(), 2);
  EXPECT_TRUE(pen.SetMiterLimit(4.5f));
  EXPECT_EQ(pen.GetMiterLimit(), 4.5f);
  EXPECT_TRUE(pen.SetAlignment(1));
  EXPECT_EQ(pen.GetAlignment(), 1);
  EXPECT_TRUE(pen.SetWidth(2.5f));
  EXPECT_EQ(pen.GetWidth(), 2.5f);
}

TEST(GdiplusPen, DashPattern) {
  GdiplusPen pen;
  ASSERT_TRUE(pen.Create(0xFF000000, 1.0f));
  // Filled beforehand, so an empty vector afterwards shows that the getter cleared it.
  std::vector<float> pattern = {9, 9, 9, 9};
  EXPECT_EQ(pen.GetDashPattern(pattern), 0);  // a solid pen has none
  EXPECT_TRUE(pattern.empty());
  ASSERT_TRUE(pen.SetDashPattern({3, 1, 2}));
  EXPECT_EQ(pen.GetDashStyle(), 5);  // custom
  pattern = {7};
  EXPECT_EQ(pen.GetDashPattern(pattern), 3);
  EXPECT_EQ(pattern, (std::vector<float>{3, 1, 2}));
  EXPECT_TRUE(pen.SetDashOffset(1.5f));
  EXPECT_EQ(pen.GetDashOffset(), 1.5f);
  EXPECT_TRUE(pen.SetDashStyle(1));
  EXPECT_EQ(pen.GetDashStyle(), 1);

  GdiplusPen empty;
  pattern = {4, 5};
  EXPECT_EQ(empty.GetDashPattern(pattern), 0);  // the count call fails: array untouched
  EXPECT_EQ(pattern, (std::vector<float>{4, 5}));
}

TEST(GdiplusPen, CompoundArray) {
  GdiplusPen pen;
  ASSERT_TRUE(pen.Create(0xFF000000, 8.0f));
  const std::vector<float> compound = {0.0f, 0.25f, 0.75f, 1.0f};
  bool set = pen.SetCompoundArray(compound);
  // Saved before GetCompoundArray runs, because that call goes through GDI+ too and can replace
  // the last status.
  int setStatus = pen.Library().g_lastGdiplusStatus;
  std::vector<float> back = {42};
  int count = pen.GetCompoundArray(back);
  if (set) {
    EXPECT_EQ(count, 4);
    EXPECT_EQ(back, compound);
  } else {
    EXPECT_EQ(setStatus, 6);  // NotImplemented is the only refusal accepted for a valid array
  }
  GdiplusPen empty;
  back = {1, 2};
  EXPECT_EQ(empty.GetCompoundArray(back), 0);
  EXPECT_EQ(back, (std::vector<float>{1, 2}));
}

TEST(GdiplusPen, CloneOutlivesItsSource) {
  GdiplusPen source, target;
  ASSERT_TRUE(source.Create(0xFF00FF00, 4.0f));
  ASSERT_TRUE(source.Clone(target));
  EXPECT_NE(target.GetNativeObject(), source.GetNativeObject());
  EXPECT_TRUE(source.Delete());
  EXPECT_EQ(target.GetWidth(), 4.0f);
  EXPECT_EQ(target.GetColor(), 0xFF00FF00u);
  GdiplusPen none;
  // The source was deleted above, so there is nothing to clone and the target stays empty.
  EXPECT_FALSE(source.Clone(none));
  EXPECT_EQ(none.GetNativeObject(), nullptr);
}

TEST(GdiplusPen, FromABrushAndBackToOne) {
  GdiplusSolidBrush brush;
  ASSERT_TRUE(brush.Create(0xFF336699));
  GdiplusPen pen;
  ASSERT_TRUE(pen.CreateFromBrush(brush, 2.0f));
  EXPECT_EQ(pen.GetWidth(), 2.0f);
  GdiplusSolidBrush fill;
  ASSERT_TRUE(pen.GetBrush(fill));
  EXPECT_EQ(fill.GetColor(), 0xFF336699u);
  GdiplusSolidBrush emptyBrush;
  // pen still holds the pen made from the first brush; the failed call has to drop it, as the null
  // check shows.
  EXPECT_FALSE(pen.CreateFromBrush(emptyBrush, 1.0f));
  EXPECT_EQ(pen.GetNativeObject(), nullptr);
}

TEST(GdiplusPen, TransformsOrThePlatformsAnswer) {
  GdiplusPen pen;
  ASSERT_TRUE(pen.Create(0xFF000000, 1.0f));
  // A new pen's transform is the identity, so scaling by 2 and 3 shows up directly as m11 = 2 and
  // m22 = 3.
  EXPECT_TRUE(pen.ScaleTransform(2.0f, 3.0f));
  testobjects::TestMatrix matrix;
  ASSERT_TRUE(pen.GetTransform(matrix));  // GDI+ copies the pen's transform into our matrix
  auto m = matrix.Elements();
  EXPECT_EQ(m[0], 2.0f);
  EXPECT_EQ(m[3], 3.0f);
  EXPECT_TRUE(pen.TranslateTransform(1.0f, 1.0f));
  EXPECT_TRUE(pen.ResetTransform());
  ASSERT_TRUE(pen.GetTransform(matrix));
  m = matrix.Elements();
  EXPECT_EQ(m[0], 1.0f);
  EXPECT_EQ(m[4], 0.0f);
  // matrix holds the identity just read back, so this multiplication changes nothing and the
  // rotation below starts from the identity.
  EXPECT_TRUE(pen.MultiplyTransform(matrix));
  // Wine implements the pen's rotation, unlike the gradient brush's.
  EXPECT_TRUE(pen.RotateTransform(30.0f));
  EXPECT_EQ(pen.Library().g_lastGdiplusStatus, 0);
  ASSERT_TRUE(pen.GetTransform(matrix));
  m = matrix.Elements();
  EXPECT_NEAR(m[0], 0.8660254f, 1e-6);  // cos 30
  EXPECT_NEAR(m[1], 0.5f, 1e-6);        // sin 30
  EXPECT_NEAR(m[2], -0.5f, 1e-6);
}

// A matrix, cap or brush argument that holds nothing is refused with InvalidParameter before
// GDI+ sees it, and the pen keeps what it had.
TEST(GdiplusPen, ObjectArgumentsThatHoldNothing) {
  GdiplusPen pen;
  ASSERT_TRUE(pen.Create(0xFF203040, 2.0f));
  ASSERT_TRUE(pen.ScaleTransform(2.0f, 3.0f));
  GdiplusObject nothing;
  struct Case {
    const char* name;
    std::function<bool()> call;
  } cases[] = {
      {"SetCustomStartCap", [&] { return pen.SetCustomStartCap(nothing); }},
      {"SetCustomEndCap", [&] { return pen.SetCustomEndCap(nothing); }},
      {"SetTransform", [&] { return pen.SetTransform(nothing); }},
      {"GetTransform", [&] { return pen.GetTransform(nothing); }},
      {"MultiplyTransform", [&] { return pen.MultiplyTransform(nothing, 0); }},
      {"MultiplyTransform appended", [&] { return pen.MultiplyTransform(nothing, 1); }},
      {"SetBrush", [&] { return pen.SetBrush(nothing); }},
  };
  for (const Case& c : cases) {
    // A marker the calls are not expected to leave behind, so the 2 afterwards must come from this
    // very call and not from the case before.
    pen.Library().g_lastGdiplusStatus = 77;
    EXPECT_FALSE(c.call()) << c.name;
    EXPECT_EQ(pen.Library().g_lastGdiplusStatus, 2) << c.name;
  }
  EXPECT_EQ(pen.GetPenType(), 0);  // still a solid colour
  EXPECT_EQ(pen.GetColor(), 0xFF203040u);
  EXPECT_EQ(pen.GetStartCap(), 0);  // flat: no custom cap
  testobjects::TestMatrix matrix;
  ASSERT_TRUE(pen.GetTransform(matrix));
  auto m = matrix.Elements();
  EXPECT_EQ(m[0], 2.0f);
  EXPECT_EQ(m[3], 3.0f);
}

}  // namespace
