#pragma once

#include "CoreMinimal.h"
#include "Common/KolvexStopFlag.h"
#include "Templates/UniquePtr.h"

/** How a try to take a lock ended. */
enum class EKolvexFileLockStatus : uint8
{
	/** The lock is this caller's now. */
	Acquired,
	/** Someone else holds it (another editor, or another part of this one). */
	Held,
	/**
	 * The lock file cannot be opened at all, so nobody can hold it: its folder cannot be made or written, or the file
	 * is read-only. Waiting does not help; the folder needs the user.
	 */
	CannotOpen,
	/** The stop flag ended the wait while someone else held the lock. */
	Stopped,
};

/**
 * A lock that every editor process of this user respects: a lock file opened exclusively, held while this object
 * lives and removed when it is released. The system closes the file when the process dies, so a crashed editor never
 * blocks the next one (a file left behind by it is free, and goes with the next holder).
 */
class FKolvexFileLock
{
public:
	/**
	 * Takes the lock of Path (the file and its folders are made when missing), trying again every 50 ms (sleeping in
	 * between) until WaitSeconds have passed or StopFlag is raised; 0 tries once.
	 * Null when another handle holds it or the file cannot be opened. Any thread; blocks up to WaitSeconds, so never
	 * on the game thread with a long wait.
	 */
	static TUniquePtr<FKolvexFileLock> Acquire(const FString& Path, double WaitSeconds, const FKolvexStopFlag& StopFlag = FKolvexStopFlag());

	/**
	 * Acquire, telling in OutStatus how it ended: Acquired with the lock; Held when someone else still held it at the
	 * end of the wait; Stopped when StopFlag ended the wait; CannotOpen, without waiting, when the file could not be
	 * opened for another reason on two tries in a row (the second lets a holder's delete-on-close finish, which
	 * refuses openers for that moment; it follows a retry interval only when WaitSeconds allows waiting).
	 */
	static TUniquePtr<FKolvexFileLock> Acquire(const FString& Path, double WaitSeconds, const FKolvexStopFlag& StopFlag, EKolvexFileLockStatus& OutStatus);

	/**
	 * Whether nobody holds the lock of Path at this moment: true when the file does not exist, else whether one try
	 * to take it succeeded (it is released at once). Creates nothing. Any thread.
	 */
	static bool IsFree(const FString& Path);

	/** Releases the lock. */
	~FKolvexFileLock();

	FKolvexFileLock(const FKolvexFileLock&) = delete;
	FKolvexFileLock& operator=(const FKolvexFileLock&) = delete;

	const FString& GetPath() const
	{
		return Path;
	}

private:
	FKolvexFileLock(const FString& InPath, void* InHandle);

	FString Path;
	void* Handle;
};
