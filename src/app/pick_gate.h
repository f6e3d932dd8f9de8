// What the pick dialogs' workers share with the UI thread: a generation number per dialog
// that each pick (a fresh dialog) and each dialog's end advance. A worker fetches and parses
// on its own thread, then hands all of its writes to the UI thread as one unit
// (tk::RunOnUiThread) that first asks IsCurrent: a worker of an older pick, or of a dialog
// that has gone, writes nothing, and no other event runs between the unit's writes, so a
// dialog never shows rows of two picks.
#pragma once

#include <atomic>
#include <cstdint>

namespace pick {

using Generation = unsigned;

// One counter per dialog kind.
enum class Dialog { Comic, Animation };

// Starts a new pick of the dialog, or ends the current one (the dialog about to be
// destroyed): every older worker of that dialog stops writing. UI thread.
Generation Begin(Dialog dialog);
Generation Current(Dialog dialog);
// True while the generation is the dialog's current one and its window is loaded. Asked on
// the UI thread, inside the unit that then writes.
bool IsCurrent(Dialog dialog, Generation generation);

// Workers of the pick dialogs that have been started and not yet ended (tests and the
// benchmark wait for 0 before they tear anything down).
int RunningWorkers();
// StartThread counted in RunningWorkers; the routine calls WorkerEnded as its last step.
bool StartWorker(void (*routine)(intptr_t), intptr_t argument, void** outHandle = nullptr);
void WorkerEnded();

}  // namespace pick
