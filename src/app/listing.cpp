// The machinery every listing reader shares: generations, gates, commits on the UI thread,
// the deferred request, cover fetching, tile writes and the placeholder rule.
#include "app/listing.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "app/http_request.h"
#include "app/windows/busy_strip.h"
#include "app/windows/side_panel.h"
#include "assets/assets.h"
#include "runtime/regex/regex.h"
#include "runtime/thread/thread.h"
#include "runtime/toolkit/toolkit.h"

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

// Deferred UI-thread request (see Request); touched on the UI thread only.
int g_uiDepth = 0;
std::function<void()> g_pending;

}  // namespace

Generation Begin() {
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

// The writes run on the UI thread, so no worker holds the listing lock while it waits there.
bool Commit(Generation generation, const std::function<void()>& writes) {
  bool ran = false;
  tk::RunOnUiThread([&] {
    Gate gate(generation);
    if (gate) writes();
    ran = static_cast<bool>(gate);
  });
  return ran;
}

Lock::Lock() { EnterListingLock(); }
Lock::~Lock() { LeaveListingLock(); }

namespace {
// A listing's fetches on the UI thread are abandoned the moment a newer listing begins.
void RunUntilOvertaken(const std::function<void(Generation)>& job, Generation g) {
  AbandonWhen scope([g] { return !IsCurrent(g); });
  job(g);
}
}  // namespace

void Request(std::function<void(Generation)> job) {
  Generation g = Begin();
  if (!tk::OnUiThread()) {
    job(g);
    return;
  }
  if (g_uiDepth > 0) {
    // The running listing's fetch, now overtaken, returns as soon as this handler does.
    g_pending = [job = std::move(job), g] { RunUntilOvertaken(job, g); };
    return;
  }
  ++g_uiDepth;
  RunUntilOvertaken(job, g);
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

// ---- cover fetching ----

struct CoverFetcher::State {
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

CoverFetcher::CoverFetcher(TextList urls, Generation generation) : state_(std::make_shared<State>()) {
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

Bytes CoverFetcher::Take(size_t i) {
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
      // Overtaken while a helper still waits for this cover: the newer listing goes first.
      if (!IsCurrent(s.generation)) return Bytes();
      MsgWaitForMultipleObjects(1, &s.event, FALSE, INFINITE, QS_ALLINPUT);
      ProcessPendingEventsOutsideScopes();
    } else {
      WaitForSingleObject(s.event, INFINITE);
    }
  }
  if (!IsCurrent(s.generation)) return Bytes();
  return HttpRequest(s.urls[i]);
}

void CoverFetcher::Helper(intptr_t argument) {
  std::unique_ptr<std::shared_ptr<State>> keep(reinterpret_cast<std::shared_ptr<State>*>(argument));
  State& s = **keep;
  for (;;) {
    size_t i;
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      if (s.next >= s.urls.size() || !IsCurrent(s.generation)) break;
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

