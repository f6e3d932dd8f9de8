/*
 * Checks the font, font family and font collection wrappers against the real GDI+ and GDI of the
 * system. Fonts are made by name, from a family, a device context, a GDI font handle or a
 * LOGFONTA, and the values read back are compared with the request or with a font made another
 * way. Failure cases look at both the library's last status and what is left in the object or the
 * output array. Ownership is checked by counting releases, for which the recorder has to exist
 * before the objects it watches are released.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "graphics/objects/gdiplus_font.h"
#include "helpers/graphics_seam_recorder.h"
#include "helpers/test_env.h"
#include "test_objects.h"

namespace {

// A memory DC with a TrueType face selected (the default DC font is a raster one).
struct FontDC {
  // Members are initialised in the order they are declared, and old needs both dc and font, so
  // these three lines must keep their order.
  HDC dc = CreateCompatibleDC(nullptr);
  // A negative height asks for a character height of 16 units, where a positive one would mean the
  // cell height.
  HFONT font = CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
  HGDIOBJ old = SelectObject(dc, font);
  ~FontDC() {
    // The old font goes back first, because a font must not be deleted while it is selected into a
    // device context.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
  }
};

TEST(GdiplusFont, FromNameWithStyleAndUnitOmitted) {
  GdiplusFont font, regular;
  ASSERT_TRUE(font.CreateFromName("宋体", 12.0f));
  ASSERT_TRUE(regular.CreateFromName("宋体", 12.0f, 0, 0));
  // The style GDI+ reports depends on the face found; omitted means the regular request.
  EXPECT_EQ(font.GetStyle(), regular.GetStyle());
  EXPECT_EQ(font.GetUnit(), 0);
  EXPECT_EQ(font.GetSize(), 12.0f);
  EXPECT_GT(font.GetHeight(), 0.0f);
  EXPECT_GT(font.GetHeightGivenDpi(96.0f), 0.0f);
  ASSERT_TRUE(font.CreateFromName("宋体", 20.0f, 1, 2));  // bold, pixels: as the glow text asks
  // Only the bold bit is tested, so other style bits of the face that was found do not matter.
  EXPECT_EQ(font.GetStyle() & 1, 1);
  EXPECT_EQ(font.GetUnit(), 2);
}

TEST(GdiplusFont, SongTiMapsToAFontWithChineseGlyphs) {
  GdiplusFont font;
  ASSERT_TRUE(font.CreateFromName("宋体", 16.0f, 0, 2));
  testobjects::TestGraphics graphics(8, 8);
  Bytes logfont(10, 0xEE);  // shorter than a LOGFONTA: grown first
  ASSERT_TRUE(font.GetLogFontA(graphics, logfont));
  // Has to stop the test on failure, because the memcpy below reads sizeof(LOGFONTA) bytes from
  // this buffer.
  ASSERT_EQ(logfont.size(), sizeof(LOGFONTA));
  LOGFONTA lf;
  std::memcpy(&lf, logfont.data(), sizeof lf);
  EXPECT_NE(lf.lfFaceName[0], 0);
  // Builds a GDI font from the description GDI+ gave, so the glyph check below runs on the face
  // the name was really mapped to.
  HFONT gdiFont = CreateFontIndirectA(&lf);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, gdiFont);
  WORD glyph = 0;
  ASSERT_EQ(GetGlyphIndicesW(dc, L"\x6F2B", 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS), 1u);  // 漫
  // With the flag passed above, GDI writes 0xFFFF for a character the font has no glyph for.
  EXPECT_NE(glyph, 0xFFFF);
  SelectObject(dc, old);
  DeleteObject(gdiFont);
  DeleteDC(dc);

  GdiplusFontFamily family;
  ASSERT_TRUE(font.GetFamily(family));
  EXPECT_FALSE(family.GetFamilyName().empty());
}

TEST(GdiplusFont, UnknownFamilyLeavesTheFontEmpty) {
  GdiplusFont font;
  ASSERT_TRUE(font.CreateFromName("宋体", 12.0f));
  // The failed creation also drops the font made one line earlier, hence the null native object
  // below.
  EXPECT_FALSE(font.CreateFromName("No Such Family Anywhere", 12.0f));
  EXPECT_EQ(font.GetNativeObject(), nullptr);
  // The font reports 2 for an unknown name, while the family class reports 14 for the same name in
  // ByNameAndGenerics.
  EXPECT_EQ(font.Library().g_lastGdiplusStatus, 2);
}

TEST(GdiplusFont, CreateFromNameLeavesNoFamilyAlive) {
  SeamRecorder seams;
  GdiplusFont font;
  ASSERT_TRUE(font.CreateFromName("宋体", 12.0f));
  // Creating by name goes through a temporary family. It has been released once by the time the
  // call returns, while the font itself is still held.
  EXPECT_EQ(SeamRecorder::Count("family"), 1);
  EXPECT_EQ(SeamRecorder::Count("font"), 0);
}

TEST(GdiplusFont, FromDeviceContextAndGdiFonts) {
  FontDC fdc;
  GdiplusFont fromDC, fromNoHandle, fromNoLogfont, fromHandle;
  ASSERT_TRUE(fromDC.CreateFromDC(fdc.dc));
  // A null font handle, like the null LOGFONTA in the next creation, falls back to the font
  // selected in the device context, so both must match fromDC.
  ASSERT_TRUE(fromNoHandle.CreateFromHFONT(fdc.dc, nullptr));
  ASSERT_TRUE(fromNoLogfont.CreateFromLogfont(fdc.dc, nullptr));
  ASSERT_TRUE(fromHandle.CreateFromHFONT(fdc.dc, fdc.font));
  for (GdiplusFont* f : {&fromNoHandle, &fromNoLogfont, &fromHandle}) {
    EXPECT_EQ(f->GetSize(), fromDC.GetSize());
    EXPECT_EQ(f->GetStyle(), fromDC.GetStyle());
    EXPECT_EQ(f->GetUnit(), fromDC.GetUnit());
  }
  LOGFONTA lf = {};
  // Describes the very font that is selected in the device context, so the size has to agree with
  // fromDC.
  GetObjectA(fdc.font, sizeof lf, &lf);
  GdiplusFont fromLogfont;
  EXPECT_TRUE(fromLogfont.CreateFromLogfont(fdc.dc, &lf));
  EXPECT_EQ(fromLogfont.GetSize(), fromDC.GetSize());
}

TEST(GdiplusFont, DefaultGuiFont) {
  GdiplusFont font;
  EXPECT_TRUE(font.CreateDefault());
  EXPECT_GT(font.GetSize(), 0.0f);
}

TEST(GdiplusFont, FromAFamilyAndCloned) {
  GdiplusFontFamily family;
  ASSERT_TRUE(family.CreateFromName("宋体"));
  GdiplusFont font;
  ASSERT_TRUE(font.Create(family, 10.0f, 2, 3));  // italic, points
  EXPECT_EQ(font.GetStyle() & 2, 2);
  EXPECT_EQ(font.GetUnit(), 3);
  GdiplusFont copy;
  ASSERT_TRUE(font.Clone(copy));
  // Deleted before the copy is read, so the size below cannot depend on the original still holding
  // its font.
  font.Delete();
  EXPECT_EQ(copy.GetSize(), 10.0f);
  GdiplusFontFamily empty;
  EXPECT_FALSE(font.Create(empty, 10.0f));
  EXPECT_EQ(font.Library().g_lastGdiplusStatus, 2);
}

TEST(GdiplusFontFamily, ByNameAndGenerics) {
  GdiplusFontFamily family;
  GdiplusFontCollection installed;
  // A collection object that was given no native collection is accepted here, and the name is
  // still found.
  ASSERT_TRUE(family.CreateFromName("宋体", &installed));
  EXPECT_FALSE(family.GetFamilyName().empty());
  EXPECT_TRUE(family.IsStyleAvailable(0));
  EXPECT_GT(family.GetEmHeight(0), 0);
  EXPECT_GT(family.GetCellAscent(0), 0);
  EXPECT_GE(family.GetCellDescent(0), 0);
  EXPECT_GT(family.GetLineSpacing(0), 0);
  GdiplusFontFamily clone;
  ASSERT_TRUE(family.Clone(clone));
  EXPECT_EQ(clone.GetFamilyName(), family.GetFamilyName());

  EXPECT_FALSE(family.CreateFromName("No Such Family Anywhere"));
  EXPECT_EQ(family.Library().g_lastGdiplusStatus, 14);  // FontFamilyNotFound
  EXPECT_EQ(family.GetNativeObject(), nullptr);

  for (auto create : {&GdiplusFontFamily::CreateGenericSansSerif, &GdiplusFontFamily::CreateGenericSerif,
                      &GdiplusFontFamily::CreateGenericMonospace}) {
    // A new object for each generic family, so the null check in the failure branch cannot see a
    // handle from the round before.
    GdiplusFontFamily generic;
    if ((generic.*create)()) {
      EXPECT_FALSE(generic.GetFamilyName().empty());
    } else {
      EXPECT_EQ(generic.GetNativeObject(), nullptr);  // the system may lack the face
    }
  }
}

TEST(GdiplusFontCollection, NumberSoughtBelowOne) {
  GdiplusFontCollection collection;
  std::vector<GdiplusFontFamily> families(2);
  families[0].CreateFromName("宋体");
  void* kept = families[0].GetNativeObject();
  for (int sought : {0, -1}) {
    collection.Library().g_lastGdiplusStatus = 0;
    // A refused request returns 0 with status 2 and must not touch the caller's vector: it keeps
    // its two elements and the first keeps its family.
    EXPECT_EQ(collection.GetFamilies(sought, families), 0);
    EXPECT_EQ(collection.Library().g_lastGdiplusStatus, 2);
    ASSERT_EQ(families.size(), 2u);
    EXPECT_EQ(families[0].GetNativeObject(), kept);
  }
}

TEST(GdiplusFontCollection, PrivateCollectionOfThree) {
  const char* files[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                         "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                         "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
  Gdiplus::GpFontCollection* native = nullptr;
  ASSERT_EQ(testobjects::gdip::GdipNewPrivateFontCollection(&native), Gdiplus::Ok);
  for (const char* f : files) {
    std::string path = std::string("Z:") + f;
    for (char& ch : path) if (ch == '/') ch = '\\';
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
      // GTEST_SKIP returns from the test, so the native collection has to be freed before it.
      testobjects::gdip::GdipDeletePrivateFontCollection(&native);
      GTEST_SKIP() << "font file missing: " << f;
    }
    // Widening byte by byte is correct only because these paths are plain ASCII.
    std::wstring wide(path.begin(), path.end());
    ASSERT_EQ(testobjects::gdip::GdipPrivateAddFontFile(native, wide.c_str()), Gdiplus::Ok) << f;
  }
  std::vector<Gdiplus::GpFontFamily*> listed(3, nullptr);
  INT found = 0;
  testobjects::gdip::GdipGetFontCollectionFamilyList(native, 3, listed.data(), &found);
  ASSERT_EQ(found, 3);
  {
    SeamRecorder seams;
    {
      GdiplusFontCollection collection;
      // The wrapper only borrows the native collection: its destructor releases nothing, and the
      // test frees the collection itself at the end.
      collection.SetNativeObject(native);
      EXPECT_EQ(collection.GetFamilyCount(), 3);
      std::vector<GdiplusFontFamily> families(1);
      // Five are sought and three exist: the vector grows from 1 to 5, the call returns 3, and
      // elements 3 and 4 stay empty.
      EXPECT_EQ(collection.GetFamilies(5, families), 3);
      ASSERT_EQ(families.size(), 5u);
      std::set<Text> names;
      for (int i = 0; i < 3; ++i) names.insert(families[i].GetFamilyName());
      // Compared as a set, so the order in which the families are listed does not matter.
      EXPECT_EQ(names, (std::set<Text>{"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"}));
      EXPECT_EQ(families[3].GetNativeObject(), nullptr);
      EXPECT_EQ(families[4].GetNativeObject(), nullptr);
      families.clear();  // each family object releases its own clone
      EXPECT_EQ(SeamRecorder::Count("family"), 3);
      // The collection's own families are still there to list and name again.
      EXPECT_EQ(collection.GetFamilies(3, families), 3);
      names.clear();
      for (auto& f : families) names.insert(f.GetFamilyName());
      EXPECT_EQ(names, (std::set<Text>{"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"}));
      // Releases the second batch of three clones. With the first three that makes the 6 calls
      // expected below, leaving none for the collection itself.
      families.clear();
    }
    // Destroying the collection object released nothing.
    EXPECT_EQ(SeamRecorder::Calls().size(), 6u);
  }
  // And the collection's own families are intact after all of it.
  INT again = 0;
  testobjects::gdip::GdipGetFontCollectionFamilyList(native, 3, listed.data(), &again);
  EXPECT_EQ(again, 3);
  WCHAR name[LF_FACESIZE] = {};
  EXPECT_EQ(testobjects::gdip::GdipGetFamilyName(listed[0], name, 0), Gdiplus::Ok);
  EXPECT_NE(name[0], 0);
  // Comes last because the pointers in listed belong to the collection and are used right up to
  // here.
  testobjects::gdip::GdipDeletePrivateFontCollection(&native);
}

}  // namespace
