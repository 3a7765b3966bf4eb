#pragma once

#include "CoreMinimal.h"
#include "Platform/KolvexCrypto.h"
#include "Templates/Atomic.h"
#include "Templates/SharedPointer.h"

/**
 * A job's part file as the download manager's workers see it: the SHA-256 of its first bytes, taken while the ranges
 * arrive so the finished file need not be read again, and the hand-over between the game thread and the one worker
 * at a time that writes or reads the part file. Shared (thread-safe pointer) between the manager and that worker.
 *
 * Hash, Generation and bBusy belong to the game thread, which touches them only while no worker of the job runs: a
 * worker gets the running hash with its task and hands it back with its result. The deletion hand-over (BeginWorker,
 * EndWorker, Discard) works from any thread, so that a cancel or removal while a worker holds the part file open
 * leaves its deletion to whichever of the two lets go last, also when the manager is gone by then.
 */
class FKolvexPartFileWork
{
public:
	explicit FKolvexPartFileWork(const FString& InPartPath);

	FKolvexPartFileWork(const FKolvexPartFileWork&) = delete;
	FKolvexPartFileWork& operator=(const FKolvexPartFileWork&) = delete;

	/**
	 * The SHA-256 of the part file's first Hash->GetLength() bytes. Null while none is kept: none was begun, the part
	 * file started over, or a worker has it. A failed hash is kept as it is: the job goes on without one until its
	 * part file starts over. Game thread.
	 */
	TSharedPtr<FKolvexSha256, ESPMode::ThreadSafe> Hash;

	/** Raised whenever the part file starts over or loses bytes: a hash a worker hands back from before is dropped. */
	uint32 Generation = 0;

	/** A worker of the job runs, or its result has not been handled yet. Game thread. */
	bool bBusy = false;

	/**
	 * The busy worker has written its range, closed the part file and reported the range; it only adds the range's
	 * bytes to the running hash still. The part file is free meanwhile: the next range may be asked for and its file
	 * opened, but the next write waits for the hash. Game thread.
	 */
	bool bHashing = false;

	/** Drops the running hash and any that a worker still holds. Game thread. */
	void StartOver();

	/**
	 * Marks a worker as running (bBusy); bOpensFile when it will hold the part file open, which holds back a Discard
	 * until EndWorker. Game thread, before the task goes out.
	 */
	void BeginWorker(bool bOpensFile);

	/**
	 * The worker has closed the part file: deletes it when a Discard came meanwhile, waiting a moment for anyone else
	 * who has it open. The worker's thread.
	 */
	void EndWorker();

	/**
	 * The job's files go. True when no worker holds the part file open: the caller deletes it then (off the game
	 * thread, with the other files of the job). While a worker holds it, the deletion is left to EndWorker and the
	 * answer is false.
	 *
	 * The editor's exit destroys the thread pool before the plugin shuts down, abandoning a worker that had not started:
	 * its EndWorker never comes, so a part file discarded while such a worker waited stays where it is. That is
	 * accepted rather than worked around at exit. A job whose record remains finds its part file again at the next
	 * start, which reconciles it with the record; the part file of a cancelled or removed job, whose record is gone,
	 * stays in the download folder, since nothing removes a part file that has no record.
	 */
	bool Discard();

	const FString& GetPartPath() const;

private:
	void DeletePartFile() const;

	const FString PartPath;
	TAtomic<bool> bFileInUse{ false };
	TAtomic<bool> bDiscarded{ false };
};

namespace KolvexPartFileWork
{
	/**
	 * Called with a short name of the step and the part file at two points of a range's way to the disk: "HashRange"
	 * on the worker that has written and reported a range, just before it adds the range's bytes to the running hash
	 * (RangeStart is the range's first byte), and "AnswerWaits" on the game thread when the next range's answer is set
	 * aside until that hash is done (RangeStart is the waiting range's first byte). Only tests set one: to hold the
	 * hash at a chosen range (the hook may block on the worker, never on the game thread) and to know when an answer
	 * waits for it. Null (the default) calls nothing. Set it while no download runs.
	 */
	typedef void (*FKolvexPartFileStepHook)(const TCHAR* Step, const FString& PartPath, int64 RangeStart);
	void SetPartFileStepHook(FKolvexPartFileStepHook Hook);

	/** Calls the step hook when one is set. */
	void Step(const TCHAR* Name, const FString& PartPath, int64 RangeStart);
}
