// The platform-free cuts of the site readers: the text between two markers, the comic detail
// page's volume walk, and the bound on the lists cut out of a page. No Windows header, so the
// unit also builds natively (the text tests and the page-cut benchmark).
#pragma once

#include <cstddef>
#include <vector>

#include "runtime/text/text.h"

// The pick dialogs' lists (volumes, episodes) and the reader's page selectors never take more
// entries than this, the first ones in page order: a page that lists millions must not make
// the program append millions of rows.
inline constexpr int kMaxListEntries = 10000;

// The text after the first startMarker at or after fromPosition (a position below 1 counts
// as 1), up to the first endMarker after it; empty when there is no endMarker there or it is
// empty. A missing startMarker of n bytes starts the cut at position n - 1 (at the first byte
// when that is below 1). Only the bytes up to the end marker are read.
Text TextBetween(const Text& text, const Text& startMarker, const Text& endMarker, int fromPosition);

struct VolumeEntry {
  Text link;   // site path without its leading "/"
  Text title;  // the row text
};
// The volumes of the page's volume block, in page order, at most `limit` of them (the first
// ones): the walk stops there. Time linear in the block, whatever it holds.
std::vector<VolumeEntry> ParseVolumeBlock(const Text& block, size_t limit = kMaxListEntries);
