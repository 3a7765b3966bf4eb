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
 * - Flush waits until every request asked for so far has run: tests that read a file after an action.
 * - Drain is for the owner's shut-down, which must not rely on the thread pool: the editor destroys the pool before
 *   the plugin shuts down, and work it had not started never runs.
 *
 * Must be made as a thread-safe shared object (MakeShared<FKolvexSaveQueue, ESPMode::ThreadSafe>): the pool's tasks
 * keep it alive. Requests may be asked for from any thread. Their work runs on a pool worker, except what Drain runs
 * on the thread that calls it.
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
	 * Queues Work to run once the requests of Path asked for before it have run, whatever comes after it: no save
	 * replaces it and no delete drops it. For what must wait for a file to be written, such as letting go of a lock.
	 */
	void Then(const FString& Path, TUniqueFunction<void()> Work);

	/**
	 * Blocks until no request waits or runs, so every request asked for before the call has run. Relies on the thread
	 * pool. Never from inside a request's work.
	 */
	void Flush();

	/**
	 * Like Flush, without the thread pool: runs on the calling thread the requests of every file that no worker has
	 * started, and waits for the files a worker is writing (work under way finishes even while the engine destroys
	 * the pool). On the game thread a save makes a single try at a file that someone has open. Never from inside a
	 * request's work.
	 */
	void Drain();

private:
	enum class EKind : uint8
	{
		Save,
		Delete,
		Then,
	};

	struct FRequest
	{
		EKind Kind = EKind::Save;
		TUniqueFunction<void()> Work;
	};

	/** A file with requests waiting or under way; listed until its last request has run. */
	struct FFile
	{
		TArray<FRequest> Requests;
		/** A pool task or Drain runs the file's requests: nobody else may start them. */
		bool bClaimed = false;
	};

	void Add(const FString& Path, EKind Kind, TUniqueFunction<void()> Work);

	/** The pool task of Path: runs its requests unless someone else has claimed them (or already ran them all). */
	void RunFileOnWorker(const FString& Path);

	/** Runs the requests of Path, which the caller has claimed, one after another until none is left. */
	void RunClaimedFile(const FString& Path);

	FCriticalSection Lock;

	TMap<FString, FFile> Files;

	/** Requests asked for and not finished. */
	int32 Outstanding = 0;

	typedef TArray<TSharedRef<TPromise<void>, ESPMode::ThreadSafe>> FWaiters;

	/** Flush calls waiting for Outstanding to reach 0. */
	FWaiters IdleWaiters;

	/** Drain calls waiting for a worker to finish a file. */
	FWaiters FileWaiters;
};
