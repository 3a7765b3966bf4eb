#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Templates/Function.h"

/**
 * Stand-in hooks on the file layer: moves or copies into one folder fail, and a test's callback runs when a walk starts. Tests and CI run as root, whom permission bits do not stop, so a
 * failing move (a locked file on Windows) cannot be arranged through the file system itself.
 */
namespace StandinFileFaults
{
	/**
	 * From now on every IFileManager::Move and IPlatformFile::MoveFile whose destination is Folder or lies below it
	 * fails (the source stays). Any thread.
	 */
	CORE_API void SetFailMovesInto(const FString& Folder);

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

	/** Moves and copies work normally again; no walk runs a callback. */
	CORE_API void Reset();
}
