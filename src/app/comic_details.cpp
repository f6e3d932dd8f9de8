/*
 * Fetches a picked comic's detail page, cuts out its cover address, date and volumes, and shows
 * them in the pick dialog. ComicDetailsThreadEntry takes ownership of a heap job and runs
 * LoadComicDetails, which does both requests on the worker and then hands all dialog changes to
 * the UI thread as one block. A generation number ties each run to its pick, so late results are
 * discarded. The same number decides which run may close the shared thread handle, and that
 * bookkeeping belongs to the UI thread alone.
 */
#include <windows.h>  // before the text header, which takes FindText back from it

#include "app/comic_details.h"

#include <memory>

#include "app/listing.h"
#include "app/globals.h"
#include "app/http_request.h"
#include "app/pick_gate.h"
#include "app/windows/busy_strip.h"
#include "app/windows/comic_pick_dialog.h"
#include "runtime/regex/regex.h"
#include "runtime/thread/thread.h"
#include "runtime/toolkit/toolkit.h"

Text ComicIdOf(const Text& path) { return TextBetween(path, "/comic/", "/", 0); }

Text ComicDetailPath(const Text& id) {
  if (LeftOfText(id, 2) != "99") return "/comic/99" + id + "/";
  return "/comic/" + id + "/";
}

Text UpdateDateLabel(const Text& dateText) {
  TextList words = SplitText(dateText, " ");
  // Only the part before the first space is split, which drops the time of day. The fallback below
  // shows the whole text, time included.
  TextList pieces = SplitText(words.empty() ? Text() : words[0], "/");
  if (pieces.size() < 3) return "更新时间: " + dateText;
  return "更新时间: " + pieces[0] + "-" + pieces[1] + "-" + pieces[2];
}

Text VolumeNumberOf(const Text& link) {
  Regex digit;
  if (!RegexCompile(digit, "[0-9]")) return Text();
  Text number;
  // Five bytes reach the volume number but normally not the comic's id: "/comic/991001/vol-2/"
  // ends in "ol-2/", which gives "2" and then "02", while "vol-12/" gives "12". A number of five
  // or more digits would lose its leading ones.
  for (const Match& m : RegexFindAll(digit, RightOfText(link, 5))) number += MatchText(m);
  if (LengthOfText(number) == 1) number = "0" + number;
  return number;
}

ComicDetails ParseComicDetailPage(const Text& page) {
  ComicDetails d;
  d.coverAddress = TextBetween(page, "align=\"center\" ><img src=\"", "\"", 0);
  Text block = TextBetween(page, "<div class=\"vol\">", "</ul>", 0);
  d.dateLabel = UpdateDateLabel(TextBetween(page, "更新时间：", "</font>", 0));
  d.volumes = ParseVolumeBlock(block);
  return d;
}

namespace {

// The pick whose worker owns the handle kept in g_comicDetailThread (UI thread only).
pick::Generation g_handleOwner = 0;

}  // namespace

void DropComicDetailThreadHandle() {
  if (g_comicDetailThread) DropThreadHandle(g_comicDetailThread);
  // Cleared so that a second call finds nothing to close.
  g_comicDetailThread = nullptr;
}

void KeepComicDetailThreadHandle(unsigned generation) { g_handleOwner = generation; }

void ComicDetailsThreadEntry(intptr_t pick) {
  // Owns the job from here on, so it is freed on every way out. WorkerEnded is called for a null
  // job too.
  std::unique_ptr<ComicDetailJob> job(reinterpret_cast<ComicDetailJob*>(pick));
  if (job) LoadComicDetails(*job);
  pick::WorkerEnded();
}

void LoadComicDetails(const ComicDetailJob& job) {
  using namespace ComicPickDialog;
  Text page = ToText(HttpRequest(job.pageAddress));
  ComicDetails details = ParseComicDetailPage(page);
  // The cover address comes out of the page, so the two requests have to run one after the other.
  Bytes cover = ApplyPlaceholderRule(HttpRequest(details.coverAddress));

  // The block captures this function's locals by reference, so it has to finish before
  // LoadComicDetails returns.
  tk::RunOnUiThread([&] {
    // The handle is this run's own until a newer pick has dropped it.
    if (g_handleOwner == job.generation) DropComicDetailThreadHandle();
    // Overtaken by a newer pick, or the dialog is gone: nothing of this run is shown.
    if (!pick::IsCurrent(pick::Dialog::Comic, job.generation)) return;
    g_comicDetailPage = page;
    tk::SetProperty(At(标签1), tk::kCaption, details.dateLabel);
    tk::SetProperty(At(图片框1), tk::kPicture, cover);
    tk::ClearListItems(At(组合框1));
    TextList links;
    links.reserve(details.volumes.size());
    for (const VolumeEntry& v : details.volumes) {
      links.push_back(v.link);
      tk::AppendListItem(At(组合框1), v.title);
    }
    g_volumeLinks.swap(links);
    tk::SetProperty(At(图片框1), tk::kVisible, true);
    tk::SetProperty(At(标签1), tk::kVisible, true);
    // Added after the links are stored, so the combo has one entry more than g_volumeLinks: three
    // volumes give four entries, and entry k from 1 up belongs to link k - 1. Entry 0 repeats the
    // title of the first volume.
    tk::InsertListItem(At(组合框1), 0, "最新: " + tk::GetListItem(At(组合框1), 0));
    tk::SetProperty(At(组合框1), tk::kSelection, 0);
    if (tk::IsWindowLoaded(BusyStrip::kId)) tk::DestroyWindow(BusyStrip::kId);
    // Shown last, once every control has its content, so the dialog never appears half filled.
    tk::SetProperty(kWindow, tk::kVisible, true);
  });
}
