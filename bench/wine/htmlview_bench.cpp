// The built-in HTML view's parser and serialisation on a 16 MB listing-like page, under Wine:
// parse, outerHTML of the root and the rendered text, each the median of a few runs.
// Prints one line: htmlview nodes=<count> parse_ms=<median> outer_ms=<median> text_ms=<median>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "runtime/htmlview/html_tree.h"

namespace {

constexpr int kRuns = 5;

double NowMs() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return double(now.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

double Median(const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    double start = NowMs();
    work();
    times.push_back(NowMs() - start);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  std::string row =
      "<tr><td class=c><a href=\"/comic/1234/\" title=\"\xC2\xFE\xBB\xAD\">\xC2\xFE\xBB\xAD\xC2\xFE\xBB\xAD</a>"
      "</td><td>2024-01-01</td><td><img src=\"http://img/x/1.jpg\" width=120></td></tr>\n";
  std::string page = "<html><head><title>list</title></head><body><table>";
  while (page.size() < (16u << 20)) page += row;
  page += "</table></body></html>";

  size_t nodes = 0;
  double parse = Median([&] {
    htmltree::Tree tree;
    htmltree::ParseDocument(tree, page);
    nodes = tree.NodeCount();
  });
  htmltree::Tree tree;
  htmltree::ParseDocument(tree, page);
  size_t outerSize = 0, textSize = 0;
  double outer = Median([&] { outerSize = htmltree::OuterHtml(tree.DocumentElement()).size(); });
  double text = Median([&] { textSize = htmltree::InnerText(tree.DocumentElement()).size(); });
  printf("htmlview nodes=%u parse_ms=%.1f outer_ms=%.1f text_ms=%.1f (outer %u bytes, text %u bytes)\n",
         unsigned(nodes), parse, outer, text, unsigned(outerSize), unsigned(textSize));
  return 0;
}
