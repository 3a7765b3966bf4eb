#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Templates/Function.h"

/**
 * Stand-in hooks on the file layer: moves into one folder fail, writes into one find its disk full, a test's callback
 * runs when a walk starts, and one runs between the two steps of a replacing move. Tests and CI run as root, whom
 * permission bits do not stop, so a failing move (a locked file on Windows) cannot be arranged through the file system
 * itself, and a full disk is not one a test can fill.
 */
namespace StandinFileFaults
{
	/**
	 * From now on every IFileManager::Move, IPlatformFile::MoveFile and MoveFileExW whose destination is Folder or
	 * lies below it fails (the source stays). Any thread.
	 */
	CORE_API void SetFailMovesInto(const FString& Folder);

	/** Whether SetFailMovesInto makes a move to the Linux path NativeDest fail (for the Windows module's moves). */
	CORE_API bool RefusesMoveTo(const char* NativeDest);

	/**
	 * From now on the disk under Folder has room for BytesFree more bytes, shared by every file at or below Folder:
	 * each write there (a file handle's Write, an archive writer, the bytes of a copy) writes what still fits and
	 * fails with ENOSPC once the room is used up, leaving a short file. As in the engine, IPlatformFile::CopyFile and
	 * IFileManager::Copy without a progress object do not look at their writes and still report success; the copy
	 * of a move across file systems and a copy with progress fail. Any thread.
	 */
	CORE_API void SetDiskFullAt(const FString& Folder, int64 BytesFree = 0);

	/**
	 * From now on Callback runs (on the walking thread) each time IPlatformFile::IterateDirectoryRecursively starts a
	 * walk at Folder, before the first entry: a test can change the world at a point that has no other hook.
	 */
	CORE_API void SetOnWalkStart(const FString& Folder, TFunction<void()> Callback);

	/**
	 * From now on Hook runs inside every IFileManager::Move that replaces a file, between its two steps: the old Dest
	 * is deleted and Src is not yet moved onto it, which is where a crash leaves neither file at Dest. Hook gets Move's
	 * Dest and Src, runs on the moving thread and may use the file layer. Returning false ends the move there, as a
	 * crash would: Move returns false and the files stay as the hook saw them. An empty function removes the hook.
	 */
	CORE_API void SetOnReplaceBetweenSteps(TFunction<bool(const TCHAR* Dest, const TCHAR* Src)> Hook);

	/**
	 * From now on (while bSkip) a write-through asks nothing of the disk: the data still reaches the file system, but
	 * no flush waits for the device. A test of timing then does not depend on how quickly a loaded disk flushes.
	 */
	CORE_API void SetSkipWriteThrough(bool bSkip);

	/** Whether SetSkipWriteThrough is on (for the Windows module's write-through moves). */
	CORE_API bool SkipsWriteThrough();

	/** Moves and writes work normally again, writes go through to the disk; no walk or replacing move runs a callback. */
	CORE_API void Reset();
}
