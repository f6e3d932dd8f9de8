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

// One marker looked for again and again in one text, from positions that mostly grow: a
// search from at or after the last one's start and not past the match it found (or after a
// search that found nothing) has that same answer, so a walk reads the text about once.
class MarkerSearch {
 public:
  MarkerSearch(const Text& text, const Text& marker) : text_(text), marker_(marker) {}
  MarkerSearch(const MarkerSearch&) = delete;
  MarkerSearch& operator=(const MarkerSearch&) = delete;

  // FindText(text, marker, start).
  int Find(int start) {
    if (start < 1) start = 1;
    if (!searched_ || start < lastStart_ || (found_ != -1 && start > found_)) {
      found_ = FindText(text_, marker_, start);
      lastStart_ = start;
      searched_ = true;
    }
    return found_;
  }

 private:
  const Text& text_;
  const Text& marker_;
  bool searched_ = false;
  int lastStart_ = 0;
  int found_ = -1;
};

// TextBetween(text, startMarker, endMarker, from) for one text and one pair of markers,
// asked at growing positions, each search resuming where the last one's answer still holds.
class TextBetweenWalk {
 public:
  TextBetweenWalk(const Text& text, const Text& startMarker, const Text& endMarker)
      : text_(text), startMarker_(startMarker), endMarker_(endMarker), start_(text, startMarker), end_(text, endMarker) {}

  Text At(int fromPosition) {
    return CutAfterStart(text_, start_.Find(fromPosition), startMarker_, endMarker_, [this](size_t from) {
      const int e = end_.Find(static_cast<int>(from) + 1);
      return e == -1 ? Text::npos : static_cast<size_t>(e) - 1;
    });
  }

 private:
  const Text& text_;
  const Text& startMarker_;
  const Text& endMarker_;
  MarkerSearch start_, end_;
};

}  // namespace

Text TextBetween(const Text& text, const Text& startMarker, const Text& endMarker, int fromPosition) {
  return CutAfterStart(text, FindText(text, startMarker, fromPosition), startMarker, endMarker,
                       [&](size_t from) { return text.find(endMarker, from); });
}

std::vector<VolumeEntry> ParseVolumeBlock(const Text& block, size_t limit) {
  static const Text kItem = "<li><a";
  static const Text kLinkStart = "href=/", kLinkEnd = " target=", kTitleStart = "_blank>", kTitleEnd = "</a>";
  TextBetweenWalk links(block, kLinkStart, kLinkEnd), titles(block, kTitleStart, kTitleEnd);
  std::vector<VolumeEntry> volumes;
  // From byte 7 on, as the site's block always opens with its list tag.
  for (int p = 1; volumes.size() < limit;) {
    const int q = FindText(block, kItem, p + LengthOfText(kItem));
    if (q == -1) break;
    volumes.push_back({links.At(q), titles.At(q)});
    p = q;
  }
  return volumes;
}
