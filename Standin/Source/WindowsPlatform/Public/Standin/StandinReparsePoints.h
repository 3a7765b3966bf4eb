#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

/**
 * Reparse points that are no links, for tests: a file or folder synced by a cloud service (a placeholder) or
 * de-duplicated by the system is a reparse point on Windows, with a tag of its own, and is otherwise what it is. The
 * mark is an extended attribute of the file, so it goes with the file through a rename and is gone with the file; a
 * copy is a plain file. The plugin never includes this header. Any thread.
 */
namespace StandinReparsePoints
{
	/**
	 * Makes the file or folder at Path a reparse point with Tag (IO_REPARSE_TAG_CLOUD..., IO_REPARSE_TAG_DEDUP) as
	 * GetFileAttributesW and FindFirstFileW report it. False when nothing (or a link) is at Path, when Tag is a link's
	 * tag (links are made as symbolic links) or when the file system keeps no extended attributes.
	 */
	WINDOWSPLATFORM_API bool MarkPlaceholder(const FString& Path, uint32 Tag);
}
