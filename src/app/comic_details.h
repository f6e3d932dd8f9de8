// The comic pick dialog's reader: the detail page of the picked comic (cover, update date,
// volume list) read on a worker thread, and the pieces of it that the View button turns into
// the reader's volume.
#pragma once

#include <cstdint>
#include <vector>

#include "app/page_cuts.h"
#include "runtime/text/text.h"

// The comic's id in a site path "/comic/<id>/".
Text ComicIdOf(const Text& path);
// The detail page's path for an id: "/comic/99" + id + "/" unless the id begins with "99".
Text ComicDetailPath(const Text& id);
// The label text for the page's date text ("2024/3/7 14:28:17" -> "更新时间: 2024-3-7");
// a date of fewer than three "/" pieces is shown as found.
Text UpdateDateLabel(const Text& dateText);

// VolumeEntry and ParseVolumeBlock (the volumes of the page's volume block, in page order, at
// most kMaxListEntries) come from app/page_cuts.h.
// The image folder's number of a volume link: the digits among its last five bytes, with a
// "0" in front of a single one; empty when there is none.
Text VolumeNumberOf(const Text& link);

// What the detail worker cuts out of one page.
struct ComicDetails {
  Text coverAddress;
  Text dateLabel;
  std::vector<VolumeEntry> volumes;
};
ComicDetails ParseComicDetailPage(const Text& page);

// The worker: the argument is the pick it belongs to (made by ComicPickDialog::OnCreated).
void ComicDetailsThreadEntry(intptr_t pick);

// Closes the worker's handle kept in g_comicDetailThread (once). UI thread.
void DropComicDetailThreadHandle();
// Names the pick whose worker's handle g_comicDetailThread now holds: that worker closes it
// when its result reaches the UI thread. UI thread.
void KeepComicDetailThreadHandle(unsigned generation);

// A pick in flight: what the worker needs, copied on the UI thread when the dialog opens.
struct ComicDetailJob {
  unsigned generation = 0;
  Text pageAddress;  // ComicSiteRoot + the detail path
};
// Reads the page (on the worker thread), then fills the dialog of the job's pick in one unit
// on the UI thread, only while that pick is current.
void LoadComicDetails(const ComicDetailJob& job);
