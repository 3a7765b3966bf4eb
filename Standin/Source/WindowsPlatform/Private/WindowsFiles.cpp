#include "windows.h"
#include "Containers/StringConv.h"
#include "Standin/StandinFileHolds.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace
{
	/** One handle from CreateFileW: its descriptor and its entry in Core's table of held files. */
	struct FFileHandleRecord
	{
		int Descriptor = -1;
		uint64 HoldId = 0;
	};

	/** The handles handed out and not yet closed, so CloseHandle can refuse anything else. */
	struct FHandleTable
	{
		std::mutex Mutex;
		std::unordered_set<FFileHandleRecord*> Handles;
	};

	FHandleTable& GetHandleTable()
	{
		static FHandleTable* Table = new FHandleTable();
		return *Table;
	}

	/** Windows access and sharing flags as the bits of Core's table (the share bits are the same values). */
	uint32 ToHoldAccess(DWORD DesiredAccess)
	{
		return ((DesiredAccess & GENERIC_READ) != 0 ? StandinFileHolds::UseRead : 0u)
			| ((DesiredAccess & GENERIC_WRITE) != 0 ? StandinFileHolds::UseWrite : 0u);
	}

	uint32 ToHoldShare(DWORD ShareMode)
	{
		return ((ShareMode & FILE_SHARE_READ) != 0 ? StandinFileHolds::UseRead : 0u)
			| ((ShareMode & FILE_SHARE_WRITE) != 0 ? StandinFileHolds::UseWrite : 0u)
			| ((ShareMode & FILE_SHARE_DELETE) != 0 ? StandinFileHolds::UseDelete : 0u);
	}

	HANDLE FailHandle(DWORD ErrorCode)
	{
		SetLastError(ErrorCode);
		return INVALID_HANDLE_VALUE;
	}

	/** ENOENT means a missing file when its folder exists, otherwise a missing path. */
	DWORD MissingError(const std::string& Path)
	{
		const size_t Slash = Path.find_last_of('/');
		if (Slash == std::string::npos)
		{
			return ERROR_FILE_NOT_FOUND;
		}
		struct stat Info;
		const std::string Folder = Slash == 0 ? std::string("/") : Path.substr(0, Slash);
		return (stat(Folder.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
	}
}

namespace
{
	std::string ToNativePath(LPCWSTR FileName)
	{
		std::string Path(FTCHARToUTF8(FileName).Get());
		for (char& Char : Path)
		{
			if (Char == '\\')
			{
				Char = '/';
			}
		}
		return Path;
	}
}

DWORD WINAPI GetFileAttributesW(LPCWSTR FileName)
{
	if (FileName == nullptr || FileName[0] == 0)
	{
		SetLastError(ERROR_INVALID_PARAMETER);
		return INVALID_FILE_ATTRIBUTES;
	}
	const std::string Path = ToNativePath(FileName);
	struct stat Info;
	if (lstat(Path.c_str(), &Info) != 0)
	{
		SetLastError(errno == ENOENT ? MissingError(Path) : (errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED));
		return INVALID_FILE_ATTRIBUTES;
	}
	if (S_ISLNK(Info.st_mode))
	{
		struct stat Target;
		const bool bFolder = stat(Path.c_str(), &Target) == 0 && S_ISDIR(Target.st_mode);
		return FILE_ATTRIBUTE_REPARSE_POINT | (bFolder ? FILE_ATTRIBUTE_DIRECTORY : 0u);
	}
	if (S_ISDIR(Info.st_mode))
	{
		return FILE_ATTRIBUTE_DIRECTORY;
	}
	return (Info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}

HANDLE WINAPI CreateFileW(LPCWSTR FileName, DWORD DesiredAccess, DWORD ShareMode, LPSECURITY_ATTRIBUTES SecurityAttributes, DWORD CreationDisposition, DWORD FlagsAndAttributes, HANDLE TemplateFile)
{
	if (FileName == nullptr || FileName[0] == 0 || SecurityAttributes != nullptr || TemplateFile != nullptr)
	{
		return FailHandle(ERROR_INVALID_PARAMETER);
	}
	if (CreationDisposition != OPEN_EXISTING)
	{
		return FailHandle(ERROR_NOT_SUPPORTED);
	}

	const std::string Path = ToNativePath(FileName);
	struct stat Info;
	if (stat(Path.c_str(), &Info) != 0)
	{
		return FailHandle(errno == ENOENT ? MissingError(Path) : (errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED));
	}
	if (S_ISDIR(Info.st_mode))
	{
		return FailHandle(ERROR_ACCESS_DENIED);
	}

	const bool bRead = (DesiredAccess & GENERIC_READ) != 0;
	const bool bWrite = (DesiredAccess & GENERIC_WRITE) != 0;
	const int Flags = O_CLOEXEC | (bWrite ? (bRead ? O_RDWR : O_WRONLY) : O_RDONLY);

	FHandleTable& Table = GetHandleTable();
	std::lock_guard<std::mutex> Lock(Table.Mutex);
	const int Descriptor = open(Path.c_str(), Flags);
	if (Descriptor < 0)
	{
		return FailHandle(errno == ENOENT ? MissingError(Path) : ERROR_ACCESS_DENIED);
	}
	struct stat OpenedInfo;
	if (fstat(Descriptor, &OpenedInfo) != 0)
	{
		close(Descriptor);
		return FailHandle(ERROR_ACCESS_DENIED);
	}
	const uint64 HoldId = StandinFileHolds::Add(uint64(OpenedInfo.st_dev), uint64(OpenedInfo.st_ino), ToHoldAccess(DesiredAccess), ToHoldShare(ShareMode));
	if (HoldId == 0)
	{
		close(Descriptor);
		return FailHandle(ERROR_SHARING_VIOLATION);
	}
	FFileHandleRecord* const Record = new FFileHandleRecord();
	Record->Descriptor = Descriptor;
	Record->HoldId = HoldId;
	Table.Handles.insert(Record);
	return Record;
}

BOOL WINAPI CloseHandle(HANDLE Object)
{
	FHandleTable& Table = GetHandleTable();
	std::lock_guard<std::mutex> Lock(Table.Mutex);
	FFileHandleRecord* const Record = static_cast<FFileHandleRecord*>(Object);
	if (Object == INVALID_HANDLE_VALUE || Table.Handles.erase(Record) == 0)
	{
		SetLastError(ERROR_INVALID_HANDLE);
		return FALSE;
	}
	StandinFileHolds::Remove(Record->HoldId);
	close(Record->Descriptor);
	delete Record;
	return TRUE;
}
