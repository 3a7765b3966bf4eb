#pragma once

#include "CoreTypes.h"

#include <mutex>
#include <shared_mutex>

/**
 * A recursive mutex, as the engine's critical section is on Windows: the owning thread may lock it again and must
 * unlock it as often. Not copyable.
 */
class FCriticalSection
{
public:
	FCriticalSection() = default;
	FCriticalSection(const FCriticalSection&) = delete;
	FCriticalSection& operator=(const FCriticalSection&) = delete;

	/** Blocks until this thread owns the lock. */
	void Lock() { Mutex.lock(); }

	/** Takes the lock when it is free or already ours; never blocks. */
	bool TryLock() { return Mutex.try_lock(); }

	/** Releases one level of ownership. */
	void Unlock() { Mutex.unlock(); }

private:
	std::recursive_mutex Mutex;
};

/** A readers-writer lock: many readers or one writer. Not recursive. */
class FRWLock
{
public:
	FRWLock() = default;
	FRWLock(const FRWLock&) = delete;
	FRWLock& operator=(const FRWLock&) = delete;

	void ReadLock() { Mutex.lock_shared(); }
	void WriteLock() { Mutex.lock(); }
	void ReadUnlock() { Mutex.unlock_shared(); }
	void WriteUnlock() { Mutex.unlock(); }

private:
	std::shared_mutex Mutex;
};
