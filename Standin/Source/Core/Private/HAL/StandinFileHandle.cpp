#include "HAL/StandinFileHandle.h"

#include "HAL/StandinFileSystem.h"
#include "Standin/StandinFileHolds.h"
#include "Standin/StandinFileWatch.h"
#include "Standin/StandinFileSync.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
	/** Reads exactly BytesToRead bytes at Offset, or at the descriptor's position when Offset is negative. */
	bool StandinReadFully(const int Fd, uint8* Destination, int64 BytesToRead, int64 Offset)
	{
		while (BytesToRead > 0)
		{
			const ssize_t Count = Offset >= 0 ? pread(Fd, Destination, size_t(BytesToRead), off_t(Offset))
				: read(Fd, Destination, size_t(BytesToRead));
			if (Count < 0 && errno == EINTR)
			{
				continue;
			}
			if (Count <= 0)
			{
				return false;
			}
			StandinFileWatch::NoteRead(Fd, Count);
			Destination += Count;
			BytesToRead -= Count;
			Offset += Offset >= 0 ? Count : 0;
		}
		return true;
	}
}

FStandinFileHandle::FStandinFileHandle(int InFd)
	: Fd(InFd)
{
}

std::unique_ptr<FStandinFileHandle> FStandinFileHandle::Open(const std::string& Native, int Flags, uint32 Access, uint32 Share)
{
	const int NewFd = open(Native.c_str(), (Flags & ~O_TRUNC) | O_CLOEXEC, 0666);
	if (NewFd < 0)
	{
		return nullptr;
	}
	std::unique_ptr<FStandinFileHandle> Handle(new FStandinFileHandle(NewFd));
	struct stat Stat;
	if (fstat(NewFd, &Stat) != 0 || S_ISDIR(Stat.st_mode))
	{
		errno = EISDIR;
		return nullptr;
	}
	Handle->HoldId = StandinFileHolds::Add(uint64(Stat.st_dev), uint64(Stat.st_ino), Access, Share);
	if (Handle->HoldId == 0)
	{
		errno = EBUSY;
		return nullptr;
	}
	if ((Flags & O_TRUNC) != 0 && Stat.st_size != 0 && ftruncate(NewFd, 0) != 0)
	{
		return nullptr;
	}
	return Handle;
}

std::unique_ptr<FStandinFileHandle> FStandinFileHandle::OpenForRead(const std::string& Native, bool bAllowWrite)
{
	using namespace StandinFileHolds;
	return Open(Native, O_RDONLY, UseRead, UseRead | (bAllowWrite ? UseWrite : 0u));
}

std::unique_ptr<FStandinFileHandle> FStandinFileHandle::OpenForWrite(const std::string& Native, int Flags, bool bAllowRead)
{
	using namespace StandinFileHolds;
	return Open(Native, (bAllowRead ? O_RDWR : O_WRONLY) | Flags, UseWrite | (bAllowRead ? UseRead : 0u), bAllowRead ? UseRead : 0u);
}

FStandinFileHandle::~FStandinFileHandle()
{
	Close();
}

bool FStandinFileHandle::Close()
{
	if (HoldId != 0)
	{
		StandinFileHolds::Remove(HoldId);
		HoldId = 0;
	}
	if (Fd < 0)
	{
		return true;
	}
	// The descriptor is gone after close() whatever it returns, so it is never retried.
	const bool bClosed = close(Fd) == 0;
	Fd = -1;
	return bClosed;
}

int64 FStandinFileHandle::Tell()
{
	return Fd >= 0 ? int64(lseek(Fd, 0, SEEK_CUR)) : -1;
}

bool FStandinFileHandle::Seek(int64 NewPosition)
{
	return Fd >= 0 && NewPosition >= 0 && lseek(Fd, off_t(NewPosition), SEEK_SET) >= 0;
}

bool FStandinFileHandle::SeekFromEnd(int64 NewPositionRelativeToEnd)
{
	return Fd >= 0 && NewPositionRelativeToEnd <= 0 && lseek(Fd, off_t(NewPositionRelativeToEnd), SEEK_END) >= 0;
}

bool FStandinFileHandle::Read(uint8* Destination, int64 BytesToRead)
{
	return Fd >= 0 && BytesToRead >= 0 && StandinReadFully(Fd, Destination, BytesToRead, -1);
}

bool FStandinFileHandle::ReadAt(uint8* Destination, int64 BytesToRead, int64 Offset)
{
	return Fd >= 0 && BytesToRead >= 0 && Offset >= 0 && StandinReadFully(Fd, Destination, BytesToRead, Offset);
}

bool FStandinFileHandle::Write(const uint8* Source, int64 BytesToWrite)
{
	if (Fd < 0 || BytesToWrite < 0)
	{
		return false;
	}
	StandinFileWatch::NoteWrite(Fd);
	// Until a full flush the bytes live in the system's cache only.
	StandinFileSync::NoteWritten(Fd);
	// A disk that a test filled takes what still fits; the write then fails, as Windows' WriteFile does.
	const int64 BytesWanted = BytesToWrite;
	BytesToWrite = StandinFileSystem::TakeDiskSpace(Fd, BytesWanted);
	const bool bFits = BytesToWrite == BytesWanted;
	while (BytesToWrite > 0)
	{
		const ssize_t Count = write(Fd, Source, size_t(BytesToWrite));
		if (Count < 0 && errno == EINTR)
		{
			continue;
		}
		if (Count <= 0)
		{
			return false;
		}
		Source += Count;
		BytesToWrite -= Count;
	}
	if (!bFits)
	{
		errno = ENOSPC;
	}
	return bFits;
}

bool FStandinFileHandle::Flush(const bool bFullFlush)
{
	if (Fd < 0)
	{
		return false;
	}
	// Nothing is held in user space; a full flush also asks the device to persist the data.
	if (!bFullFlush)
	{
		return true;
	}
	if (fdatasync(Fd) != 0 && errno != EINVAL)
	{
		return false;
	}
	StandinFileSync::NoteFlushed(Fd);
	return true;
}

bool FStandinFileHandle::Truncate(int64 NewSize)
{
	if (Fd < 0 || NewSize < 0)
	{
		return false;
	}
	StandinFileSync::NoteWritten(Fd);
	if (ftruncate(Fd, off_t(NewSize)) != 0)
	{
		return false;
	}
	return lseek(Fd, off_t(NewSize), SEEK_SET) >= 0;
}

int64 FStandinFileHandle::Size()
{
	struct stat Stat;
	return (Fd >= 0 && fstat(Fd, &Stat) == 0) ? int64(Stat.st_size) : -1;
}
