// The animation listing readers of the side panel and their cover threads.
#pragma once

#include <cstdint>

#include "runtime/text/text.h"

// Site page g_sitePage of the letter; first = 1 also fills the listing page selector.
void LoadAnimationLetterPage(const Text& letter, int first);
// Result page `page` of the search for g_animationKeyword (animation mode, non-empty search
// box only); first = 1 also fills the search page selector. The keyword goes out as one path
// segment (EscapeUrlComponent); the result page names it as typed.
void SearchAnimations(const Text& page, int first);
// The animation site's front-page list of the latest updates.
void LoadLatestAnimationUpdates();

// A search title without "<strong>" and "</strong>"; "无" when nothing is left.
Text CleanSearchTitle(const Text& title);

// A cover thread: downloads one tile's cover and sets it as that tile's picture, unless a
// newer listing has started meanwhile. The argument is a heap job the thread takes over.
void TileCoverThreadEntry(intptr_t job);
// For n from 1 to 12: downloads the cover and sets it as tile n's picture while the listing
// `generation` is still the current one; other n do nothing.
void LoadTileCover(int n, const Text& coverAddress, unsigned generation);
// Cover threads started and not yet finished (for tests and the benchmark).
int RunningCoverThreads();
