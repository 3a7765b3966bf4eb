#include "DetectTestSupport.h"
#include "Package/KolvexPackageHeaders.h"
#include "Misc/EngineVersion.h"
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
	FScratch Scratch;
	const FString Curve = SavePackage(Scratch.Dir, TEXT("/Game/KolvexTest/Info/Curve"));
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

	const FString Redirector = SavePackage(Scratch.Dir, TEXT("/Game/KolvexTest/Deps/UsesMount"), TEXT("/KolvexFakeMount/Thing"));
	EXPECT_EQ(KolvexDetect::ReadPackageImports(Redirector),
		(TArray<FString>{TEXT("/Game/KolvexTest/Deps/UsesMount"), TEXT("/Script/CoreUObject"), TEXT("/Script/Engine"),
			TEXT("/KolvexFakeMount/Thing")}));
	EXPECT_EQ(KolvexDetect::ReadPackageInfo(Redirector).PackageName, TEXT("/Game/KolvexTest/Deps/UsesMount"));
}

// Short files, other tags, missing files and folders give empty details.
TEST(KolvexPackageHeaders, FilesThatHoldNoPackageGiveEmptyDetails)
{
	FScratch Scratch;
	const FString Valid = SavePackage(Scratch.Dir, TEXT("/Game/Props/Rock"));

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
	FScratch Scratch;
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
	FScratch Scratch;
	for (const FCase& Case : Cases)
	{
		const FString File = SavePackage(Scratch.Dir, TEXT("/Game/Props/Rock"));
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
	FScratch Scratch;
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
	const FString Numbered = SavePackage(Scratch.Dir, TEXT("/Game/Props/Rock_1"));
	EXPECT_EQ(KolvexDetect::ReadPackageImports(Numbered)[0], TEXT("/Game/Props/Rock"));

	// A long name in the folder-name text ("None" patched in place) is taken as it is.
	PatchInt32(Numbered, Offsets::FolderName + 4, 0x522F472F);
	EXPECT_EQ(KolvexDetect::ReadPackageInfo(Numbered).PackageName, TEXT("/G/R"));
	EXPECT_EQ(KolvexDetect::ReadPackageDetails(Numbered, true).PackageName, TEXT("/G/R"));
}

// Counts, lengths and offsets that the file cannot hold stop the read without a crash. A summary that cannot be read
// gives empty details; a name table that cannot be read gives no name and no references.
TEST(KolvexPackageHeaders, HostileCountsLengthsAndOffsetsAreRefused)
{
	struct FCase
	{
		const TCHAR* Name;
		int64 Offset;
		bool bFromNameTable;
		int32 Value;
		bool bSummaryRead;
	};
	const FCase Cases[] = {
		{TEXT("name count 1,000,001"), Offsets::NameCount, false, 1000001, true},
		{TEXT("name count far beyond the file"), Offsets::NameCount, false, 999999, true},
		{TEXT("name offset 0"), Offsets::NameOffset, false, 0, true},
		{TEXT("name offset at the file size"), Offsets::NameOffset, false, -1, true},
		{TEXT("negative name offset"), Offsets::NameOffset, false, -45, true},
		{TEXT("first name length INT_MIN"), 0, true, MIN_int32, true},
		{TEXT("first name length past the end"), 0, true, 0x00100000, true},
		{TEXT("first wide name length past the end"), 0, true, -0x00100000, true},
		{TEXT("huge custom version count"), Offsets::CustomVersionCount, false, MAX_int32, false},
		{TEXT("huge generation count"), Offsets::GenerationCount, false, MAX_int32, false},
		{TEXT("negative generation count"), Offsets::GenerationCount, false, -2, false},
		{TEXT("compressed chunk count 1"), -Offsets::CompressedChunkCountBeforeNames, true, 1, false},
		{TEXT("huge additional package count"), -Offsets::AdditionalPackagesCountBeforeNames, true, MAX_int32, false},
		{TEXT("huge chunk id count"), -Offsets::ChunkIdCountBeforeNames, true, MAX_int32, false},
	};
	FScratch Scratch;
	for (const FCase& Case : Cases)
	{
		const FString File = SavePackage(Scratch.Dir, TEXT("/Game/Props/Rock"));
		const int64 Size = ReadBytes(File).Num();
		const int64 Offset = Case.bFromNameTable ? ReadInt32(File, Offsets::NameOffset) + Case.Offset : Case.Offset;
		PatchInt32(File, Offset, Case.Value == -1 ? int32(Size) : Case.Value);
		ExpectEmpty(KolvexDetect::ReadPackageDetails(File, true), Case.Name, Case.bSummaryRead);
	}
}

// Names of up to 1,024 characters are read; a longer one stops the table there, keeping what came before it.
TEST(KolvexPackageHeaders, NamesOfMoreThan1024CharactersStopTheTable)
{
	FScratch Scratch;
	for (const int32 Length : {1024, 1025})
	{
		// The redirector's destination package is the long name; the package's own name comes first in the table.
		const FString LongName = TEXT("/Game/T/") + FString::ChrN(Length - 8, TEXT('L'));
		const FString File = SavePackage(Scratch.Folder(FString::Printf(TEXT("%d"), Length)), TEXT("/Game/Props/Rock"), LongName);
		const FKolvexPackageDetails Details = KolvexDetect::ReadPackageDetails(File, true);
		EXPECT_EQ(Details.PackageName, TEXT("/Game/Props/Rock")) << Length;
		TArray<FString> Expected = {TEXT("/Game/Props/Rock"), TEXT("/Script/CoreUObject"), TEXT("/Script/Engine")};
		if (Length == 1024)
		{
			Expected.Add(LongName);
		}
		EXPECT_EQ(Details.References, Expected) << Length;
	}
}
