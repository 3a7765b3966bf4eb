// Extraction into a staging folder: every entry checked, written and counted, and the path rules it applies.

#include "Archive/KolvexArchiveExtractor.h"

#include "Archive/KolvexArchiveWalk.h"
#include "Containers/Set.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "Platform/KolvexFileLinks.h"
#include "Templates/UniquePtr.h"

#include <limits>

namespace KolvexArchiveExtractionPrivate
{
	/** The least size limit: small archives may still unpack to a reasonable package. */
	static constexpr int64 MinSizeLimit = 33554432;

	/** How many times its packed size an archive may unpack to before it counts as a bomb. */
	static constexpr int64 SizeLimitFactor = 20;

	static const TCHAR* const DestinationExists = TEXT("destination already exists");

	/** Windows device names; sets of FString compare without regard to case. */
	static const TSet<FString>& ReservedDeviceNames()
	{
		static const TSet<FString> Names = []()
		{
			TSet<FString> Result;
			for (const TCHAR* Name : { TEXT("CON"), TEXT("PRN"), TEXT("AUX"), TEXT("NUL") })
			{
				Result.Add(Name);
			}
			for (int32 Digit = 1; Digit <= 9; ++Digit)
			{
				Result.Add(FString::Printf(TEXT("COM%d"), Digit));
				Result.Add(FString::Printf(TEXT("LPT%d"), Digit));
			}
			return Result;
		}();
		return Names;
	}

	/** Folder names that belong at the top of a project or plugin, so such a folder is never a wrapper. */
	static const TSet<FString>& EngineTopLevelFolders()
	{
		static const TSet<FString> Names = []()
		{
			TSet<FString> Result;
			for (const TCHAR* Name : { TEXT("Content"), TEXT("Plugins"), TEXT("Config"), TEXT("Source"), TEXT("Binaries") })
			{
				Result.Add(Name);
			}
			return Result;
		}();
		return Names;
	}

	/** 20 times Basis, at least 32 MiB; saturates instead of overflowing for an absurd declared size. */
	static int64 SizeLimit(const int64 Basis)
	{
		if (Basis > std::numeric_limits<int64>::max() / SizeLimitFactor)
		{
			return std::numeric_limits<int64>::max();
		}
		return FMath::Max(Basis * SizeLimitFactor, MinSizeLimit);
	}

	static bool IsForbiddenNameChar(const TCHAR Char)
	{
		if (Char < 0x20)
		{
			return true;
		}
		switch (Char)
		{
		case TEXT('"'):
		case TEXT('*'):
		case TEXT(':'):
		case TEXT('<'):
		case TEXT('>'):
		case TEXT('?'):
		case TEXT('|'):
			return true;
		default:
			return false;
		}
	}

	/** Fills in a failure, keeping the counts reached so far. */
	static FKolvexExtractResult& Fail(FKolvexExtractResult& Result, const EKolvexExtractError Error, const FString& Detail,
		const EKolvexArchiveStatus ArchiveStatus = EKolvexArchiveStatus::Ok)
	{
		Result.Error = Error;
		Result.ArchiveStatus = ArchiveStatus;
		Result.Detail = Detail;
		Result.Root.Reset();
		return Result;
	}

	/** What one extraction pass keeps from entry to entry. */
	struct FKolvexExtractionPass
	{
		FKolvexArchiveReader& Reader;
		FKolvexExtractResult& Result;
		const FString& DestDir;
		int64 MaxTotalBytes;
		/** DestDir with a trailing slash: every target path must start with it. */
		FString DestPrefix;
		// Archives list many files per folder; creating the same parent again for each costs a system call per level.
		FString LastParentMade;
	};

	/** Writes the current entry, a regular file, to TargetPath, counting its bytes against the pass's limit. */
	static EKolvexEntryWalk WriteEntryFile(FKolvexExtractionPass& Pass, const FString& EntryPath, const FString& TargetPath)
	{
		IFileManager& FileManager = IFileManager::Get();
		FKolvexExtractResult& Result = Pass.Result;
		const FString Parent = FPaths::GetPath(TargetPath);
		if (!Parent.Equals(Pass.LastParentMade, ESearchCase::CaseSensitive))
		{
			Pass.LastParentMade = FileManager.MakeDirectory(*Parent, true) ? Parent : FString();
		}
		const TUniquePtr<FArchive> Writer(FileManager.CreateFileWriter(*TargetPath));
		if (!Writer)
		{
			Fail(Result, EKolvexExtractError::WriteFailed, EntryPath);
			return EKolvexEntryWalk::Stopped;
		}

		// Counted before it is written, so a bomb stops within one block of the limit.
		const EKolvexBudgetedRead Read = KolvexArchiveWalk::ReadWithinBudget(Pass.Reader, Result.TotalBytes,
			Pass.MaxTotalBytes, [&Writer](const uint8* Data, const int64 Count)
			{
				Writer->Serialize(const_cast<uint8*>(Data), Count);
				return !Writer->IsError();
			});
		// The writer buffers, so its last bytes reach the disk only when it closes: a full disk may show only
		// here, and judging the write before the close would call a truncated file a success.
		const bool bClosed = Writer->Close();
		const bool bWritten = bClosed && !Writer->IsError();

		if (Read == EKolvexBudgetedRead::OverBudget)
		{
			Fail(Result, EKolvexExtractError::TooLarge, EntryPath);
			return EKolvexEntryWalk::Stopped;
		}
		if (Read == EKolvexBudgetedRead::ReadFailed)
		{
			return EKolvexEntryWalk::ReadFailed;
		}
		if (!bWritten)
		{
			Fail(Result, EKolvexExtractError::WriteFailed, EntryPath);
			return EKolvexEntryWalk::Stopped;
		}
		++Result.FileCount;
		return EKolvexEntryWalk::Next;
	}

	/** Judges the reader's current entry and makes its folder or writes its file below the destination. */
	static EKolvexEntryWalk ExtractEntry(FKolvexExtractionPass& Pass)
	{
		FKolvexArchiveReader& Reader = Pass.Reader;
		const FString EntryPath = Reader.GetEntryPath();
		auto Refuse = [&Pass, &EntryPath](const EKolvexExtractError Error,
						  const EKolvexArchiveStatus ArchiveStatus = EKolvexArchiveStatus::Ok)
		{
			Fail(Pass.Result, Error, EntryPath, ArchiveStatus);
			return EKolvexEntryWalk::Stopped;
		};
		if (Reader.IsEncrypted())
		{
			return Refuse(EKolvexExtractError::Archive, EKolvexArchiveStatus::Encrypted);
		}
		if (Reader.IsLink())
		{
			return Refuse(EKolvexExtractError::Link);
		}
		const FString RelPath = FKolvexArchiveExtractor::SanitizeRelativePath(EntryPath);
		if (RelPath.IsEmpty())
		{
			return Refuse(EKolvexExtractError::UnsafePath);
		}
		// The sanitiser already refuses every way out; this second guard judges the path actually used.
		const FString TargetPath = FKolvexArchiveExtractor::MakeFullDirectory(Pass.DestDir / RelPath);
		if (!TargetPath.StartsWith(Pass.DestPrefix, ESearchCase::IgnoreCase))
		{
			return Refuse(EKolvexExtractError::UnsafePath);
		}

		if (Reader.IsDirectory())
		{
			// A folder that cannot be made shows up as a failed write of the first file inside it.
			IFileManager::Get().MakeDirectory(*TargetPath, true);
			return EKolvexEntryWalk::Next;
		}
		if (!Reader.IsRegularFile())
		{
			Fail(Pass.Result, EKolvexExtractError::UnsafePath, EntryPath + TEXT(" (not a regular file)"));
			return EKolvexEntryWalk::Stopped;
		}
		return WriteEntryFile(Pass, EntryPath, TargetPath);
	}

	/**
	 * ExtractToFolder's body. bMadeDestination tells the caller whether this call created DestDir, so Extract removes
	 * only a folder of its own making, whatever text a failure carries.
	 */
	static FKolvexExtractResult ExtractInto(const TArray<FString>& VolumePaths, const FString& DestDir,
		const int64 MaxTotalBytes, bool& bMadeDestination)
	{
		FKolvexExtractResult Result;
		bMadeDestination = false;
		IFileManager& FileManager = IFileManager::Get();

		if (FileManager.DirectoryExists(*DestDir) || FileManager.FileExists(*DestDir))
		{
			return Fail(Result, EKolvexExtractError::WriteFailed, DestinationExists);
		}
		if (!FileManager.MakeDirectory(*DestDir, true))
		{
			return Fail(Result, EKolvexExtractError::WriteFailed, TEXT("cannot create the staging folder"));
		}
		bMadeDestination = true;

		FKolvexArchiveReader Reader(VolumePaths);
		if (Reader.Status != EKolvexArchiveStatus::Ok)
		{
			return Fail(Result, EKolvexExtractError::Archive, Reader.GetErrorString(), Reader.Status);
		}

		FKolvexExtractionPass Pass{ Reader, Result, DestDir, MaxTotalBytes, DestDir + TEXT("/"), FString() };
		const EKolvexEntryWalk End = KolvexArchiveWalk::VisitEntries(Reader, [&Pass]()
			{
				return ExtractEntry(Pass);
			});
		if (End == EKolvexEntryWalk::End)
		{
			Result.Root = DestDir;
		}
		else if (End == EKolvexEntryWalk::ReadFailed)
		{
			Fail(Result, EKolvexExtractError::Archive, Reader.GetErrorString(), Reader.ClassifyError());
		}
		return Result;
	}
}

FKolvexExtractResult FKolvexArchiveExtractor::Extract(const TArray<FString>& VolumePaths, const FString& Destination,
	const int64 DeclaredSize)
{
	using namespace KolvexArchiveExtractionPrivate;

	FKolvexExtractResult Result;
	IFileManager& FileManager = IFileManager::Get();

	if (VolumePaths.Num() == 0)
	{
		// Nothing to read; libarchive would read standard input. Refused before anything is created.
		return Fail(Result, EKolvexExtractError::Archive, TEXT("no archive volume given"), EKolvexArchiveStatus::Failed);
	}

	int64 PackedSize = 0;
	for (const FString& Volume : VolumePaths)
	{
		const int64 Size = FileManager.FileSize(*Volume);
		if (Size < 0)
		{
			return Fail(Result, EKolvexExtractError::Archive, Volume, EKolvexArchiveStatus::MissingVolume);
		}
		PackedSize += Size;
	}

	const FString DestDir = MakeFullDirectory(Destination);
	const int64 Limit = SizeLimit(DeclaredSize >= 1 ? DeclaredSize : PackedSize);

	bool bMadeDestination = false;
	Result = ExtractInto(VolumePaths, DestDir, Limit, bMadeDestination);
	if (Result.Error != EKolvexExtractError::None)
	{
		// A destination that was there before the call is someone else's and stays untouched.
		if (bMadeDestination)
		{
			FileManager.DeleteDirectory(*DestDir, false, true);
		}
		return Result;
	}

	// A package that is itself one archive (a zip around a 7z, say) is unwrapped one level, never more.
	TArray<FString> AllFiles;
	TArray<FString> AllFolders;
	FileManager.FindFilesRecursive(AllFiles, *DestDir, TEXT("*"), true, false);
	FileManager.FindFilesRecursive(AllFolders, *DestDir, TEXT("*"), false, true);
	if (AllFiles.Num() == 1 && AllFolders.Num() == 0)
	{
		const FString NestedFile = AllFiles[0];
		// The nested archive gets the outer limit, never one of its own: taken from the nested file's size, a small
		// download holding one large, highly compressible archive could unpack to twenty times the outer limit, and
		// the probe alone could decompress a nested bomb for as long as it lasts.
		int64 ProbedBytes = 0;
		const FKolvexArchiveProbe NestedProbe = ProbeWithinBudget({ NestedFile }, Limit, ProbedBytes);
		if (ProbedBytes > Limit)
		{
			FileManager.DeleteDirectory(*DestDir, false, true);
			Result.TotalBytes += ProbedBytes;
			return Fail(Result, EKolvexExtractError::TooLarge, NestedFile);
		}
		if (NestedProbe.Status == EKolvexArchiveStatus::Ok && NestedProbe.Entries.Num() > 0)
		{
			// A folder of that name is an earlier attempt's leftover, not this call's: it goes only when it holds no
			// link. One that stays makes the nested extraction refuse its destination, and stays untouched.
			const FString InnerDir = DestDir + TEXT(".inner");
			const bool bInnerCleared = KolvexFileLinks::DeleteTreeUnlessLinked(InnerDir);

			FKolvexExtractResult Nested = ExtractToFolder({ NestedFile }, InnerDir, Limit);
			FileManager.DeleteDirectory(*DestDir, false, true);
			if (Nested.Error != EKolvexExtractError::None)
			{
				if (bInnerCleared)
				{
					FileManager.DeleteDirectory(*InnerDir, false, true);
				}
				return Nested;
			}
			// A failure is answered here, at once: no retries, no error in the log.
			if (!FileManager.Move(*DestDir, *InnerDir, true, true, false, true))
			{
				FileManager.DeleteDirectory(*InnerDir, false, true);
				Nested.Error = EKolvexExtractError::WriteFailed;
				Nested.Detail = TEXT("cannot move the nested archive's contents into place");
				Nested.Root.Reset();
				return Nested;
			}
			Result.FileCount = Nested.FileCount;
			Result.TotalBytes += Nested.TotalBytes;
		}
	}

	// Many packs wrap everything in one folder named after the pack; that folder is the package.
	TArray<FString> TopFiles;
	TArray<FString> TopFolders;
	FileManager.FindFiles(TopFiles, *(DestDir / TEXT("*")), true, false);
	FileManager.FindFiles(TopFolders, *(DestDir / TEXT("*")), false, true);
	if (TopFiles.Num() == 0 && TopFolders.Num() == 1 && !EngineTopLevelFolders().Contains(TopFolders[0]))
	{
		Result.Root = DestDir / TopFolders[0];
	}
	else
	{
		Result.Root = DestDir;
	}
	return Result;
}

FKolvexExtractResult FKolvexArchiveExtractor::ExtractToFolder(const TArray<FString>& VolumePaths,
	const FString& Destination, const int64 MaxTotalBytes)
{
	bool bMadeDestination = false;
	return KolvexArchiveExtractionPrivate::ExtractInto(VolumePaths, MakeFullDirectory(Destination), MaxTotalBytes,
		bMadeDestination);
}

FString FKolvexArchiveExtractor::SanitizeRelativePath(const FString& Path)
{
	using namespace KolvexArchiveExtractionPrivate;

	const FString Slashed = Path.Replace(TEXT("\\"), TEXT("/"));
	if (Slashed.IsEmpty() || Slashed[0] == TEXT('/'))
	{
		return FString();
	}

	TArray<FString> Parts;
	Slashed.ParseIntoArray(Parts, TEXT("/"), true);

	TArray<FString> Kept;
	Kept.Reserve(Parts.Num());
	for (const FString& Part : Parts)
	{
		if (Part == TEXT("."))
		{
			continue;
		}
		if (Part == TEXT(".."))
		{
			return FString();
		}
		for (const TCHAR Char : Part)
		{
			if (IsForbiddenNameChar(Char))
			{
				return FString();
			}
		}
		// Windows drops a trailing dot or space from a name, so "a." would land on "a" and "b " on "b".
		if (IsReservedName(Part) || Part.EndsWith(TEXT(".")) || Part.EndsWith(TEXT(" ")))
		{
			return FString();
		}
		Kept.Add(Part);
	}
	return FString::Join(Kept, TEXT("/"));
}

bool FKolvexArchiveExtractor::IsReservedName(const FString& Component)
{
	int32 Dot = INDEX_NONE;
	const FString Base = Component.FindChar(TEXT('.'), Dot) ? Component.Left(Dot) : Component;
	// Windows also ignores spaces before the extension: "CON .txt" opens the console device too.
	return KolvexArchiveExtractionPrivate::ReservedDeviceNames().Contains(Base.TrimEnd().ToUpper());
}

FString FKolvexArchiveExtractor::MakeFullDirectory(const FString& Path)
{
	FString Full = FPaths::ConvertRelativePathToFull(Path);
	FPaths::NormalizeDirectoryName(Full);
	return Full;
}
