// The platform-free cuts of the site readers: the text between two markers and the comic
// detail page's volume walk. No Windows header, so the unit also builds natively (the text
// tests and the page-cut benchmark).
#pragma once

#include <vector>

#include "runtime/text/text.h"

// The text after the first startMarker at or after fromPosition (a position below 1 counts
// as 1), up to the first endMarker after it; empty when there is no endMarker there or it is
// empty. A missing startMarker of n bytes starts the cut at position n - 1 (at the first byte
// when that is below 1). Only the bytes up to the end marker are read.
Text TextBetween(const Text& text, const Text& startMarker, const Text& endMarker, int fromPosition);

struct VolumeEntry {
  Text link;   // site path without its leading "/"
  Text title;  // the row text
};
// The volumes of the page's volume block, in page order.
std::vector<VolumeEntry> ParseVolumeBlock(const Text& block);
