/*
 * Keeps one atomic counter per pick dialog, which Begin advances and IsCurrent compares, beside a
 * single count of running workers that both dialogs share.
 */
#include "app/pick_gate.h"

#include "app/windows/animation_pick_dialog.h"
#include "app/windows/comic_pick_dialog.h"
#include "runtime/thread/thread.h"
#include "runtime/toolkit/toolkit.h"

namespace pick {

namespace {

std::atomic<Generation> g_generations[2];
std::atomic<int> g_runningWorkers{0};

std::atomic<Generation>& CounterOf(Dialog dialog) { return g_generations[dialog == Dialog::Comic ? 0 : 1]; }

int WindowOf(Dialog dialog) { return dialog == Dialog::Comic ? ComicPickDialog::kId : AnimationPickDialog::kId; }

}  // namespace

Generation Begin(Dialog dialog) { return ++CounterOf(dialog); }

Generation Current(Dialog dialog) { return CounterOf(dialog).load(); }

bool IsCurrent(Dialog dialog, Generation generation) {
  return CounterOf(dialog).load() == generation && tk::IsWindowLoaded(WindowOf(dialog));
}

int RunningWorkers() { return g_runningWorkers.load(); }

bool StartWorker(void (*routine)(intptr_t), intptr_t argument, void** outHandle) {
  // Counted before the thread starts: a quick routine could otherwise reach WorkerEnded first and
  // take the count from 0 to -1.
  ++g_runningWorkers;
  if (StartThread(routine, argument, outHandle)) return true;
  // No routine will run to call WorkerEnded, so the count is taken back here.
  --g_runningWorkers;
  return false;
}

void WorkerEnded() { --g_runningWorkers; }

}  // namespace pick
