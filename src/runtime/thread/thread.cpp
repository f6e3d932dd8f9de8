// Threads and locks over the Win32 kernel objects. Locks are critical sections on the heap;
// every handle we give out is remembered, so a lock used after DeleteLock, a second
// DeleteLock or a second DropThreadHandle does nothing instead of touching freed memory.
#include "runtime/thread/thread.h"

#include <windows.h>
#include <process.h>

#include <mutex>
#include <new>
#include <unordered_set>

namespace {

struct Registry {
  std::mutex mutex;
  std::unordered_set<void*> locks;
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

bool IsLiveLock(void* lock) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.mutex);
  return r.locks.count(lock) != 0;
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
  auto* section = new (std::nothrow) CRITICAL_SECTION;
  if (!section) return nullptr;
  InitializeCriticalSection(section);
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.mutex);
  r.locks.insert(section);
  return section;
}

void EnterLock(LockHandle lock) {
  if (!lock || !IsLiveLock(lock)) return;
  EnterCriticalSection(static_cast<CRITICAL_SECTION*>(lock));
}

void LeaveLock(LockHandle lock) {
  if (!lock || !IsLiveLock(lock)) return;
  LeaveCriticalSection(static_cast<CRITICAL_SECTION*>(lock));
}

void DeleteLock(LockHandle lock) {
  if (!lock) return;
  Registry& r = TheRegistry();
  {
    std::lock_guard<std::mutex> guard(r.mutex);
    if (r.locks.erase(lock) == 0) return;
  }
  auto* section = static_cast<CRITICAL_SECTION*>(lock);
  DeleteCriticalSection(section);
  delete section;
}
