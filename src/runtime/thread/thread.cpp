// Threads and locks over the Win32 kernel objects. Locks are critical sections on the heap;
// every handle we give out is remembered, so a lock used after DeleteLock, a second
// DeleteLock or a second DropThreadHandle does nothing instead of touching freed memory.
// A lock deleted while a thread holds it or waits for it stays alive until the last of them
// has left it: DeleteLock may run on any thread at any time.
#include "runtime/thread/thread.h"

#include <windows.h>
#include <process.h>

#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace {

struct LockRecord {
  CRITICAL_SECTION section;
  int users = 0;         // threads inside EnterLock or holding the lock, once per entry
  bool deleted = false;  // DeleteLock has run: no new entries; freed when users is 0
  std::unordered_map<DWORD, int> held;  // entries per holding thread
};

struct Registry {
  std::mutex mutex;
  std::unordered_map<void*, LockRecord*> locks;
  std::unordered_set<void*> threads;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // never destroyed: worker threads may outlive exit
  return *registry;
}

struct StartPacket {
  ThreadRoutine routine;
  intptr_t argument;
};

unsigned __stdcall ThreadMain(void* raw) {
  StartPacket packet = *static_cast<StartPacket*>(raw);
  delete static_cast<StartPacket*>(raw);
  packet.routine(packet.argument);
  return 0;
}

LockRecord* FindLock(Registry& r, void* lock) {
  auto it = r.locks.find(lock);
  return it == r.locks.end() ? nullptr : it->second;
}

// Called with the registry's mutex held.
void FreeIfUnused(Registry& r, void* handle, LockRecord* record) {
  if (!record->deleted || record->users > 0) return;
  r.locks.erase(handle);
  DeleteCriticalSection(&record->section);
  delete record;
}

}  // namespace

bool StartThread(ThreadRoutine routine, intptr_t argument, ThreadHandle* outHandle) {
  if (outHandle) *outHandle = nullptr;
  if (!routine) return false;
  auto* packet = new (std::nothrow) StartPacket{routine, argument};
  if (!packet) return false;
  // _beginthreadex, not CreateThread, so the C run time sets up its per-thread state.
  uintptr_t handle = _beginthreadex(nullptr, 0, ThreadMain, packet, 0, nullptr);
  if (handle == 0) {
    delete packet;
    return false;
  }
  HANDLE h = reinterpret_cast<HANDLE>(handle);
  if (outHandle) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.mutex);
    r.threads.insert(h);
    *outHandle = h;
  } else {
    CloseHandle(h);
  }
  return true;
}

void DropThreadHandle(ThreadHandle handle) {
  if (!handle) return;
  Registry& r = TheRegistry();
  {
    std::lock_guard<std::mutex> guard(r.mutex);
    if (r.threads.erase(handle) == 0) return;  // not ours, or dropped already
  }
  CloseHandle(static_cast<HANDLE>(handle));
}

LockHandle CreateLock() {
  auto* record = new (std::nothrow) LockRecord;
  if (!record) return nullptr;
  InitializeCriticalSection(&record->section);
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.mutex);
  r.locks[record] = record;
  return record;
}

void EnterLock(LockHandle lock) {
  if (!lock) return;
  Registry& r = TheRegistry();
  LockRecord* record;
  {
    std::lock_guard<std::mutex> guard(r.mutex);
    record = FindLock(r, lock);
    if (!record || record->deleted) return;
    ++record->users;  // keeps the section alive through the wait and the hold
  }
  EnterCriticalSection(&record->section);
  std::lock_guard<std::mutex> guard(r.mutex);
  ++record->held[GetCurrentThreadId()];
}

void LeaveLock(LockHandle lock) {
  if (!lock) return;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.mutex);
  LockRecord* record = FindLock(r, lock);
  if (!record) return;
  // Only a thread that entered leaves: an unpaired leave would break the section.
  auto mine = record->held.find(GetCurrentThreadId());
  if (mine == record->held.end()) return;
  if (--mine->second == 0) record->held.erase(mine);
  LeaveCriticalSection(&record->section);
  --record->users;
  FreeIfUnused(r, lock, record);
}

void DeleteLock(LockHandle lock) {
  if (!lock) return;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.mutex);
  LockRecord* record = FindLock(r, lock);
  if (!record || record->deleted) return;
  record->deleted = true;
  FreeIfUnused(r, lock, record);
}
