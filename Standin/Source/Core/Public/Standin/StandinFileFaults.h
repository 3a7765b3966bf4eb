#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

/**
 * Stand-in hook: makes moves into one folder fail. Tests and CI run as root, whom permission bits do not stop, so a
 * failing move (a locked file on Windows) cannot be arranged through the file system itself.
 */
namespace StandinFileFaults
{
	/**
	 * From now on every IFileManager::Move and IPlatformFile::MoveFile whose destination is Folder or lies below it
	 * fails (the source stays). Any thread.
	 */
	CORE_API void SetFailMovesInto(const FString& Folder);

	/** Moves work normally again. */
	CORE_API void Reset();
}
