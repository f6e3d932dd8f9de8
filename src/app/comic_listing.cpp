// The comic listing readers and the machinery every listing reader shares.
#include "app/comic_listing.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <cmath>
#include <mutex>
#include <utility>

#include "app/globals.h"
#include "app/http_request.h"
#include "app/settings.h"
#include "app/windows/busy_strip.h"
#include "app/windows/side_panel.h"
#include "assets/assets.h"
#include "runtime/regex/regex.h"
#include "runtime/thread/thread.h"
#include "runtime/toolkit/toolkit.h"

// <windows.h> maps FindText to the common dialog's FindTextA; ours is the text service.
#undef FindText

// ======================================================================================
// The listing machinery.
// ======================================================================================
namespace listing {
namespace {

struct LockState {
  CRITICAL_SECTION section;
  LockState() { InitializeCriticalSection(&section); }
};

LockState& State() {
  static LockState state;  // lives until the process ends: worker threads may still use it
  return state;
}

std::atomic<Generation> g_generation{0};

// The UI thread must keep answering the toolkit's cross-thread calls while it waits: a
// worker holding the lock may be waiting for the UI thread to carry out its write.
void EnterListingLock() {
  CRITICAL_SECTION* cs = &State().section;
  if (!tk::OnUiThread()) {
    EnterCriticalSection(cs);
    return;
  }
  while (!TryEnterCriticalSection(cs)) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_SENDMESSAGE);
    MSG msg;
    // Delivers sent messages only: nothing posted is removed or dispatched here.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

void LeaveListingLock() { LeaveCriticalSection(&State().section); }

// A message-only window of the UI thread that runs a worker's burst of writes there, so no
// worker holds the listing lock while it waits for the UI thread.
constexpr UINT kRunCommit = WM_APP + 0x4C53;
HWND g_commitWindow = nullptr;

struct CommitJob {
  Generation generation;
  const std::function<void()>* writes;
  bool ran = false;
};

bool RunCommit(CommitJob& job);

LRESULT CALLBACK CommitWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunCommit) {
    RunCommit(*reinterpret_cast<CommitJob*>(lParam));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void EnsureCommitWindow() {
  if (g_commitWindow || !tk::OnUiThread()) return;
  WNDCLASSW wc = {};
  wc.lpfnWndProc = CommitWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"FablewickListingCommit";
  RegisterClassW(&wc);
  g_commitWindow = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                                   nullptr);
}

// Deferred UI-thread request (see Request); touched on the UI thread only.
int g_uiDepth = 0;
std::function<void()> g_pending;

}  // namespace

Generation Begin() {
  EnsureCommitWindow();
  EnterListingLock();
  Generation g = ++g_generation;
  LeaveListingLock();
  if (tk::OnUiThread()) g_pending = nullptr;
  return g;
}

Generation Current() { return g_generation.load(); }
bool IsCurrent(Generation generation) { return g_generation.load() == generation; }

Gate::Gate(Generation generation) {
  EnterListingLock();
  current_ = g_generation.load() == generation;
}
Gate::~Gate() { LeaveListingLock(); }

namespace {
bool RunCommit(CommitJob& job) {
  Gate gate(job.generation);
  if (gate) (*job.writes)();
  job.ran = static_cast<bool>(gate);
  return job.ran;
}
}  // namespace

bool Commit(Generation generation, const std::function<void()>& writes) {
  CommitJob job{generation, &writes};
  if (!tk::OnUiThread() && g_commitWindow) {
    // Runs on the UI thread; fails only when that window is gone (the program is ending).
    if (!SendMessageW(g_commitWindow, kRunCommit, 0, reinterpret_cast<LPARAM>(&job)) && !job.ran) return false;
    return job.ran;
  }
  return RunCommit(job);
}

Lock::Lock() { EnterListingLock(); }
Lock::~Lock() { LeaveListingLock(); }

void Request(std::function<void(Generation)> job) {
  Generation g = Begin();
  if (!tk::OnUiThread()) {
    job(g);
    return;
  }
  if (g_uiDepth > 0) {
    g_pending = [job = std::move(job), g] { job(g); };
    return;
  }
  ++g_uiDepth;
  job(g);
  while (g_pending) {
    std::function<void()> next = std::move(g_pending);
    g_pending = nullptr;
    next();
  }
  --g_uiDepth;
}

void OpenBusyStrip(Generation generation) {
  if (!IsCurrent(generation)) return;
  if (!tk::IsWindowLoaded(BusyStrip::kId)) tk::LoadWindow(BusyStrip::kId, SidePanel::kId, false);
}

void CloseBusyStrip(Generation generation) {
  Commit(generation, [] {
    if (tk::IsWindowLoaded(BusyStrip::kId)) tk::DestroyWindow(BusyStrip::kId);
  });
}

void WriteTile(int n, const Bytes& picture, const Text& caption) {
  tk::Ref box = tk::ControlByTag(SidePanel::kId, n).ref;
  tk::Ref edit = tk::ControlByTag(SidePanel::kId, 12 + n).ref;
  tk::SetProperty(box, tk::kPicture, picture);
  tk::SetProperty(edit, tk::kCaption, caption);
  tk::SetProperty(box, tk::kVisible, true);
}

bool ComicMode() { return tk::GetProperty(SidePanel::At(SidePanel::动漫组合框), tk::kSelection).AsInt() == 0; }

Text SearchBoxText() { return tk::GetProperty(SidePanel::At(SidePanel::搜索编辑框), tk::kCaption).AsText(); }

size_t Matches::Shortest() const { return std::min({links.size(), covers.size(), titles.size()}); }

Patterns::Patterns(const char* l, const char* c, const char* t) {
  RegexCompile(link, l);
  RegexCompile(cover, c);
  RegexCompile(title, t);
}

Matches Patterns::Find(const Text& section) const {
  return Matches{RegexFindAll(link, section), RegexFindAll(cover, section), RegexFindAll(title, section)};
}

void SetVisible(int sidePanelControl, bool visible) {
  tk::SetProperty(SidePanel::At(static_cast<SidePanel::Control>(sidePanelControl)), tk::kVisible, visible);
}

void SetHint(const Text& hint) { tk::SetProperty(SidePanel::At(SidePanel::副窗口提示标签), tk::kCaption, hint); }

}  // namespace listing

// ======================================================================================
// Shared helpers.
// ======================================================================================
bool IsSitePlaceholder(const Bytes& cover) {
  const Bytes& placeholder = SitePlaceholderPicture();
  return cover.size() == 17543 && cover == placeholder;
}

Bytes ApplyPlaceholderRule(Bytes cover) {
  if (IsSitePlaceholder(cover)) return DefaultCoverPicture();
  return cover;
}

void ClearCoverTiles() {
  for (int tag = 1; tag <= 12; ++tag) {
    tk::TaggedControl c = tk::ControlByTag(SidePanel::kId, tag);
    if (c.kind == tk::Kind::PictureBox) tk::SetProperty(c.ref, tk::kVisible, false);
  }
  for (int tag = 13; tag <= 24; ++tag) {
    tk::TaggedControl c = tk::ControlByTag(SidePanel::kId, tag);
    if (c.kind == tk::Kind::EditBox) tk::SetProperty(c.ref, tk::kCaption, Text());
  }
}

int ComicSelectorPageCount(long long total) {
  if (total < 13) return 1;
  double q = static_cast<double>(total) / 12.0;
  double whole = std::trunc(q);
  long long pages = std::fabs(q - whole) > 1e-7 ? static_cast<long long>(whole) + 1 : static_cast<long long>(whole);
  if (pages > kMaxSelectorEntries) pages = kMaxSelectorEntries;
  return static_cast<int>(pages);
}

ComicSelectorTarget ComicSelectorEntryTarget(int entry) {
  double e = 12.0 * entry - 12.0;
  int page = static_cast<int>(e / 24.0) + 1;
  double offset = 24.0 - (24.0 * page - e);
  int cursor = std::fabs(offset) > 1e-7 ? static_cast<int>(offset + 1) : 1;
  return ComicSelectorTarget{page, cursor};
}

namespace {

using listing::Gate;
using listing::Generation;
using listing::Matches;
using listing::Patterns;
using listing::SetHint;
using listing::SetVisible;

Text FetchText(const Text& url) { return ToText(HttpRequest(url)); }

// Downloads a listing's covers with HttpRequest a few at a time on helper threads while the
// reader writes the tiles in order, so the tile writes overlap the network instead of adding
// to it. The reader takes the covers in tile order; waiting on the UI thread keeps delivering
// events, as HttpRequest itself does between its reads. A helper of an overtaken listing
// starts no further download.
class CoverFetcher {
 public:
  static constexpr int kParallel = 4;

  CoverFetcher(TextList urls, Generation generation) : state_(std::make_shared<State>()) {
    State& s = *state_;
    s.urls = std::move(urls);
    s.results.resize(s.urls.size());
    s.ready.resize(s.urls.size(), false);
    s.generation = generation;
    s.event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    size_t helpers = s.event ? std::min<size_t>(kParallel, s.urls.size()) : 0;
    for (size_t k = 0; k < helpers; ++k) {
      {
        std::lock_guard<std::mutex> lock(s.mutex);
        ++s.helpersLeft;
      }
      auto* keep = new std::shared_ptr<State>(state_);
      if (!StartThread(Helper, reinterpret_cast<intptr_t>(keep))) {
        delete keep;
        std::lock_guard<std::mutex> lock(s.mutex);
        --s.helpersLeft;
      }
    }
  }
  CoverFetcher(const CoverFetcher&) = delete;
  CoverFetcher& operator=(const CoverFetcher&) = delete;

  // Cover i in tile order; empty when the listing was overtaken before it was fetched.
  Bytes Take(size_t i) {
    State& s = *state_;
    if (i >= s.urls.size()) return Bytes();
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.ready[i]) return std::move(s.results[i]);
        // Unclaimed with no helper left: overtaken, or no helper could start.
        if (s.helpersLeft == 0 && i >= s.next) break;
        ResetEvent(s.event);
      }
      if (tk::OnUiThread()) {
        MsgWaitForMultipleObjects(1, &s.event, FALSE, INFINITE, QS_ALLINPUT);
        tk::ProcessPendingEvents();
      } else {
        WaitForSingleObject(s.event, INFINITE);
      }
    }
    if (!listing::IsCurrent(s.generation)) return Bytes();
    return HttpRequest(s.urls[i]);
  }

 private:
  struct State {
    std::mutex mutex;
    TextList urls;
    std::vector<Bytes> results;
    std::vector<bool> ready;
    size_t next = 0;
    int helpersLeft = 0;
    Generation generation = 0;
    HANDLE event = nullptr;
    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
      if (event) CloseHandle(event);
    }
  };

  static void Helper(intptr_t argument) {
    std::unique_ptr<std::shared_ptr<State>> keep(reinterpret_cast<std::shared_ptr<State>*>(argument));
    State& s = **keep;
    for (;;) {
      size_t i;
      {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.next >= s.urls.size() || !listing::IsCurrent(s.generation)) break;
        i = s.next++;
      }
      Bytes cover = HttpRequest(s.urls[i]);
      std::lock_guard<std::mutex> lock(s.mutex);
      s.results[i] = std::move(cover);
      s.ready[i] = true;
      SetEvent(s.event);
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    --s.helpersLeft;
    SetEvent(s.event);
  }

  std::shared_ptr<State> state_;
};

const Patterns& LetterPatterns() {
  static const Patterns p("<h3><a href=\"(.*?)\"", "<img src=(.*?)alt", "</a><h3><a href=[\\s\\S]+?title=\"(.*?)\">");
  return p;
}
const Patterns& SearchPatterns() {
  static const Patterns p("<div><a target='_blank' href='[\\s\\S]+?comic/(.*?)'><img", "src='(.*?)'style",
                          "></a><br><a target='_blank'[\\s\\S]+?'>(.*?)</a><br>");
  return p;
}
const Patterns& TodayPatterns() {
  static const Patterns p("<div id=\"in11\"><a href=\"(.*?)\"", "src=\"(.*?)\"", "link01\">(.*?)</a>");
  return p;
}


void ReplaceComicLists() {
  std::lock_guard<std::mutex> lists(g_sharedListsMutex);
  g_comicLinks = TextList();
  g_comicTitles = TextList();
}

void AppendComicItem(const Text& link, const Text& title) {
  std::lock_guard<std::mutex> lists(g_sharedListsMutex);
  g_comicLinks.push_back(link);
  g_comicTitles.push_back(title);
}

void FillSelector(SidePanel::Control control, long long entries) {
  tk::Ref combo = SidePanel::At(control);
  tk::ClearListItems(combo);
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
  Gate gate(gen);
  if (!gate) return false;
  FillSelector(SidePanel::搜索漫画组合框, pages);
  SetHint("共搜索 : " + ToText(total));
  tk::SetProperty(SidePanel::At(SidePanel::搜索漫画组合框), tk::kSelection, g_sitePage - 1);
  SetVisible(SidePanel::搜索漫画组合框, true);
  return true;
}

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
    cursor = g_itemCursor;
  }
  if (first == 1 && !FillComicPageSelectorFor(letter, gen)) return;
  Text page = FetchText(LetterPageUrl(letter, ToText(g_sitePage)));
  if (!listing::IsCurrent(gen)) return;
  Text section = TextBetween(page, "id=\"summary\">", "</ul> </div>", 0);
  Matches m = LetterPatterns().Find(section);
  // The tiles take items cursor, cursor + 1, ... while all three lists have them, at most 12.
  size_t firstItem = static_cast<size_t>(cursor) - 1;
  size_t tiles = m.Shortest() > firstItem ? std::min<size_t>(12, m.Shortest() - firstItem) : 0;
  TextList coverUrls;
  for (size_t k = 0; k < tiles; ++k) coverUrls.push_back(TrimSpaces(MatchGroup(m.covers[firstItem + k], 1)));
  CoverFetcher covers(coverUrls, gen);
  for (int n = 1; n <= static_cast<int>(tiles); ++n) {
    size_t i = static_cast<size_t>(cursor) - 1;
    Text link = MatchGroup(m.links[i], 1);
    Text title = MatchGroup(m.titles[i], 1);
    Bytes cover = ApplyPlaceholderRule(covers.Take(static_cast<size_t>(n) - 1));
    Gate gate(gen);
    if (!gate) return;
    AppendComicItem(link, title);
    listing::WriteTile(n, cover, title);
    ++cursor;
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
    keyword = g_comicKeyword;
  }
  Text page = FetchText(ComicSearchSiteRoot + "/index.aspx?key=" + keyword + "&PageIndex=" + pageText);
  if (!listing::IsCurrent(gen)) return;
  Text countText = TextBetween(page, "<span id=\"labDataCount\">", "</span>", 0);
  Text pagesText = TextBetween(page, "id=\"labPageCount\">", "</span>", 0);
  Text section = TextBetween(page, "<div class=\"dSHtm\">", "</div></div>", 0);
  {
    Gate gate(gen);
    if (!gate) return;
    double pages = TextToNumber(pagesText);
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
    if (i < 12) listing::WriteTile(static_cast<int>(i) + 1, cover, title);
  }
  listing::CloseBusyStrip(gen);
}

void LoadTodayComicUpdatesFor(Generation gen) {
  // This reader also runs on the mode selector's worker: its writes go through Commit.
  listing::OpenBusyStrip(gen);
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
    if (!written) return;
  }
  listing::CloseBusyStrip(gen);
}

}  // namespace

void LoadComicLetterPage(const Text& letter, int first) {
  if (!listing::ComicMode()) return;
  listing::Request([letter, first](Generation gen) { LoadComicLetterPageFor(letter, first, gen); });
}

void FillComicPageSelector(const Text& letter) { FillComicPageSelectorFor(letter, listing::Current()); }

void SearchComics(const Text& page) {
  if (listing::SearchBoxText().empty() || !listing::ComicMode()) return;
  listing::Request([page](Generation gen) { SearchComicsFor(page, gen); });
}

void LoadTodayComicUpdates() {
  listing::Request([](Generation gen) { LoadTodayComicUpdatesFor(gen); });
}

namespace {
std::atomic<int> g_runningWorkers{0};
}

void StartTodayComicUpdatesWorker() {
  // The generation is taken on the caller's thread, so a listing started afterwards wins.
  Generation generation = listing::Begin();
  ++g_runningWorkers;
  if (!StartThread(TodayComicUpdatesThreadEntry, static_cast<intptr_t>(generation))) --g_runningWorkers;
}

void TodayComicUpdatesThreadEntry(intptr_t generation) {
  LoadTodayComicUpdatesFor(static_cast<Generation>(generation));
  --g_runningWorkers;
}

int RunningListingWorkers() { return g_runningWorkers.load(); }
