#pragma once

#include "CoreMinimal.h"

/**
 * The plugin's one file copy. The engine's own copies (IPlatformFile::CopyFile, and IFileManager::Copy without a
 * progress object) do not look at the results of their reads and writes: on a full disk they leave a short file and
 * report success, and an install would be recorded as done with broken files. This copy checks every byte.
 */
namespace KolvexFileCopy
{
	/**
	 * Copies the file From to To, replacing a file at To, through the platform's file handles in pieces of 1 MiB.
	 * True only when every byte was read and written. A failure once To was opened deletes the partial To (a file that
	 * was at To before is gone then, as with the engine's copy); when To cannot be opened, a file there stays as it
	 * was. Makes no folders; the new file is writable whatever From's
	 * attributes. bEvenIfReadOnly clears the read-only flag of a file at To first, which Windows would not open for
	 * writing. Any thread; blocks for as long as the copy takes.
	 */
	bool CopyFile(const FString& To, const FString& From, bool bEvenIfReadOnly = false);
}
