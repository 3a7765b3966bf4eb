#include "CoreMinimal.h"
#include "HAL/FileManager.h"
#include "Misc/EngineVersion.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Serialization/Archive.h"
#include "Standin/StandinPackageFiles.h"
#include "StandinTestTemp.h"
#include "Templates/UniquePtr.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/ObjectVersion.h"
#include "UObject/Package.h"
#include "UObject/PackageFileSummary.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	std::string SummaryUtf8(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}

	/** Overwrites the little-endian int32 at Offset of File. */
	void PatchSummaryInt32(const FString& File, int64 Offset, int32 Value)
	{
		TArray<uint8> Bytes;
		ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, *File));
		ASSERT_LE(Offset + 4, Bytes.Num());
		for (int32 Index = 0; Index < 4; ++Index)
		{
			Bytes[Offset + Index] = uint8(uint32(Value) >> (8 * Index));
		}
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, *File));
	}
}

// Package-level compression, which 4.26 no longer loads: compressed chunks, or compression flags beyond the old format
// bits, stop the summary there with file version 213 (one below the oldest loadable) and no error; the fields before
// the compression flags are read, those after are not. The old format bits alone, without chunks, read on. Flags are
// judged before the chunk list is read, so a forged chunk count behind bad flags is never seen.
TEST(CoreUObjectPackageSummary, PackageLevelCompressionReadsAsTooOldWithoutError)
{
	const std::string Made = StandinTestTemp::MakeFolder("standin-summary");
	ASSERT_FALSE(Made.empty());
	const FString Dir = UTF8_TO_TCHAR(Made.c_str());

	UPackage* const Package = CreatePackage(TEXT("/Game/StandinTests/Packed"));
	UObjectRedirector* const Redirector = NewObject<UObjectRedirector>(Package, FName(TEXT("Packed")), RF_Public | RF_Standalone);
	const FString Saved = Dir / TEXT("Saved/Packed.uasset");
	ASSERT_TRUE(UPackage::SavePackage(Package, Redirector, RF_Public | RF_Standalone, *Saved));

	struct FCase
	{
		const char* Name;
		int32 Legacy;
		uint32 Flags;
		int32 Chunks;
		/** A chunk count written over the stored one (behind bad flags the reader never reaches it); 0: none. */
		int32 ForgedChunkCount;
		int32 ExpectedVersion;
		int32 ExpectedChunksRead;
	};
	const FCase Cases[] = {
		{"no compression", -7, 0, 0, 0, 522, 0},
		{"old format bit (zlib) without chunks", -7, 0x01, 0, 0, 522, 0},
		{"all old format bits without chunks", -7, 0x0F, 0, 0, 522, 0},
		{"one compressed chunk", -7, 0, 1, 0, 213, 1},
		{"three compressed chunks with a format bit", -7, 0x01, 3, 0, 213, 3},
		{"three compressed chunks in layout -3", -3, 0x01, 3, 0, 213, 3},
		{"option bits without chunks", -7, 0x90, 0, 0, 522, 0},
		{"purpose bit 0x100", -7, 0x100, 0, 0, 213, 0},
		{"top bit", -7, 0x80000000u, 0, 0, 213, 0},
		{"bad flags and chunks: the chunks are not read", -7, 0x200, 2, 0, 213, 0},
		{"bad flags before a forged chunk count", -7, 0x100, 0, -1, 213, 0},
	};
	int32 Index = 0;
	for (const FCase& Case : Cases)
	{
		StandinPackageFiles::FLegacyForm Form;
		Form.LegacyFileVersion = Case.Legacy;
		Form.CompressionFlags = Case.Flags;
		Form.CompressedChunkCount = Case.Chunks;
		const FString File = Dir / FString::Printf(TEXT("%d/Packed.uasset"), Index++);
		ASSERT_TRUE(StandinPackageFiles::SaveLegacy(Saved, File, Form)) << Case.Name;

		FPackageFileSummary Written;
		int64 NameOffset = 0;
		{
			TUniquePtr<FArchive> Reader(IFileManager::Get().CreateFileReader(*File));
			ASSERT_TRUE(Reader.IsValid()) << Case.Name;
			*Reader << Written;
			NameOffset = Written.NameOffset;
		}
		if (Case.ForgedChunkCount != 0)
		{
			// Without chunks, the chunk count is followed by the package source, the cook list's count, the asset
			// registry, bulk data and world tile offsets, the chunk id count and the preload dependencies: it lies
			// 40 bytes before the name table.
			PatchSummaryInt32(File, NameOffset - 40, Case.ForgedChunkCount);
		}

		TUniquePtr<FArchive> Reader(IFileManager::Get().CreateFileReader(*File));
		ASSERT_TRUE(Reader.IsValid()) << Case.Name;
		FPackageFileSummary Summary;
		*Reader << Summary;
		EXPECT_FALSE(Reader->IsError()) << Case.Name;
		EXPECT_EQ(uint32(Summary.Tag), PACKAGE_FILE_TAG) << Case.Name;
		EXPECT_EQ(Summary.GetFileVersionUE4(), Case.ExpectedVersion) << Case.Name;
		EXPECT_EQ(Summary.CompressionFlags, Case.Flags) << Case.Name;
		EXPECT_EQ(StandinPackageFiles::FSummaryLayout::NumCompressedChunks(Summary), Case.ExpectedChunksRead) << Case.Name;
		// Read before the compression fields: the folder text, the name table's place, the saved-by version.
		EXPECT_EQ(SummaryUtf8(Summary.FolderName), "None") << Case.Name;
		EXPECT_EQ(Summary.NameOffset, NameOffset) << Case.Name;
		EXPECT_GT(Summary.NameCount, 0) << Case.Name;
		EXPECT_EQ(Summary.SavedByEngineVersion, FEngineVersion::Current()) << Case.Name;
		// After them: the bulk data offset that the writer sets to the file's header end.
		EXPECT_EQ(Summary.BulkDataStartOffset != 0, Case.ExpectedVersion == VER_LATEST_ENGINE_UE4) << Case.Name;
	}
	IFileManager::Get().DeleteDirectory(*Dir, false, true);
}
