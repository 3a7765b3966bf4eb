#pragma once

#include "CoreMinimal.h"
#include "Async/Future.h"
#include "HAL/CriticalSection.h"
#include "Templates/Function.h"
#include "Templates/SharedPointer.h"

/**
 * Writes small files off the game thread, where waiting for the disk (and for another program that has a file open)
 * costs no frame. Each file has one writer at a time, and its requests run in the order they were asked for; files
 * of different paths are written side by side on the engine's thread pool.
 *
 * - A save that has not started yet is replaced by a newer save of the same file: only the newest state is written.
 * - A delete drops the saves of its file that have not started and runs after the one under way, so nothing is
 *   written to the file after it.
 * - Flush waits until every request asked for so far has run: the owner's shut-down, and tests that read a file after
 *   an action.
 *
 * Must be made as a thread-safe shared object (MakeShared<FKolvexSaveQueue, ESPMode::ThreadSafe>): the pool's tasks
 * keep it alive. Requests may be asked for from any thread; their work never runs on the game thread.
 */
class FKolvexSaveQueue : public TSharedFromThis<FKolvexSaveQueue, ESPMode::ThreadSafe>
{
public:
	FKolvexSaveQueue() = default;
	FKolvexSaveQueue(const FKolvexSaveQueue&) = delete;
	FKolvexSaveQueue& operator=(const FKolvexSaveQueue&) = delete;

	/** Queues Work, which rewrites the file at Path; it replaces a save of Path that has not started yet. */
	void Save(const FString& Path, TUniqueFunction<void()> Work);

	/**
	 * Queues Work, which deletes the file at Path (and whatever goes with it). Saves of Path that have not started are
	 * dropped; one under way finishes first.
	 */
	void Delete(const FString& Path, TUniqueFunction<void()> Work);

	/**
	 * Blocks until no request waits or runs, so every request asked for before the call has run. Never from inside a
	 * request's work.
	 */
	void Flush();

private:
	/** One request for a file: a save, which a newer save replaces while it waits, or a delete. */
	struct FRequest
	{
		bool bDelete = false;
		TUniqueFunction<void()> Work;
	};

	void Add(const FString& Path, bool bDelete, TUniqueFunction<void()> Work);

	/** Runs the requests of Path one after another until none is left; on a pool worker. */
	void RunFile(const FString& Path);

	FCriticalSection Lock;

	/** The requests of each file that have not started; a path is listed while a request of it waits or runs. */
	TMap<FString, TArray<FRequest>> Waiting;

	/** Requests asked for and not finished. */
	int32 Outstanding = 0;

	/** Flush calls waiting for Outstanding to reach 0. */
	TArray<TSharedRef<TPromise<void>, ESPMode::ThreadSafe>> IdleWaiters;
};
