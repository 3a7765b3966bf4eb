#include "windows.h"
#include "Containers/StringConv.h"
#include "Standin/StandinFileHolds.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/file.h>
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
		/** FILE_FLAG_DELETE_ON_CLOSE: the path to remove at CloseHandle; empty otherwise. */
		std::string DeleteOnClosePath;
	};

	/** Whether Path names the very file that Descriptor has open (not a newer file made after it was removed). */
	bool IsSameFile(const std::string& Path, int Descriptor)
	{
		struct stat PathInfo;
		struct stat OpenInfo;
		return stat(Path.c_str(), &PathInfo) == 0 && fstat(Descriptor, &OpenInfo) == 0
			&& PathInfo.st_dev == OpenInfo.st_dev && PathInfo.st_ino == OpenInfo.st_ino;
	}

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

HANDLE WINAPI CreateFileW(LPCWSTR FileName, DWORD DesiredAccess, DWORD ShareMode, LPSECURITY_ATTRIBUTES SecurityAttributes, DWORD CreationDisposition, DWORD FlagsAndAttributes, HANDLE TemplateFile)
{
	if (FileName == nullptr || FileName[0] == 0 || SecurityAttributes != nullptr || TemplateFile != nullptr)
	{
		return FailHandle(ERROR_INVALID_PARAMETER);
	}
	if (CreationDisposition != OPEN_EXISTING && CreationDisposition != OPEN_ALWAYS)
	{
		return FailHandle(ERROR_NOT_SUPPORTED);
	}

	std::string Path(FTCHARToUTF8(FileName).Get());
	for (char& Char : Path)
	{
		if (Char == '\\')
		{
			Char = '/';
		}
	}

	struct stat Info;
	const bool bExisted = stat(Path.c_str(), &Info) == 0;
	if (!bExisted && errno == ENOENT && CreationDisposition == OPEN_ALWAYS)
	{
		Info.st_mode = S_IFREG;
	}
	else if (!bExisted)
	{
		return FailHandle(errno == ENOENT ? MissingError(Path) : (errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED));
	}
	if (S_ISDIR(Info.st_mode))
	{
		return FailHandle(ERROR_ACCESS_DENIED);
	}

	const bool bRead = (DesiredAccess & GENERIC_READ) != 0;
	const bool bWrite = (DesiredAccess & GENERIC_WRITE) != 0;
	const int Flags = O_CLOEXEC | (bWrite ? (bRead ? O_RDWR : O_WRONLY) : O_RDONLY) | (CreationDisposition == OPEN_ALWAYS ? O_CREAT : 0);

	FHandleTable& Table = GetHandleTable();
	std::lock_guard<std::mutex> Lock(Table.Mutex);
	const int Descriptor = open(Path.c_str(), Flags, 0666);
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
	// The table above only sees this process. Other processes see the open through flock: exclusive for a handle that
	// shares nothing, shared otherwise, so a handle anywhere keeps an exclusive open out. The system drops the lock
	// with the descriptor, also when the process dies.
	if (flock(Descriptor, (ShareMode == 0 ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
	{
		StandinFileHolds::Remove(HoldId);
		close(Descriptor);
		return FailHandle(ERROR_SHARING_VIOLATION);
	}
	// A file removed by its delete-on-close holder after this open found it is gone for Windows (a file pending
	// deletion cannot be opened): the lock just taken on it guards nothing.
	if (!IsSameFile(Path, Descriptor))
	{
		StandinFileHolds::Remove(HoldId);
		close(Descriptor);
		return FailHandle(ERROR_ACCESS_DENIED);
	}
	FFileHandleRecord* const Record = new FFileHandleRecord();
	Record->Descriptor = Descriptor;
	Record->HoldId = HoldId;
	if ((FlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0)
	{
		Record->DeleteOnClosePath = Path;
	}
	Table.Handles.insert(Record);
	SetLastError(bExisted && CreationDisposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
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
	// Removed while still open (and locked), so nobody can lock the old file between its removal and the close.
	if (!Record->DeleteOnClosePath.empty() && IsSameFile(Record->DeleteOnClosePath, Record->Descriptor))
	{
		unlink(Record->DeleteOnClosePath.c_str());
	}
	close(Record->Descriptor);
	delete Record;
	return TRUE;
}
