// What every GDI+ wrapper class shares: an empty object answers InvalidParameter without
// reaching GDI+, a release runs once, and a second creation releases the first object.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "graphics/objects/graphics_objects.h"
#include "helpers/graphics_seam_recorder.h"
#include "helpers/picture_fixtures.h"

namespace {

// One row of the table. The callbacks take the base class, so a single loop body can drive classes
// whose release is called Dispose in one and Delete in another, and whose creations take different
// arguments.
struct ClassCase {
  const char* name;
  const char* releaseSeam;  // the seam call that releases this class's native object
  std::function<std::unique_ptr<GdiplusObject>()> make;
  // Has to succeed twice on the same object, because CreatingTwiceLeavesOneNativeObject calls it
  // again without a release in between.
  std::function<bool(GdiplusObject&)> create;
  std::function<bool(GdiplusObject&)> release;
  // Has to give 0 on an empty object and something other than 0 on a created one: the fresh object
  // test compares it with 0.0 and the copy test needs it to differ. A new row therefore has to
  // create its object with values that do not read back as 0.
  std::function<double(GdiplusObject&)> getter;  // a value getter of the class
};

template <class T>
T& As(GdiplusObject& o) {
  // Unchecked cast: T has to be the class that make built in the same row, otherwise the behaviour
  // is undefined.
  return static_cast<T&>(o);
}

std::vector<ClassCase> Cases() {
  // Static, so the lambda that loads it needs no capture and the bytes outlive the returned
  // vector.
  static const Bytes png = fixtures::MakePicture(fixtures::PictureKind::Png, 4, 3);
  return {
      {"GdiplusImage", "image", [] { return std::make_unique<GdiplusImage>(); },
       [](GdiplusObject& o) { return As<GdiplusImage>(o).LoadFromBytes(png); },
       [](GdiplusObject& o) { return As<GdiplusImage>(o).Dispose(); },
       [](GdiplusObject& o) { return As<GdiplusImage>(o).GetWidth(); }},
      {"GdiplusBitmap", "image", [] { return std::make_unique<GdiplusBitmap>(); },
       [](GdiplusObject& o) { return As<GdiplusBitmap>(o).Create(5, 5); },
       [](GdiplusObject& o) { return As<GdiplusBitmap>(o).Dispose(); },
       [](GdiplusObject& o) {
         // A handle is no number, so it is reduced to 1 or 0. The bitmap handle belongs to the
         // caller and is deleted here, or each call would leak one.
         HBITMAP h = As<GdiplusBitmap>(o).GetHBITMAP();
         if (h) DeleteObject(h);
         return h ? 1.0 : 0.0;
       }},
      {"GdiplusPen", "pen", [] { return std::make_unique<GdiplusPen>(); },
       [](GdiplusObject& o) { return As<GdiplusPen>(o).Create(0xFF000000, 1.0f); },
       [](GdiplusObject& o) { return As<GdiplusPen>(o).Delete(); },
       [](GdiplusObject& o) { return As<GdiplusPen>(o).GetWidth(); }},
      {"GdiplusSolidBrush", "brush", [] { return std::make_unique<GdiplusSolidBrush>(); },
       [](GdiplusObject& o) { return As<GdiplusSolidBrush>(o).Create(0xFF00FF00); },
       [](GdiplusObject& o) { return As<GdiplusSolidBrush>(o).Delete(); },
       [](GdiplusObject& o) { return As<GdiplusSolidBrush>(o).GetColor(); }},
      {"GdiplusLinearGradientBrush", "brush", [] { return std::make_unique<GdiplusLinearGradientBrush>(); },
       [](GdiplusObject& o) {
         // The width of 10 is what the row's getter reads back, so a created brush answers 10 and
         // an empty one 0.
         return As<GdiplusLinearGradientBrush>(o).CreateFromRect(RectF{0, 0, 10, 10}, 0xFF000000, 0xFFFFFFFF, 1);
       },
       [](GdiplusObject& o) { return As<GdiplusLinearGradientBrush>(o).Delete(); },
       [](GdiplusObject& o) { return As<GdiplusLinearGradientBrush>(o).GetRect().width; }},
      {"GdiplusFont", "font", [] { return std::make_unique<GdiplusFont>(); },
       [](GdiplusObject& o) { return As<GdiplusFont>(o).CreateFromName("宋体", 12.0f); },
       [](GdiplusObject& o) { return As<GdiplusFont>(o).Delete(); },
       [](GdiplusObject& o) { return As<GdiplusFont>(o).GetSize(); }},
      {"GdiplusFontFamily", "family", [] { return std::make_unique<GdiplusFontFamily>(); },
       [](GdiplusObject& o) { return As<GdiplusFontFamily>(o).CreateFromName("宋体"); },
       [](GdiplusObject& o) { return As<GdiplusFontFamily>(o).Delete(); },
       [](GdiplusObject& o) { return As<GdiplusFontFamily>(o).GetEmHeight(0); }},
      {"GdiplusStringFormat", "format", [] { return std::make_unique<GdiplusStringFormat>(); },
       [](GdiplusObject& o) { return As<GdiplusStringFormat>(o).Create(); },
       [](GdiplusObject& o) { return As<GdiplusStringFormat>(o).Delete(); },
       [](GdiplusObject& o) { return As<GdiplusStringFormat>(o).GetTrimming() + 1.0 * As<GdiplusStringFormat>(o).GetFormatFlags(); }},
      {"GdiplusRegion", "region", [] { return std::make_unique<GdiplusRegion>(); },
       [](GdiplusObject& o) { return As<GdiplusRegion>(o).CreateFromRect(RectF{0, 0, 3, 3}); },
       [](GdiplusObject& o) { return As<GdiplusRegion>(o).Delete(); },
       [](GdiplusObject& o) { return As<GdiplusRegion>(o).GetDataSize(); }},
  };
}

TEST(EveryClass, FreshObjectAnswersInvalidParameterWithoutGdiplus) {
  for (const ClassCase& c : Cases()) {
    // Declared outside the inner block so that it is still in place when the object's destructor
    // runs at the end of that block.
    SeamRecorder seams;
    {
      auto object = c.make();
      EXPECT_EQ(object->GetNativeObject(), nullptr) << c.name;
      // Cleared first, so the 2 expected below can only come from the getter and not from an
      // earlier call.
      object->Library().g_lastGdiplusStatus = 0;
      EXPECT_EQ(c.getter(*object), 0.0) << c.name;
      EXPECT_EQ(object->Library().g_lastGdiplusStatus, 2) << c.name;
    }
    EXPECT_TRUE(SeamRecorder::Calls().empty()) << c.name << ": destroying a fresh object released something";
  }
}

TEST(EveryClass, ReleaseTwiceLeavesTheStatusAlone) {
  for (const ClassCase& c : Cases()) {
    auto object = c.make();
    ASSERT_TRUE(c.create(*object)) << c.name;
    EXPECT_NE(object->GetNativeObject(), nullptr) << c.name;
    EXPECT_TRUE(c.release(*object)) << c.name;
    EXPECT_EQ(object->GetNativeObject(), nullptr) << c.name;
    // A marker no GDI+ call returns. If it survives the second release, that release wrote neither
    // a success nor an error.
    object->Library().g_lastGdiplusStatus = 4321;
    EXPECT_FALSE(c.release(*object)) << c.name;
    EXPECT_EQ(object->Library().g_lastGdiplusStatus, 4321) << c.name;
    // Takes the marker out of the library's status again before the next row runs.
    object->Library().g_lastGdiplusStatus = 0;
  }
}

TEST(EveryClass, CreatingTwiceLeavesOneNativeObject) {
  for (const ClassCase& c : Cases()) {
    SeamRecorder seams;
    void* first = nullptr;
    void* second = nullptr;
    {
      auto object = c.make();
      // A failed ASSERT leaves the whole test function, so the rows after this one are not run; a
      // failed EXPECT lets the loop go on.
      ASSERT_TRUE(c.create(*object)) << c.name;
      // Kept for comparison only. The next creation releases this object, so the pointer must not
      // be used after that.
      first = object->GetNativeObject();
      // Counting from here leaves out whatever the first creation may have released through the
      // same seam.
      int releasesBefore = SeamRecorder::Count(c.releaseSeam);
      ASSERT_TRUE(c.create(*object)) << c.name;
      second = object->GetNativeObject();
      // Exactly the first native object went, before or while the second was made.
      EXPECT_EQ(SeamRecorder::Count(c.releaseSeam) - releasesBefore, 1) << c.name;
      EXPECT_EQ(SeamRecorder::Count(c.releaseSeam, first), 1) << c.name;
      // Compared with null and not with first, because the second object may be allocated at the
      // address the first one has just given up.
      EXPECT_NE(second, nullptr) << c.name;
      // Counted as a difference again and not by the pointer second: if the address was reused, a
      // count for that pointer would include the first release too.
      releasesBefore = SeamRecorder::Count(c.releaseSeam);
      object.reset();
      EXPECT_EQ(SeamRecorder::Count(c.releaseSeam) - releasesBefore, 1) << c.name << ": destroy releases the second";
    }
  }
}

TEST(EveryClass, CopiesShareTheNativeObjectUntilTheLastGoes) {
  for (const ClassCase& c : Cases()) {
    SeamRecorder seams;
    auto object = c.make();
    ASSERT_TRUE(c.create(*object)) << c.name;
    void* handle = object->GetNativeObject();
    int releasesBefore = SeamRecorder::Count(c.releaseSeam);
    {
      // A copy of the same class made through the class's own copy constructor.
      std::unique_ptr<GdiplusObject> copy;
      // The copy has to be of the row's exact class, because c.getter casts it back to that class
      // unchecked. The bitmap is tried before the image so that a bitmap can never be copied as a
      // plain image.
      if (auto* p = dynamic_cast<GdiplusBitmap*>(object.get())) copy = std::make_unique<GdiplusBitmap>(*p);
      else if (auto* p = dynamic_cast<GdiplusImage*>(object.get())) copy = std::make_unique<GdiplusImage>(*p);
      else if (auto* p = dynamic_cast<GdiplusPen*>(object.get())) copy = std::make_unique<GdiplusPen>(*p);
      else if (auto* p = dynamic_cast<GdiplusSolidBrush*>(object.get())) copy = std::make_unique<GdiplusSolidBrush>(*p);
      else if (auto* p = dynamic_cast<GdiplusLinearGradientBrush*>(object.get()))
        copy = std::make_unique<GdiplusLinearGradientBrush>(*p);
      else if (auto* p = dynamic_cast<GdiplusFont*>(object.get())) copy = std::make_unique<GdiplusFont>(*p);
      else if (auto* p = dynamic_cast<GdiplusFontFamily*>(object.get())) copy = std::make_unique<GdiplusFontFamily>(*p);
      else if (auto* p = dynamic_cast<GdiplusStringFormat*>(object.get()))
        copy = std::make_unique<GdiplusStringFormat>(*p);
      else if (auto* p = dynamic_cast<GdiplusRegion*>(object.get())) copy = std::make_unique<GdiplusRegion>(*p);
      // Null here means that a row was added to Cases() without a matching branch in the chain
      // above.
      ASSERT_NE(copy, nullptr) << c.name;
      EXPECT_EQ(copy->GetNativeObject(), handle) << c.name;
      EXPECT_TRUE(c.release(*object)) << c.name;  // lets go of its share only
      EXPECT_EQ(SeamRecorder::Count(c.releaseSeam) - releasesBefore, 0) << c.name;
      // The original is already empty at this point, so a value other than 0 shows that the copy
      // alone keeps the native object alive.
      EXPECT_NE(c.getter(*copy), 0.0) << c.name << ": the copy still works";
    }
    // The copy was the last holder and went at the end of the inner block. One release for this
    // handle means that neither the early release of the original nor the sharing led to a second
    // one.
    EXPECT_EQ(SeamRecorder::Count(c.releaseSeam, handle), 1) << c.name;
  }
}

}  // namespace
