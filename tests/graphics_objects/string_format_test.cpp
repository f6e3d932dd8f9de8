/*
 * Checks the string-format wrapper through set-and-get round trips on its flags, alignments, tab
 * stops, digit substitution and character ranges. Output variables and vectors are filled with
 * marker values first, which makes it visible whether a getter wrote, resized or left them alone.
 * A format that was never created has to fail without touching the caller's data.
 */
#include <gtest/gtest.h>

#include "graphics/objects/gdiplus_string_format.h"

namespace {

TEST(GdiplusStringFormat, CreateWithArgumentsOmitted) {
  GdiplusStringFormat format;
  ASSERT_TRUE(format.Create());
  EXPECT_EQ(format.GetFormatFlags(), 0);
  int substitute = -1, language = -1;
  EXPECT_TRUE(format.GetDigitSubstitution(substitute, &language));
  EXPECT_EQ(language, 0);  // neutral
  // With the language omitted only the substitute is written.
  substitute = -1;
  EXPECT_TRUE(format.GetDigitSubstitution(substitute));
  EXPECT_GE(substitute, 0);
  EXPECT_TRUE(format.SetDigitSubstitution(3, 0x0804));
  EXPECT_TRUE(format.GetDigitSubstitution(substitute, &language));
  EXPECT_EQ(substitute, 3);
  EXPECT_EQ(language, 0x0804);
}

TEST(GdiplusStringFormat, SettersRoundTrip) {
  GdiplusStringFormat format;
  ASSERT_TRUE(format.Create(0x1000));  // NoWrap
  EXPECT_EQ(format.GetFormatFlags(), 0x1000);
  // Pairs each setter with its getter through member pointers, so one loop covers properties of
  // the same shape.
  struct Case {
    const char* name;
    bool (GdiplusStringFormat::*set)(int);
    int (GdiplusStringFormat::*get)();
    int value;
  } cases[] = {
      {"flags", &GdiplusStringFormat::SetFormatFlags, &GdiplusStringFormat::GetFormatFlags, 0x4004},
      {"alignment", &GdiplusStringFormat::SetAlignment, &GdiplusStringFormat::GetAlignment, 1},
      {"line alignment", &GdiplusStringFormat::SetLineAlignment, &GdiplusStringFormat::GetLineAlignment, 2},
      {"trimming", &GdiplusStringFormat::SetTrimming, &GdiplusStringFormat::GetTrimming, 3},
      {"hot-key prefix", &GdiplusStringFormat::SetHotkeyPrefix, &GdiplusStringFormat::GetHotkeyPrefix, 1},
  };
  // All cases share one format. The first expects exactly 0x4004, so SetFormatFlags replaces the
  // 0x1000 given to Create and does not add to it.
  for (const auto& c : cases) {
    // The inner parentheses are required: a call binds tighter than the .* operator.
    EXPECT_TRUE((format.*c.set)(c.value)) << c.name;
    EXPECT_EQ((format.*c.get)(), c.value) << c.name;
  }
}

TEST(GdiplusStringFormat, TabStops) {
  GdiplusStringFormat format;
  ASSERT_TRUE(format.Create());
  float first = -1.0f;
  std::vector<float> stops = {9, 9, 9, 9, 9};
  EXPECT_EQ(format.GetTabStops(first, stops), 0);
  EXPECT_TRUE(stops.empty());

  ASSERT_TRUE(format.SetTabStops(5.0f, {10.0f, 20.0f, 30.0f}));
  first = -1.0f;
  // One element before, three after: the getter has to grow the vector to the stored count.
  stops = {1};
  EXPECT_EQ(format.GetTabStops(first, stops), 3);
  EXPECT_EQ(first, 5.0f);
  EXPECT_EQ(stops, (std::vector<float>{10.0f, 20.0f, 30.0f}));

  GdiplusStringFormat empty;
  first = 7.0f;
  stops = {4, 5};
  EXPECT_EQ(empty.GetTabStops(first, stops), 0);
  EXPECT_EQ(first, 7.0f);
  EXPECT_EQ(stops, (std::vector<float>{4, 5}));
}

TEST(GdiplusStringFormat, MeasurableRanges) {
  GdiplusStringFormat format;
  ASSERT_TRUE(format.Create());
  EXPECT_EQ(format.GetMeasurableCharacterRangeCount(), 0);
  ASSERT_TRUE(format.SetMeasurableCharacterRanges({{0, 2}, {3, 1}, {5, 4}}));
  EXPECT_EQ(format.GetMeasurableCharacterRangeCount(), 3);
  // An empty array passes count 0 and no array; GDI+ may refuse that, then the ranges stay.
  bool cleared = format.SetMeasurableCharacterRanges({});
  // Either answer is accepted, but the count has to agree with it: 0 after success, the old 3
  // after a refusal.
  EXPECT_EQ(format.GetMeasurableCharacterRangeCount(), cleared ? 0 : 3);
  GdiplusStringFormat empty;
  EXPECT_FALSE(empty.SetMeasurableCharacterRanges({{0, 1}}));
  EXPECT_EQ(empty.Library().g_lastGdiplusStatus, 2);
}

TEST(GdiplusStringFormat, GenericFormatsAndClone) {
  GdiplusStringFormat typographic;
  ASSERT_TRUE(typographic.CreateGenericTypographic());
  EXPECT_NE(typographic.GetFormatFlags(), 0);
  GdiplusStringFormat generic;
  ASSERT_TRUE(generic.CreateGenericDefault());
  EXPECT_EQ(generic.GetFormatFlags(), 0);
  GdiplusStringFormat clone;
  ASSERT_TRUE(typographic.Clone(clone));
  // Read before Delete, since the source has no format to ask afterwards.
  int flags = typographic.GetFormatFlags();
  typographic.Delete();
  EXPECT_EQ(clone.GetFormatFlags(), flags);
  GdiplusStringFormat none;
  // typographic was deleted above, so there is nothing to copy.
  EXPECT_FALSE(typographic.Clone(none));
  EXPECT_EQ(none.GetNativeObject(), nullptr);
}

}  // namespace
