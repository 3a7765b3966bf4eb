// Lock files, flushes and replacing renames, straight from Windows.

#include "Platform/KolvexPlatformFiles.h"

#include "Platform/KolvexLongPath.h"

#include "Windows/AllowWindowsPlatformTypes.h"
#include "Windows/WindowsHWrapper.h"
#include "Windows/HideWindowsPlatformTypes.h"
// Windows BOOL results are compared with 0: the bracket above takes TRUE and FALSE away again in the engine.

namespace KolvexPlatformFilesPrivate
{
	/**
	 * Whether a refused replace may go through once another program closes the target: a reader that does not share
	 * deletion gives a sharing violation, one that does gives access denied, as a read-only target or a folder does
	 * for good.
	 */
	bool IsTargetOpenElsewhere(const FString& Win32Path, DWORD Error)
	{
		if (Error == ERROR_SHARING_VIOLATION)
		{
			return true;
		}
		const DWORD Attributes = Error == ERROR_ACCESS_DENIED ? GetFileAttributesW(*Win32Path) : INVALID_FILE_ATTRIBUTES;
		return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == 0;
	}
}

EKolvexLockFileOpen KolvexPlatformFiles::OpenLockFile(const FString& Path, void*& OutHandle)
{
	// The file goes when its holder lets go, so a free lock leaves nothing behind.
	const HANDLE Handle = CreateFileW(*KolvexLongPath::ToWin32(Path), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
	if (Handle != INVALID_HANDLE_VALUE)
	{
		OutHandle = Handle;
		return EKolvexLockFileOpen::Opened;
	}
	return GetLastError() == ERROR_SHARING_VIOLATION ? EKolvexLockFileOpen::InUse : EKolvexLockFileOpen::Failed;
}

void KolvexPlatformFiles::CloseLockFile(void* Handle)
{
	CloseHandle(Handle);
}

bool KolvexPlatformFiles::FlushFileToDisk(const FString& Path)
{
	const HANDLE File = CreateFileW(*KolvexLongPath::ToWin32(Path), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
	if (File == INVALID_HANDLE_VALUE)
	{
		return false;
	}
	const bool bFlushed = FlushFileBuffers(File) != 0;
	CloseHandle(File);
	return bFlushed;
}

EKolvexFileReplace KolvexPlatformFiles::ReplaceFileByRename(const FString& From, const FString& To)
{
	const FString Win32To = KolvexLongPath::ToWin32(To);
	if (MoveFileExW(*KolvexLongPath::ToWin32(From), *Win32To, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
	{
		return EKolvexFileReplace::Replaced;
	}
	return KolvexPlatformFilesPrivate::IsTargetOpenElsewhere(Win32To, GetLastError()) ? EKolvexFileReplace::OpenElsewhere : EKolvexFileReplace::Refused;
}
