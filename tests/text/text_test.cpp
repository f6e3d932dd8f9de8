#include <gtest/gtest.h>

#include "runtime/text/text.h"

TEST(MidText, CutsAndClamps) {
  // Start 0 is read as 1. Start 5 with count 10 gives only ef, since the count is cut to what is
  // left.
  struct Case { const char* text; int start, count; const char* want; } cases[] = {
      {"abcdef", 2, 3, "bcd"}, {"abcdef", 5, 10, "ef"}, {"abcdef", 1, 0, ""},
      {"abcdef", 3, -2, ""},   {"abcdef", 0, 2, "ab"},  {"abcdef", 7, 1, ""},
      {"", 1, 5, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MidText(c.text, c.start, c.count), c.want) << c.text << " " << c.start;
}

TEST(FindText, StartRulesAndCase) {
  // A hit is counted from the start of the text, not of the search: bc from 3 in abcabc is 5. An
  // empty needle is found at the start position.
  struct Case { const char* text; const char* what; int start; bool ic; int want; } cases[] = {
      {"abcabc", "bc", 1, false, 2}, {"abcabc", "bc", 3, false, 5}, {"abcabc", "bc", 0, false, 2},
      {"abcabc", "bc", -5, false, 2}, {"abcabc", "BC", 1, false, -1}, {"abcabc", "BC", 1, true, 2},
      {"abc", "x", 1, false, -1},     {"abc", "c", 4, false, -1},    {"abc", "", 1, false, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(FindText(c.text, c.what, c.start, c.ic), c.want) << c.text << " " << c.what;
}

TEST(FindText, IgnoreCaseNeverFoldsGbkTrailBytes) {
  // B0 41 and B0 61 are two different GBK characters whose trail bytes look like A and a.
  Text a = "\xB0\x41";
  // A bytewise fold would make both characters equal, so folding must step over whole GBK
  // characters.
  Text b = "\xB0\x61";
  EXPECT_EQ(FindText(a, b, 1, true), -1);
  EXPECT_EQ(UpperCase(b), b);
  EXPECT_EQ(LowerCase("AbC\xB0\x41Z"), "abc\xB0\x41z");
}

TEST(SplitText, Pieces) {
  EXPECT_EQ(SplitText("a/b//c", "/"), (TextList{"a", "b", "", "c"}));
  EXPECT_EQ(SplitText("abc", "/"), (TextList{"abc"}));
  EXPECT_TRUE(SplitText("", "/").empty());
  EXPECT_EQ(SplitText("2026/1/5", "/"), (TextList{"2026", "1", "5"}));
}

TEST(SplitText, AtMostSomePieces) {
  EXPECT_EQ(SplitText("a|b||c", "|", 2), (TextList{"a", "b"}));
  EXPECT_EQ(SplitText("a|b||c", "|", 3), (TextList{"a", "b", ""}));
  EXPECT_EQ(SplitText("a|b||c", "|", 4), (TextList{"a", "b", "", "c"}));
  EXPECT_EQ(SplitText("a|b||c", "|", 100), (TextList{"a", "b", "", "c"}));
  EXPECT_EQ(SplitText("a|", "|", 2), (TextList{"a", ""}));
  EXPECT_TRUE(SplitText("a|b", "|", 0).empty());
  EXPECT_TRUE(SplitText("", "|", 5).empty());
  EXPECT_EQ(SplitText("abc", "", 1), (TextList{"abc"}));
}

TEST(ToText, BytesStopAtFirstZero) {
  EXPECT_EQ(ToText(Bytes{'a', 'b', 0, 'c'}), "ab");
  EXPECT_EQ(ToText(ZeroBytes(255)), "");
  EXPECT_EQ(ToText(Bytes{}), "");
  EXPECT_EQ(ToText(42), "42");
}

TEST(TextMisc, SpacesNumbersAndReplace) {
  EXPECT_EQ(TrimSpaces("  a b  "), "a b");
  EXPECT_EQ(RemoveSpaces(" a b "), "ab");
  EXPECT_DOUBLE_EQ(TextToNumber("81"), 81.0);
  EXPECT_DOUBLE_EQ(TextToNumber("12abc"), 12.0);
  EXPECT_DOUBLE_EQ(TextToNumber("x"), 0.0);
  EXPECT_EQ(ReplaceMid("abcdef", 2, 3, "XY"), "aXYef");
  EXPECT_EQ(SpaceText(3), "   ");
  EXPECT_EQ(CharToText(0), "");
  EXPECT_EQ(CharToText('A'), "A");
  // The letter's byte 41 becomes A3 C1, while the space has its own code, A1 A1.
  EXPECT_EQ(ToFullWidth("A "), "\xA3\xC1\xA1\xA1");
  EXPECT_EQ(ToBytes(0x01020304), (Bytes{4, 3, 2, 1}));
  EXPECT_EQ(MidBytes(Bytes{1, 2, 3, 4}, 2, 2), (Bytes{2, 3}));
}
