// The readers' platform-free page cuts: TextBetween against a table and against the old
// algorithm (which copied the rest of the text on every call), the volume walk against the
// old walk, and its bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/page_cuts.h"
#include "runtime/text/text.h"

namespace {

// The algorithm TextBetween had before it stopped copying: the reference for equal results.
Text OldTextBetween(const Text& text, const Text& startMarker, const Text& endMarker, int fromPosition) {
  const int n = LengthOfText(text);
  const int p = FindText(text, startMarker, fromPosition);
  const int s = p + LengthOfText(startMarker);
  const Text rest = MidText(text, s, n);
  const int e = FindText(rest, endMarker);
  return MidText(rest, 1, e - 1);
}

// The walk ParseVolumeBlock had before (every volume, two TextBetween calls each).
std::vector<VolumeEntry> OldParseVolumeBlock(const Text& block) {
  static const Text kItem = "<li><a";
  std::vector<int> positions;
  for (int p = 1;;) {
    int q = FindText(block, kItem, p + LengthOfText(kItem));
    if (q == -1) break;
    positions.push_back(q);
    p = q;
  }
  std::vector<VolumeEntry> volumes;
  for (int r : positions)
    volumes.push_back({OldTextBetween(block, "href=/", " target=", r), OldTextBetween(block, "_blank>", "</a>", r)});
  return volumes;
}

bool SameVolumes(const std::vector<VolumeEntry>& a, const std::vector<VolumeEntry>& b, size_t count) {
  if (a.size() != count || b.size() < count) return false;
  for (size_t i = 0; i < count; ++i)
    if (a[i].link != b[i].link || a[i].title != b[i].title) return false;
  return true;
}

struct CutCase {
  const char* text;
  const char* startMarker;
  const char* endMarker;
  int from;
  const char* expected;
};

const CutCase kCutCases[] = {
    {"a[x]b[y]", "[", "]", 0, "x"},
    {"a[x]b[y]", "[", "]", 1, "x"},
    {"a[x]b[y]", "[", "]", 2, "x"},    // the marker at the position itself counts
    {"a[x]b[y]", "[", "]", 3, "y"},
    {"a[x]b[y]", "[", "]", 4, "y"},
    {"a[x]b[y]", "[", "]", -5, "x"},   // below 1 counts as 1
    {"a[x]b[y]", "[", "]", -7, "x"},
    {"<ul>one</ul><ul>two</ul>", "<ul>", "</ul>", 0, "one"},
    {"<ul>one</ul><ul>two</ul>", "<ul>", "</ul>", 9, "two"},
    // Start marker missing (p = -1): a marker of n bytes starts the cut at n - 1, at the
    // first byte when that is below 1.
    {"a[x]b[y]", "[", "]", 7, "a[x"},
    {"a[x]b[y]", "[", "]", 9, "a[x"},  // one past the end
    {"a[x]b[y]", "[", "]", 100, "a[x"},
    {"abcdef|gh", "<<<", "|", 0, "bcdef"},
    {"abcdef|gh", "<<", "|", 0, "abcdef"},
    {"abcdef|gh", "<", "|", 0, "abcdef"},
    {"ab|cd|ef", "XYZWV", "|", 0, "cd"},
    {"ab|cd|ef", "XYZW", "|", 0, ""},      // the cut starts on the "|" itself
    {"a|", "<<<<", "|", 0, ""},            // the cut would start past the end
    {"a", "<<", "|", 0, ""},
    // End marker missing, empty, or right after the start marker.
    {"a[x]b[y", "[", "]", 6, ""},
    {"a[x]b", "[", "", 0, ""},
    {"a[]b", "[", "]", 0, ""},
    // The start marker ends the text: nothing is left to cut.
    {"ab[", "[", "]", 0, ""},
    {"ab[", "[", "", 0, ""},
    // The end marker is looked for after the start marker, never inside it.
    {"<a>b", "<a", "a>", 0, ""},
    {"<a>ba>", "<a", "a>", 0, ">b"},
    {"|x|y|", "|", "|", 0, "x"},
    {"|x|y|", "|", "|", 2, "y"},
    // An empty start marker is found where the search starts (while that is in the text or
    // just after it); past that it is missing and the cut starts at the first byte.
    {"abc|d", "", "|", 0, "abc"},
    {"abc|d", "", "|", 3, "c"},
    {"abc|d", "", "|", 6, ""},
    {"abc|d", "", "|", 7, "abc"},
    // Empty text.
    {"", "[", "]", 0, ""},
    {"", "", "", 0, ""},
    {"", "", "]", 1, ""},
    // Markers are case-sensitive; GBK markers and content.
    {"<UL>one</UL>", "<ul>", "</ul>", 0, ""},
    {"\xC2\xFE\xBB\xAD:\xC3\xFB\xD7\xD6;", "\xC2\xFE\xBB\xAD:", ";", 0, "\xC3\xFB\xD7\xD6"},
};

TEST(PageCutsTextBetween, Table) {
  for (const CutCase& c : kCutCases) {
    SCOPED_TRACE(std::string(c.text) + " [" + c.startMarker + "] [" + c.endMarker + "] from " + std::to_string(c.from));
    EXPECT_EQ(TextBetween(c.text, c.startMarker, c.endMarker, c.from), c.expected);
    EXPECT_EQ(OldTextBetween(c.text, c.startMarker, c.endMarker, c.from), c.expected) << "the table is the old result";
  }
}

TEST(PageCutsTextBetween, WalksARepeatedStructure) {
  const Text page = "<li>1</li><li>22</li><li>333</li>";
  TextList items;
  for (int p = FindText(page, "<li>"); p != -1; p = FindText(page, "<li>", p + 1))
    items.push_back(TextBetween(page, "<li>", "</li>", p));
  EXPECT_EQ(items, (TextList{"1", "22", "333"}));
}

TEST(PageCutsTextBetween, SameAsTheOldAlgorithmOnGeneratedInputs) {
  std::mt19937 random(20240517);
  const char alphabet[] = {'a', 'b', '[', ']', '\xB0', '\xA1'};
  auto make = [&](int maxLength) {
    Text t;
    const int n = static_cast<int>(random() % static_cast<unsigned>(maxLength + 1));
    for (int i = 0; i < n; ++i) t += alphabet[random() % sizeof alphabet];
    return t;
  };
  int differences = 0;
  for (int round = 0; round < 200000 && differences < 10; ++round) {
    const Text text = make(16), start = make(3), end = make(3);
    const int from = static_cast<int>(random() % 24) - 3;
    const Text got = TextBetween(text, start, end, from);
    const Text want = OldTextBetween(text, start, end, from);
    if (got != want) {
      ++differences;
      ADD_FAILURE() << "text [" << text << "] start [" << start << "] end [" << end << "] from " << from << ": ["
                    << got << "] instead of [" << want << "]";
    }
  }
}

TEST(PageCutsVolumes, SameAsTheOldWalkOnGeneratedBlocks) {
  std::mt19937 random(7);
  const char* const pieces[] = {"<li><a", "<li><a", "href=/", " target=", "_blank>", "</a>", "x", "yz", "<", "/"};
  int differences = 0;
  for (int round = 0; round < 20000 && differences < 10; ++round) {
    Text block;
    const unsigned n = random() % 30;
    for (unsigned i = 0; i < n; ++i) block += pieces[random() % (sizeof pieces / sizeof pieces[0])];
    const std::vector<VolumeEntry> want = OldParseVolumeBlock(block);
    const std::vector<VolumeEntry> all = ParseVolumeBlock(block, SIZE_MAX);
    const size_t limit = random() % 5;
    const std::vector<VolumeEntry> some = ParseVolumeBlock(block, limit);
    if (!SameVolumes(all, want, want.size()) || !SameVolumes(some, want, std::min(limit, want.size()))) {
      ++differences;
      ADD_FAILURE() << "block [" << block << "] limit " << limit;
    }
  }
}

Text VolumeRow(int k) {
  return "<li><a href=/comic/99/vol-" + std::to_string(k) + "/ target=_blank>T " + std::to_string(k) + "</a></li>\n";
}

TEST(PageCutsVolumes, TheWalkStopsAtTheBound) {
  Text block = "<ul class=\"list\">\n";
  for (int k = 1; k <= kMaxListEntries + 500; ++k) block += VolumeRow(k);
  block += "</ul>";
  std::vector<VolumeEntry> v = ParseVolumeBlock(block);
  ASSERT_EQ(v.size(), static_cast<size_t>(kMaxListEntries));
  EXPECT_EQ(v.front().link, "comic/99/vol-1/");
  EXPECT_EQ(v.front().title, "T 1");
  EXPECT_EQ(v.back().link, "comic/99/vol-" + std::to_string(kMaxListEntries) + "/");
  EXPECT_EQ(v.back().title, "T " + std::to_string(kMaxListEntries));
  EXPECT_EQ(ParseVolumeBlock(block, SIZE_MAX).size(), static_cast<size_t>(kMaxListEntries + 500));
  EXPECT_TRUE(ParseVolumeBlock(block, 0).empty());
}

// Rows without the markers: every cut of the old walk searched the whole rest of the block.
// The answers stay the old ones (the missing-marker arithmetic included).
TEST(PageCutsVolumes, RowsWithoutMarkersKeepTheOldAnswers) {
  Text block = "<ul class=\"list\">\n";
  for (int k = 0; k < 300; ++k) block += "<li><a>no link</li>";
  block += " target=x_blank>last</a>";
  std::vector<VolumeEntry> want = OldParseVolumeBlock(block);
  ASSERT_EQ(want.size(), 300u);
  EXPECT_TRUE(SameVolumes(ParseVolumeBlock(block), want, want.size()));
  EXPECT_EQ(want.back().title, "last");
}

}  // namespace
