#include "DetectTestSupport.h"
#include "Package/KolvexPackageHeaders.h"
#include "HAL/FileManager.h"
#include "Misc/EngineVersion.h"
#include "Serialization/Archive.h"
#include "Templates/UniquePtr.h"
#include "UObject/NameTypes.h"
#include "UObject/PackageFileSummary.h"
#include "Standin/StandinPackageFiles.h"

#include <gtest/gtest.h>

using namespace KolvexDetectTest;

namespace
{
	/** No name, no references; the saved-by version only when the summary itself could be read. */
	void ExpectEmpty(const FKolvexPackageDetails& Details, const FString& Case, bool bSummaryRead = false)
	{
		EXPECT_FALSE(Details.bValid) << Case;
		EXPECT_FALSE(Details.bNewerEngine) << Case;
		EXPECT_EQ(Details.PackageName, FString()) << Case;
		EXPECT_EQ(Details.SavedBy, bSummaryRead ? FEngineVersion::Current() : FEngineVersion()) << Case;
		EXPECT_EQ(Details.References.Num(), 0) << Case;
	}
}

// The writer and the reader agree: name, saved-by version and the table's long names in table order, references only
// when asked for.
TEST(KolvexPackageHeaders, SavedCurveAndRedirectorReadBackWithNamesAndReferences)
{
	FTempFolder Scratch;
	const FString Curve = SavePackage(Scratch.Path(), TEXT("/Game/KolvexTest/Info/Curve"));
	const FKolvexPackageDetails CurveDetails = KolvexDetect::ReadPackageDetails(Curve, true);
	EXPECT_TRUE(CurveDetails.bValid);
	EXPECT_FALSE(CurveDetails.bNewerEngine);
	EXPECT_EQ(CurveDetails.PackageName, TEXT("/Game/KolvexTest/Info/Curve"));
	EXPECT_EQ(CurveDetails.SavedBy, FEngineVersion::Current());
	EXPECT_EQ(CurveDetails.SavedBy.GetMajor(), 4);
	EXPECT_EQ(CurveDetails.SavedBy.GetMinor(), 26);
	EXPECT_EQ(CurveDetails.References,
		(TArray<FString>{TEXT("/Game/KolvexTest/Info/Curve"), TEXT("/Script/CoreUObject"), TEXT("/Script/Engine")}));

	const FKolvexPackageInfo Info = KolvexDetect::ReadPackageInfo(Curve);
	EXPECT_TRUE(Info.bValid);
	EXPECT_EQ(Info.PackageName, TEXT("/Game/KolvexTest/Info/Curve"));
	EXPECT_EQ(Info.SavedBy, FEngineVersion::Current());
	EXPECT_EQ(KolvexDetect::ReadPackageDetails(Curve, false).References.Num(), 0);

	const FString Redirector = SavePackage(Scratch.Path(), TEXT("/Game/KolvexTest/Deps/UsesMount"), TEXT("/KolvexFakeMount/Thing"));
	EXPECT_EQ(KolvexDetect::ReadPackageImports(Redirector),
		(TArray<FString>{TEXT("/Game/KolvexTest/Deps/UsesMount"), TEXT("/Script/CoreUObject"), TEXT("/Script/Engine"),
			TEXT("/KolvexFakeMount/Thing")}));
	EXPECT_EQ(KolvexDetect::ReadPackageInfo(Redirector).PackageName, TEXT("/Game/KolvexTest/Deps/UsesMount"));
}

// Short files, other tags, missing files and folders give empty details.
TEST(KolvexPackageHeaders, FilesThatHoldNoPackageGiveEmptyDetails)
{
	FTempFolder Scratch;
	const FString Valid = SavePackage(Scratch.Path(), TEXT("/Game/Props/Rock"));

	TArray<uint8> Bytes = ReadBytes(Valid);
	Bytes.SetNum(63);
	const FString Short = Scratch.Path(TEXT("Short.uasset"));
	WriteBytes(Short, Bytes);

	const FString WrongTag = Scratch.Path(TEXT("WrongTag.uasset"));
	WriteBytes(WrongTag, ReadBytes(Valid));
	PatchInt32(WrongTag, 0, 0x9E2A83C2);

	const FString Folder = Scratch.Folder(TEXT("Folder.uasset"));

	for (const FString& File : {Short, WrongTag, Scratch.Path(TEXT("Missing.uasset")), Folder})
	{
		ExpectEmpty(KolvexDetect::ReadPackageDetails(File, true), File);
	}
}

// A file written in the other byte order reads exactly as the original.
TEST(KolvexPackageHeaders, OtherByteOrderReadsAsTheOriginal)
{
	FTempFolder Scratch;
	const FString Original = SavePackage(Scratch.Folder(TEXT("Original")), TEXT("/Game/森林/Rock"), TEXT("/TreeTools/Trees/Oak"));
	const FString Swapped = Scratch.Path(TEXT("Rock.uasset"));
	ASSERT_TRUE(StandinPackageFiles::SaveSwapped(Original, Swapped));
	EXPECT_NE(ReadBytes(Original), ReadBytes(Swapped));

	const FKolvexPackageDetails Expected = KolvexDetect::ReadPackageDetails(Original, true);
	const FKolvexPackageDetails Details = KolvexDetect::ReadPackageDetails(Swapped, true);
	EXPECT_TRUE(Details.bValid);
	EXPECT_EQ(Details.PackageName, TEXT("/Game/森林/Rock"));
	EXPECT_EQ(Details.SavedBy, Expected.SavedBy);
	EXPECT_EQ(Details.References, Expected.References);
	EXPECT_EQ(Details.References.Num(), 4);
}

// File versions this editor does not know, and layouts newer than its own, mean "saved by a newer engine".
TEST(KolvexPackageHeaders, VersionsBeyondThisEditorMeanANewerEngine)
{
	struct FCase
	{
		const TCHAR* Name;
		int64 Offset;
		int32 Value;
		bool bNewer;
	};
	const FCase Cases[] = {
		{TEXT("file version 522 (this editor)"), Offsets::FileVersionUE4, 522, false},
		{TEXT("file version 523"), Offsets::FileVersionUE4, 523, true},
		{TEXT("file version 0, licensee 0 (unversioned)"), Offsets::FileVersionUE4, 0, true},
		{TEXT("legacy version -8"), Offsets::LegacyFileVersion, -8, true},
		{TEXT("legacy version -99"), Offsets::LegacyFileVersion, -99, true},
	};
	FTempFolder Scratch;
	for (const FCase& Case : Cases)
	{
		const FString File = SavePackage(Scratch.Path(), TEXT("/Game/Props/Rock"));
		PatchInt32(File, Case.Offset, Case.Value);
		if (Case.Value == 0)
		{
			PatchInt32(File, Offsets::FileVersionLicensee, 0);
		}
		const FKolvexPackageDetails Details = KolvexDetect::ReadPackageDetails(File, true);
		EXPECT_EQ(Details.bNewerEngine, Case.bNewer) << Case.Name;
		EXPECT_EQ(Details.bValid, !Case.bNewer) << Case.Name;
		EXPECT_EQ(Details.PackageName.IsEmpty(), Case.bNewer) << Case.Name;
	}

	// The detection checks' header from the future: the tag, legacy version -99, zeros.
	TArray<uint8> Future;
	Future.SetNumZeroed(256);
	const uint8 Head[] = {0xC1, 0x83, 0x2A, 0x9E, 0x9D, 0xFF, 0xFF, 0xFF};
	FMemory::Memcpy(Future.GetData(), Head, sizeof(Head));
	const FString FutureFile = Scratch.Path(TEXT("Thing.uasset"));
	WriteBytes(FutureFile, Future);
	const FKolvexPackageInfo Info = KolvexDetect::ReadPackageInfo(FutureFile);
	EXPECT_TRUE(Info.bNewerEngine);
	EXPECT_FALSE(Info.bValid);
}

// A file version below the oldest one the editor loads (214) is no package, whatever else the header says: a file
// stored at such a version, and package-level compression (compressed chunks, or compression flags beyond the old
// format bits), which the engine's reader reports as version 213 without an error. Behind bad flags the reader stops
// before the chunk count, so a forged count there is never read.
TEST(KolvexPackageHeaders, VersionsBelowTheOldestLoadableAreNoPackage)
{
	struct FCase
	{
		const TCHAR* Name;
		int32 Legacy;
		int32 Version;
		uint32 Flags;
		int32 Chunks;
		/** Written over the chunk count of a file without chunks; 0: none. */
		int32 ForgedChunkCount;
		bool bValid;
	};
	const FCase Cases[] = {
		{TEXT("file version 214"), -7, 214, 0, 0, 0, true},
		{TEXT("file version 213"), -7, 213, 0, 0, 0, false},
		{TEXT("file version 100"), -7, 100, 0, 0, 0, false},
		{TEXT("zlib flag without chunks"), -7, 522, 0x01, 0, 0, true},
		{TEXT("one compressed chunk"), -7, 522, 0x01, 1, 0, false},
		{TEXT("compressed chunks without flags"), -7, 522, 0, 3, 0, false},
		{TEXT("compressed chunks in layout -5"), -5, 522, 0x01, 4, 0, false},
		{TEXT("a compressed chunk at file version 214"), -7, 214, 0x01, 1, 0, false},
		{TEXT("option flag 0x10 without chunks"), -7, 522, 0x10, 0, 0, true},
		{TEXT("flag 0x100"), -7, 522, 0x100, 0, 0, false},
		{TEXT("flag 0x80000000"), -7, 522, 0x80000000u, 0, 0, false},
		{TEXT("bad flags before a chunk count beyond the file"), -7, 522, 0x100, 0, 1000, false},
	};
	FTempFolder Scratch;
	const FString Saved = SavePackage(Scratch.Folder(TEXT("saved")), TEXT("/Game/Props/Rock"), TEXT("/TreeTools/Trees/Oak"));
	int32 Index = 0;
	for (const FCase& Case : Cases)
	{
		StandinPackageFiles::FLegacyForm Form;
		Form.LegacyFileVersion = Case.Legacy;
		Form.FileVersionUE4 = Case.Version;
		Form.CompressionFlags = Case.Flags;
		Form.CompressedChunkCount = Case.Chunks;
		const FString File = Scratch.Folder(FString::Printf(TEXT("%d"), Index++)) / TEXT("Rock.uasset");
		ASSERT_TRUE(StandinPackageFiles::SaveLegacy(Saved, File, Form)) << FString(Case.Name);
		if (Case.ForgedChunkCount != 0)
		{
			PatchInt32(File, ReadInt32(File, Offsets::NameOffset) - Offsets::CompressedChunkCountBeforeNames, Case.ForgedChunkCount);
		}

		const FKolvexPackageDetails Details = KolvexDetect::ReadPackageDetails(File, true);
		if (!Case.bValid)
		{
			ExpectEmpty(Details, Case.Name);
			EXPECT_FALSE(KolvexDetect::ReadPackageInfo(File).bValid) << FString(Case.Name);
			continue;
		}
		EXPECT_TRUE(Details.bValid) << FString(Case.Name);
		EXPECT_FALSE(Details.bNewerEngine) << FString(Case.Name);
		EXPECT_EQ(Details.PackageName, TEXT("/Game/Props/Rock")) << FString(Case.Name);
		EXPECT_EQ(Details.References, (TArray<FString>{TEXT("/Game/Props/Rock"), TEXT("/Script/CoreUObject"),
			TEXT("/Script/Engine"), TEXT("/TreeTools/Trees/Oak")})) << FString(Case.Name);
	}
}

// The folder-name text when it is a long name; otherwise the name table, a /Game/ name before a plugin's, never a
// /Script/ name, and for a file name ending in _<n> the table's name without the number, with the number put back.
TEST(KolvexPackageHeaders, NameComesFromTheFolderTextOrTheNameTable)
{
	struct FCase
	{
		const TCHAR* PackageName;
		const TCHAR* Target;
		const TCHAR* FileName;
		const TCHAR* Expected;
	};
	const FCase Cases[] = {
		{TEXT("/Game/Props/Rock"), TEXT(""), TEXT(""), TEXT("/Game/Props/Rock")},
		{TEXT("/TreeTools/Meshes/Oak"), TEXT(""), TEXT(""), TEXT("/TreeTools/Meshes/Oak")},
		{TEXT("/TreeTools/Meshes/Oak"), TEXT("/Game/Meshes/Oak"), TEXT(""), TEXT("/Game/Meshes/Oak")},
		{TEXT("/Game/Props/Rock"), TEXT(""), TEXT("Stone"), TEXT("")},
		{TEXT("/Game/Props/Rock"), TEXT(""), TEXT("Engine"), TEXT("")},
		{TEXT("/Game/Props/Rock_1"), TEXT(""), TEXT(""), TEXT("/Game/Props/Rock_1")},
		{TEXT("/TreeTools/Props/Rock_2"), TEXT(""), TEXT(""), TEXT("/TreeTools/Props/Rock_2")},
		{TEXT("/Game/Props/Rock_01"), TEXT(""), TEXT(""), TEXT("/Game/Props/Rock_01")},
		{TEXT("/Game/Props/Rock_1"), TEXT(""), TEXT("Rock_01"), TEXT("")},
	};
	FTempFolder Scratch;
	int32 Index = 0;
	for (const FCase& Case : Cases)
	{
		const FString Folder = Scratch.Folder(FString::Printf(TEXT("%d"), Index++));
		const FString File = SavePackage(Folder, Case.PackageName, Case.Target, Case.FileName);
		const FKolvexPackageInfo Info = KolvexDetect::ReadPackageInfo(File);
		EXPECT_EQ(Info.PackageName, Case.Expected) << Case.PackageName << " in " << File;
		EXPECT_EQ(Info.bValid, *Case.Expected != 0) << Case.PackageName << " in " << File;
	}

	// Names are stored without their number.
	const FString Numbered = SavePackage(Scratch.Path(), TEXT("/Game/Props/Rock_1"));
	EXPECT_EQ(KolvexDetect::ReadPackageImports(Numbered)[0], TEXT("/Game/Props/Rock"));

	// A long name in the folder-name text ("None" patched in place) is taken as it is.
	PatchInt32(Numbered, Offsets::FolderName + 4, 0x522F472F);
	EXPECT_EQ(KolvexDetect::ReadPackageInfo(Numbered).PackageName, TEXT("/G/R"));
	EXPECT_EQ(KolvexDetect::ReadPackageDetails(Numbered, true).PackageName, TEXT("/G/R"));
}

namespace
{
	/** Where a crafted number goes in a package saved by the writer. */
	enum class EPatchAt
	{
		/** Offset from the start of the file. */
		Start,
		/** Offset counted back from the name table's start. */
		BeforeNames,
		/** The first name entry's length (Offset 0). */
		FirstName,
		/** The last name entry's length ("None": its length, five bytes and two hashes end the file). */
		LastName,
	};

	/**
	 * Reads File's summary and name table with the engine's readers alone, as the package reader would hand them the
	 * file. Used in death tests: the stand-in's readers stop the process where the engine's would overrun or allocate
	 * without bound.
	 */
	void ReadWithEngineReadersAlone(const FString& File)
	{
		TUniquePtr<FArchive> Reader(IFileManager::Get().CreateFileReader(*File));
		FPackageFileSummary Summary;
		*Reader << Summary;
		if (Reader->IsError() || Summary.NameOffset <= 0 || Summary.NameOffset >= Reader->TotalSize())
		{
			return;
		}
		Reader->SetUE4Ver(Summary.GetFileVersionUE4());
		Reader->Seek(Summary.NameOffset);
		for (int32 Index = 0; Index < Summary.NameCount && !Reader->IsError(); ++Index)
		{
			FNameEntrySerialized Entry(ENAME_LinkerConstructor);
			*Reader << Entry;
		}
	}
}

// A count or a length that the engine's readers would trust into an overrun, an allocation without bound or a stop
// of the editor makes the file an unreadable header: nothing of it is reported. Where the stand-in's readers stop the
// process on such a file, the row proves it; that this test lives on proves the package reader never handed it over.
// Offsets outside the file only keep the name table from being read.
TEST(KolvexPackageHeaders, ForgedCountsAndLengthsMakeAnUnreadableHeader)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	struct FCase
	{
		const TCHAR* Name;
		int32 Legacy;
		EPatchAt At;
		int64 Offset;
		int32 Value;
		bool bRefused;
		bool bEngineReadersStop;
	};
	const FCase Cases[] = {
		{TEXT("texture allocations 1 in layout -6"), -6, EPatchAt::BeforeNames, 32, 1, true, true},
		{TEXT("texture allocations -1 in layout -2"), -2, EPatchAt::BeforeNames, 32, -1, true, true},
		{TEXT("custom version count -1"), -7, EPatchAt::Start, Offsets::CustomVersionCount, -1, true, true},
		{TEXT("custom version count beyond the file"), -7, EPatchAt::Start, Offsets::CustomVersionCount, 1000, true, true},
		{TEXT("custom version count MAX_int32"), -7, EPatchAt::Start, Offsets::CustomVersionCount, MAX_int32, true, true},
		{TEXT("folder name length beyond the file"), -7, EPatchAt::Start, Offsets::FolderName, 100000, true, true},
		{TEXT("folder name length MIN_int32"), -7, EPatchAt::Start, Offsets::FolderName, MIN_int32, true, true},
		{TEXT("wide folder name beyond the file"), -7, EPatchAt::Start, Offsets::FolderName, -100000, true, true},
		{TEXT("localization id length beyond the file"), -7, EPatchAt::Start, Offsets::NameOffset + 4, 0x7FFFFF00, true, true},
		{TEXT("generation count -2"), -7, EPatchAt::Start, Offsets::GenerationCount, -2, true, true},
		{TEXT("generation count beyond the file"), -7, EPatchAt::Start, Offsets::GenerationCount, 1000, true, true},
		{TEXT("compressed chunk count -1"), -7, EPatchAt::BeforeNames, Offsets::CompressedChunkCountBeforeNames, -1, true, true},
		{TEXT("compressed chunk count beyond the file"), -7, EPatchAt::BeforeNames, Offsets::CompressedChunkCountBeforeNames, 1000, true, true},
		{TEXT("packages to cook count -1"), -7, EPatchAt::BeforeNames, Offsets::AdditionalPackagesCountBeforeNames, -1, true, true},
		{TEXT("packages to cook count beyond the file"), -7, EPatchAt::BeforeNames, Offsets::AdditionalPackagesCountBeforeNames, MAX_int32, true, true},
		{TEXT("chunk id count -1"), -7, EPatchAt::BeforeNames, Offsets::ChunkIdCountBeforeNames, -1, true, true},
		{TEXT("chunk id count beyond the file"), -7, EPatchAt::BeforeNames, Offsets::ChunkIdCountBeforeNames, 1000, true, true},
		{TEXT("name count -1"), -7, EPatchAt::Start, Offsets::NameCount, -1, true, false},
		{TEXT("name count beyond the file"), -7, EPatchAt::Start, Offsets::NameCount, 999999, true, false},
		{TEXT("name count 1,000,001"), -7, EPatchAt::Start, Offsets::NameCount, 1000001, true, false},
		{TEXT("name length 0"), -7, EPatchAt::FirstName, 0, 0, true, false},
		{TEXT("name length MIN_int32"), -7, EPatchAt::FirstName, 0, MIN_int32, true, true},
		{TEXT("name length 1025"), -7, EPatchAt::FirstName, 0, 1025, true, true},
		{TEXT("wide name length -1025"), -7, EPatchAt::FirstName, 0, -1025, true, true},
		{TEXT("name length beyond the file"), -7, EPatchAt::LastName, 0, 600, true, false},
		{TEXT("wide name whose units fit and bytes do not"), -7, EPatchAt::LastName, 0, -6, true, false},
		{TEXT("name offset 0"), -7, EPatchAt::Start, Offsets::NameOffset, 0, false, false},
		{TEXT("name offset at the file size"), -7, EPatchAt::Start, Offsets::NameOffset, -1, false, false},
		{TEXT("negative name offset"), -7, EPatchAt::Start, Offsets::NameOffset, -45, false, false},
	};
	FTempFolder Scratch;
	const FString Saved = SavePackage(Scratch.Folder(TEXT("saved")), TEXT("/Game/Props/Rock"));
	int32 Index = 0;
	for (const FCase& Case : Cases)
	{
		const FString File = Scratch.Folder(FString::Printf(TEXT("%d"), Index++)) / TEXT("Rock.uasset");
		StandinPackageFiles::FLegacyForm Form;
		Form.LegacyFileVersion = Case.Legacy;
		ASSERT_TRUE(StandinPackageFiles::SaveLegacy(Saved, File, Form)) << FString(Case.Name);
		const int64 Size = ReadBytes(File).Num();
		const int64 NameOffset = ReadInt32(File, Offsets::NameOffset);
		int64 Offset = Case.Offset;
		switch (Case.At)
		{
		case EPatchAt::BeforeNames:
			Offset = NameOffset - Case.Offset;
			break;
		case EPatchAt::FirstName:
			Offset = NameOffset;
			break;
		case EPatchAt::LastName:
			Offset = Size - 13;
			ASSERT_EQ(ReadInt32(File, Offset), 5) << FString(Case.Name);
			break;
		default:
			break;
		}
		PatchInt32(File, Offset, Case.Value == -1 && Case.At == EPatchAt::Start && Offset == Offsets::NameOffset ? int32(Size) : Case.Value);

		const FKolvexPackageDetails Details = KolvexDetect::ReadPackageDetails(File, true);
		EXPECT_FALSE(Details.bValid) << FString(Case.Name);
		EXPECT_FALSE(Details.bNewerEngine) << FString(Case.Name);
		EXPECT_EQ(Details.PackageName, FString()) << FString(Case.Name);
		EXPECT_EQ(Details.References.Num(), 0) << FString(Case.Name);
		// An unreadable header has no saved-by version; a file whose name table is only out of reach has one.
		EXPECT_EQ(Details.SavedBy, Case.bRefused ? FEngineVersion() : FEngineVersion::Current()) << FString(Case.Name);
		if (Case.bEngineReadersStop)
		{
			EXPECT_DEATH(ReadWithEngineReadersAlone(File), "Assertion failed") << FString(Case.Name);
		}
	}
}

// A name fills the engine's buffer of 1,024 units with its terminating zero: 1,023 characters are read, a longer name
// makes the header unreadable. A name stored without its zero ends where its stored units end.
TEST(KolvexPackageHeaders, NamesEndWithinTheEngineBuffer)
{
	FTempFolder Scratch;
	for (const int32 Length : {1023, 1024})
	{
		// The redirector's destination package is the long name; the package's own name comes first in the table.
		const FString LongName = TEXT("/Game/T/") + FString::ChrN(Length - 8, TEXT('L'));
		const FString File = SavePackage(Scratch.Folder(FString::Printf(TEXT("%d"), Length)), TEXT("/Game/Props/Rock"), LongName);
		const FKolvexPackageDetails Details = KolvexDetect::ReadPackageDetails(File, true);
		if (Length == 1023)
		{
			EXPECT_EQ(Details.PackageName, TEXT("/Game/Props/Rock"));
			EXPECT_EQ(Details.References,
				(TArray<FString>{TEXT("/Game/Props/Rock"), TEXT("/Script/CoreUObject"), TEXT("/Script/Engine"), LongName}));
			continue;
		}
		EXPECT_FALSE(Details.bValid);
		EXPECT_EQ(Details.References.Num(), 0);

		// The same name one character shorter, its zero overwritten: all 1,024 stored units are the name. The package's
		// own name, first in the table, is a long wide name, so whatever follows a narrow name's units in the buffer is
		// not a zero.
		const FString OwnName = TEXT("/Game/森林/") + FString::ChrN(700, TEXT('W'));
		const FString Shorter = SavePackage(Scratch.Folder(TEXT("unterminated")), OwnName, LongName.LeftChop(1), TEXT("Rock"));
		TArray<uint8> Bytes = ReadBytes(Shorter);
		const int32 Found = [&Bytes]()
		{
			for (int32 At = 0; At + 4 <= Bytes.Num(); ++At)
			{
				if (Bytes[At] == 0x00 && Bytes[At + 1] == 0x04 && Bytes[At + 2] == 0 && Bytes[At + 3] == 0 && At + 4 < Bytes.Num()
					&& Bytes[At + 4] == '/')
				{
					return At;
				}
			}
			return int32(INDEX_NONE);
		}();
		ASSERT_NE(Found, INDEX_NONE);
		Bytes[Found + 4 + 1023] = 'Z';
		WriteBytes(Shorter, Bytes);
		const FKolvexPackageDetails Unterminated = KolvexDetect::ReadPackageDetails(Shorter, true);
		ASSERT_EQ(Unterminated.References.Num(), 4);
		EXPECT_EQ(Unterminated.References[3], LongName.LeftChop(1) + TEXT("Z"));
	}
}
