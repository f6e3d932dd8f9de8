// The animation pick dialog's readers: the title page's episode list and cover (each on its
// own worker thread), and the player's embedded address.
#pragma once

#include <cstdint>

#include "runtime/text/text.h"

// The kept episodes of a title page's episode block, rows and links aligned.
struct EpisodeRows {
  TextList rows;   // the row texts, in page order
  TextList links;  // link k belongs to row k
};
// Names of one dot keep their second piece, names without a dot stay whole, names of two
// dots or more are dropped with their links. At most kMaxListEntries rows (app/page_cuts.h),
// the first ones kept.
EpisodeRows ParseEpisodeBlock(const Text& block);
// The row that names the latest episode: the sixth kept one for "死神", else the first;
// empty when there is no such row.
Text LatestEpisodeRow(const Text& title, const TextList& rows);

// What the list worker needs, copied on the UI thread when the dialog opens.
struct EpisodeListJob {
  unsigned generation = 0;
  Text pageAddress;  // g_pickedAnimationUrl at the pick
  Text title;        // g_pickedAnimationTitle at the pick
};
void EpisodeListThreadEntry(intptr_t job);
// Reads the title page (on the worker thread), then fills the dialog of the job's pick in one
// unit on the UI thread, only while that pick is current.
void LoadEpisodeList(const EpisodeListJob& job);

struct EpisodeCoverJob {
  unsigned generation = 0;
  Text coverAddress;
};
void EpisodeCoverThreadEntry(intptr_t job);
void LoadEpisodeCover(const EpisodeCoverJob& job);

// Closes the list worker's handle kept in g_episodeListThread (once). UI thread.
void DropEpisodeListThreadHandle();
// Names the pick whose list worker's handle g_episodeListThread now holds: that worker
// closes it when its result reaches the UI thread. UI thread.
void KeepEpisodeListThreadHandle(unsigned generation);

// The video id of an episode page ("player('<id>',").
Text EpisodeVideoId(const Text& episodePage);
// VideoPlayerRoot + "/player.php/partnerid/" + VideoPartnerId + "/sid/" + id + "/v.swf".
Text EmbeddedPlayerAddress(const Text& videoId);
// Reads g_pickedAnimationUrl and points the player's view at the embedded player.
void LoadEmbeddedPlayer();
