// Package headers: a package file's summary and name table, read without loading the package.

#include "Package/KolvexPackageHeaders.h"

#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "Package/KolvexPackageHeaderBounds.h"
#include "Templates/UniquePtr.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ObjectVersion.h"
#include "UObject/PackageFileSummary.h"

namespace
{
	/** Files shorter than this hold no package summary. */
	constexpr int64 PackageHeaderMinFileBytes = 64;

	/** A name table claiming more entries is not read at all. */
	constexpr int32 PackageHeaderMaxNameCount = 1000000;

	/**
	 * The characters of a loaded name-table entry, without making a string of them. The entry's buffer holds the
	 * units the file stored (StoredUnits), normally ending with a zero; a hostile file may leave the zero out, so the
	 * name ends at the first zero or after the stored units, whichever comes first.
	 */
	struct FPackageHeaderEntryText
	{
		const FNameEntrySerialized& Entry;
		int32 Length = 0;

		FPackageHeaderEntryText(const FNameEntrySerialized& InEntry, int64 StoredUnits)
			: Entry(InEntry)
		{
			const int64 Units = FMath::Clamp<int64>(StoredUnits, 0, NAME_SIZE);
			while (Length < Units && At(Length) != 0)
			{
				++Length;
			}
		}

		/** The name as a string. */
		FString ToString() const
		{
			FString Result;
			Result.Reserve(Length);
			for (int32 Index = 0; Index < Length; ++Index)
			{
				Result.AppendChar(At(Index));
			}
			return Result;
		}

		/** The character at Index as a string holds it (a narrow name is Latin-1). */
		TCHAR At(int32 Index) const
		{
			return Entry.bIsWide ? TCHAR(Entry.WideName[Index]) : TCHAR(uint8(Entry.AnsiName[Index]));
		}

		/** Whether the name ends with Suffix, ASCII letters compared ignoring case as FString does. */
		bool EndsWith(const FString& Suffix) const
		{
			const int32 SuffixLength = Suffix.Len();
			if (SuffixLength == 0 || SuffixLength > Length)
			{
				return false;
			}
			const auto Fold = [](TCHAR Char)
			{
				return Char >= 'A' && Char <= 'Z' ? TCHAR(Char + ('a' - 'A')) : Char;
			};
			for (int32 Index = 0; Index < SuffixLength; ++Index)
			{
				if (Fold(At(Length - SuffixLength + Index)) != Fold(Suffix[Index]))
				{
					return false;
				}
			}
			return true;
		}
	};

	/**
	 * Looks for the package's own name among name-table entries: a name that ends with "/" + a file's base name and
	 * does not start with "/Script/". A /Game/ name wins at once; otherwise the first other match is kept as the
	 * fallback. Most entries end otherwise, so a string is made only of those that do.
	 */
	struct FPackageHeaderNameMatch
	{
		FString Suffix;
		FString Found;
		FString Fallback;
		bool bFound = false;

		explicit FPackageHeaderNameMatch(const FString& InSuffix)
			: Suffix(InSuffix)
		{
		}

		void Consider(const FPackageHeaderEntryText& Text)
		{
			if (bFound || !Text.EndsWith(Suffix))
			{
				return;
			}
			FString Name = Text.ToString();
			if (Name.StartsWith(TEXT("/Script/")))
			{
				return;
			}
			if (Name.StartsWith(TEXT("/Game/")))
			{
				Found = MoveTemp(Name);
				bFound = true;
			}
			else if (Fallback.IsEmpty())
			{
				Fallback = MoveTemp(Name);
			}
		}

		/** The name found, else the fallback, else empty. */
		const FString& Result() const
		{
			return bFound ? Found : Fallback;
		}
	};

	/**
	 * Reads the name table that Summary describes: references (names starting with "/") when OutReferences is given,
	 * and the package's own name as matched against BaseName. Name tables store names without their number (a
	 * package saved as Rock_1 has .../Rock in its table), so when nothing matches the whole base name and the base
	 * name carries such a number, a match of the part before it is taken with the number put back.
	 */
	FString ReadPackageNameTable(FArchive& Reader, const FPackageFileSummary& Summary, const FString& BaseName,
		TArray<FString>* OutReferences)
	{
		const int64 FileSize = Reader.TotalSize();
		if (Summary.NameCount < 1 || Summary.NameCount > PackageHeaderMaxNameCount || Summary.NameOffset <= 0
			|| Summary.NameOffset >= FileSize)
		{
			return FString();
		}
		Reader.SetUE4Ver(Summary.GetFileVersionUE4());
		Reader.SetLicenseeUE4Ver(Summary.GetFileVersionLicenseeUE4());
		Reader.Seek(Summary.NameOffset);

		// Every entry takes at least its length field, and its two hashes from the version that stores them.
		const int64 MinEntryBytes = Summary.GetFileVersionUE4() >= VER_UE4_NAME_HASHES_SERIALIZED ? 8 : 4;
		if (Summary.NameCount > (FileSize - Summary.NameOffset) / MinEntryBytes)
		{
			Reader.SetError();
			return FString();
		}

		FPackageHeaderNameMatch Whole(TEXT("/") + BaseName);
		// Only a base name ending in "_" and digits can carry a number; only such a name is made an FName (which the
		// process keeps in its name table for good).
		int32 LastUnderscore = INDEX_NONE;
		const bool bMayBeNumbered = !BaseName.IsEmpty() && FChar::IsDigit(BaseName[BaseName.Len() - 1])
			&& BaseName.FindLastChar(TEXT('_'), LastUnderscore);
		const FName BaseAsName = bMayBeNumbered ? FName(*BaseName) : FName();
		const bool bNumbered = BaseAsName.GetNumber() != NAME_NO_NUMBER_INTERNAL;
		const int32 PlainLength = bNumbered ? BaseAsName.GetPlainNameString().Len() : BaseName.Len();
		FPackageHeaderNameMatch Plain(bNumbered ? TEXT("/") + BaseName.Left(PlainLength) : FString());

		const int64 HashBytes = MinEntryBytes - 4;
		for (int32 Index = 0; Index < Summary.NameCount; ++Index)
		{
			FNameEntrySerialized Entry(ENAME_LinkerConstructor);
			const int64 EntryStart = Reader.Tell();
			Reader << Entry;
			if (Reader.IsError())
			{
				break;
			}
			const int64 StoredBytes = Reader.Tell() - EntryStart - 4 - HashBytes;
			const FPackageHeaderEntryText Text(Entry, Entry.bIsWide ? StoredBytes / 2 : StoredBytes);
			if (OutReferences != nullptr && Text.Length > 0 && Text.At(0) == '/')
			{
				OutReferences->Add(Text.ToString());
			}
			Whole.Consider(Text);
			Plain.Consider(Text);
			if (OutReferences == nullptr && Whole.bFound)
			{
				// Nothing later can change the answer.
				break;
			}
		}

		if (!Whole.Result().IsEmpty())
		{
			return Whole.Result();
		}
		if (!Plain.Result().IsEmpty())
		{
			return Plain.Result() + BaseName.Mid(PlainLength);
		}
		return FString();
	}
}

namespace KolvexDetect
{
	FKolvexPackageDetails ReadPackageDetails(const FString& File, bool bReferences)
	{
		FKolvexPackageDetails Details;
		TUniquePtr<FArchive> Reader(IFileManager::Get().CreateFileReader(*File));
		if (!Reader || Reader->TotalSize() < PackageHeaderMinFileBytes)
		{
			return Details;
		}

		uint32 Tag = 0;
		*Reader << Tag;
		if (Reader->IsError() || (Tag != PACKAGE_FILE_TAG && Tag != PACKAGE_FILE_TAG_SWAPPED))
		{
			return Details;
		}

		// The engine's readers below trust every count and length in the file; they get only a file that holds them.
		if (!KolvexDetect::IsPackageHeaderWithinBounds(*Reader))
		{
			return Details;
		}
		Reader->Seek(0);
		FPackageFileSummary Summary;
		*Reader << Summary;
		if (uint32(Summary.Tag) != PACKAGE_FILE_TAG)
		{
			return Details;
		}
		if (Summary.GetFileVersionUE4() == 0 || Summary.GetFileVersionUE4() > VER_LATEST_ENGINE_UE4)
		{
			Details.bNewerEngine = true;
			return Details;
		}
		// Below the oldest version the editor loads is no package to install, whatever else the header says. The
		// engine's reader also reports package-level compression this way (it stops there, without an error), and
		// the name table of such a file would be read in the wrong form.
		if (Reader->IsError() || Summary.GetFileVersionUE4() < VER_UE4_OLDEST_LOADABLE_PACKAGE)
		{
			return Details;
		}

		FString PackageName = Summary.FolderName;
		if (bReferences || !PackageName.StartsWith(TEXT("/")))
		{
			const FString FromTable = ReadPackageNameTable(*Reader, Summary, FPaths::GetBaseFilename(File),
				bReferences ? &Details.References : nullptr);
			if (!PackageName.StartsWith(TEXT("/")))
			{
				PackageName = FromTable;
			}
		}
		Details.PackageName = PackageName;
		Details.SavedBy = Summary.SavedByEngineVersion;
		Details.bValid = PackageName.StartsWith(TEXT("/"));
		return Details;
	}

	FKolvexPackageInfo ReadPackageInfo(const FString& File)
	{
		FKolvexPackageDetails Details = ReadPackageDetails(File, false);
		FKolvexPackageInfo Info;
		Info.bValid = Details.bValid;
		Info.bNewerEngine = Details.bNewerEngine;
		Info.PackageName = MoveTemp(Details.PackageName);
		Info.SavedBy = Details.SavedBy;
		return Info;
	}

	TArray<FString> ReadPackageImports(const FString& File)
	{
		return ReadPackageDetails(File, true).References;
	}
}
