#include "HAL/StandinFileSystem.h"

#include "Containers/StringConv.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "Standin/StandinFileHolds.h"
#include "Standin/StandinFileSync.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace StandinFileSystem
{
	namespace
	{
		/** Engine ticks (100 ns) from 0001-01-01 to the Unix epoch. */
		constexpr int64 UnixEpochTicks = 621355968000000000LL;

		/** Copy chunk: big enough to keep system calls few, small enough to keep memory flat. */
		constexpr size_t CopyChunkBytes = 256 * 1024;

		/** Kernel copy step: large, since no memory of ours holds it; small enough to poll a progress callback often. */
		constexpr size_t KernelCopyChunkBytes = 16 * 1024 * 1024;

		/**
		 * Whether Path is already what FPaths::ConvertRelativePathToFull makes of it: absolute, "/" separators only, none
		 * doubled, no "." or ".." segment. Most paths given to the file system are, and they skip the conversion's copies.
		 */
		bool IsPlainAbsolutePath(const TCHAR* Path)
		{
			if (Path[0] != TEXT('/'))
			{
				return false;
			}
			for (const TCHAR* Char = Path; *Char != 0; ++Char)
			{
				if (*Char == TEXT('\\'))
				{
					return false;
				}
				if (*Char == TEXT('/') && Char[1] == TEXT('/'))
				{
					return false;
				}
				if (*Char == TEXT('/') && Char[1] == TEXT('.'))
				{
					const TCHAR* AfterDots = Char[2] == TEXT('.') ? Char + 3 : Char + 2;
					if (*AfterDots == 0 || *AfterDots == TEXT('/'))
					{
						return false;
					}
				}
			}
			return true;
		}

		TCHAR FoldAscii(TCHAR Char)
		{
			return (Char >= TEXT('A') && Char <= TEXT('Z')) ? TCHAR(Char - TEXT('A') + TEXT('a')) : Char;
		}

		/** Reads the names in DirFd ("." and ".." left out) without consuming the descriptor. */
		/** The names in DirFd ("." and ".." left out) and, when asked, each entry's type as the listing gives it. */
		bool ReadNames(int DirFd, std::vector<std::string>& OutNames, std::vector<unsigned char>* OutTypes = nullptr)
		{
			const int ListFd = fcntl(DirFd, F_DUPFD_CLOEXEC, 0);
			if (ListFd < 0)
			{
				return false;
			}
			DIR* Dir = fdopendir(ListFd);
			if (Dir == nullptr)
			{
				close(ListFd);
				return false;
			}
			// The duplicate shares the read position with DirFd, which may have been listed before.
			rewinddir(Dir);
			bool bOk = true;
			for (;;)
			{
				errno = 0;
				const dirent* Entry = readdir(Dir);
				if (Entry == nullptr)
				{
					bOk = errno == 0;
					break;
				}
				const char* Name = Entry->d_name;
				if ((Name[0] == '.' && Name[1] == '\0') || (Name[0] == '.' && Name[1] == '.' && Name[2] == '\0'))
				{
					continue;
				}
				OutNames.emplace_back(Name);
				if (OutTypes != nullptr)
				{
					OutTypes->push_back(Entry->d_type);
				}
			}
			closedir(Dir);
			return bOk;
		}

		/** A folder being emptied further up the current deletion: a link back to it is not entered again. */
		struct FFolderId
		{
			dev_t Device;
			ino_t Inode;
		};

		bool RemoveEntryAt(int ParentFd, const char* Name, std::vector<FFolderId>& Emptying);

		/** Empties the folder DirFd; a link to a folder inside is entered, as Windows enters a junction. */
		bool RemoveContents(int DirFd, std::vector<FFolderId>& Emptying)
		{
			std::vector<std::string> Names;
			bool bOk = ReadNames(DirFd, Names);
			for (const std::string& Name : Names)
			{
				bOk = RemoveEntryAt(DirFd, Name.c_str(), Emptying) && bOk;
			}
			return bOk;
		}

		/**
		 * Removes the entry Name of ParentFd: a file or a link to a file is unlinked; a folder is emptied and removed; a
		 * link to a folder is entered and emptied (so the folder it points to loses its contents) and then the link
		 * itself is removed, which is what the engine's tree deletion does on Windows with a junction or a folder link.
		 */
		bool RemoveEntryAt(int ParentFd, const char* Name, std::vector<FFolderId>& Emptying)
		{
			struct stat Stat;
			if (fstatat(ParentFd, Name, &Stat, AT_SYMLINK_NOFOLLOW) != 0)
			{
				return errno == ENOENT;
			}
			const bool bLink = S_ISLNK(Stat.st_mode);
			struct stat FolderStat = Stat;
			const bool bFolder = bLink ? (fstatat(ParentFd, Name, &FolderStat, 0) == 0 && S_ISDIR(FolderStat.st_mode)) : S_ISDIR(Stat.st_mode);
			if (!bFolder)
			{
				// A held file stays, and so does every folder above it.
				if (!StandinFileHolds::Allows(uint64(Stat.st_dev), uint64(Stat.st_ino), StandinFileHolds::UseDelete | StandinFileHolds::UseRemove))
				{
					return false;
				}
				return unlinkat(ParentFd, Name, 0) == 0 || errno == ENOENT;
			}

			const int OpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (bLink ? 0 : O_NOFOLLOW);
			int Fd = openat(ParentFd, Name, OpenFlags);
			if (Fd < 0 && errno == EACCES)
			{
				// Only a non-root user meets this: a folder without read or search permission for its owner.
				fchmodat(ParentFd, Name, (FolderStat.st_mode | S_IRWXU) & 07777, 0);
				Fd = openat(ParentFd, Name, OpenFlags);
			}
			// A link whose folder cannot be opened is still removed itself, as RemoveDirectoryW removes a junction.
			bool bOk = true;
			if (Fd >= 0)
			{
				if ((FolderStat.st_mode & S_IRWXU) != S_IRWXU)
				{
					fchmod(Fd, (FolderStat.st_mode | S_IRWXU) & 07777);
				}
				// A link back to a folder that is being emptied already: Windows would go round until the path grew too
				// long, having deleted the same files; here the loop is cut where it closes.
				const bool bEmptying = std::any_of(Emptying.begin(), Emptying.end(), [&FolderStat](const FFolderId& Id)
					{
						return Id.Device == FolderStat.st_dev && Id.Inode == FolderStat.st_ino;
					});
				if (!bEmptying)
				{
					Emptying.push_back(FFolderId{ FolderStat.st_dev, FolderStat.st_ino });
					bOk = RemoveContents(Fd, Emptying);
					Emptying.pop_back();
				}
				close(Fd);
			}
			else if (!bLink)
			{
				return false;
			}
			// Removing a junction removes the link, never the folder it points to.
			if (unlinkat(ParentFd, Name, bLink ? 0 : AT_REMOVEDIR) != 0 && errno != ENOENT)
			{
				bOk = false;
			}
			return bOk;
		}

		/** Splits a native absolute path into its folder ("/" for the root) and its last name. */
		void SplitParent(const std::string& Native, std::string& OutParent, std::string& OutName)
		{
			const size_t Slash = Native.rfind('/');
			if (Slash == std::string::npos)
			{
				OutParent.clear();
				OutName = Native;
				return;
			}
			OutParent = Slash == 0 ? std::string("/") : Native.substr(0, Slash);
			OutName = Native.substr(Slash + 1);
		}

		bool WriteAll(int Fd, const uint8* Data, size_t Size)
		{
			while (Size > 0)
			{
				const ssize_t Written = write(Fd, Data, Size);
				if (Written < 0)
				{
					if (errno == EINTR)
					{
						continue;
					}
					return false;
				}
				Data += Written;
				Size -= size_t(Written);
			}
			return true;
		}
	}

	FScopedFd::~FScopedFd()
	{
		if (Fd >= 0)
		{
			close(Fd);
		}
	}

	std::string ToNative(const TCHAR* Path)
	{
		if (Path == nullptr || *Path == 0)
		{
			return std::string();
		}
		std::string Native = IsPlainAbsolutePath(Path) ? std::string(TCHAR_TO_UTF8(Path))
			: std::string(TCHAR_TO_UTF8(*FPaths::ConvertRelativePathToFull(FString(Path))));
		// A drive form ("C:/...") names nothing on Linux; it must not become a path relative to the working folder.
		if (Native.empty() || Native[0] != '/')
		{
			return std::string();
		}
		// "link/" would make lstat follow the link; tree deletion must see the link itself.
		while (Native.size() > 1 && Native.back() == '/')
		{
			Native.pop_back();
		}
		return Native;
	}

	FString FromNative(const char* Native)
	{
		FUTF8ToTCHAR Converted(Native);
		return FString(Converted.Length(), Converted.Get());
	}

	bool IsRegularFile(const std::string& Native)
	{
		struct stat Stat;
		return !Native.empty() && stat(Native.c_str(), &Stat) == 0 && S_ISREG(Stat.st_mode);
	}

	bool IsDirectory(const std::string& Native)
	{
		struct stat Stat;
		return !Native.empty() && stat(Native.c_str(), &Stat) == 0 && S_ISDIR(Stat.st_mode);
	}

	bool PathExists(const std::string& Native)
	{
		struct stat Stat;
		return !Native.empty() && lstat(Native.c_str(), &Stat) == 0;
	}

	bool IsReadOnlyMode(mode_t Mode)
	{
		return (Mode & S_IWUSR) == 0;
	}

	bool IsReadOnlyFile(const std::string& Native)
	{
		struct stat Stat;
		return !Native.empty() && stat(Native.c_str(), &Stat) == 0 && S_ISREG(Stat.st_mode) && IsReadOnlyMode(Stat.st_mode);
	}

	bool SetReadOnly(const std::string& Native, bool bReadOnly)
	{
		struct stat Stat;
		if (Native.empty() || stat(Native.c_str(), &Stat) != 0)
		{
			return false;
		}
		const mode_t Mode = bReadOnly ? (Stat.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (Stat.st_mode | S_IWUSR);
		return chmod(Native.c_str(), Mode & 07777) == 0;
	}

	bool FWalkPath::Enter(int Fd)
	{
		struct stat Stat;
		if (fstat(Fd, &Stat) != 0)
		{
			return false;
		}
		const std::pair<uint64, uint64> Id(uint64(Stat.st_dev), uint64(Stat.st_ino));
		if (std::find(Folders.begin(), Folders.end(), Id) != Folders.end())
		{
			return false;
		}
		Folders.push_back(Id);
		return true;
	}

	void FWalkPath::Leave()
	{
		Folders.pop_back();
	}

	int OpenDirectory(const std::string& Native)
	{
		if (Native.empty())
		{
			errno = ENOENT;
			return -1;
		}
		return open(Native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	}

	int OpenDirectoryAt(int ParentFd, const std::string& RelativePath, bool bFollowLinks)
	{
		return openat(ParentFd, RelativePath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (bFollowLinks ? 0 : O_NOFOLLOW));
	}

	bool ReadDirectory(int DirFd, std::vector<FDirectoryEntry>& OutEntries)
	{
		std::vector<std::string> Names;
		std::vector<unsigned char> Types;
		if (!ReadNames(DirFd, Names, &Types))
		{
			return false;
		}
		OutEntries.reserve(OutEntries.size() + Names.size());
		for (size_t Index = 0; Index < Names.size(); ++Index)
		{
			std::string& Name = Names[Index];
			FDirectoryEntry Entry;
			// Most file systems name the type in the listing; only links and unknown types need a look of their own
			// (a tree of many small files is listed without one system call per file).
			if (Types[Index] == DT_REG || Types[Index] == DT_DIR)
			{
				Entry.bIsDirectory = Types[Index] == DT_DIR;
			}
			else
			{
				struct stat Stat;
				if (fstatat(DirFd, Name.c_str(), &Stat, AT_SYMLINK_NOFOLLOW) != 0)
				{
					// Removed while we were listing.
					continue;
				}
				Entry.bIsLink = S_ISLNK(Stat.st_mode);
				if (Entry.bIsLink)
				{
					struct stat Target;
					Entry.bIsDirectory = fstatat(DirFd, Name.c_str(), &Target, 0) == 0 && S_ISDIR(Target.st_mode);
				}
				else
				{
					Entry.bIsDirectory = S_ISDIR(Stat.st_mode);
				}
			}
			Entry.Name = FromNative(Name.c_str());
			Entry.NativeName = std::move(Name);
			OutEntries.push_back(std::move(Entry));
		}
		std::sort(OutEntries.begin(), OutEntries.end(), [](const FDirectoryEntry& A, const FDirectoryEntry& B)
		{
			return NameLess(A.Name, B.Name);
		});
		return true;
	}

	bool NameLess(const FString& A, const FString& B)
	{
		const TCHAR* TextA = *A;
		const TCHAR* TextB = *B;
		const int32 LenA = A.Len();
		const int32 LenB = B.Len();
		const int32 Common = LenA < LenB ? LenA : LenB;
		for (int32 Index = 0; Index < Common; ++Index)
		{
			const TCHAR FoldedA = FoldAscii(TextA[Index]);
			const TCHAR FoldedB = FoldAscii(TextB[Index]);
			if (FoldedA != FoldedB)
			{
				return FoldedA < FoldedB;
			}
		}
		if (LenA != LenB)
		{
			return LenA < LenB;
		}
		for (int32 Index = 0; Index < Common; ++Index)
		{
			if (TextA[Index] != TextB[Index])
			{
				return TextA[Index] < TextB[Index];
			}
		}
		return false;
	}

	bool MatchesWildcard(const FString& Name, const FString& Wildcard)
	{
		const TCHAR* Text = *Name;
		const TCHAR* Pattern = *Wildcard;
		const int32 TextLen = Name.Len();
		const int32 PatternLen = Wildcard.Len();
		if ((PatternLen == 1 && Pattern[0] == TEXT('*')) || (PatternLen == 3 && Pattern[0] == TEXT('*') && Pattern[1] == TEXT('.') && Pattern[2] == TEXT('*')))
		{
			return true;
		}

		// Greedy match with one back-track point: the last "*" seen and where its run currently ends.
		int32 TextPos = 0;
		int32 PatternPos = 0;
		int32 StarPos = -1;
		int32 StarTextPos = 0;
		while (TextPos < TextLen)
		{
			if (PatternPos < PatternLen && Pattern[PatternPos] == TEXT('*'))
			{
				StarPos = PatternPos++;
				StarTextPos = TextPos;
			}
			else if (PatternPos < PatternLen && (Pattern[PatternPos] == TEXT('?') || FoldAscii(Pattern[PatternPos]) == FoldAscii(Text[TextPos])))
			{
				++PatternPos;
				++TextPos;
			}
			else if (StarPos >= 0)
			{
				PatternPos = StarPos + 1;
				TextPos = ++StarTextPos;
			}
			else
			{
				return false;
			}
		}
		while (PatternPos < PatternLen && Pattern[PatternPos] == TEXT('*'))
		{
			++PatternPos;
		}
		return PatternPos == PatternLen;
	}

	bool MakeDirectoryTree(const std::string& Native)
	{
		if (Native.empty())
		{
			return false;
		}
		if (IsDirectory(Native))
		{
			return true;
		}
		for (size_t Slash = Native.find('/', 1); ; Slash = Native.find('/', Slash + 1))
		{
			const std::string Prefix = Slash == std::string::npos ? Native : Native.substr(0, Slash);
			if (mkdir(Prefix.c_str(), 0777) != 0 && errno != EEXIST)
			{
				return false;
			}
			if (Slash == std::string::npos)
			{
				break;
			}
		}
		return IsDirectory(Native);
	}

	bool MakeParentDirectories(const std::string& Native)
	{
		std::string Parent;
		std::string Name;
		SplitParent(Native, Parent, Name);
		return !Parent.empty() && MakeDirectoryTree(Parent);
	}

	bool DeleteTree(const std::string& Native)
	{
		std::string Parent;
		std::string Name;
		SplitParent(Native, Parent, Name);
		if (Parent.empty() || Name.empty() || Name == "." || Name == "..")
		{
			return false;
		}
		const FScopedFd ParentFd(OpenDirectory(Parent));
		if (!ParentFd.IsValid())
		{
			return errno == ENOENT;
		}
		std::vector<FFolderId> Emptying;
		return RemoveEntryAt(ParentFd.Get(), Name.c_str(), Emptying);
	}

	bool CopyContents(const std::string& From, const std::string& To, FCopyProgress* Progress, bool& bOutCanceled, bool bToAbsent)
	{
		bOutCanceled = false;
		if (From.empty() || To.empty())
		{
			return false;
		}
		if (!HoldsAllow(From, StandinFileHolds::UseRead) || !HoldsAllow(To, StandinFileHolds::UseWrite | StandinFileHolds::UseDelete))
		{
			return false;
		}
		const FScopedFd Source(open(From.c_str(), O_RDONLY | O_CLOEXEC));
		struct stat SourceStat;
		if (!Source.IsValid() || fstat(Source.Get(), &SourceStat) != 0 || !S_ISREG(SourceStat.st_mode))
		{
			return false;
		}
		struct stat DestStat;
		if (!bToAbsent && stat(To.c_str(), &DestStat) == 0 && DestStat.st_dev == SourceStat.st_dev && DestStat.st_ino == SourceStat.st_ino)
		{
			// Truncating the destination would destroy the source.
			return false;
		}

		const int DestFd = open(To.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
		if (DestFd < 0)
		{
			return false;
		}
		StandinFileSync::NoteWritten(DestFd);
		const int64 Total = int64(SourceStat.st_size);
		int64 Copied = 0;
		bool bOk = true;
		const auto KeepCopying = [Progress, Total, &Copied, &bOk, &bOutCanceled]()
		{
			if (Progress != nullptr && !Progress->Poll(Total > 0 ? float(double(Copied) / double(Total)) : 1.0f))
			{
				bOutCanceled = true;
				bOk = false;
			}
			return bOk;
		};
		// The kernel's in-place copy first, as cp does: no bytes pass through this process, and file systems that
		// share extents (reflinks) copy without writing data at all. Where it is not offered, plain reads and writes.
		// A test's full disk counts every byte written, which the kernel's copy would not show.
		bool bCopied = false;
		while (!IsDiskFullArmed())
		{
			const ssize_t Moved = copy_file_range(Source.Get(), nullptr, DestFd, nullptr, KernelCopyChunkBytes, 0);
			if (Moved < 0)
			{
				if (errno == EINTR)
				{
					continue;
				}
				const bool bNotOffered = errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP
					|| errno == EBADF;
				if (!bNotOffered || Copied != 0)
				{
					bOk = false;
				}
				break;
			}
			if (Moved == 0)
			{
				bCopied = true;
				break;
			}
			Copied += Moved;
			if (!KeepCopying())
			{
				break;
			}
		}
		std::vector<uint8> Chunk(bOk && !bCopied ? CopyChunkBytes : 0);
		while (bOk && !bCopied)
		{
			const ssize_t Read = read(Source.Get(), Chunk.data(), Chunk.size());
			if (Read < 0)
			{
				if (errno == EINTR)
				{
					continue;
				}
				bOk = false;
				break;
			}
			if (Read == 0)
			{
				break;
			}
			const size_t Fits = size_t(TakeDiskSpace(To, int64(Read)));
			if (!WriteAll(DestFd, Chunk.data(), Fits) || Fits < size_t(Read))
			{
				bOk = false;
				break;
			}
			Copied += Read;
			if (!KeepCopying())
			{
				break;
			}
		}
		// close() reports the last deferred write error on some file systems.
		if (close(DestFd) != 0)
		{
			bOk = false;
		}
		if (!bOk)
		{
			unlink(To.c_str());
		}
		return bOk;
	}

	bool RenameNoReplace(const std::string& From, const std::string& To)
	{
		if (From.empty() || To.empty())
		{
			return false;
		}
		if (!HoldsAllow(From, StandinFileHolds::UseDelete, false))
		{
			errno = EACCES;
			return false;
		}
		if (renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0)
		{
			return true;
		}
		if (errno != EINVAL && errno != ENOSYS)
		{
			return false;
		}
		// A file system without RENAME_NOREPLACE: test, then rename.
		if (PathExists(To))
		{
			errno = EEXIST;
			return false;
		}
		return rename(From.c_str(), To.c_str()) == 0;
	}

	bool HoldsAllow(const std::string& Native, uint32 Uses, bool bFollowLinks)
	{
		if (!StandinFileHolds::AnyHeld())
		{
			return true;
		}
		struct stat Stat;
		const int Result = bFollowLinks ? stat(Native.c_str(), &Stat) : lstat(Native.c_str(), &Stat);
		return Result != 0 || StandinFileHolds::Allows(uint64(Stat.st_dev), uint64(Stat.st_ino), Uses);
	}

	int64 GetModificationTicks(const std::string& Native)
	{
		struct stat Stat;
		if (Native.empty() || stat(Native.c_str(), &Stat) != 0)
		{
			return -1;
		}
		return UnixEpochTicks + int64(Stat.st_mtim.tv_sec) * 10000000LL + int64(Stat.st_mtim.tv_nsec) / 100;
	}
}
