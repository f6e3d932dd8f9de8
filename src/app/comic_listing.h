// The comic listing readers of the side panel (the machinery they share with the animation
// readers is in app/listing.h).
#pragma once

#include <cstdint>

#include "app/listing.h"
#include "runtime/text/text.h"

// Shows or hides the 26 letter labels of the side panel.
void SetLetterLabelsVisible(bool visible);

// ---- the comic readers; each returns nothing and shows no error ----
// Twelve items of site page g_sitePage of the letter from g_itemCursor; first = 1 also fills
// the listing page selector. Does nothing unless the mode selector is on comics.
void LoadComicLetterPage(const Text& letter, int first);
// Result page `page` of the search for g_comicKeyword (comic mode, non-empty search box only);
// the keyword goes out as one query value (EscapeUrlComponent).
void SearchComics(const Text& page);
// Counts the letter's items and fills the listing page selector and the hint (called by
// LoadComicLetterPage on a letter's first load).
void FillComicPageSelector(const Text& letter);
// The comic site's list of the day's updates.
void LoadTodayComicUpdates();
// The worker-thread entry the mode selector starts; its argument is the listing generation
// reserved for it on the UI thread (see listing::Begin).
void TodayComicUpdatesThreadEntry(intptr_t generation);
// Starts that worker and returns at once; when no worker can start, runs the listing on the
// calling thread instead.
void StartTodayComicUpdatesWorker();
// What starts that worker (StartThread); tests make it fail. nullptr restores StartThread.
using WorkerStarter = bool (*)(void (*routine)(intptr_t), intptr_t argument);
void SetTodayUpdatesWorkerStarter(WorkerStarter starter);

// Selector arithmetic, shared with the side panel and the tests.
int ComicSelectorPageCount(long long total);   // 12 -> 1, 13 -> 2, 24 -> 2, 25 -> 3
struct ComicSelectorTarget {
  int sitePage = 1;
  int itemCursor = 1;
};
ComicSelectorTarget ComicSelectorEntryTarget(int entry);  // entry 1 -> (1, 1), 2 -> (1, 13), 3 -> (2, 1)


// Comic listing workers started by the mode selector and not yet finished (for tests).
int RunningListingWorkers();
