#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Templates/Function.h"

/**
 * Stand-in hooks that let a test watch the file layer's handles (IPlatformFile::OpenRead and OpenWrite,
 * IFileManager::CreateFileReader and CreateFileWriter, and what reads or writes through them): how many bytes were
 * read from which file, so a test can tell whether code read a file back, and a callback that runs just before each
 * write, so a test can hold a writer at a known point. Thread-safe.
 */
namespace StandinFileWatch
{
	/**
	 * Forgets every read count and counts from now on. A file is known by its identity (device and inode), so a file
	 * renamed after it was read keeps its count.
	 */
	CORE_API void StartCountingReads();

	/** Stops counting and forgets every count. */
	CORE_API void StopCountingReads();

	/** Bytes read from the file now at Path since StartCountingReads; 0 for a missing file or while counting is off. */
	CORE_API int64 BytesReadFrom(const FString& Path);

	/**
	 * From now on Hook runs on the writing thread just before every write through a handle, with the path of the file
	 * being written; it may block to hold the writer there. An empty function removes the hook.
	 */
	CORE_API void SetBeforeWrite(TFunction<void(const FString& Path)> Hook);

	/** The file layer's handles report each read of Count bytes through the open file Descriptor. */
	CORE_API void NoteRead(int Descriptor, int64 Count);

	/** The file layer's handles report each write through the open file Descriptor before they make it. */
	CORE_API void NoteWrite(int Descriptor);
}
