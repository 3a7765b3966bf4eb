#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Templates/Function.h"

/**
 * Stand-in hooks on the file layer: moves or copies into one folder fail, a test's callback runs when a walk starts,
 * and one runs between the two steps of a replacing move. Tests and CI run as root, whom permission bits do not stop, so a
 * failing move (a locked file on Windows) cannot be arranged through the file system itself.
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
	 * From now on every file copy (IFileManager::Copy, IPlatformFile::CopyFile, and the copy of a move across file
	 * systems) whose destination is Folder or lies below it fails as on a full disk, writing nothing. Any thread.
	 */
	CORE_API void SetFailCopiesInto(const FString& Folder);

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

	/** Moves and copies work normally again, writes go through to the disk; no walk or replacing move runs a callback. */
	CORE_API void Reset();
}
