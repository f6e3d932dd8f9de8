// The animation listing readers: the page is read on the calling thread, each tile's cover
// on its own worker thread.
#include "app/animation_listing.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "app/listing.h"
#include "app/globals.h"
#include "app/http_request.h"
#include "app/settings.h"
#include "app/windows/side_panel.h"
#include "assets/assets.h"
#include "runtime/download/download.h"
#include "runtime/regex/regex.h"
#include "runtime/text/url_escape.h"
#include "runtime/thread/thread.h"
#include "runtime/toolkit/toolkit.h"

namespace {

using listing::Gate;
using listing::Generation;
using listing::Patterns;
using listing::SetHint;
using listing::SetVisible;

// LayOutTiles raises this before each start and TileCoverThreadEntry lowers it as its last step,
// so zero means that no started job is still in use.
std::atomic<int> g_runningCoverThreads{0};

// Allocated by LayOutTiles and passed to the thread as an integer. A thread that has started owns
// its job and deletes it; n is the tile number from 1, which is also the tag of the picture
// control.
struct CoverJob {
  int n;
  Text address;
  Generation generation;
};

// The three patterns give links, covers and titles, in that order. Each one is matched over the
// section separately and the results are paired by index alone, so a pattern that matched one
// extra or one missing place would shift every later pairing. The static is built once, on the
// first call.
const Patterns& LetterPatterns() {
  static const Patterns p("<dl><dt><a href=\"(.*?)\"", "<img src=\"(.*?)\"",
                          "<dl><dt><a href=\"[\\s\\S]+?\" title=\"(.*?)\" target=");
  return p;
}
const Patterns& SearchPatterns() {
  static const Patterns p("<p><em><a href=\"(.*?)\"", "<img src=\"(.*?)\"", "<p><em><a href=[\\s\\S]+?title=\"(.*?)\"");
  return p;
}
const Patterns& LatestPatterns() {
  static const Patterns p("<p><em><a href=\"(.*?)\"", "<img src=\"(.*?)\"",
                          "<p><em><a href=[\\s\\S]+?title=\"(.*?)\"><img");
  return p;
}


// Fills the combo with 1, 2, 3 and so on up to the last page number, then selects the first entry
// and shows it. A last page below 1 leaves the combo empty but visible.
void FillSelector(SidePanel::Control control, double last) {
  tk::Ref combo = SidePanel::At(control);
  tk::ClearListItems(combo);
  // The cap is applied while the value is still a double, so a huge number read from the page
  // cannot overflow the cast. A fractional 7.9 gives 7 entries.
  long long entries = last >= 1 ? static_cast<long long>(std::min<double>(last, kMaxSelectorEntries)) : 0;
  for (long long k = 1; k <= entries; ++k) tk::AppendListItem(combo, ToText(k));
  tk::SetProperty(combo, tk::kSelection, 0);
  tk::SetProperty(combo, tk::kVisible, true);
}

// Only Search changes what LayOutTiles does: its titles go through CleanSearchTitle. Letter and
// Latest are handled alike.
enum class Kind { Letter, Search, Latest };

// The start of a listing: busy strip, tiles cleared, the three lists replaced. False when
// a newer listing has already started.
bool StartListing(Generation gen) {
  listing::OpenBusyStrip(gen);
  Gate gate(gen);
  if (!gate) return false;
  ClearCoverTiles();
  // The gate is taken first and the list mutex second, here as in LayOutTiles. Keep that order,
  // since the reverse in one place could deadlock.
  std::lock_guard<std::mutex> lists(g_sharedListsMutex);
  g_animationLinks = TextList();
  g_animationTitles = TextList();
  g_coverUrls = TextList();
  return true;
}

// Fills the tiles from the matches and starts one cover thread per tile. False when a newer
// listing overtook this one.
bool LayOutTiles(const MatchList& links, const MatchList& covers, const MatchList& titles, Kind kind,
                 Generation gen) {
  g_coverThreadLock = CreateLock();
  int started = 0;
  bool current = true;
  for (int n = 1; n <= 12 && started < 12; ++n) {
    size_t i = static_cast<size_t>(n) - 1;
    // Stops at the shortest of the three lists: with 12 links, 12 covers and 9 titles, nine tiles
    // are filled and the rest stay cleared.
    if (links.size() <= i || covers.size() <= i || titles.size() <= i) break;
    Text link = AnimationSiteRoot + MatchGroup(links[i], 1);
    Text title = MatchGroup(titles[i], 1);
    if (kind == Kind::Search) title = CleanSearchTitle(title);
    Text cover = MatchGroup(covers[i], 1);
    // Checked again for every tile, because a newer listing can start between two of them. Tiles
    // and list entries already written are left for that listing's own clearing.
    Gate gate(gen);
    if (!gate) {
      current = false;
      break;
    }
    {
      // The three lists grow together under one lock, so a reader holding the mutex finds the same
      // index in all of them belonging to the same tile.
      std::lock_guard<std::mutex> lists(g_sharedListsMutex);
      g_animationLinks.push_back(link);
      g_animationTitles.push_back(title);
      g_coverUrls.push_back(cover);
    }
    EnterLock(g_coverThreadLock);
    ++started;
    LeaveLock(g_coverThreadLock);
    // The default picture goes in before the thread starts, so it never overwrites the cover.
    listing::WriteTile(n, DefaultCoverPicture(), title);
    auto* job = new CoverJob{n, cover, gen};
    // Counted before the start: a quick thread could otherwise lower the counter before it was
    // raised, and it would pass through -1.
    ++g_runningCoverThreads;
    // When no thread starts, nobody else will free the job or lower the counter, so both are
    // undone here. The tile then keeps the default picture and the listing goes on.
    if (!StartThread(TileCoverThreadEntry, reinterpret_cast<intptr_t>(job))) {
      --g_runningCoverThreads;
      delete job;
    }
  }
  DeleteLock(g_coverThreadLock);
  g_coverThreadLock = nullptr;
  return current;
}

// Each gate covers only a short block of interface changes and is released before the page is
// fetched. Whatever was true before the request must therefore be checked again after it, which is
// why the generation is tested so often.
void LoadAnimationLetterPageFor(const Text& letter, int first, Generation gen) {
  if (!StartListing(gen)) return;
  {
    Gate gate(gen);
    if (!gate) return;
    g_letter = letter;
    SetVisible(SidePanel::查看更新按钮, false);
    SetVisible(SidePanel::搜索漫画组合框1, false);
    SetHint("首字母" + letter + "动画片");
  }
  Text page = ToText(HttpRequest(AnimationSiteRoot + "/donghua/" + letter + "/" + ToText(g_sitePage) + ".html"));
  if (!listing::IsCurrent(gen)) return;
  Text section = TextBetween(page, "首字母" + letter + "动画列表</a>", "<div id=\"list_border\">", 0);
  const Patterns& p = LetterPatterns();
  auto [links, covers, titles] = p.Find(section);
  // Only the first request for a letter fills the selector. Its length is the page number in the
  // link that follows the "下一页" one on the fetched page.
  if (first == 1) {
    Gate gate(gen);
    if (!gate) return;
    FillSelector(SidePanel::搜索漫画组合框,
                 TextToNumber(TextBetween(page, "下一页</a><a href=\"/donghua/" + letter + "/", ".html", 1)));
  }
  // An overtaken run returns without reaching CloseBusyStrip, here as at the earlier checks; the
  // strip is left to the newer listing.
  if (!LayOutTiles(links, covers, titles, Kind::Letter, gen)) return;
  {
    Gate gate(gen);
    if (!gate) return;
    SetVisible(SidePanel::查看更新按钮, true);
  }
  // LayOutTiles does not wait for its cover threads, so the strip can close while covers are still
  // arriving.
  listing::CloseBusyStrip(gen);
}

void SearchAnimationsFor(const Text& pageText, int first, Generation gen) {
  if (!StartListing(gen)) return;
  Text keyword;
  {
    Gate gate(gen);
    if (!gate) return;
    SetVisible(SidePanel::搜索漫画组合框, false);
    SetHint("搜索出的动画片：");
    // Copied inside the gate, so the request address and the marker cut from the page below use
    // the same keyword even if the global changes during the fetch.
    keyword = g_animationKeyword;
  }
  // The keyword is one path segment, whatever it holds; the page names it as typed.
  Text page = ToText(HttpRequest(AnimationSiteRoot + "/so/" + pageText + "/" + EscapeUrlComponent(keyword) + "/"));
  if (!listing::IsCurrent(gen)) return;
  Text section = TextBetween(page, "动画搜索结果", "漫画搜索结果", 0);
  const Patterns& p = SearchPatterns();
  auto [links, covers, titles] = p.Find(section);
  if (first == 1) {
    Gate gate(gen);
    if (!gate) return;
    // The last page number sits between "/so/" and the raw keyword in the link after "下一页". The
    // escaped form used for the request would not serve as the end marker here.
    FillSelector(SidePanel::搜索漫画组合框1, TextToNumber(TextBetween(page, "下一页</a><a href=\"/so/", "/" + keyword, 0)));
  }
  if (!LayOutTiles(links, covers, titles, Kind::Search, gen)) return;
  {
    Gate gate(gen);
    if (!gate) return;
    SetVisible(SidePanel::查看更新按钮, true);
  }
  listing::CloseBusyStrip(gen);
}

// The front page is a single list, so both page selectors are hidden and no page number is read.
// The update button stays hidden afterwards, unlike in the other two readers, which show it again.
void LoadLatestAnimationUpdatesFor(Generation gen) {
  if (!StartListing(gen)) return;
  {
    Gate gate(gen);
    if (!gate) return;
    SetVisible(SidePanel::查看更新按钮, false);
    SetVisible(SidePanel::搜索漫画组合框, false);
    SetVisible(SidePanel::搜索漫画组合框1, false);
    SetHint("最新更新动画片:");
  }
  Text page = ToText(HttpRequest(AnimationSiteRoot + "/"));
  if (!listing::IsCurrent(gen)) return;
  Text section = TextBetween(page, "最近更新动画片", "<div id=\"home_ar\">", 0);
  const Patterns& p = LatestPatterns();
  auto [links, covers, titles] = p.Find(section);
  if (!LayOutTiles(links, covers, titles, Kind::Latest, gen)) return;
  listing::CloseBusyStrip(gen);
}

}  // namespace

// Splits at the marker and joins the non-empty pieces, once for each tag. "<strong>海</strong>贼"
// first becomes "海</strong>贼", then "海贼".
Text CleanSearchTitle(const Text& title) {
  auto joinWithout = [](const Text& text, const Text& marker) {
    Text joined;
    for (const Text& piece : SplitText(text, marker))
      if (!piece.empty()) joined += piece;
    return joined;
  };
  Text cleaned = joinWithout(joinWithout(title, "<strong>"), "</strong>");
  return cleaned.empty() ? Text("无") : cleaned;
}

// The letter is captured by value, so the reader does not depend on the caller's string still
// existing when it runs.
void LoadAnimationLetterPage(const Text& letter, int first) {
  listing::Request([letter, first](Generation gen) { LoadAnimationLetterPageFor(letter, first, gen); });
}

void SearchAnimations(const Text& page, int first) {
  // The box is only tested for being empty. The text searched for is g_animationKeyword, which the
  // caller must have set beforehand.
  if (listing::SearchBoxText().empty() || listing::ComicMode()) return;
  listing::Request([page, first](Generation gen) { SearchAnimationsFor(page, first, gen); });
}

void LoadLatestAnimationUpdates() {
  listing::Request([](Generation gen) { LoadLatestAnimationUpdatesFor(gen); });
}

void TileCoverThreadEntry(intptr_t argument) {
  auto* job = reinterpret_cast<CoverJob*>(argument);
  // A null argument does no work but still reaches the decrement below, so each call must be
  // matched by one earlier increment.
  if (job) {
    LoadTileCover(job->n, job->address, job->generation);
    delete job;
  }
  --g_runningCoverThreads;
}

void LoadTileCover(int n, const Text& coverAddress, unsigned generation) {
  if (n < 1 || n > 12) return;
  if (!listing::IsCurrent(generation)) return;  // overtaken before it began: fetch nothing
  Bytes cover = DownloadBytes(coverAddress);
  // The download may take long, so the generation is judged again at the moment of writing. The
  // early test above only saves a useless request.
  listing::Commit(generation, [&] { tk::SetProperty(tk::ControlByTag(SidePanel::kId, n).ref, tk::kPicture, cover); });
}

int RunningCoverThreads() { return g_runningCoverThreads.load(); }
