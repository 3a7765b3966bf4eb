#include "HAL/FileManagerGeneric.h"

#include "Containers/StringConv.h"
#include "HAL/ArchiveFileReaderGeneric.h"
#include "HAL/ArchiveFileWriterGeneric.h"
#include "HAL/FileManagerLog.h"
#include "HAL/PlatformFilemanager.h"
#include "HAL/PlatformProcess.h"
#include "HAL/StandinFileSystem.h"
#include "Misc/Paths.h"
#include "Standin/StandinFileHolds.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

DEFINE_LOG_CATEGORY(LogFileManager);

using namespace StandinFileSystem;

namespace
{
	IPlatformFile& PlatformFile()
	{
		return FPlatformFileManager::Get().GetPlatformFile();
	}

	bool MatchesKind(const FDirectoryEntry& Entry, bool bFiles, bool bDirectories)
	{
		return Entry.bIsDirectory ? bDirectories : bFiles;
	}

	/** Appends DirText joined to each entry of Entries that matches. */
	void AddMatches(TArray<FString>& Out, const std::vector<FDirectoryEntry>& Entries, const FString& DirText, const FString& Wildcard, bool bFiles, bool bDirectories)
	{
		for (const FDirectoryEntry& Entry : Entries)
		{
			if (MatchesKind(Entry, bFiles, bDirectories) && MatchesWildcard(Entry.Name, Wildcard))
			{
				Out.Add(DirText / Entry.Name);
			}
		}
	}

	/** The state of one FindFilesRecursive call. */
	struct FRecursiveSearch
	{
		TArray<FString>& Out;
		FString FolderPart;
		std::string NativeFolderPart;
		FString Wildcard;
		bool bFiles;
		bool bDirectories;
		FWalkPath Walk;

		void Search(int DirFd, const FString& DirText)
		{
			std::vector<FDirectoryEntry> Entries;
			if (!ReadDirectory(DirFd, Entries))
			{
				return;
			}
			if (FolderPart.Len() == 0)
			{
				AddMatches(Out, Entries, DirText, Wildcard, bFiles, bDirectories);
			}
			else
			{
				// "downloads/*.zip" is looked for below every folder of the walk; the folder part may be a link.
				const FScopedFd MatchFd(OpenDirectoryAt(DirFd, NativeFolderPart, true));
				std::vector<FDirectoryEntry> MatchEntries;
				if (MatchFd.IsValid() && ReadDirectory(MatchFd.Get(), MatchEntries))
				{
					AddMatches(Out, MatchEntries, DirText / FolderPart, Wildcard, bFiles, bDirectories);
				}
			}
			// A link to a folder is entered as the engine enters a junction (a loop is cut where it closes).
			for (const FDirectoryEntry& Entry : Entries)
			{
				if (Entry.bIsDirectory)
				{
					const FScopedFd SubFd(OpenDirectoryAt(DirFd, Entry.NativeName, true));
					if (SubFd.IsValid() && Walk.Enter(SubFd.Get()))
					{
						Search(SubFd.Get(), DirText / Entry.Name);
						Walk.Leave();
					}
				}
			}
		}
	};
}

IFileManager& IFileManager::Get()
{
	static FFileManagerGeneric Manager;
	return Manager;
}

FArchive* FFileManagerGeneric::CreateFileReader(const TCHAR* Filename, uint32 ReadFlags)
{
	const std::string Native = ToNative(Filename);
	// The reader holds the file as the engine's OpenRead does, for as long as the archive lives.
	std::unique_ptr<FStandinFileHandle> Handle = Native.empty() ? nullptr : FStandinFileHandle::OpenForRead(Native, (ReadFlags & FILEREAD_AllowWrite) != 0);
	if (!Handle)
	{
		if (ReadFlags & FILEREAD_NoFail)
		{
			UE_LOG(LogFileManager, Fatal, TEXT("Failed to read file: %s"), Filename != nullptr ? Filename : TEXT(""));
		}
		return nullptr;
	}
	const int64 Size = Handle->Size();
	return new FArchiveFileReaderGeneric(std::move(Handle), FString(Filename), Size);
}

FArchive* FFileManagerGeneric::CreateFileWriter(const TCHAR* Filename, uint32 WriteFlags)
{
	const std::string Native = ToNative(Filename);
	const bool bAppend = (WriteFlags & FILEWRITE_Append) != 0;
	const bool bNoReplace = (WriteFlags & FILEWRITE_NoReplaceExisting) != 0;
	std::unique_ptr<FStandinFileHandle> Handle;
	if (!Native.empty())
	{
		MakeParentDirectories(Native);
		struct stat Stat;
		const bool bExists = stat(Native.c_str(), &Stat) == 0;
		bool bRefused = bExists && (S_ISDIR(Stat.st_mode) || bNoReplace);
		if (!bRefused && bExists && S_ISREG(Stat.st_mode) && IsReadOnlyMode(Stat.st_mode))
		{
			// Windows refuses to open a read-only file for writing; root would not, so the rule is applied here.
			bRefused = (WriteFlags & FILEWRITE_EvenIfReadOnly) == 0 || !StandinFileSystem::SetReadOnly(Native, false);
		}
		if (!bRefused)
		{
			// Held as the engine's OpenWrite holds it: shared with nobody, or with readers under FILEWRITE_AllowRead.
			const int Flags = O_CREAT | (bAppend ? 0 : O_TRUNC) | (bNoReplace ? O_EXCL : 0);
			Handle = FStandinFileHandle::OpenForWrite(Native, Flags, (WriteFlags & FILEWRITE_AllowRead) != 0);
		}
	}
	const int64 StartPos = (Handle && bAppend) ? (Handle->SeekFromEnd(0) ? Handle->Tell() : -1) : 0;
	if (StartPos < 0)
	{
		Handle.reset();
	}
	if (!Handle)
	{
		if (WriteFlags & FILEWRITE_NoFail)
		{
			UE_LOG(LogFileManager, Fatal, TEXT("Failed to create file: %s"), Filename != nullptr ? Filename : TEXT(""));
		}
		return nullptr;
	}
	return new FArchiveFileWriterGeneric(std::move(Handle), FString(Filename), StartPos);
}

bool FFileManagerGeneric::FileExists(const TCHAR* Filename)
{
	return PlatformFile().FileExists(Filename);
}

bool FFileManagerGeneric::DirectoryExists(const TCHAR* InDirectory)
{
	return PlatformFile().DirectoryExists(InDirectory);
}

bool FFileManagerGeneric::IsReadOnly(const TCHAR* Filename)
{
	return PlatformFile().IsReadOnly(Filename);
}

bool FFileManagerGeneric::Delete(const TCHAR* Filename, bool bRequireExists, bool bEvenReadOnly, bool bQuiet)
{
	const std::string Native = ToNative(Filename);
	struct stat Stat;
	if (Native.empty() || lstat(Native.c_str(), &Stat) != 0)
	{
		if (bRequireExists && !bQuiet)
		{
			UE_LOG(LogFileManager, Warning, TEXT("Could not delete %s: it does not exist"), Filename != nullptr ? Filename : TEXT(""));
		}
		return !bRequireExists;
	}
	bool bDeleted = false;
	if (!S_ISDIR(Stat.st_mode))
	{
		const bool bReadOnly = S_ISREG(Stat.st_mode) && IsReadOnlyMode(Stat.st_mode);
		if (HoldsAllow(Native, StandinFileHolds::UseDelete | StandinFileHolds::UseRemove, false) && (!bReadOnly || (bEvenReadOnly && StandinFileSystem::SetReadOnly(Native, false))))
		{
			bDeleted = unlink(Native.c_str()) == 0;
		}
	}
	if (!bDeleted && !bQuiet)
	{
		UE_LOG(LogFileManager, Warning, TEXT("Could not delete %s"), Filename);
	}
	return bDeleted;
}

uint32 FFileManagerGeneric::Copy(const TCHAR* Dest, const TCHAR* Src, bool bReplace, bool bEvenIfReadOnly, bool bAttributes, FCopyProgress* Progress, EFileRead ReadFlags, EFileWrite WriteFlags)
{
	const std::string NativeSrc = ToNative(Src);
	const std::string NativeDest = ToNative(Dest);
	struct stat SrcStat;
	if (NativeSrc.empty() || NativeDest.empty() || stat(NativeSrc.c_str(), &SrcStat) != 0 || !S_ISREG(SrcStat.st_mode))
	{
		return COPY_Fail;
	}
	struct stat DestStat;
	if (stat(NativeDest.c_str(), &DestStat) == 0)
	{
		if (!bReplace || S_ISDIR(DestStat.st_mode))
		{
			return COPY_Fail;
		}
		if (S_ISREG(DestStat.st_mode) && IsReadOnlyMode(DestStat.st_mode) && (!bEvenIfReadOnly || !StandinFileSystem::SetReadOnly(NativeDest, false)))
		{
			return COPY_Fail;
		}
	}
	MakeParentDirectories(NativeDest);
	if (Progress == nullptr)
	{
		// As in the engine: the platform's copy, which does not check its writes (a full disk leaves a short file).
		if (!PlatformFile().CopyFile(Dest, Src))
		{
			return COPY_Fail;
		}
	}
	else
	{
		// The engine's copy with progress checks every write (it moves 8 bytes per read and write, which no caller
		// here depends on, so it is not copied).
		bool bCanceled = false;
		if (!CopyContents(NativeSrc, NativeDest, Progress, bCanceled))
		{
			return bCanceled ? COPY_Canceled : COPY_Fail;
		}
	}
	// The copy is writable unless the caller asked for the source's attributes.
	const mode_t Mode = bAttributes ? (SrcStat.st_mode & 07777) : ((SrcStat.st_mode & 07777) | S_IWUSR);
	chmod(NativeDest.c_str(), Mode);
	return COPY_OK;
}

/**
 * One attempt of Move. As on Windows, a read-only Dest is never replaced (deleting it fails) and a read-only Src moves
 * like any file; a moved file keeps its attributes.
 */
bool FFileManagerGeneric::TryMove(const TCHAR* Dest, const TCHAR* Src, bool bReplace)
{
	const std::string NativeSrc = ToNative(Src);
	const std::string NativeDest = ToNative(Dest);
	struct stat SrcStat;
	if (NativeSrc.empty() || NativeDest.empty() || lstat(NativeSrc.c_str(), &SrcStat) != 0)
	{
		return false;
	}
	if (IsMoveRefused(NativeDest))
	{
		return false;
	}
	const bool bSrcIsFolder = S_ISDIR(SrcStat.st_mode);
	MakeParentDirectories(NativeDest);

	bool bMoved = false;
	struct stat DestStat;
	if (lstat(NativeDest.c_str(), &DestStat) == 0)
	{
		// Only a file replaces a file; a folder moves only to a free path.
		const bool bReadOnlyDest = S_ISREG(DestStat.st_mode) && IsReadOnlyMode(DestStat.st_mode);
		const bool bAllowed = bReplace && !bSrcIsFolder && !S_ISDIR(DestStat.st_mode)
			&& HoldsAllow(NativeSrc, StandinFileHolds::UseDelete, false)
			&& HoldsAllow(NativeDest, StandinFileHolds::UseDelete | StandinFileHolds::UseRemove, false)
			&& !bReadOnlyDest;
		// As in the engine, replacing is two steps, the old file deleted and then the new one moved onto its path: a
		// crash between them leaves neither file at Dest. Callers that need an atomic replace must not use Move.
		errno = EEXIST;
		if (bAllowed && unlink(NativeDest.c_str()) == 0)
		{
			bMoved = RunReplaceHook(Dest, Src) && RenameNoReplace(NativeSrc, NativeDest);
		}
	}
	else
	{
		bMoved = RenameNoReplace(NativeSrc, NativeDest);
	}

	if (!bMoved && errno == EXDEV && S_ISREG(SrcStat.st_mode))
	{
		// Another file system: copy, then remove the source.
		bool bCanceled = false;
		bMoved = CopyContents(NativeSrc, NativeDest, nullptr, bCanceled);
		if (bMoved)
		{
			chmod(NativeDest.c_str(), SrcStat.st_mode & 07777);
			unlink(NativeSrc.c_str());
		}
	}
	return bMoved;
}

bool FFileManagerGeneric::Move(const TCHAR* Dest, const TCHAR* Src, bool bReplace, bool bEvenIfReadOnly, bool bAttributes, bool bDoNotRetryOrError)
{
	// As in the engine, Replace, EvenIfReadOnly and Attributes change nothing: a file at Dest is deleted and replaced
	// whatever Replace says, so a caller that must not replace has to make sure Dest is free itself. A failed move is
	// tried ten more times, half a second apart (someone may hold the file for a moment), and then logged as an error,
	// unless the caller handles the failure itself.
	bReplace = true;
	if (TryMove(Dest, Src, bReplace))
	{
		return true;
	}
	if (bDoNotRetryOrError)
	{
		return false;
	}
	for (int32 Retry = 0; Retry < MoveRetries; ++Retry)
	{
		UE_LOG(LogFileManager, Warning, TEXT("MoveFile was unable to move '%s' to '%s', retrying in .5s..."), Src, Dest);
		FPlatformProcess::Sleep(MoveRetrySeconds);
		if (TryMove(Dest, Src, bReplace))
		{
			UE_LOG(LogFileManager, Warning, TEXT("MoveFile recovered during retry!"));
			return true;
		}
	}
	UE_LOG(LogFileManager, Error, TEXT("Error moving file '%s' to '%s'."), Src, Dest);
	return false;
}

bool FFileManagerGeneric::MakeDirectory(const TCHAR* Path, bool bTree)
{
	return bTree ? PlatformFile().CreateDirectoryTree(Path) : PlatformFile().CreateDirectory(Path);
}

bool FFileManagerGeneric::DeleteDirectory(const TCHAR* Path, bool bRequireExists, bool bTree)
{
	const std::string Native = ToNative(Path);
	struct stat Stat;
	if (Native.empty() || lstat(Native.c_str(), &Stat) != 0)
	{
		return !bRequireExists;
	}
	if (!bTree)
	{
		return rmdir(Native.c_str()) == 0;
	}
	// A plain file is not a folder to delete. A link is, and what it points to is emptied with it (DeleteTree).
	if (!S_ISDIR(Stat.st_mode) && !S_ISLNK(Stat.st_mode))
	{
		return false;
	}
	return DeleteTree(Native);
}

void FFileManagerGeneric::FindFiles(TArray<FString>& FileNames, const TCHAR* Filename, bool Files, bool Directories)
{
	FString Spec(Filename);
	FPaths::NormalizeFilename(Spec);
	FString Directory = FPaths::GetPath(Spec);
	const FString Wildcard = FPaths::GetCleanFilename(Spec);
	if (Wildcard.Len() == 0)
	{
		return;
	}
	if (Directory.Len() == 0)
	{
		// "/name" lists the root; a bare "name" lists the base folder.
		Directory = (Spec.Len() > 0 && (*Spec)[0] == TEXT('/')) ? FString(TEXT("/")) : FString(TEXT("."));
	}
	const FScopedFd DirFd(OpenDirectory(ToNative(*Directory)));
	std::vector<FDirectoryEntry> Entries;
	if (!DirFd.IsValid() || !ReadDirectory(DirFd.Get(), Entries))
	{
		return;
	}
	for (const FDirectoryEntry& Entry : Entries)
	{
		if (MatchesKind(Entry, Files, Directories) && MatchesWildcard(Entry.Name, Wildcard))
		{
			FileNames.Add(Entry.Name);
		}
	}
}

void FFileManagerGeneric::FindFiles(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension)
{
	FString RootDir(Directory);
	if (RootDir.Len() == 0)
	{
		return;
	}
	FPaths::NormalizeDirectoryName(RootDir);
	FString Wildcard(FileExtension != nullptr ? FileExtension : TEXT(""));
	// "*.ext", "*" and "Name.*" are used as given; "ext" and ".ext" mean files with that extension.
	if (!Wildcard.Contains(TEXT("*")))
	{
		if (Wildcard.Len() == 0)
		{
			Wildcard = TEXT("*.*");
		}
		else
		{
			Wildcard = ((*Wildcard)[0] == TEXT('.') ? FString(TEXT("*")) : FString(TEXT("*."))) + Wildcard;
		}
	}
	FindFiles(FoundFiles, *(RootDir / Wildcard), true, false);
}

void FFileManagerGeneric::FindFilesRecursive(TArray<FString>& FileNames, const TCHAR* StartDirectory, const TCHAR* Filename, bool Files, bool Directories, bool bClearFileNames)
{
	if (bClearFileNames)
	{
		FileNames.Empty();
	}
	FString Pattern(Filename);
	FPaths::NormalizeFilename(Pattern);
	FString FolderPart = FPaths::GetPath(Pattern);
	while (FolderPart.Len() > 0 && (*FolderPart)[0] == TEXT('/'))
	{
		FolderPart = FolderPart.RightChop(1);
	}

	FRecursiveSearch Search{ FileNames, FolderPart, std::string(TCHAR_TO_UTF8(*FolderPart)), FPaths::GetCleanFilename(Pattern), Files, Directories, FWalkPath() };
	if (Search.Wildcard.Len() == 0)
	{
		return;
	}
	// The starting folder is followed when it is a link, and so is every link to a folder below it.
	const FScopedFd RootFd(OpenDirectory(ToNative(StartDirectory)));
	if (RootFd.IsValid() && Search.Walk.Enter(RootFd.Get()))
	{
		Search.Search(RootFd.Get(), FString(StartDirectory));
	}
}

bool FFileManagerGeneric::IterateDirectory(const TCHAR* Directory, IPlatformFile::FDirectoryVisitor& Visitor)
{
	return PlatformFile().IterateDirectory(Directory, Visitor);
}

bool FFileManagerGeneric::IterateDirectory(const TCHAR* Directory, IPlatformFile::FDirectoryVisitorFunc Visitor)
{
	return PlatformFile().IterateDirectory(Directory, Visitor);
}

bool FFileManagerGeneric::IterateDirectoryRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryVisitor& Visitor)
{
	return PlatformFile().IterateDirectoryRecursively(Directory, Visitor);
}

bool FFileManagerGeneric::IterateDirectoryRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryVisitorFunc Visitor)
{
	return PlatformFile().IterateDirectoryRecursively(Directory, Visitor);
}

int64 FFileManagerGeneric::FileSize(const TCHAR* Filename)
{
	return PlatformFile().FileSize(Filename);
}

FDateTime FFileManagerGeneric::GetTimeStamp(const TCHAR* Path)
{
	return PlatformFile().GetTimeStamp(Path);
}
