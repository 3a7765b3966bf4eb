#include "HAL/StandinPlatformFile.h"

#include "HAL/StandinFileHandle.h"
#include "HAL/StandinFileSystem.h"
#include "Standin/StandinFileHolds.h"
#include "Templates/UniquePtr.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace StandinFileSystem;

namespace
{
	/**
	 * Depth-first walk below DirFd: each folder's entries sorted, a folder before its contents. A link to a folder is
	 * listed as a folder and entered, as the engine enters a junction (a loop is cut where it closes, see FWalkPath).
	 */
	bool WalkDirectory(int DirFd, const FString& DirText, IPlatformFile::FDirectoryVisitor& Visitor, FWalkPath& Walk)
	{
		std::vector<FDirectoryEntry> Entries;
		if (!ReadDirectory(DirFd, Entries))
		{
			return false;
		}
		for (const FDirectoryEntry& Entry : Entries)
		{
			const FString Path = DirText / Entry.Name;
			if (!Visitor.Visit(*Path, Entry.bIsDirectory))
			{
				return false;
			}
			if (Entry.bIsDirectory)
			{
				// The visitor may have removed or replaced the folder; a folder that cannot be opened is skipped.
				const FScopedFd SubFd(OpenDirectoryAt(DirFd, Entry.NativeName, true));
				if (SubFd.IsValid() && Walk.Enter(SubFd.Get()))
				{
					const bool bWalked = WalkDirectory(SubFd.Get(), Path, Visitor, Walk);
					Walk.Leave();
					if (!bWalked)
					{
						return false;
					}
				}
			}
		}
		return true;
	}
}

const TCHAR* FStandinPlatformFile::GetName() const
{
	return TEXT("PhysicalFile");
}

bool FStandinPlatformFile::FileExists(const TCHAR* Filename)
{
	return IsRegularFile(ToNative(Filename));
}

int64 FStandinPlatformFile::FileSize(const TCHAR* Filename)
{
	const std::string Native = ToNative(Filename);
	struct stat Stat;
	if (Native.empty() || stat(Native.c_str(), &Stat) != 0 || S_ISDIR(Stat.st_mode))
	{
		return -1;
	}
	return int64(Stat.st_size);
}

bool FStandinPlatformFile::DeleteFile(const TCHAR* Filename)
{
	const std::string Native = ToNative(Filename);
	struct stat Stat;
	if (Native.empty() || lstat(Native.c_str(), &Stat) != 0 || S_ISDIR(Stat.st_mode))
	{
		return false;
	}
	// Windows refuses to delete a read-only file; root would not, so the refusal is made here.
	if (S_ISREG(Stat.st_mode) && IsReadOnlyMode(Stat.st_mode))
	{
		return false;
	}
	return HoldsAllow(Native, StandinFileHolds::UseDelete | StandinFileHolds::UseRemove, false) && unlink(Native.c_str()) == 0;
}

bool FStandinPlatformFile::IsReadOnly(const TCHAR* Filename)
{
	const std::string Native = ToNative(Filename);
	struct stat Stat;
	return !Native.empty() && stat(Native.c_str(), &Stat) == 0 && IsReadOnlyMode(Stat.st_mode);
}

bool FStandinPlatformFile::MoveFile(const TCHAR* To, const TCHAR* From)
{
	const std::string NativeFrom = ToNative(From);
	const std::string NativeTo = ToNative(To);
	return PathExists(NativeFrom) && !IsMoveRefused(NativeTo) && RenameNoReplace(NativeFrom, NativeTo);
}

bool FStandinPlatformFile::SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue)
{
	return StandinFileSystem::SetReadOnly(ToNative(Filename), bNewReadOnlyValue);
}

FDateTime FStandinPlatformFile::GetTimeStamp(const TCHAR* Filename)
{
	const int64 Ticks = GetModificationTicks(ToNative(Filename));
	return Ticks < 0 ? FDateTime::MinValue() : FDateTime(Ticks);
}

IFileHandle* FStandinPlatformFile::OpenRead(const TCHAR* Filename, bool bAllowWrite)
{
	const std::string Native = ToNative(Filename);
	return Native.empty() ? nullptr : FStandinFileHandle::OpenForRead(Native, bAllowWrite).release();
}

IFileHandle* FStandinPlatformFile::OpenWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead)
{
	const std::string Native = ToNative(Filename);
	if (Native.empty() || IsReadOnlyFile(Native))
	{
		return nullptr;
	}
	// Appending opens without O_APPEND: the position starts at the end and later Seeks are honoured, as on Windows.
	std::unique_ptr<FStandinFileHandle> Handle = FStandinFileHandle::OpenForWrite(Native, O_CREAT | (bAppend ? 0 : O_TRUNC), bAllowRead);
	if (!Handle || (bAppend && !Handle->SeekFromEnd(0)))
	{
		return nullptr;
	}
	return Handle.release();
}

bool FStandinPlatformFile::DirectoryExists(const TCHAR* Directory)
{
	return IsDirectory(ToNative(Directory));
}

bool FStandinPlatformFile::CreateDirectory(const TCHAR* Directory)
{
	const std::string Native = ToNative(Directory);
	if (Native.empty())
	{
		return false;
	}
	mkdir(Native.c_str(), 0777);
	return IsDirectory(Native);
}

bool FStandinPlatformFile::DeleteDirectory(const TCHAR* Directory)
{
	const std::string Native = ToNative(Directory);
	return !Native.empty() && rmdir(Native.c_str()) == 0;
}

bool FStandinPlatformFile::IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor)
{
	const FScopedFd DirFd(OpenDirectory(ToNative(Directory)));
	std::vector<FDirectoryEntry> Entries;
	if (!DirFd.IsValid() || !ReadDirectory(DirFd.Get(), Entries))
	{
		return false;
	}
	const FString DirText(Directory);
	for (const FDirectoryEntry& Entry : Entries)
	{
		if (!Visitor.Visit(*(DirText / Entry.Name), Entry.bIsDirectory))
		{
			return false;
		}
	}
	return true;
}

bool FStandinPlatformFile::IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitor& Visitor)
{
	// The starting folder is followed when it is a link (a project copy's linked plugin folder), and so is every link
	// to a folder below it.
	const std::string Native = ToNative(Directory);
	NotifyWalkStart(Native);
	const FScopedFd DirFd(OpenDirectory(Native));
	FWalkPath Walk;
	return DirFd.IsValid() && Walk.Enter(DirFd.Get()) && WalkDirectory(DirFd.Get(), FString(Directory), Visitor, Walk);
}

bool FStandinPlatformFile::DeleteDirectoryRecursively(const TCHAR* Directory)
{
	const std::string Native = ToNative(Directory);
	struct stat Stat;
	if (Native.empty())
	{
		return false;
	}
	if (lstat(Native.c_str(), &Stat) != 0)
	{
		return errno == ENOENT;
	}
	if (!S_ISDIR(Stat.st_mode) && !S_ISLNK(Stat.st_mode))
	{
		return false;
	}
	return DeleteTree(Native);
}

bool FStandinPlatformFile::CopyFile(const TCHAR* To, const TCHAR* From, EPlatformFileRead ReadFlags, EPlatformFileWrite WriteFlags)
{
	// The engine's copy: pieces of 1 MiB through the file handles, the result of each read and write ignored. Only
	// opening the two files can fail it; a read error or a full disk leaves a short or wrong file and still reports
	// success. Callers that must know whether every byte arrived copy through handles of their own.
	constexpr int64 PieceBytes = 1024 * 1024;
	const std::string NativeFrom = ToNative(From);
	const std::string NativeTo = ToNative(To);
	struct stat FromStat;
	struct stat ToStat;
	if (!NativeFrom.empty() && !NativeTo.empty() && stat(NativeFrom.c_str(), &FromStat) == 0 && stat(NativeTo.c_str(), &ToStat) == 0
		&& FromStat.st_dev == ToStat.st_dev && FromStat.st_ino == ToStat.st_ino)
	{
		// Windows refuses to open the source for writing while this copy has it open for reading.
		return false;
	}
	const TUniquePtr<IFileHandle> FromHandle(OpenRead(From));
	if (!FromHandle.IsValid())
	{
		return false;
	}
	const TUniquePtr<IFileHandle> ToHandle(OpenWrite(To));
	if (!ToHandle.IsValid())
	{
		return false;
	}
	int64 Left = FromHandle->Size();
	std::vector<uint8> Piece(size_t(std::min(std::max(Left, int64(0)), PieceBytes)));
	while (Left > 0)
	{
		const int64 Count = std::min(Left, PieceBytes);
		FromHandle->Read(Piece.data(), Count);
		ToHandle->Write(Piece.data(), Count);
		Left -= Count;
	}
	return true;
}

bool FStandinPlatformFile::CreateDirectoryTree(const TCHAR* Directory)
{
	return MakeDirectoryTree(ToNative(Directory));
}
