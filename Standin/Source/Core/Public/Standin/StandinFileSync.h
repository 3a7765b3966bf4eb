#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

/**
 * Stand-in record of which files hold data that only the system's cache has: written since their last full flush.
 * Windows writes such data out when it likes, so a power cut can leave a file with its new size and no content; only
 * a full flush (IFileHandle::Flush(true), FlushFileBuffers) puts it on the disk. A rename moves no data, so a file
 * keeps its state when renamed, MoveFileExW's write-through included. Tests ask whether a file would survive a power
 * cut at that moment. A file is known by its identity (device and inode). Thread-safe.
 */
namespace StandinFileSync
{
	/** Data was (or is about to be) written through the open file Descriptor. */
	CORE_API void NoteWritten(int Descriptor);

	/** Everything written to the file behind Descriptor is on the disk now. */
	CORE_API void NoteFlushed(int Descriptor);

	/** False when the file at Path was written since its last full flush; true for a missing file. */
	CORE_API bool IsOnDisk(const FString& Path);
}
