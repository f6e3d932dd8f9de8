// What every listing reader of the side panel shares: the newest-listing-wins machinery
// (generations, gates, commits on the UI thread, the deferred request), cover fetching, the tile
// writes, ClearCoverTiles and the placeholder rule. The comic and animation readers stand on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "runtime/regex/regex.h"
#include "runtime/text/text.h"

// ---- the placeholder rule (the comic pick dialog applies it too) ----
// True when the bytes are exactly the comic site's "no cover" picture.
bool IsSitePlaceholder(const Bytes& cover);
// The built-in default cover in place of the site's placeholder; every other download as it is.
Bytes ApplyPlaceholderRule(Bytes cover);

// Hides the twelve tile pictures and empties their captions (pictures stay set).
void ClearCoverTiles();
// Page selectors never get more entries than this: a page that names an absurd page count
// must not make the program append millions of entries.
inline constexpr int kMaxSelectorEntries = 1000;

// ---- what the listing readers share ----
// Each listing carries a generation number; a listing that has been overtaken by a newer one
// (on any thread) writes no tile, list, selector or hint and leaves the busy strip to the
// newer one. All such writes happen inside a Gate, so two listings never write at once and a
// tile click never sees a half-replaced list.
namespace listing {

using Generation = unsigned;

// Starts a new listing: every older one stops writing. Also drops a deferred request.
Generation Begin();
Generation Current();
bool IsCurrent(Generation generation);

// Holds the listing lock for one burst of writes; true while the generation is current.
// On the UI thread the wait keeps answering the toolkit's cross-thread calls, so a worker
// that holds the lock while its write is carried out on the UI thread never deadlocks it.
class Gate {
 public:
  explicit Gate(Generation generation);
  ~Gate();
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;
  explicit operator bool() const { return current_; }

 private:
  bool current_ = false;
};

// The lock alone (for readers of the lists, such as a tile click).
class Lock {
 public:
  Lock();
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

// Runs the writes on the UI thread inside a Gate when the generation is current (a worker
// waits until they are done); true when they ran.
bool Commit(Generation generation, const std::function<void()>& writes);

// Runs a listing job with a fresh generation. On the UI thread, a request made while another
// listing is still running there (HttpRequest delivers events while it reads) is not nested:
// the running one is overtaken at once and the newest request runs when it has unwound, so
// a burst of clicks costs one stack level, not one per click.
void Request(std::function<void(Generation)> job);

// Busy strip: loaded modeless over the side panel unless it is loaded already; closed by the
// listing that is current when it ends.
void OpenBusyStrip(Generation generation);
void CloseBusyStrip(Generation generation);

// A listing's three find-all patterns (links, covers, titles), compiled once per process.
struct Matches {
  MatchList links, covers, titles;
  size_t Shortest() const;
};
struct Patterns {
  Regex link, cover, title;
  Patterns(const char* l, const char* c, const char* t);
  Matches Find(const Text& section) const;
};

// Side-panel writes every reader makes: a control's visibility, the hint line.
void SetVisible(int sidePanelControl, bool visible);
void SetHint(const Text& hint);

// Tile n (1..12): picture, caption, then the picture box shown. Call inside a Gate.
void WriteTile(int n, const Bytes& picture, const Text& caption);
// The mode selector: true for comics (selection 0).
bool ComicMode();
// The text of the search box.
Text SearchBoxText();

// Downloads a listing's covers with HttpRequest a few at a time on helper threads while the
// reader writes the tiles in order, so the tile writes overlap the network instead of adding
// to it. The reader takes the covers in tile order; waiting on the UI thread keeps delivering
// events, as HttpRequest itself does between its reads. A helper of an overtaken listing
// starts no further download.
class CoverFetcher {
 public:
  static constexpr int kParallel = 4;

  CoverFetcher(TextList urls, Generation generation);
  CoverFetcher(const CoverFetcher&) = delete;
  CoverFetcher& operator=(const CoverFetcher&) = delete;

  // Cover i in tile order; empty when the listing was overtaken before it was fetched.
  Bytes Take(size_t i);

 private:
  struct State;
  static void Helper(intptr_t argument);
  std::shared_ptr<State> state_;
};

}  // namespace listing
