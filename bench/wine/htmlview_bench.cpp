// The built-in HTML view's parser and serialisation on a 16 MB listing-like page, under Wine:
// parse, outerHTML of the root and the rendered text, each the median of a few runs; then the
// parse time of pages built to be hard on a parser, each as large as the listing page.
// Prints:
//   htmlview nodes=<count> parse_ms=<median> outer_ms=<median> text_ms=<median> ...
//   htmlview-worst <case> parse_ms=<median> ratio=<case / listing page>
//   "htmlview goals met" when every hard page parses within 3x of the listing page.
// An argument gives the page size in MB (default 16).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "runtime/htmlview/html_tree.h"

namespace {

constexpr int kRuns = 5;
constexpr double kGoalRatio = 3.0;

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
  std::string page = Fill("<html><head><title>list</title></head><body><table>", row, size);
  page += "</table></body></html>";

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
  bool met = true;
  for (const Worst& worst : cases) {
    std::string hard = worst.build();
    double ms = ParseMs(hard, 3);
    double ratio = parse > 0 ? ms / parse : 0;
    printf("htmlview-worst %s bytes=%u parse_ms=%.1f ratio=%.2f\n", worst.name, unsigned(hard.size()), ms, ratio);
    fflush(stdout);
    if (ratio > kGoalRatio) met = false;
  }
  printf(met ? "htmlview goals met\n" : "htmlview goal missed: a hard page parses over 3x slower than the listing page\n");
  return met ? 0 : 1;
}
