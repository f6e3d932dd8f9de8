// Threads and locks of the run time.
#pragma once

#include <cstdint>

using ThreadRoutine = void (*)(intptr_t argument);
using ThreadHandle = void*;  // a platform thread handle; 0 for none
using LockHandle = void*;    // 0 for none

// Starts routine(argument) on a new thread. With outHandle the caller keeps the thread's
// handle (and closes it with DropThreadHandle); without it the handle is closed at once.
bool StartThread(ThreadRoutine routine, intptr_t argument = 0, ThreadHandle* outHandle = nullptr);
void DropThreadHandle(ThreadHandle handle);
// A lock, re-entrant on one thread. LeaveLock on a thread that does not hold it does nothing.
// DeleteLock may come from any thread at any time: after it no EnterLock gets in (it returns
// at once), while a thread that holds the lock or already waits for it goes on safely, and
// the lock is freed when the last of them has left it.
LockHandle CreateLock();
void EnterLock(LockHandle lock);
void LeaveLock(LockHandle lock);
void DeleteLock(LockHandle lock);
