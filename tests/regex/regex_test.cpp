// The regex engine: the site readers' patterns on small pages, the semantics they rely on
// (leftmost-first, greedy and lazy), malformed patterns, huge pages, and a comparison with
// std::regex on small random cases where both engines must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/regex/regex.h"
#include "runtime/regex/regex_internal.h"

namespace {

struct Found {
  std::vector<Text> texts;
  std::vector<Text> group1;
  std::vector<int> positions;
};

Found FindAll(const Text& pattern, const Text& text) {
  Regex re;
  EXPECT_TRUE(RegexCompile(re, pattern)) << pattern;
  Found f;
  for (const Match& m : RegexFindAll(re, text)) {
    f.texts.push_back(MatchText(m));
    f.group1.push_back(MatchGroup(m, 1));
    f.positions.push_back(m.position);
  }
  return f;
}

std::vector<Text> Group1(const Text& pattern, const Text& text) { return FindAll(pattern, text).group1; }

// Every machine on its own finds what RegexFindAll finds: positions, bytes and groups 1-3.
void ExpectMachinesAgree(const Regex& re, const Text& text, const MatchList& want, const std::string& label,
                         bool withPikeVm = true) {
  const struct {
    RegexEngine engine;
    const char* name;
  } engines[] = {{RegexEngine::kBacktracker, "backtracker"}, {RegexEngine::kPikeVm, "Pike VM"},
                 {RegexEngine::kLiveWalk, "walker"}, {RegexEngine::kAutoSmall, "auto, little memory"}};
  for (const auto& e : engines) {
    if (e.engine == RegexEngine::kPikeVm && !withPikeVm) continue;
    MatchList got = RegexFindAllWith(re, text, e.engine);
    ASSERT_EQ(got.size(), want.size()) << label << " on the " << e.name;
    for (size_t k = 0; k < want.size(); ++k) {
      ASSERT_EQ(got[k].position, want[k].position) << label << " on the " << e.name << ", match " << k;
      for (int g = 0; g <= 3; ++g)
        ASSERT_EQ(MatchGroup(got[k], g), MatchGroup(want[k], g)) << label << " on the " << e.name << ", match " << k << " group " << g;
    }
  }
}

// Pages in the shape the sites serve (literals here are compiled to GBK).
const Text kComicLetterPage =
    "<div id=\"summary\"><ul>\n"
    "<li><a href=\"/comic/101/\"><img src= http://img.example/c101.jpg alt=\"a\"></a>"
    "<h3><a href=\"/comic/101/\" title=\"海贼王\">海贼王</a></h3></li>\n"
    "<li><a href=\"/comic/102/\"><img src=http://img.example/c102.jpg alt=\"b\"></a><h3><a href=\"/comic/102/\"\n"
    "   title=\"火影忍者\">火影忍者</a></h3></li>\n"
    "</ul> </div>";

const Text kComicSearchPage =
    "<div class=\"dSHtm\">"
    "<div><a target='_blank' href='http://c.example/comic/7788'><img src='http://i.example/7788.jpg'style='w:1'>"
    "</a><br><a target='_blank' href='http://c.example/comic/7788'>名侦探</a><br></div>\n"
    "<div><a target='_blank' href='http://c.example/comic/9'><img src='http://i.example/9.jpg'style='w:1'>"
    "</a><br><a target='_blank'\nhref='http://c.example/comic/9'>银魂</a><br></div>"
    "</div></div>";

const Text kComicTodayPage =
    "今天更新<div id=\"in11\"><a href=\"/comic/5/\"><img src=\"http://i.example/5.jpg\"></a></div>"
    "<a class=\"link01\">龙珠</a>"
    "<div id=\"in11\"><a href=\"/comic/6/\"><img src=\"http://i.example/6.jpg\"></a></div>"
    "<a class=\"link01\">棋魂</a>id=book_03>";

const Text kAnimationLetterPage =
    "首字母S动画列表</a>"
    "<dl><dt><a href=\"/donghua/12.html\" title=\"灌篮高手\" target=\"_blank\"><img src=\"http://i.example/12.jpg\" /></a></dt></dl>\n"
    "<dl><dt><a href=\"/donghua/13.html\" title=\"圣斗士\" target=\"_blank\"><img src=\"http://i.example/13.jpg\" /></a></dt></dl>"
    "<div id=\"list_border\">";

const Text kAnimationSearchPage =
    "动画搜索结果"
    "<p><em><a href=\"/dh/3/\" title=\"<strong>海</strong>贼\"><img src=\"http://i.example/3.jpg\"></a></em></p>\n"
    "<p><em><a href=\"/dh/4/\" title=\"<strong></strong>\"><img src=\"http://i.example/4.jpg\"></a></em></p>"
    "漫画搜索结果";

const Text kEpisodeBlock =
    "<a href=\"/v/1-1.html\">第01集</a> <a href=\"/v/1-2.html\">第02集.上</a>\n<a href=\"/v/1-3.html\">SP</a>";

}  // namespace

TEST(RegexSites, EveryReaderPatternOnItsPage) {
  struct Case {
    const char* name;
    Text pattern;
    const Text* page;
    std::vector<Text> want;  // capture group 1 of each match
  } cases[] = {
      // comic letter listing
      {"comic letter link", "<h3><a href=\"(.*?)\"", &kComicLetterPage, {"/comic/101/", "/comic/102/"}},
      {"comic letter cover", "<img src=(.*?)alt", &kComicLetterPage,
       {" http://img.example/c101.jpg ", "http://img.example/c102.jpg "}},
      {"comic letter title", "</a><h3><a href=[\\s\\S]+?title=\"(.*?)\">", &kComicLetterPage, {"海贼王", "火影忍者"}},
      // comic search
      {"comic search link", "<div><a target='_blank' href='[\\s\\S]+?comic/(.*?)'><img", &kComicSearchPage, {"7788", "9"}},
      {"comic search cover", "src='(.*?)'style", &kComicSearchPage, {"http://i.example/7788.jpg", "http://i.example/9.jpg"}},
      {"comic search title", "></a><br><a target='_blank'[\\s\\S]+?'>(.*?)</a><br>", &kComicSearchPage, {"名侦探", "银魂"}},
      // comic updates of the day
      {"comic today link", "<div id=\"in11\"><a href=\"(.*?)\"", &kComicTodayPage, {"/comic/5/", "/comic/6/"}},
      {"comic today cover", "src=\"(.*?)\"", &kComicTodayPage, {"http://i.example/5.jpg", "http://i.example/6.jpg"}},
      {"comic today title", "link01\">(.*?)</a>", &kComicTodayPage, {"龙珠", "棋魂"}},
      // animation letter listing
      {"animation letter link", "<dl><dt><a href=\"(.*?)\"", &kAnimationLetterPage, {"/donghua/12.html", "/donghua/13.html"}},
      {"animation cover", "<img src=\"(.*?)\"", &kAnimationLetterPage, {"http://i.example/12.jpg", "http://i.example/13.jpg"}},
      {"animation letter title", "<dl><dt><a href=\"[\\s\\S]+?\" title=\"(.*?)\" target=", &kAnimationLetterPage,
       {"灌篮高手", "圣斗士"}},
      // animation search and latest updates
      {"animation search link", "<p><em><a href=\"(.*?)\"", &kAnimationSearchPage, {"/dh/3/", "/dh/4/"}},
      {"animation search title", "<p><em><a href=[\\s\\S]+?title=\"(.*?)\"", &kAnimationSearchPage,
       {"<strong>海</strong>贼", "<strong></strong>"}},
      {"animation latest title", "<p><em><a href=[\\s\\S]+?title=\"(.*?)\"><img", &kAnimationSearchPage,
       {"<strong>海</strong>贼", "<strong></strong>"}},
      // episode list
      {"episode link", "href=\"(.*?)\">", &kEpisodeBlock, {"/v/1-1.html", "/v/1-2.html", "/v/1-3.html"}},
      {"episode name", "href=\"[\\s\\S]+?\">(.*?)<\\/a>", &kEpisodeBlock, {"第01集", "第02集.上", "SP"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Group1(c.pattern, *c.page), c.want) << c.name;
}

TEST(RegexSites, VolumeDigitsFromTheLinkTail) {
  struct Case { Text tail; std::vector<Text> want; } cases[] = {
      {"/v03/", {"0", "3"}}, {"_125/", {"1", "2", "5"}}, {"/vol/", {}}, {"a7b", {"7"}},
  };
  for (const auto& c : cases) EXPECT_EQ(FindAll("[0-9]", c.tail).texts, c.want) << c.tail;
}

TEST(RegexSemantics, GreedyAndLazy) {
  struct Case { Text pattern, text; std::vector<Text> texts, group1; } cases[] = {
      {"a(.*)b", "aXbYb", {"aXbYb"}, {"XbY"}},
      {"a(.*?)b", "aXbYb", {"aXb"}, {"X"}},
      {"<(.+?)>", "<a><bc>", {"<a>", "<bc>"}, {"a", "bc"}},
      {"<(.+)>", "<a><bc>", {"<a><bc>"}, {"a><bc"}},
      {"x{2,3}", "xxxxxxx", {"xxx", "xxx"}, {"", ""}},
      {"x{2,3}?", "xxxxxxx", {"xx", "xx", "xx"}, {"", "", ""}},
      {"x{2,}", "xxxxx-xx", {"xxxxx", "xx"}, {"", ""}},
      {"x{2,}?", "xxxxx", {"xx", "xx"}, {"", ""}},
      {"x{3}", "xxxxxxx", {"xxx", "xxx"}, {"", ""}},
      {"(x)??y", "xy", {"xy"}, {"x"}},
      {"a+?", "aaa", {"a", "a", "a"}, {"", "", ""}},
      {"(a|ab)(c|bcd)", "abcd", {"abcd"}, {"a"}},
      {"cat|category", "category", {"cat"}, {""}},
      {"(?:ab)+(c)", "ababc abc", {"ababc", "abc"}, {"c", "c"}},
      {"(a)|b", "ba", {"b", "a"}, {"", "a"}},
  };
  for (const auto& c : cases) {
    Found f = FindAll(c.pattern, c.text);
    EXPECT_EQ(f.texts, c.texts) << c.pattern;
    EXPECT_EQ(f.group1, c.group1) << c.pattern;
  }
}

TEST(RegexSemantics, ClassesEscapesAndDot) {
  struct Case { Text pattern, text; std::vector<Text> texts; } cases[] = {
      {"[a-c]+", "abcdcab", {"abc", "cab"}},
      {"[^\"]+", "a\"bb\"c", {"a", "bb", "c"}},
      {"[\\s\\S]+", "a\nb\r\nc", {"a\nb\r\nc"}},
      {"a.b", "a\nb a-b a\rb", {"a-b", "a\rb"}},
      {"\\d+", "ab12c345", {"12", "345"}},
      {"\\D+", "ab12c345", {"ab", "c"}},
      {"\\w+", "a_1 b-c", {"a_1", "b", "c"}},
      {"\\W+", "a_1 b-c", {" ", "-"}},
      {"\\s+", "a \t\nb", {" \t\n"}},
      {"\\S+", "a \t\nbc", {"a", "bc"}},
      {"a\\.b", "a.b axb", {"a.b"}},
      {"<\\/a>", "x</a>y", {"</a>"}},
      {"\\(\\)\\[\\]\\{\\}\\*\\+\\?\\|\\^\\$\\\\", "()[]{}*+?|^$\\", {"()[]{}*+?|^$\\"}},
      {"\\n\\t\\r", "a\n\t\rb", {"\n\t\r"}},
      {"\\x41\\x42", "xABy", {"AB"}},
      {"[\\d_-]+", "a1_-2b", {"1_-2"}},
      {"[]a]+", "]a]b", {"]a]"}},
      {"[a-]+", "-a-b", {"-a-"}},
      {"a{,3}", "a{,3}", {"a{,3}"}},  // not a quantifier: literal braces
      {"a}", "a}", {"a}"}},
  };
  for (const auto& c : cases) EXPECT_EQ(FindAll(c.pattern, c.text).texts, c.texts) << c.pattern;
}

TEST(RegexSemantics, AnchorsAndEmptyMatches) {
  EXPECT_EQ(FindAll("^ab", "abab").positions, (std::vector<int>{1}));
  EXPECT_EQ(FindAll("ab$", "abab").positions, (std::vector<int>{3}));
  EXPECT_EQ(FindAll("^$", "").texts, (std::vector<Text>{""}));
  EXPECT_TRUE(FindAll("^$", "a").texts.empty());
  // An empty match advances one byte; matches never overlap.
  Found f = FindAll("x*", "axb");
  EXPECT_EQ(f.texts, (std::vector<Text>{"", "x", "", ""}));
  EXPECT_EQ(f.positions, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(FindAll("aa", "aaaaa").positions, (std::vector<int>{1, 3}));
  EXPECT_EQ(FindAll("a*?", "aa").positions, (std::vector<int>{1, 2, 3}));
  // Empty loops terminate.
  EXPECT_EQ(FindAll("(a*)*b", "aab").texts, (std::vector<Text>{"aab"}));
  EXPECT_EQ(FindAll("(|a)+b", "ab").texts, (std::vector<Text>{"ab"}));
}

// Where the engine parts from ECMAScript, as its header says, on every machine.
TEST(RegexSemantics, DocumentedDifferencesFromEcmaScript) {
  struct Case {
    const char* pattern;
    Text text;
    Text match;   // the first match
    Text group1;  // and its group 1
  } cases[] = {
      // An iteration of x{m,n} past the m-th may match empty, and the loop ends on it
      // (ECMAScript refuses it: group 1 "a", and "a" for the second).
      {"(a|){1,5}b", "aab", "aab", ""},
      {"(|a){1,2}", "aa", "", ""},
      // A first iteration of x+ that matches empty is the last (ECMAScript: "aa").
      {"(|a)+", "aa", "", ""},
      {"(|a){1,}", "aa", "", ""},
      // x* and x+ after a non-empty iteration refuse an empty one, as ECMAScript does.
      {"(|a)*", "aa", "aa", "a"},
      {"(a|)+", "ab", "a", "a"},
      // A capture in a repeated group keeps its last value (ECMAScript clears it at every
      // iteration: no group 1 here).
      {"(?:(a)|b)+", "ab", "ab", "a"},
      {"(?:(a)|b){2}", "ab", "ab", "a"},
  };
  for (const Case& c : cases) {
    Regex re;
    ASSERT_TRUE(RegexCompile(re, c.pattern));
    MatchList ms = RegexFindAll(re, c.text);
    ASSERT_FALSE(ms.empty()) << c.pattern;
    EXPECT_EQ(ms[0].position, 1) << c.pattern;
    EXPECT_EQ(MatchText(ms[0]), c.match) << c.pattern;
    EXPECT_EQ(MatchGroup(ms[0], 1), c.group1) << c.pattern;
    ExpectMachinesAgree(re, c.text, ms, c.pattern);
  }
}

TEST(RegexSemantics, GroupsAndMatchAccessors) {
  Regex re;
  ASSERT_TRUE(RegexCompile(re, "(a)|(b)(c)?"));
  MatchList ms = RegexFindAll(re, "xb");
  ASSERT_EQ(ms.size(), 1u);
  EXPECT_EQ(ms[0].position, 2);
  EXPECT_EQ(MatchText(ms[0]), "b");
  EXPECT_EQ(MatchGroup(ms[0], 1), "");  // did not take part
  EXPECT_EQ(MatchGroup(ms[0], 2), "b");
  EXPECT_EQ(MatchGroup(ms[0], 3), "");
  EXPECT_EQ(MatchGroup(ms[0], 4), "");   // no such group
  EXPECT_EQ(MatchGroup(ms[0], -1), "");
  // The same compiled regex serves many texts.
  EXPECT_EQ(RegexFindAll(re, "abc").size(), 2u);
  EXPECT_TRUE(RegexFindAll(re, "").empty());
}

TEST(RegexSemantics, GbkLiteralsMatchTheirBytes) {
  // 首 is CA D7 in GBK; a pattern literal is compiled to the same bytes.
  EXPECT_EQ(Text("首"), Text("\xCA\xD7"));
  EXPECT_EQ(FindAll("首字母(.)动画列表", "xx首字母Q动画列表yy").group1, (std::vector<Text>{"Q"}));
  // A quantifier after a Chinese character repeats the whole character.
  EXPECT_EQ(FindAll("漫+", "漫漫画漫").texts, (std::vector<Text>{"漫漫", "漫"}));
  // . is one byte, so (.*?) over Chinese text keeps every byte.
  EXPECT_EQ(FindAll("title=\"(.*?)\"", "title=\"中文名\"").group1, (std::vector<Text>{"中文名"}));
}

TEST(RegexCompile, MalformedPatternsFail) {
  const char* bad[] = {"(",     ")",      "a)",     "(a",     "[a",     "[z-a]",  "*a",   "a**",  "a+*",
                       "a{3,2}", "\\",     "(?=a)",  "(?<n>a)", "\\1",     "\\q",     "a{1001}", "[\\q]", "|*",
                       "[^",     "x(?",    "\\x4",   "\\xZZ",  "[汉字]"};
  for (const char* p : bad) {
    Regex re;
    EXPECT_FALSE(RegexCompile(re, p)) << p;
    EXPECT_FALSE(re.program) << p;
    EXPECT_TRUE(RegexFindAll(re, "aaa").empty()) << p;
  }
  // A regex that failed after a good one is left empty.
  Regex re;
  ASSERT_TRUE(RegexCompile(re, "a"));
  EXPECT_FALSE(RegexCompile(re, "("));
  EXPECT_TRUE(RegexFindAll(re, "a").empty());
  // Too large once expanded.
  EXPECT_FALSE(RegexCompile(re, "(a{1000}){1000}"));
  // Never compiled.
  EXPECT_TRUE(RegexFindAll(Regex{}, "abc").empty());
}

TEST(RegexLarge, HugePageWithoutTheMarkupFindsNothing) {
  // 16 MB on one line that opens a pattern's markup over and over (between runs of text) and
  // never closes it: a backtracking engine recurses per byte here and overflows its stack.
  struct Case { const char* pattern; const char* opening; } cases[] = {
      {"</a><h3><a href=[\\s\\S]+?title=\"(.*?)\">", "</a><h3><a href="},
      {"<div><a target='_blank' href='[\\s\\S]+?comic/(.*?)'><img", "<div><a target='_blank' href='comic/"},
      {"></a><br><a target='_blank'[\\s\\S]+?'>(.*?)</a><br>", "></a><br><a target='_blank'"},
      {"<dl><dt><a href=\"[\\s\\S]+?\" title=\"(.*?)\" target=", "<dl><dt><a href=\" title=\""},
      {"<p><em><a href=[\\s\\S]+?title=\"(.*?)\"><img", "<p><em><a href=title=\""},
      {"<img src=(.*?)alt", "<img src="},
      {"href=\"[\\s\\S]+?\">(.*?)<\\/a>", "href=\"\">"},
  };
  for (const auto& c : cases) {
    Text unit = c.opening;
    for (int k = 0; k < 12; ++k) unit += " 这一页没有列表漫画";
    Text page;
    page.reserve((16u << 20) + unit.size());
    while (page.size() < (16u << 20)) page += unit;
    Regex re;
    ASSERT_TRUE(RegexCompile(re, c.pattern));
    EXPECT_TRUE(RegexFindAll(re, page).empty()) << c.pattern;
  }
}

TEST(RegexLarge, MatchesSpreadThroughABigPage) {
  Text page;
  const int items = 20000;
  for (int k = 0; k < items; ++k) {
    page += "<li><img src=\"http://i.example/" + std::to_string(k) + ".jpg\">";
    page += "<p><em><a href=\"/dh/" + std::to_string(k) + "/\"\n title=\"名" + std::to_string(k) + "\"><img></em></p>\n";
  }
  Found f = FindAll("<p><em><a href=[\\s\\S]+?title=\"(.*?)\"><img", page);
  ASSERT_EQ(f.group1.size(), static_cast<size_t>(items));
  EXPECT_EQ(f.group1.front(), "名0");
  EXPECT_EQ(f.group1.back(), "名" + std::to_string(items - 1));
  EXPECT_EQ(FindAll("<img src=\"(.*?)\"", page).group1.size(), static_cast<size_t>(items));
}

// Random small patterns and texts: our first match must be std::regex's (both are
// leftmost-first). Group 1 wraps a piece that is never repeated, so capture rules that
// differ between engines for repeated groups do not come in.
TEST(RegexSemantics, AgreesWithStdRegexOnSmallCases) {
  std::mt19937 rng(12345);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char* atoms[] = {"a", "b", "c", ".", "[ab]", "[^a]", "\\s", "\\w", "(?:ab)", "(?:a|bc)", "(?:a|b|)"};
  const char* quants[] = {"", "", "", "*", "+", "?", "*?", "+?", "??", "{1,2}", "{2}", "{0,2}?", "{1,}"};
  auto piece = [&]() {
    std::string s;
    int n = 1 + pick(3);
    for (int k = 0; k < n; ++k) s += std::string(atoms[pick(11)]) + quants[pick(13)];
    if (pick(4) == 0) s += "|" + std::string(atoms[pick(11)]) + quants[pick(13)];
    return s;
  };
  int compared = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string pattern = "(?:" + piece() + ")(" + piece() + ")(?:" + piece() + ")";
    std::string text;
    int len = pick(12);
    for (int k = 0; k < len; ++k) text += "abc \n"[pick(5)];
    std::regex sre(pattern, std::regex::ECMAScript);
    std::smatch sm;
    bool sfound = std::regex_search(text, sm, sre);
    Regex re;
    ASSERT_TRUE(RegexCompile(re, pattern)) << pattern;
    MatchList ours = RegexFindAll(re, text);
    ASSERT_EQ(!ours.empty(), sfound) << pattern << " on [" << text << "]";
    // The machines that take over from the backtracker find the same, every match of it.
    ExpectMachinesAgree(re, text, ours, pattern + " on [" + text + "]");
    if (!sfound) continue;
    EXPECT_EQ(ours[0].position - 1, sm.position(0)) << pattern << " on [" << text << "]";
    EXPECT_EQ(MatchText(ours[0]), sm.str(0)) << pattern << " on [" << text << "]";
    EXPECT_EQ(MatchGroup(ours[0], 1), sm.str(1)) << pattern << " on [" << text << "]";
    ++compared;
  }
  EXPECT_GT(compared, 500);
}

// Spans longer than the backtracker's memory of positions: it hands over to the Pike VM, and
// the matches must be the same as the Pike VM finds alone.
TEST(RegexLarge, MatchesLongerThanTheBacktrackersMemory) {
  Text page = "a" + Text(300000, 'x') + "b" + "ab" + "a" + Text(100000, 'y') + "\n" + Text(70000, 'z') + "b";
  Found f = FindAll("a([\\s\\S]*?)b", page);
  ASSERT_EQ(f.group1.size(), 3u);
  EXPECT_EQ(f.group1[0], Text(300000, 'x'));
  EXPECT_EQ(f.group1[1], "");
  EXPECT_EQ(f.group1[2].size(), 170001u);
  EXPECT_EQ(f.positions, (std::vector<int>{1, 300003, 300005}));
  // . stops at the line break, so the last a has no match of its own here.
  Found dot = FindAll("a(.*?)b", page);
  EXPECT_EQ(dot.group1, (std::vector<Text>{Text(300000, 'x'), ""}));
  // A greedy span over a long line.
  Text line = "<" + Text(200000, 'q') + ">" + Text(50, 'r') + ">";
  EXPECT_EQ(FindAll("<(.*)>", line).group1, (std::vector<Text>{Text(200000, 'q') + ">" + Text(50, 'r')}));
  EXPECT_EQ(FindAll("<(.*?)>", line).group1, (std::vector<Text>{Text(200000, 'q')}));
}

TEST(RegexLarge, MachinesAgreeOnLongTexts) {
  std::mt19937 rng(777);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // The second list runs to the end of a long line before each short match: the Pike VM
  // alone is quadratic there, so it runs on shorter texts.
  struct Case {
    const char* pattern;
    bool quadraticOnPikeVm;
  } cases[] = {
      {"a([\\s\\S]+?)c", false}, {"b(.*?)c", false},       {"(a|ab)(c|bcd)", false}, {"c[ab]*?c", false},
      {"a.*c", false},             {"(?:ab|b)+?(c)", false}, {"\\n(.*?)\\n", false}, {"c(a*)b{2,3}?", false},
      {"(a*)*c", false},           {"[^c]{3,}?c", false},    {"a[\\s\\S]*?c|b", false}, {"(b|a)+?c\\n", false},
      {"^a|c$", false},            {"(?:a|b)*?cc", false},   {"x*", false},
      {".*c|a", true},             {"(.*)c|(a)(b)?", true},  {"[\\s\\S]*c|(b)", true}, {"(?:a|b)*c|(a|b )", true},
  };
  for (const Case& c : cases) {
    for (int round = 0; round < 2; ++round) {
      // Long runs without the closing byte, so spans grow past 64 KB.
      std::string text;
      size_t len = c.quadraticOnPikeVm ? 5000 + static_cast<size_t>(pick(3000)) : 70000 + static_cast<size_t>(pick(80000));
      int rare = round == 0 ? 400000 : 400;
      while (text.size() < len) {
        int r = pick(rare);
        text += r == 0 ? 'c' : r == 1 ? '\n' : "ab "[pick(3)];
      }
      Regex re;
      ASSERT_TRUE(RegexCompile(re, c.pattern));
      ExpectMachinesAgree(re, text, RegexFindAll(re, text), c.pattern);
    }
  }
}

// A pattern whose first choice runs to the end of a long line before it fails, then a short
// match: each search would scan the rest of the line again. The find-all hands over to the
// walker and stays linear (its time is measured by the benchmark); here, its matches.
TEST(RegexLarge, LeadingLoopBeforeEveryShortMatch) {
  const Text allA(1u << 20, 'a');
  Found f = FindAll(".*x|a", allA);
  ASSERT_EQ(f.texts.size(), allA.size());
  size_t wrong = 0;
  for (size_t k = 0; k < f.texts.size(); ++k) wrong += f.texts[k] != "a" || f.positions[k] != static_cast<int>(k) + 1;
  EXPECT_EQ(wrong, 0u);

  // The first choice wins where it can match, and groups come from the path taken.
  const Text line = Text(300000, 'a') + "x" + Text(1000, 'a');
  Regex re;
  ASSERT_TRUE(RegexCompile(re, "(.*)x|(a)"));
  MatchList ms = RegexFindAll(re, line);
  ASSERT_EQ(ms.size(), 1001u);
  EXPECT_EQ(MatchGroup(ms[0], 1), Text(300000, 'a'));
  EXPECT_EQ(MatchText(ms[0]), Text(300000, 'a') + "x");
  EXPECT_EQ(ms[1].position, 300002);
  EXPECT_EQ(MatchGroup(ms[1], 1), "");
  EXPECT_EQ(MatchGroup(ms.back(), 2), "a");
  EXPECT_EQ(ms.back().position, static_cast<int>(line.size()));

  // Across line feeds, with an optional group in the short match.
  Text lines;
  for (int k = 0; k < 100000; ++k) lines += k % 7 == 6 ? "bc\n" : "bc";
  Found g = FindAll("[\\s\\S]*z|b(c)?", lines);
  ASSERT_EQ(g.texts.size(), 100000u);
  EXPECT_EQ(std::count(g.group1.begin(), g.group1.end(), "c"), 100000);
  EXPECT_EQ(g.positions[7], 16);  // after six "bc" and one "bc\n"
}

// Worker threads search at the same time as the UI thread; one compiled regex serves all.
TEST(RegexThreads, ConcurrentFindAllOnOneRegex) {
  Regex re;
  ASSERT_TRUE(RegexCompile(re, "<p><em><a href=[\\s\\S]+?title=\"(.*?)\""));
  std::vector<Text> pages(6);
  for (size_t t = 0; t < pages.size(); ++t)
    for (int k = 0; k < 3000; ++k)
      pages[t] += "<p><em><a href=\"/x/\" title=\"" + std::to_string(t) + "-" + std::to_string(k) + "\">\n";
  std::vector<int> good(pages.size(), 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < pages.size(); ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        MatchList ms = RegexFindAll(re, pages[t]);
        bool ok = ms.size() == 3000;
        for (int k = 0; ok && k < 3000; k += 999) ok = MatchGroup(ms[k], 1) == std::to_string(t) + "-" + std::to_string(k);
        good[t] += ok;
      }
    });
  for (auto& th : threads) th.join();
  for (size_t t = 0; t < pages.size(); ++t) EXPECT_EQ(good[t], 5) << t;
}
