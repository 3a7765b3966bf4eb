#pragma once

#include "windows.h"

#include <string>
#include <sys/stat.h>

/** What the Windows file calls share: reading a Windows path as Windows does, and the attributes of what is there. */
namespace StandinWindowsPaths
{
	/**
	 * The Linux path of FileName by the rules at the top of windows.h. False, with the Windows error in OutError, for a
	 * refused path: ERROR_PATH_NOT_FOUND for a plain path of MAX_PATH characters or more (Windows cannot make an NT
	 * path of it, and every file call says so alike), ERROR_INVALID_NAME for a long form that Windows would not read
	 * as written.
	 */
	bool ToLinux(LPCWSTR FileName, std::string& OutPath, DWORD& OutError);

	/** ENOENT means a missing file when its folder exists, otherwise a missing path. */
	DWORD MissingError(const std::string& Path);

	/**
	 * The attributes Windows reports for what lstat found at Path (Info), and the reparse tag in OutReparseTag (0 when
	 * it is no reparse point): a link is a junction when it points to a folder, a symbolic link otherwise; a file or
	 * folder a test marked keeps the tag it was given (Standin/StandinReparsePoints.h).
	 */
	DWORD AttributesOf(const std::string& Path, const struct stat& Info, DWORD& OutReparseTag);
}
