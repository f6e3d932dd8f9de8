// The comic listing readers: letter pages, search results and the day's updates.
#include "app/comic_listing.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "app/globals.h"
#include "app/http_request.h"
#include "app/settings.h"
#include "app/windows/side_panel.h"
#include "runtime/regex/regex.h"
#include "runtime/text/url_escape.h"
#include "runtime/thread/thread.h"
#include "runtime/toolkit/toolkit.h"

// <windows.h> maps FindText to the common dialog's FindTextA; ours is the text service.
#undef FindText

// One selector page stands for 12 comics, rounded up: 24 gives 2, 25 gives 3. Anything below 13,
// zero included, gives 1, so the selector is never empty.
int ComicSelectorPageCount(long long total) {
  if (total < 13) return 1;
  double q = static_cast<double>(total) / 12.0;
  double whole = std::trunc(q);
  // The tolerance decides whether the division left a remainder; a twelfth is far above it.
  long long pages = std::fabs(q - whole) > 1e-7 ? static_cast<long long>(whole) + 1 : static_cast<long long>(whole);
  if (pages > kMaxSelectorEntries) pages = kMaxSelectorEntries;
  return static_cast<int>(pages);
}

// A site page holds two selector pages of 12, so odd entries start at item 1 and even ones at item
// 13. Entry 3 gives e = 24, page 2, offset 0 and cursor 1; entry 4 gives e = 36, page 2, offset 12
// and cursor 13. Entries count from 1.
ComicSelectorTarget ComicSelectorEntryTarget(int entry) {
  double e = 12.0 * entry - 12.0;
  int page = static_cast<int>(e / 24.0) + 1;
  double offset = 24.0 - (24.0 * page - e);
  int cursor = std::fabs(offset) > 1e-7 ? static_cast<int>(offset + 1) : 1;
  return ComicSelectorTarget{page, cursor};
}

namespace {

using listing::CoverFetcher;
using listing::Gate;
using listing::Generation;
using listing::Matches;
using listing::Patterns;
using listing::SetHint;
using listing::SetVisible;

Text FetchText(const Text& url) { return ToText(HttpRequest(url)); }

const Patterns& LetterPatterns() {
  // The cover pattern has no quotes around its group and runs up to "alt", so it can pick up the
  // space before it. LoadComicLetterPageFor trims the address for that reason.
  static const Patterns p("<h3><a href=\"(.*?)\"", "<img src=(.*?)alt", "</a><h3><a href=[\\s\\S]+?title=\"(.*?)\">");
  return p;
}
const Patterns& SearchPatterns() {
  // The link group holds only what follows "comic/", unlike the other two sets, whose group is the
  // whole href. SearchComicsFor puts the "/comic/" and the closing slash back.
  static const Patterns p("<div><a target='_blank' href='[\\s\\S]+?comic/(.*?)'><img", "src='(.*?)'style",
                          "></a><br><a target='_blank'[\\s\\S]+?'>(.*?)</a><br>");
  return p;
}
const Patterns& TodayPatterns() {
  static const Patterns p("<div id=\"in11\"><a href=\"(.*?)\"", "src=\"(.*?)\"", "link01\">(.*?)</a>");
  return p;
}


// Replaces the links and titles only; the letter reader also empties g_coverUrls and so does its
// own clearing. Callers hold the gate or run inside Commit before the mutex is taken.
void ReplaceComicLists() {
  std::lock_guard<std::mutex> lists(g_sharedListsMutex);
  g_comicLinks = TextList();
  g_comicTitles = TextList();
}

// Link and title go in under one lock, so their indexes stay in step for anyone reading under the
// mutex.
void AppendComicItem(const Text& link, const Text& title) {
  std::lock_guard<std::mutex> lists(g_sharedListsMutex);
  g_comicLinks.push_back(link);
  g_comicTitles.push_back(title);
}

void FillSelector(SidePanel::Control control, long long entries) {
  tk::Ref combo = SidePanel::At(control);
  tk::ClearListItems(combo);
  // Capped here as well, since the search reader passes on a count taken from the page.
  if (entries > kMaxSelectorEntries) entries = kMaxSelectorEntries;
  for (long long k = 1; k <= entries; ++k) tk::AppendListItem(combo, ToText(k));
}

int CountOccurrences(const Text& page, const Text& marker) {
  int count = 0;
  int p = 1;
  for (;;) {
    int hit = FindText(page, marker, p + LengthOfText(marker));
    if (hit == -1) break;
    p = hit;
    ++count;
  }
  return count;
}

Text LetterPageUrl(const Text& letter, const Text& page) {
  return ComicSiteRoot + "/ComicABC/" + letter + "/" + page + ".htm";
}

// Returns false when a newer listing overtook this one.
bool FillComicPageSelectorFor(const Text& letter, Generation gen) {
  Text first = FetchText(LetterPageUrl(letter, ToText(g_sitePage)));
  if (!listing::IsCurrent(gen)) return false;
  Text s = TextBetween(first, "<div id=\"content\">", "</ul> </div>", 0);
  Text pagesText = TextBetween(s, "共有", "页", 0);
  double n = TextToNumber(pagesText);
  // A page without the count names no full page before the last one (never a negative count).
  long long before = n >= 1 ? static_cast<long long>(std::min(n - 1, 1e9)) * 24 : 0;
  Text last = FetchText(LetterPageUrl(letter, pagesText));
  if (!listing::IsCurrent(gen)) return false;
  long long total = before + CountOccurrences(last, "提示");
  int pages = ComicSelectorPageCount(total);
  // Taken only after both requests are done, so the gate is not held while waiting for the
  // network.
  Gate gate(gen);
  if (!gate) return false;
  FillSelector(SidePanel::搜索漫画组合框, pages);
  SetHint("共搜索 : " + ToText(total));
  tk::SetProperty(SidePanel::At(SidePanel::搜索漫画组合框), tk::kSelection, g_sitePage - 1);
  SetVisible(SidePanel::搜索漫画组合框, true);
  return true;
}

// Shows up to 12 items of a site page, starting at g_itemCursor. The lists are cleared and the
// cursor read in one gated block, then the page is fetched, and each tile is written under a gate
// of its own.
void LoadComicLetterPageFor(const Text& letter, int first, Generation gen) {
  listing::OpenBusyStrip(gen);
  int cursor;
  {
    Gate gate(gen);
    if (!gate) return;
    ClearCoverTiles();
    g_letter = letter;
    SetVisible(SidePanel::查看更新按钮, true);
    SetVisible(SidePanel::搜索漫画组合框, true);
    SetVisible(SidePanel::搜索漫画组合框1, false);
    {
      std::lock_guard<std::mutex> lists(g_sharedListsMutex);
      g_comicLinks = TextList();
      g_comicTitles = TextList();
      g_coverUrls = TextList();
    }
    // The cursor counts from 1; a caller's 0 (or anything below) starts the page.
    if (g_itemCursor < 1) g_itemCursor = 1;
    // The local copy fixes the starting item for this run; the global is written back only under
    // the gate, so an overtaken run cannot move it.
    cursor = g_itemCursor;
  }
  if (first == 1 && !FillComicPageSelectorFor(letter, gen)) return;
  Text page = FetchText(LetterPageUrl(letter, ToText(g_sitePage)));
  if (!listing::IsCurrent(gen)) return;
  Text section = TextBetween(page, "id=\"summary\">", "</ul> </div>", 0);
  Matches m = LetterPatterns().Find(section);
  // The tiles take items cursor, cursor + 1, ... while all three lists have them, at most 12.
  size_t firstItem = static_cast<size_t>(cursor) - 1;
  // The comparison guards the unsigned subtraction, which would wrap if the cursor lay past the
  // end. With cursor 13 and 20 complete items, firstItem is 12 and 8 tiles are filled; with 12
  // items or fewer, none.
  size_t tiles = m.Shortest() > firstItem ? std::min<size_t>(12, m.Shortest() - firstItem) : 0;
  TextList coverUrls;
  for (size_t k = 0; k < tiles; ++k) coverUrls.push_back(TrimSpaces(MatchGroup(m.covers[firstItem + k], 1)));
  CoverFetcher covers(coverUrls, gen);
  for (int n = 1; n <= static_cast<int>(tiles); ++n) {
    // Two indexes run side by side: the cursor picks the item on the site page, while n picks the
    // tile and the entry in coverUrls, which starts at 0 for the first item shown.
    size_t i = static_cast<size_t>(cursor) - 1;
    Text link = MatchGroup(m.links[i], 1);
    Text title = MatchGroup(m.titles[i], 1);
    // The cover is taken before the gate, so waiting for it does not hold up a newer listing.
    Bytes cover = ApplyPlaceholderRule(covers.Take(static_cast<size_t>(n) - 1));
    Gate gate(gen);
    if (!gate) return;
    AppendComicItem(link, title);
    listing::WriteTile(n, cover, title);
    ++cursor;
    // After each tile the global names the next unshown item: a run from 1 that fills 12 tiles
    // leaves it at 13.
    g_itemCursor = cursor;
  }
  listing::CloseBusyStrip(gen);
}

void SearchComicsFor(const Text& pageText, Generation gen) {
  listing::OpenBusyStrip(gen);
  Text keyword;
  {
    Gate gate(gen);
    if (!gate) return;
    ClearCoverTiles();
    SetVisible(SidePanel::查看更新按钮, true);
    SetVisible(SidePanel::搜索漫画组合框, false);
    SetVisible(SidePanel::搜索漫画组合框1, true);
    ReplaceComicLists();
    // Copied while the gate is held, so the request works on a fixed keyword.
    keyword = g_comicKeyword;
  }
  // The keyword is one query value, whatever it holds.
  Text page = FetchText(ComicSearchSiteRoot + "/index.aspx?key=" + EscapeUrlComponent(keyword) + "&PageIndex=" + pageText);
  if (!listing::IsCurrent(gen)) return;
  Text countText = TextBetween(page, "<span id=\"labDataCount\">", "</span>", 0);
  Text pagesText = TextBetween(page, "id=\"labPageCount\">", "</span>", 0);
  Text section = TextBetween(page, "<div class=\"dSHtm\">", "</div></div>", 0);
  {
    Gate gate(gen);
    if (!gate) return;
    double pages = TextToNumber(pagesText);
    // Limited while still a double to keep the cast in range. A missing or zero page count leaves
    // the selector empty.
    FillSelector(SidePanel::搜索漫画组合框1, pages >= 1 ? static_cast<long long>(std::min(pages, 1e9)) : 0);
    tk::SetProperty(SidePanel::At(SidePanel::搜索漫画组合框1), tk::kSelection,
                    static_cast<int>(TextToNumber(pageText)) - 1);
    SetHint("共搜索：" + countText);
  }
  Matches m = SearchPatterns().Find(section);
  size_t results = m.Shortest();
  TextList coverUrls;
  for (size_t i = 0; i < results; ++i) coverUrls.push_back(MatchGroup(m.covers[i], 1));
  CoverFetcher covers(coverUrls, gen);
  for (size_t i = 0; i < results; ++i) {
    Text link = "/comic/" + MatchGroup(m.links[i], 1) + "/";
    Text title = MatchGroup(m.titles[i], 1);
    Bytes cover = ApplyPlaceholderRule(covers.Take(i));
    Gate gate(gen);
    if (!gate) return;
    AppendComicItem(link, title);
    // Every result goes into the link and title lists, but only the first 12 have a tile. With 20
    // results the lists hold 20 entries and tiles 1 to 12 match entries 0 to 11.
    if (i < 12) listing::WriteTile(static_cast<int>(i) + 1, cover, title);
  }
  listing::CloseBusyStrip(gen);
}

void LoadTodayComicUpdatesFor(Generation gen) {
  // This reader also runs on the mode selector's worker: its writes go through Commit.
  listing::OpenBusyStrip(gen);
  // Commit runs the block only for a current generation and reports whether it did, so false takes
  // the place of the failed gate in the other readers.
  bool current = listing::Commit(gen, [] {
    ClearCoverTiles();
    SetLetterLabelsVisible(true);
    SetVisible(SidePanel::查看更新按钮, false);
    SetVisible(SidePanel::搜索漫画组合框, false);
    SetVisible(SidePanel::搜索漫画组合框1, false);
    ReplaceComicLists();
    SetHint("今日更新的漫画：");
  });
  if (!current) return;
  Text page = FetchText(ComicSiteRoot + "/");
  if (!listing::IsCurrent(gen)) return;
  Text section = TextBetween(page, "今天更新", "id=book_03>", 0);
  Matches m = TodayPatterns().Find(section);
  // Unlike the search reader, this one drops results beyond the twelfth altogether, so their
  // covers are not requested and the lists stay as long as the tiles.
  size_t tiles = std::min<size_t>(12, m.Shortest());
  TextList coverUrls;
  for (size_t i = 0; i < tiles; ++i) coverUrls.push_back(MatchGroup(m.covers[i], 1));
  CoverFetcher covers(coverUrls, gen);
  for (size_t i = 0; i < tiles; ++i) {
    Text link = MatchGroup(m.links[i], 1);
    Text title = MatchGroup(m.titles[i], 1);
    Bytes cover = ApplyPlaceholderRule(covers.Take(i));
    bool written = listing::Commit(gen, [&] {
      AppendComicItem(link, title);
      listing::WriteTile(static_cast<int>(i) + 1, cover, title);
    });
    // Leaves at the first refused write: a generation that has been overtaken does not become
    // current again.
    if (!written) return;
  }
  listing::CloseBusyStrip(gen);
}

}  // namespace

void LoadComicLetterPage(const Text& letter, int first) {
  if (!listing::ComicMode()) return;
  listing::Request([letter, first](Generation gen) { LoadComicLetterPageFor(letter, first, gen); });
}

// Runs under the current generation instead of starting a new one, so it does not overtake a
// listing in progress. Its two page requests are made on the calling thread.
void FillComicPageSelector(const Text& letter) { FillComicPageSelectorFor(letter, listing::Current()); }

void SearchComics(const Text& page) {
  // The box serves only as the test for an empty search; the keyword sent is g_comicKeyword, read
  // once the reader runs.
  if (listing::SearchBoxText().empty() || !listing::ComicMode()) return;
  listing::Request([page](Generation gen) { SearchComicsFor(page, gen); });
}

void LoadTodayComicUpdates() {
  listing::Request([](Generation gen) { LoadTodayComicUpdatesFor(gen); });
}

namespace {
std::atomic<int> g_runningWorkers{0};
bool StartWorker(ThreadRoutine routine, intptr_t argument) { return StartThread(routine, argument); }
// Atomic because it can be replaced through SetTodayUpdatesWorkerStarter while another thread is
// starting a worker.
std::atomic<WorkerStarter> g_workerStarter{&StartWorker};
}  // namespace

void StartTodayComicUpdatesWorker() {
  // The generation is taken on the caller's thread, so a listing started afterwards wins.
  Generation generation = listing::Begin();
  // Raised before the start, since the worker may finish and lower it before the starter returns.
  // A failed start takes it back below.
  ++g_runningWorkers;
  if (g_workerStarter.load()(TodayComicUpdatesThreadEntry, static_cast<intptr_t>(generation))) return;
  --g_runningWorkers;
  // No worker: the listing runs here rather than leave the busy strip of the listing it
  // overtook open.
  LoadTodayComicUpdates();
}

// A null starter restores the default, so the pointer called in StartTodayComicUpdatesWorker is
// never null.
void SetTodayUpdatesWorkerStarter(WorkerStarter starter) { g_workerStarter.store(starter ? starter : &StartWorker); }

// The argument is the generation itself, not a pointer, so there is nothing to free. The counter
// drops only after the listing has finished or given up.
void TodayComicUpdatesThreadEntry(intptr_t generation) {
  LoadTodayComicUpdatesFor(static_cast<Generation>(generation));
  --g_runningWorkers;
}

int RunningListingWorkers() { return g_runningWorkers.load(); }
