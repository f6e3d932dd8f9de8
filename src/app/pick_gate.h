// What the pick dialogs' workers share with the UI thread: one lock, and a generation number
// per dialog that each pick (a fresh dialog) advances. A worker writes into its dialog and
// into the shared lists only inside a PickGate that finds its generation still current and
// its dialog still loaded, so a worker of an older pick never writes into a newer dialog or
// touches a destroyed one.
#pragma once

#include <atomic>
#include <cstdint>

namespace pick {

using Generation = unsigned;

// One counter per dialog kind.
enum class Dialog { Comic, Animation };

// Starts a new pick of the dialog (call on the UI thread, before its worker starts): every
// older worker of that dialog stops writing.
Generation Begin(Dialog dialog);
Generation Current(Dialog dialog);

// The lock alone. On the UI thread the wait keeps answering the toolkit's cross-thread calls,
// so a worker that holds the lock while its write is carried out on the UI thread never
// deadlocks it. Re-entrant on one thread.
class Lock {
 public:
  Lock();
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

// The lock for one burst of writes; true while the generation is current and the dialog's
// window is loaded.
class Gate {
 public:
  Gate(Dialog dialog, Generation generation);
  explicit operator bool() const { return current_; }

 private:
  Lock lock_;
  bool current_ = false;
};

// Workers of the pick dialogs that have been started and not yet ended (tests and the
// benchmark wait for 0 before they tear anything down).
int RunningWorkers();
// StartThread counted in RunningWorkers; the routine calls WorkerEnded as its last step.
bool StartWorker(void (*routine)(intptr_t), intptr_t argument, void** outHandle = nullptr);
void WorkerEnded();

}  // namespace pick
