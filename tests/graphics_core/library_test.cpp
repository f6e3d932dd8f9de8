/*
 * These tests check the text and GUID conversions, the state that each GraphicsLibrary instance
 * keeps for itself, and the program's startup, exit and global-object functions. The two shared
 * instances live across tests, so a test that checks a status word or error text writes a known
 * value first. A GdiplusImage is bound to one instance at construction, and the outcome of its
 * GDI+ calls lands in that instance's status word. The tests count on a test environment that has
 * already started GDI+ for both instances.
 */
#include <gtest/gtest.h>

#include "graphics/objects/gdiplus_image.h"
#include "graphics/objects/graphics_library.h"
#include "helpers/picture_fixtures.h"

namespace {

// The first three GUID groups are stored low byte first, so AE 3C 6B B9 is printed as B96B3CAE and
// 28 07 as 0728. The last eight bytes stand in the same order as in the text.
const Bytes kJpegGuidBytes = {0xAE, 0x3C, 0x6B, 0xB9, 0x28, 0x07, 0xD3, 0x11,
                              0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E};

TEST(TextToUtf16, TerminatedUnits) {
  // The wanted bytes include the closing zero unit: "abc" gives 3 * 2 + 2 = 8 bytes, each unit low
  // byte first.
  struct Case { Text text; Bytes want; } cases[] = {
      {"", {0, 0}},
      {"abc", {0x61, 0, 0x62, 0, 0x63, 0, 0, 0}},
      // GBK 漫 (C2 FE) is U+6F2B when the ANSI code page is 936.
      {"\xC2\xFE", {0x2B, 0x6F, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToUtf16(c.text), c.want) << c.text;
}

TEST(Utf16ToText, NullAndRoundTrip) {
  // A null pointer is a legal argument and gives an empty text.
  EXPECT_EQ(Utf16ToText(nullptr), "");
  EXPECT_EQ(Utf16ToText(L""), "");
  EXPECT_EQ(Utf16ToText(L"image/jpeg"), "image/jpeg");
}

TEST(GuidText, JpegFormatRoundTrip) {
  EXPECT_EQ(GuidToText(kJpegGuidBytes), "{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}");
  EXPECT_EQ(TextToClsid("{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}"), kJpegGuidBytes);
  // Lower-case digits are the same GUID to the platform.
  EXPECT_EQ(TextToClsid("{b96b3cae-0728-11d3-9d7b-0000f81ef32e}"), kJpegGuidBytes);
  EXPECT_EQ(GuidToText(Bytes(16, 0)), "{00000000-0000-0000-0000-000000000000}");
  // Fifteen bytes are one short of a GUID, and the answer is an empty text, whereas TextToClsid
  // reports failure as sixteen zero bytes.
  EXPECT_EQ(GuidToText(Bytes(15, 1)), "");
}

TEST(GuidText, RejectedTextsGiveSixteenZeros) {
  const Text rejected[] = {
      "",
      "B96B3CAE-0728-11D3-9D7B-0000F81EF32E",     // no braces
      "{B96B3CAE-0728-11D3-9D7B-0000F81EF32}",    // one digit short
      "{B96B3CAE-0728-11D3-9D7B-0000F81EF32EE}",  // one digit too many
      "{B96B3CAE-0728-11D3-9D7B-0000F81EF3ZZ}",   // not hexadecimal
      "{B96B3CAE 0728-11D3-9D7B-0000F81EF32E}",   // space for a hyphen
      "Paint.Picture",                             // a ProgID is no GUID here
      "{B96B3CAE-0728-11D3-9D7B-0000F81EF32E",    // unclosed
  };
  // The failure value equals the bytes that GuidToText prints as the all-zero GUID, so the result
  // alone cannot tell a rejected text from that GUID.
  for (const auto& t : rejected) EXPECT_EQ(TextToClsid(t), Bytes(16, 0)) << t;
}

TEST(GraphicsLibrary, InstancesKeepSeparateStatusWords) {
  GraphicsLibrary& first = FirstGraphicsLibrary();
  GraphicsLibrary& second = SecondGraphicsLibrary();
  first.g_lastGdiplusStatus = 0;
  second.g_lastGdiplusStatus = 0;
  GdiplusImage one(first), two(second);
  EXPECT_EQ(&one.Library(), &first);
  EXPECT_EQ(&two.Library(), &second);

  EXPECT_EQ(one.GetWidth(), 0);  // empty: InvalidParameter in the first instance only
  EXPECT_EQ(first.g_lastGdiplusStatus, 2);
  EXPECT_EQ(second.g_lastGdiplusStatus, 0);

  EXPECT_FALSE(two.LoadFromBytes(Bytes{1, 2, 3}));
  // The exact code for three unreadable bytes is left to GDI+, so it is stored here and compared
  // again once the other instance has had a success.
  int secondStatus = second.g_lastGdiplusStatus;
  EXPECT_NE(secondStatus, 0);
  EXPECT_TRUE(one.LoadFromBytes(fixtures::MakePicture(fixtures::PictureKind::Png, 3, 2)));
  EXPECT_EQ(first.g_lastGdiplusStatus, 0);
  EXPECT_EQ(second.g_lastGdiplusStatus, secondStatus);
}

TEST(GraphicsLibrary, ErrorTextsAreSeparateAndBothFreed) {
  GraphicsLibrary& first = FirstGraphicsLibrary();
  GraphicsLibrary& second = SecondGraphicsLibrary();
  first.g_graphicsErrorText = "first";
  second.g_graphicsErrorText = "second";
  EXPECT_EQ(first.g_graphicsErrorText, "first");
  EXPECT_EQ(second.g_graphicsErrorText, "second");
  FreeLibraryErrorTexts();
  EXPECT_TRUE(first.g_graphicsErrorText.empty());
  EXPECT_TRUE(second.g_graphicsErrorText.empty());
  FreeLibraryErrorTexts();  // empty texts are left alone
  EXPECT_TRUE(first.g_graphicsErrorText.empty());
}

TEST(GraphicsLibrary, StartGdiplusKeepsATokenPerInstance) {
  // The environment started both instances already, second first, as the program does.
  EXPECT_NE(FirstGraphicsLibrary().g_gdiplusToken, 0u);
  EXPECT_NE(SecondGraphicsLibrary().g_gdiplusToken, 0u);
  EXPECT_EQ(FirstGraphicsLibrary().instanceNumber, 1);
  EXPECT_EQ(SecondGraphicsLibrary().instanceNumber, 2);
  // GDI+ may be started several times in one process, and each start-up hands out a token, so a
  // third instance can be started beside the two running ones.
  GraphicsLibrary extra;
  EXPECT_EQ(StartGdiplus(extra), 0);
  EXPECT_NE(extra.g_gdiplusToken, 0u);
}

}  // namespace

#include "app/program.h"

namespace {

TEST(ProgramHooks, SecondInstanceStartsFirstThenTheFirstInstance) {
  GraphicsLibrary& first = FirstGraphicsLibrary();
  GraphicsLibrary& second = SecondGraphicsLibrary();
  uintptr_t firstToken = first.g_gdiplusToken, secondToken = second.g_gdiplusToken;
  // Clearing both tokens makes it visible which hook starts which instance; the hooks then store
  // new ones.
  first.g_gdiplusToken = second.g_gdiplusToken = 0;
  EXPECT_EQ(g_moduleStartupHooks[0], nullptr);
  ASSERT_NE(g_moduleStartupHooks[1], nullptr);
  // Slot 1 must fill only the second instance's token. The first stays 0 until slot 2 runs, which
  // proves that each hook starts a single instance.
  g_moduleStartupHooks[1]();
  EXPECT_NE(second.g_gdiplusToken, 0u);
  EXPECT_EQ(first.g_gdiplusToken, 0u);
  ASSERT_NE(g_moduleStartupHooks[2], nullptr);
  g_moduleStartupHooks[2]();
  EXPECT_NE(first.g_gdiplusToken, 0u);
  EXPECT_EQ(g_moduleStartupHooks[3], nullptr);
  EXPECT_EQ(g_moduleStartupHooks[4], nullptr);
  // GDI+ is never shut down; the tokens of the environment's start-ups stay valid too.
  EXPECT_NE(firstToken, 0u);
  EXPECT_NE(secondToken, 0u);
}

TEST(ProgramHooks, ExitFreesBothErrorTexts) {
  InitGlobals();
  FirstGraphicsLibrary().g_graphicsErrorText = "one";
  SecondGraphicsLibrary().g_graphicsErrorText = "two";
  OnProgramExit();
  EXPECT_TRUE(FirstGraphicsLibrary().g_graphicsErrorText.empty());
  EXPECT_TRUE(SecondGraphicsLibrary().g_graphicsErrorText.empty());
}

}  // namespace

#include "app/globals.h"
#include "graphics/objects/gdiplus_bitmap.h"

namespace {

TEST(ProgramGlobals, WelcomeTextBitmapLivesFromInitToFree) {
  InitGlobals();
  ASSERT_NE(g_welcomeTextBitmap, nullptr);
  // Failures of this bitmap are therefore recorded in the second instance's status word.
  EXPECT_EQ(&g_welcomeTextBitmap->Library(), &SecondGraphicsLibrary());
  // InitGlobals makes only the wrapper object; it has no native bitmap and no stream until Create
  // or a load gives it one.
  EXPECT_EQ(g_welcomeTextBitmap->GetNativeObject(), nullptr);
  EXPECT_EQ(g_welcomeTextBitmap->BitmapStream().GetStream(), nullptr);
  EXPECT_TRUE(g_welcomeTextBitmap->Create(20, 10));
  FreeGlobals();
  EXPECT_EQ(g_welcomeTextBitmap, nullptr);
  FreeGlobals();  // a second release finds nothing
}

}  // namespace
