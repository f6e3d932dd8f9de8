#include "app/pick_gate.h"

#include <windows.h>

#include "app/windows/animation_pick_dialog.h"
#include "app/windows/comic_pick_dialog.h"
#include "runtime/thread/thread.h"
#include "runtime/toolkit/toolkit.h"

namespace pick {

namespace {

struct Section {
  CRITICAL_SECTION section;
  Section() { InitializeCriticalSection(&section); }
  ~Section() { DeleteCriticalSection(&section); }
};

Section& TheSection() {
  static Section s;
  return s;
}

std::atomic<Generation> g_generations[2];
std::atomic<int> g_runningWorkers{0};

std::atomic<Generation>& CounterOf(Dialog dialog) { return g_generations[dialog == Dialog::Comic ? 0 : 1]; }

int WindowOf(Dialog dialog) { return dialog == Dialog::Comic ? ComicPickDialog::kId : AnimationPickDialog::kId; }

void Enter() {
  CRITICAL_SECTION* section = &TheSection().section;
  if (!tk::OnUiThread()) {
    EnterCriticalSection(section);
    return;
  }
  while (!TryEnterCriticalSection(section)) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_SENDMESSAGE);
    MSG msg;
    // Delivers sent messages only: nothing posted is removed or dispatched here.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

}  // namespace

Generation Begin(Dialog dialog) {
  Lock lock;
  return ++CounterOf(dialog);
}

Generation Current(Dialog dialog) { return CounterOf(dialog).load(); }

Lock::Lock() { Enter(); }
Lock::~Lock() { LeaveCriticalSection(&TheSection().section); }

Gate::Gate(Dialog dialog, Generation generation) {
  current_ = CounterOf(dialog).load() == generation && tk::IsWindowLoaded(WindowOf(dialog));
}

int RunningWorkers() { return g_runningWorkers.load(); }

bool StartWorker(void (*routine)(intptr_t), intptr_t argument, void** outHandle) {
  ++g_runningWorkers;
  if (StartThread(routine, argument, outHandle)) return true;
  --g_runningWorkers;
  return false;
}

void WorkerEnded() { --g_runningWorkers; }

}  // namespace pick
