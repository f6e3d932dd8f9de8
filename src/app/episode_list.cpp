#include "app/episode_list.h"

#include <memory>

#include "app/globals.h"
#include "app/http_request.h"
#include "app/page_cuts.h"
#include "app/pick_gate.h"
#include "app/settings.h"
#include "app/windows/animation_pick_dialog.h"
#include "app/windows/busy_strip.h"
#include "app/windows/player_window.h"
#include "assets/assets.h"
#include "runtime/regex/regex.h"
#include "runtime/thread/thread.h"
#include "runtime/toolkit/toolkit.h"

namespace {

// Each player window's life has its own number: a fetch that returns into another player
// (a View pressed meanwhile) leaves that one alone.
unsigned g_playerLife = 0;

}  // namespace

EpisodeRows ParseEpisodeBlock(const Text& block) {
  EpisodeRows out;
  Regex linkPattern, namePattern;
  if (!RegexCompile(linkPattern, "href=\"(.*?)\">") || !RegexCompile(namePattern, "href=\"[\\s\\S]+?\">(.*?)<\\/a>"))
    return out;
  MatchList links = RegexFindAll(linkPattern, block);
  MatchList names = RegexFindAll(namePattern, block);
  // The walk stops once the list is full.
  const size_t cap = kMaxListEntries;
  for (size_t i = 0; i < links.size() && i < names.size() && out.rows.size() < cap; ++i) {
    TextList pieces = SplitText(MatchGroup(names[i], 1), ".");
    Text row;
    if (pieces.size() == 2) {
      row = pieces[1];
    } else if (pieces.size() <= 1) {
      row = MatchGroup(names[i], 1);
    } else {
      continue;
    }
    out.rows.push_back(row);
    out.links.push_back(MatchGroup(links[i], 1));
  }
  return out;
}

Text LatestEpisodeRow(const Text& title, const TextList& rows) {
  // The index is zero-based, so 5 is the sixth row; with only five rows 5 < 5 fails and the result
  // is empty.
  size_t row = title == "死神" ? 5 : 0;
  return row < rows.size() ? rows[row] : Text();
}

namespace {

// The pick whose worker owns the handle kept in g_episodeListThread (UI thread only).
pick::Generation g_handleOwner = 0;

}  // namespace

void DropEpisodeListThreadHandle() {
  if (g_episodeListThread) DropThreadHandle(g_episodeListThread);
  // The null makes a second call do nothing, so the handle is closed once.
  g_episodeListThread = nullptr;
}

void KeepEpisodeListThreadHandle(unsigned generation) { g_handleOwner = generation; }

void EpisodeListThreadEntry(intptr_t job) {
  // Ownership is taken before any work, so the job is freed when this function ends.
  std::unique_ptr<EpisodeListJob> owned(reinterpret_cast<EpisodeListJob*>(job));
  if (owned) LoadEpisodeList(*owned);
  pick::WorkerEnded();
}

void EpisodeCoverThreadEntry(intptr_t job) {
  std::unique_ptr<EpisodeCoverJob> owned(reinterpret_cast<EpisodeCoverJob*>(job));
  if (owned) LoadEpisodeCover(*owned);
  pick::WorkerEnded();
}

void LoadEpisodeList(const EpisodeListJob& job) {
  using namespace AnimationPickDialog;
  const pick::Dialog dialog = pick::Dialog::Animation;
  Text page = ToText(HttpRequest(job.pageAddress));
  Text coverAddress = TextBetween(page, "<dt><img src=\"", "\"", 0);
  Text label = "更新时间: " + TextBetween(page, "更新时间：", "</h4>", 0);
  EpisodeRows episodes = ParseEpisodeBlock(TextBetween(page, "<div id=\"info_d\"><p>", "</script>", 0));
  Text latest = LatestEpisodeRow(job.title, episodes.rows);

  // The block reads this function's locals by reference, so they must stay alive until it has run.
  tk::RunOnUiThread([&] {
    // The handle is this run's own until a newer pick has dropped it.
    if (g_handleOwner == job.generation) DropEpisodeListThreadHandle();
    // This test comes after the handle is dropped: an outdated worker must still close a handle it
    // owns, but may not touch the dialog.
    if (!pick::IsCurrent(dialog, job.generation)) return;
    if (!page.empty()) {
      tk::SetProperty(At(图片框1), tk::kPicture, DefaultCoverPicture());
      g_episodeCoverUrl = coverAddress;
      // The started worker owns the cover job; when none starts, it is deleted here.
      auto* cover = new EpisodeCoverJob{job.generation, coverAddress};
      if (!pick::StartWorker(EpisodeCoverThreadEntry, reinterpret_cast<intptr_t>(cover))) delete cover;
      tk::SetProperty(At(标签1), tk::kCaption, label);
      // Rows and links change together, so a View never pairs a row with another's link.
      g_episodeLinks = episodes.links;
      for (const Text& row : episodes.rows) tk::AppendListItem(At(组合框1), row);
      // The added first entry shifts the box by one against g_episodeLinks: in a box that was
      // empty before, entry 1 belongs to link index 0.
      tk::InsertListItem(At(组合框1), 0, "最新 : " + latest);
      tk::SetProperty(At(组合框1), tk::kSelection, 0);
    }
    // This also runs for an empty page, so a failed download does not leave the busy strip up.
    if (tk::IsWindowLoaded(BusyStrip::kId)) tk::DestroyWindow(BusyStrip::kId);
    tk::SetProperty(At(图片框1), tk::kVisible, true);
    tk::SetProperty(At(标签1), tk::kVisible, true);
  });
}

void LoadEpisodeCover(const EpisodeCoverJob& job) {
  Bytes bytes = HttpRequest(job.coverAddress);
  tk::RunOnUiThread([&] {
    if (pick::IsCurrent(pick::Dialog::Animation, job.generation))
      tk::SetProperty(AnimationPickDialog::At(AnimationPickDialog::图片框1), tk::kPicture, bytes);
  });
}

Text EpisodeVideoId(const Text& episodePage) { return TextBetween(episodePage, "player('", "',", 0); }

Text EmbeddedPlayerAddress(const Text& videoId) {
  return VideoPlayerRoot + "/player.php/partnerid/" + VideoPartnerId + "/sid/" + videoId + "/v.swf";
}

void LoadEmbeddedPlayer() {
  // Taking a new number before the request makes an older call, still waiting in its own
  // HttpRequest, fail the comparison below.
  unsigned life = ++g_playerLife;
  Text page = ToText(HttpRequest(g_pickedAnimationUrl));
  if (life != g_playerLife || !tk::IsWindowLoaded(PlayerWindow::kId)) return;
  tk::SetProperty(PlayerWindow::At(PlayerWindow::超文本浏览框1), tk::kAddress, EmbeddedPlayerAddress(EpisodeVideoId(page)));
}
