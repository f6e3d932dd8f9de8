#include <gtest/gtest.h>

#include "runtime/text/url_escape.h"

namespace {

TEST(EscapeUrlComponent, OnlyUnreservedBytesStay) {
  struct Case {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a&b=c", "a%26b%3Dc"},
      {"C#", "C%23"},
      {"1+1", "1%2B1"},
      {"100%", "100%25"},
      {"%41", "%2541"},  // an escape typed by the user stays the user's text
      {"a/b", "a%2Fb"},
      {"../x", "..%2Fx"},
      // A whole dot segment is escaped; dots among other bytes stay.
      {"..", "%2E%2E"},
      {".", "%2E"},
      {"...", "..."},
      {"a..", "a.."},
      {"a b", "a%20b"},
      {"?:@!$'()*,;[]", "%3F%3A%40%21%24%27%28%29%2A%2C%3B%5B%5D"},
      {"\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"\r\n\t", "%0D%0A%09"},
      {"\x7F", "%7F"},
      // GBK: each byte, upper-case hex ("漫画").
      {"\xC2\xFE\xBB\xAD", "%C2%FE%BB%AD"},
      {"\xC2\xFE\xBB\xAD%&?#+=", "%C2%FE%BB%AD%25%26%3F%23%2B%3D"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeUrlComponent(c.text), c.escaped) << c.text;
  EXPECT_EQ(EscapeUrlComponent(Text("a\0b", 3)), "a%00b");
}

TEST(EscapeUrlComponent, EveryByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const Text one(1, static_cast<char>(b));
    // After a letter, so a lone "." is not a dot segment.
    const Text e = EscapeUrlComponent("a" + one).substr(1);
    const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                            b == '-' || b == '.' || b == '_' || b == '~';
    if (unreserved) {
      EXPECT_EQ(e, one) << b;
    } else {
      ASSERT_EQ(e.size(), 3u) << b;
      EXPECT_EQ(e[0], '%');
      EXPECT_EQ(std::stoi(e.substr(1), nullptr, 16), b);
      EXPECT_EQ(e.substr(1), UpperCase(e.substr(1)));
    }
  }
}

}  // namespace
