#pragma once

#include "CoreMinimal.h"

/** How opening a lock file ended. */
enum class EKolvexLockFileOpen : uint8
{
	/** The file is open, and shared with nobody. */
	Opened,
	/** Another handle has the file open: someone holds the lock. */
	InUse,
	/** The file could not be opened for another reason (its folder, its permissions, or a holder letting go). */
	Failed,
};

/** How replacing a file by rename ended. */
enum class EKolvexFileReplace : uint8
{
	/** The new file has the target's name, and the rename is on disk. */
	Replaced,
	/** Another program has the target open; the same rename may go through once it lets go. */
	OpenElsewhere,
	/** Refused for good: a read-only target, a folder in its place, a missing source or folder, another volume. */
	Refused,
};

/**
 * The file operations the engine's file layer does not offer, which the plugin takes straight from Windows: lock files
 * that the system removes with their holder, flushing a file's data to the disk, and the one-step replacing rename.
 * Paths are the plugin's own (relative ones against the engine's base folder, any length); each is converted for
 * Windows here. Any thread.
 */
namespace KolvexPlatformFiles
{
	/**
	 * Opens the lock file at Path for reading and writing, made when missing (its folder must exist), shared with
	 * nobody, and deleted when its handle is closed, by CloseLockFile or by the system when the process ends.
	 * OutHandle is set only when the answer is Opened.
	 */
	EKolvexLockFileOpen OpenLockFile(const FString& Path, void*& OutHandle);

	/** Closes a handle from OpenLockFile, which lets the system delete its file. */
	void CloseLockFile(void* Handle);

	/**
	 * Writes everything cached for the file at Path to the disk. A rename does not: without this a power cut soon after
	 * a rename can leave the new name on a file whose content never reached the disk. False when the file cannot be
	 * opened for writing or the flush fails.
	 */
	bool FlushFileToDisk(const FString& Path);

	/**
	 * Renames the file at From over To in one step, replacing a file there, and returns once the rename is on disk:
	 * readers see the old file or the new one, never neither. A target that another program reads is OpenElsewhere,
	 * whether or not it shares deletion (Windows answers the latter as it does a read-only target, so the target's
	 * attributes tell the two apart); nothing is changed unless the answer is Replaced.
	 */
	EKolvexFileReplace ReplaceFileByRename(const FString& From, const FString& To);
}
