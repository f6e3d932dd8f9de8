#include "app/page_cuts.h"

namespace {

// The cut of TextBetween once its start marker's search gave p: from the marker's end up to
// the first end marker there. findEnd(from) gives the 0-based index of the first end marker
// at or after the 0-based index `from`, or Text::npos.
template <typename FindEnd>
Text CutAfterStart(const Text& text, int p, const Text& startMarker, const Text& endMarker, FindEnd findEnd) {
  // With the start marker missing (p = -1) this is the arithmetic the cut has always had.
  int s = p + LengthOfText(startMarker);
  if (s < 1) s = 1;
  if (endMarker.empty() || static_cast<size_t>(s) > text.size()) return Text();
  const size_t from = static_cast<size_t>(s) - 1;
  const size_t e = findEnd(from);
  if (e == Text::npos) return Text();
  return text.substr(from, e - from);
}

}  // namespace

Text TextBetween(const Text& text, const Text& startMarker, const Text& endMarker, int fromPosition) {
  return CutAfterStart(text, FindText(text, startMarker, fromPosition), startMarker, endMarker,
                       [&](size_t from) { return text.find(endMarker, from); });
}

std::vector<VolumeEntry> ParseVolumeBlock(const Text& block) {
  static const Text kItem = "<li><a";
  std::vector<int> positions;
  // From byte 7 on, as the site's block always opens with its list tag.
  for (int p = 1;;) {
    int q = FindText(block, kItem, p + LengthOfText(kItem));
    if (q == -1) break;
    positions.push_back(q);
    p = q;
  }
  std::vector<VolumeEntry> volumes;
  volumes.reserve(positions.size());
  for (int r : positions)
    volumes.push_back({TextBetween(block, "href=/", " target=", r), TextBetween(block, "_blank>", "</a>", r)});
  return volumes;
}
