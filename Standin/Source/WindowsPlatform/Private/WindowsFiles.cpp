#include "windows.h"
#include "WindowsPaths.h"
#include "Containers/StringConv.h"
#include "Standin/StandinFileFaults.h"
#include "Standin/StandinFileHolds.h"
#include "Standin/StandinFileSync.h"

#include <cerrno>
#include <cstdio>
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
		bool bWrite = false;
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

	BOOL Fail(DWORD ErrorCode)
	{
		SetLastError(ErrorCode);
		return FALSE;
	}

	/** The folder part of Path ("." for a bare name). */
	std::string FolderOf(const std::string& Path)
	{
		const size_t Slash = Path.find_last_of('/');
		return Slash == std::string::npos ? std::string(".") : (Slash == 0 ? std::string("/") : Path.substr(0, Slash));
	}

	/** fsync of a file or folder opened read-only; false when it cannot be opened or synced. */
	bool SyncPath(const std::string& Path, int ExtraFlags)
	{
		if (StandinFileFaults::SkipsWriteThrough())
		{
			return true;
		}
		const int Descriptor = open(Path.c_str(), O_RDONLY | O_CLOEXEC | ExtraFlags);
		if (Descriptor < 0)
		{
			return false;
		}
		const bool bSynced = fsync(Descriptor) == 0;
		return close(Descriptor) == 0 && bSynced;
	}

	HANDLE FailHandle(DWORD ErrorCode)
	{
		SetLastError(ErrorCode);
		return INVALID_HANDLE_VALUE;
	}
}

DWORD WINAPI GetFileAttributesW(LPCWSTR FileName)
{
	if (FileName == nullptr || FileName[0] == 0)
	{
		SetLastError(ERROR_INVALID_PARAMETER);
		return INVALID_FILE_ATTRIBUTES;
	}
	std::string Path;
	DWORD PathError = 0;
	if (!StandinWindowsPaths::ToLinux(FileName, Path, PathError))
	{
		SetLastError(PathError);
		return INVALID_FILE_ATTRIBUTES;
	}
	struct stat Info;
	if (lstat(Path.c_str(), &Info) != 0)
	{
		SetLastError(errno == ENOENT ? StandinWindowsPaths::MissingError(Path) : (errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED));
		return INVALID_FILE_ATTRIBUTES;
	}
	DWORD ReparseTag = 0;
	return StandinWindowsPaths::AttributesOf(Path, Info, ReparseTag);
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

	std::string Path;
	DWORD PathError = 0;
	if (!StandinWindowsPaths::ToLinux(FileName, Path, PathError))
	{
		return FailHandle(PathError);
	}

	struct stat Info;
	const bool bExisted = stat(Path.c_str(), &Info) == 0;
	if (!bExisted && errno == ENOENT && CreationDisposition == OPEN_ALWAYS)
	{
		Info.st_mode = S_IFREG;
	}
	else if (!bExisted)
	{
		return FailHandle(errno == ENOENT ? StandinWindowsPaths::MissingError(Path) : (errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED));
	}
	if (S_ISDIR(Info.st_mode))
	{
		return FailHandle(ERROR_ACCESS_DENIED);
	}

	const bool bRead = (DesiredAccess & GENERIC_READ) != 0;
	const bool bWrite = (DesiredAccess & GENERIC_WRITE) != 0;
	// A read-only file opens for reading only: Windows refuses a writer and a delete-on-close opener, administrators
	// included. Root ignores permission bits, so the refusal is made here.
	const bool bReadOnlyFile = bExisted && S_ISREG(Info.st_mode) && (Info.st_mode & S_IWUSR) == 0;
	if (bReadOnlyFile && (bWrite || (FlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0))
	{
		return FailHandle(ERROR_ACCESS_DENIED);
	}
	const int Flags = O_CLOEXEC | (bWrite ? (bRead ? O_RDWR : O_WRONLY) : O_RDONLY) | (CreationDisposition == OPEN_ALWAYS ? O_CREAT : 0);

	FHandleTable& Table = GetHandleTable();
	std::lock_guard<std::mutex> Lock(Table.Mutex);
	const int Descriptor = open(Path.c_str(), Flags, 0666);
	if (Descriptor < 0)
	{
		return FailHandle(errno == ENOENT ? StandinWindowsPaths::MissingError(Path) : ERROR_ACCESS_DENIED);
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
	Record->bWrite = bWrite;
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

BOOL WINAPI MoveFileExW(LPCWSTR ExistingFileName, LPCWSTR NewFileName, DWORD Flags)
{
	if (ExistingFileName == nullptr || ExistingFileName[0] == 0 || NewFileName == nullptr || NewFileName[0] == 0
		|| (Flags & ~DWORD(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) != 0)
	{
		return Fail(ERROR_INVALID_PARAMETER);
	}
	std::string From;
	std::string To;
	DWORD PathError = 0;
	if (!StandinWindowsPaths::ToLinux(ExistingFileName, From, PathError)
		|| !StandinWindowsPaths::ToLinux(NewFileName, To, PathError))
	{
		return Fail(PathError);
	}

	struct stat FromInfo;
	if (lstat(From.c_str(), &FromInfo) != 0)
	{
		return Fail(errno == ENOENT ? StandinWindowsPaths::MissingError(From) : ERROR_PATH_NOT_FOUND);
	}
	if (!StandinFileHolds::Allows(uint64(FromInfo.st_dev), uint64(FromInfo.st_ino), StandinFileHolds::UseDelete))
	{
		return Fail(ERROR_SHARING_VIOLATION);
	}
	if (StandinFileFaults::RefusesMoveTo(To.c_str()))
	{
		return Fail(ERROR_ACCESS_DENIED);
	}
	const bool bReplace = (Flags & MOVEFILE_REPLACE_EXISTING) != 0;
	struct stat ToInfo;
	const bool bTargetExists = lstat(To.c_str(), &ToInfo) == 0;
	if (bTargetExists && !(ToInfo.st_dev == FromInfo.st_dev && ToInfo.st_ino == FromInfo.st_ino))
	{
		if (!bReplace)
		{
			return Fail(ERROR_ALREADY_EXISTS);
		}
		// Root ignores permission bits, so a read-only target is refused here, as Windows refuses it.
		const bool bReadOnly = S_ISREG(ToInfo.st_mode) && (ToInfo.st_mode & S_IWUSR) == 0;
		if (S_ISDIR(ToInfo.st_mode) || S_ISDIR(FromInfo.st_mode) || bReadOnly)
		{
			return Fail(ERROR_ACCESS_DENIED);
		}
		if (!StandinFileHolds::Allows(uint64(ToInfo.st_dev), uint64(ToInfo.st_ino), StandinFileHolds::UseDelete))
		{
			return Fail(ERROR_SHARING_VIOLATION);
		}
		if (!StandinFileHolds::Allows(uint64(ToInfo.st_dev), uint64(ToInfo.st_ino), StandinFileHolds::UseRemove))
		{
			return Fail(ERROR_ACCESS_DENIED);
		}
	}

	// Write-through makes the rename itself reach the disk before the call returns. It flushes file data only for a
	// move done as a copy, which a rename on one volume never is: data still in the cache stays there, and whoever
	// needs it on disk first flushes the file (FlushFileBuffers).
	const bool bWriteThrough = (Flags & MOVEFILE_WRITE_THROUGH) != 0;
	const int Result = bReplace ? rename(From.c_str(), To.c_str())
		: renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE);
	if (Result != 0)
	{
		switch (errno)
		{
		case EXDEV:
			return Fail(ERROR_NOT_SAME_DEVICE);
		case EEXIST:
			return Fail(ERROR_ALREADY_EXISTS);
		case ENOENT:
		case ENOTDIR:
			return Fail(ERROR_PATH_NOT_FOUND);
		default:
			return Fail(ERROR_ACCESS_DENIED);
		}
	}
	// Then the folder entry itself; a failure here is not reported, as the rename has happened.
	if (bWriteThrough)
	{
		SyncPath(FolderOf(To), O_DIRECTORY);
	}
	return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE File)
{
	int Descriptor = -1;
	{
		FHandleTable& Table = GetHandleTable();
		std::lock_guard<std::mutex> Lock(Table.Mutex);
		FFileHandleRecord* const Record = static_cast<FFileHandleRecord*>(File);
		if (File == INVALID_HANDLE_VALUE || Table.Handles.count(Record) == 0)
		{
			return Fail(ERROR_INVALID_HANDLE);
		}
		// Windows flushes only through a handle that may write.
		if (!Record->bWrite)
		{
			return Fail(ERROR_ACCESS_DENIED);
		}
		// A descriptor of its own, so the device is waited for without the table's lock (the handle may be closed meanwhile).
		Descriptor = fcntl(Record->Descriptor, F_DUPFD_CLOEXEC, 0);
		if (Descriptor < 0)
		{
			return Fail(ERROR_WRITE_FAULT);
		}
	}
	// A test of timing may have the device left out; the file still counts as flushed.
	const bool bFlushed = StandinFileFaults::SkipsWriteThrough() || fsync(Descriptor) == 0;
	if (bFlushed)
	{
		StandinFileSync::NoteFlushed(Descriptor);
	}
	close(Descriptor);
	return bFlushed ? TRUE : Fail(ERROR_WRITE_FAULT);
}
