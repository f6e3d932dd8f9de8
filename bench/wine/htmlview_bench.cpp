// The built-in HTML view's parser and serialisation under Wine: first pages built against the
// tree's own bookkeeping, at 1 and at 4 MiB, beside a listing-like page of 4 MiB; then a 16 MB
// listing-like page: parse, outerHTML of the root and the rendered text, each the median of a
// few runs; then the parse time of pages built to be hard on a parser, each as large as the
// listing page.
// Prints:
//   htmlview-hostile listing-4mib parse_ms=<median> parse+serialise+parse_ms=<median>
//   htmlview-hostile <case> <work> ms_1mib=<median> ms_4mib=<median> growth=<4 MiB / 1 MiB>
//       ratio=<4 MiB case / 4 MiB listing page, the same work>
//   htmlview nodes=<count> parse_ms=<median> outer_ms=<median> text_ms=<median> ...
//   htmlview-worst <case> parse_ms=<median> ratio=<case / listing page>
//   "htmlview goals met" when every hard page parses within 3x of the listing page and every
//   hostile one grows within 5x from 1 to 4 MiB and stays within 3x of the listing page.
// An argument gives the size of the listing and hard pages in MB (default 16); the hostile
// pages are 1 and 4 MiB whatever it is.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "htmlview/colliding_names.h"
#include "runtime/htmlview/html_tree.h"

namespace {

constexpr int kRuns = 5;
constexpr double kGoalRatio = 3.0;
constexpr double kGoalGrowth = 5.0;  // from 1 to 4 MiB

double NowMs() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return double(now.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

double Median(const std::function<void()>& work, int runs = kRuns) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    double start = NowMs();
    work();
    times.push_back(NowMs() - start);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double ParseMs(const std::string& page, int runs = kRuns) {
  return Median([&] {
    htmltree::Tree tree;
    htmltree::ParseDocument(tree, page);
  }, runs);
}

// Repeats piece after head until the page reaches size bytes.
std::string Fill(std::string head, const std::string& piece, size_t size) {
  head.reserve(size + piece.size());
  while (head.size() < size) head += piece;
  return head;
}

// Parse, serialise the whole tree and parse that again, as a page read back does.
double RoundTripMs(const std::string& page, int runs = kRuns) {
  return Median([&] {
    htmltree::Tree tree;
    htmltree::ParseDocument(tree, page);
    Text html = htmltree::OuterHtml(tree.Root());
    htmltree::Tree again;
    htmltree::ParseDocument(again, html);
  }, runs);
}

std::string ListingPage(const std::string& row, size_t size) {
  return Fill("<html><head><title>list</title></head><body><table>", row, size) + "</table></body></html>";
}

// One tag whose attribute names an attacker picked against the parser's first hash, FNV-1a of
// the name taken modulo the table's power-of-two size: names whose hash has its low 22 bits
// below 16384 all start in one window of the table at every size up to 4M slots, so each new
// name walked one probe run as long as the names so far (1 MiB took 30 s natively). The set
// now hashes names with a key drawn for each process, so a page cannot aim at its table: to it
// these names are as good as random; and were the key guessed, no probe run grows past a cap,
// past which the names go to an ordered tree.
std::string CollidingNames(size_t size) {
  std::string out = "<html><body><div";
  out.reserve(size + 32);
  static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name;
  for (unsigned long long i = 0; out.size() < size; ++i) {
    name.clear();
    for (unsigned long long n = i; name.empty() || n; n /= 36) name += digits[n % 36];
    uint32_t h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    if ((h & 0x3FFFFF) >= 16384) continue;
    out += ' ';
    out += name;
  }
  return out + ">x</div>";
}

// Element names picked against the 32-bit std::hash<std::string> of the Windows build: all
// share one value, so a map keeping every name seen would hold them in one bucket and walk it
// for each new one (40,000 took 3.6 s, 160,000 over a minute). The open elements' names are
// now hashed with the key drawn for each process, and those of closed ones go once the map
// holds twice the nesting cap.
std::string CollidingElementNamesPage(size_t size) {
  std::string out = "<html><body>";
  out.reserve(size + 64);
  std::vector<std::string> names = collide::CollidingElementNames(size / 29 + 1);  // "<n></n>": 29 bytes
  for (size_t i = 0; out.size() < size; ++i) out += "<" + names[i] + "></" + names[i] + ">";
  return out;
}

// Opens elements until the parser's nesting cap is reached.
std::string NestedToTheCap() {
  std::string page = "<html><body>";
  for (int i = 0; i < htmltree::kMaxDepth; ++i) page += "<div>";
  return page;
}

}  // namespace

int main(int argc, char** argv) {
  size_t size = size_t(argc > 1 ? std::max(1, atoi(argv[1])) : 16) << 20;
  std::string row =
      "<tr><td class=c><a href=\"/comic/1234/\" title=\"\xC2\xFE\xBB\xAD\">\xC2\xFE\xBB\xAD\xC2\xFE\xBB\xAD</a>"
      "</td><td>2024-01-01</td><td><img src=\"http://img/x/1.jpg\" width=120></td></tr>\n";
  bool met = true;
  // Pages against the tree's bookkeeping: a tag's attribute names checked for repeats, element
  // names looked up among the open ones, and BODY tags, each adding its attributes to the one
  // BODY, which must not be looked for again past every comment or DOCTYPE before it. Timed
  // first, so that what the pages of the argument's size leave in the heap does not move these
  // figures.
  struct Hostile {
    const char* name;
    bool roundTrip;
    std::function<std::string(size_t)> build;
  };
  const Hostile hostile[] = {
      {"colliding-names", true, CollidingNames},
      {"colliding-element-names", false, CollidingElementNamesPage},
      {"comments-then-body", false,
       [](size_t bytes) { return Fill(Fill("</head>", "<!---->", bytes / 2), "<body>", bytes); }},
      {"doctypes-then-body", false,
       [](size_t bytes) { return Fill(Fill("", "<!DOCTYPE html>", bytes / 2), "<body>", bytes); }},
  };
  std::string listing = ListingPage(row, 4u << 20);
  double listingParse = ParseMs(listing), listingTrip = RoundTripMs(listing);
  listing.clear();
  listing.shrink_to_fit();
  printf("htmlview-hostile listing-4mib parse_ms=%.1f parse+serialise+parse_ms=%.1f\n", listingParse, listingTrip);
  fflush(stdout);
  for (const Hostile& h : hostile) {
    double ms[2];
    for (int i = 0; i < 2; ++i) {
      std::string hard = h.build(size_t(i ? 4 : 1) << 20);
      ms[i] = h.roundTrip ? RoundTripMs(hard) : ParseMs(hard);
    }
    double growth = ms[0] > 0 ? ms[1] / ms[0] : 0;
    double base = h.roundTrip ? listingTrip : listingParse;
    double ratio = base > 0 ? ms[1] / base : 0;
    printf("htmlview-hostile %s %s ms_1mib=%.1f ms_4mib=%.1f growth=%.2f ratio=%.2f\n", h.name,
           h.roundTrip ? "parse+serialise+parse" : "parse", ms[0], ms[1], growth, ratio);
    fflush(stdout);
    if (growth > kGoalGrowth || ratio > kGoalRatio) met = false;
  }

  std::string page = ListingPage(row, size);

  size_t nodes = 0;
  double parse = Median([&] {
    htmltree::Tree tree;
    htmltree::ParseDocument(tree, page);
    nodes = tree.NodeCount();
  });
  {
    htmltree::Tree tree;
    htmltree::ParseDocument(tree, page);
    size_t outerSize = 0, textSize = 0;
    double outer = Median([&] { outerSize = htmltree::OuterHtml(tree.DocumentElement()).size(); });
    double text = Median([&] { textSize = htmltree::InnerText(tree.DocumentElement()).size(); });
    printf("htmlview nodes=%u parse_ms=%.1f outer_ms=%.1f text_ms=%.1f (outer %u bytes, text %u bytes)\n",
           unsigned(nodes), parse, outer, text, unsigned(outerSize), unsigned(textSize));
    fflush(stdout);
  }
  page.clear();
  page.shrink_to_fit();

  struct Worst {
    const char* name;
    std::function<std::string()> build;
  };
  const Worst cases[] = {
      // One tag with ever new attribute names: each is checked for a repeat.
      {"attributes", [&] {
         std::string out = "<html><body><div";
         out.reserve(size + 32);
         char name[32];
         for (unsigned i = 0; out.size() < size; ++i) {
           snprintf(name, sizeof name, " a%x=1", i);
           out += name;
         }
         return out + ">x</div>";
       }},
      // Declarations before any content: each goes in front of the HTML element.
      {"doctypes", [&] { return Fill("", "<!DOCTYPE html>", size) + "<p>x"; }},
      // Nested to the cap, then start tags whose rules look for an open P, LI or A.
      {"deep-start", [&] { return Fill(NestedToTheCap(), "<p><li><a>", size); }},
      // Nested to the cap, then end tags of elements that are not open.
      {"deep-end", [&] { return Fill(NestedToTheCap(), "</span></li>", size); }},
  };
  for (const Worst& worst : cases) {
    std::string hard = worst.build();
    double ms = ParseMs(hard, 3);
    double ratio = parse > 0 ? ms / parse : 0;
    printf("htmlview-worst %s bytes=%u parse_ms=%.1f ratio=%.2f\n", worst.name, unsigned(hard.size()), ms, ratio);
    fflush(stdout);
    if (ratio > kGoalRatio) met = false;
  }

  printf(met ? "htmlview goals met\n"
             : "htmlview goal missed: a hard or hostile page parses over 3x slower than the listing page, or a "
               "hostile one grows over 5x from 1 to 4 MiB\n");
  return met ? 0 : 1;
}
