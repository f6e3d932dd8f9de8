// The comic dialog's volume walk (ParseVolumeBlock) on generated volume blocks of the detail
// page's markup, natively; the median of several runs in milliseconds.
//
//   volume-walk volumes=<n> bytes=<b> ms=<median>            the walk as the dialog runs it
//                                                            (stops at kMaxListEntries)
//   volume-walk-uncapped volumes=<n> bytes=<b> ms=<median>   the same walk taking every volume
//   textbetween-walk volumes=<n> bytes=<b> ms=<median>       every volume cut with two plain
//                                                            TextBetween calls (the old walk)
//   volume-walk-hostile volumes=<n> bytes=<b> ms=<median>    rows without the link and title
//                                                            markers (every cut misses)
//
// Arguments: --runs=N (default 5), and mode names to run only those.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/page_cuts.h"

namespace {

const int kSizes[] = {10000, 100000};

// The detail page's volume block (between <div class="vol"> and </ul>), newest volume first.
std::string VolumeBlock(int volumes) {
  std::string b = "\n<ul class=\"list\">\n";
  for (int k = volumes; k >= 1; --k) {
    const std::string n = std::to_string(k);
    b += "<li><a href=/comic/991001/vol-" + n + "/ target=_blank>\xB0\xA2\xC1\xFA\xD6\xAE\xC2\xC3 \xB5\xDA" + n +
         "\xBE\xED</a></li>\n";
  }
  return b;
}

// A block whose rows carry none of the markers the cuts look for.
std::string HostileBlock(int volumes) {
  std::string b = "\n<ul class=\"list\">\n";
  for (int k = 0; k < volumes; ++k) b += "<li><a>hhhhhhhhhhhhhhhhhhhh__________</a></li>\n";
  return b;
}

// The old walk's shape: every position first, then two TextBetween calls per volume.
size_t TextBetweenWalk(const std::string& block) {
  static const Text kItem = "<li><a";
  std::vector<int> positions;
  for (int p = 1;;) {
    const int q = FindText(block, kItem, p + LengthOfText(kItem));
    if (q == -1) break;
    positions.push_back(q);
    p = q;
  }
  size_t bytes = 0;
  for (int r : positions)
    bytes += TextBetween(block, "href=/", " target=", r).size() + TextBetween(block, "_blank>", "</a>", r).size();
  return bytes;
}

struct Mode {
  const char* name;
  std::string (*make)(int);
  size_t (*run)(const std::string&);
};

const Mode kModes[] = {
    {"volume-walk", VolumeBlock, [](const std::string& b) { return ParseVolumeBlock(b).size(); }},
    {"volume-walk-uncapped", VolumeBlock, [](const std::string& b) { return ParseVolumeBlock(b, SIZE_MAX).size(); }},
    {"textbetween-walk", VolumeBlock, TextBetweenWalk},
    {"volume-walk-hostile", HostileBlock, [](const std::string& b) { return ParseVolumeBlock(b).size(); }},
};

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::vector<std::string> only;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--runs=", 7) == 0) {
      runs = std::max(1, std::atoi(argv[i] + 7));
    } else {
      only.push_back(argv[i]);
    }
  }
  volatile size_t sink = 0;
  for (const Mode& mode : kModes) {
    if (!only.empty() && std::find(only.begin(), only.end(), mode.name) == only.end()) continue;
    for (int volumes : kSizes) {
      const std::string block = mode.make(volumes);
      sink = sink + mode.run(block);  // once untimed: the allocator and the caches warm up
      std::vector<double> ms;
      for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        sink = sink + mode.run(block);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      }
      std::sort(ms.begin(), ms.end());
      std::printf("%s volumes=%d bytes=%zu ms=%.3f\n", mode.name, volumes, block.size(), ms[ms.size() / 2]);
      std::fflush(stdout);
    }
  }
  return 0;
}
