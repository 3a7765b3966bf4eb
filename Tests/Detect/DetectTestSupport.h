#pragma once

#include "CoreMinimal.h"
#include "KolvexTestSupport.h"
#include "Package/KolvexInstallPlan.h"

#include <ostream>

std::ostream& operator<<(std::ostream& Stream, const FString& Text);

// Package files from the stand-in's package writer and hostile variants of them, for the detection tests.
namespace KolvexDetectTest
{
	using KolvexTestUtil::FTempFolder;

	/**
	 * Saves a package named PackageName holding one float curve (named as the package's short name) with
	 * UPackage::SavePackage to Folder/<FileName or the short name>.uasset. With TargetPackageName the package holds a
	 * redirector instead, pointing to a curve "Target" in that (unsaved) package. Returns the file's path; fails the
	 * test when the save fails.
	 */
	FString SavePackage(const FString& Folder, const FString& PackageName, const FString& TargetPackageName = FString(),
		const FString& FileName = FString());

	/** The file's bytes; empty when it cannot be read. */
	TArray<uint8> ReadBytes(const FString& File);

	/** Writes Bytes to File. */
	void WriteBytes(const FString& File, const TArray<uint8>& Bytes);

	/** Overwrites the little-endian int32 at Offset of File. */
	void PatchInt32(const FString& File, int64 Offset, int32 Value);

	/** The little-endian int32 at Offset of File. */
	int32 ReadInt32(const FString& File, int64 Offset);

	/**
	 * Offsets in a file saved by the writer (4.26 layout, no custom versions, folder name "None"). The fields from the
	 * compression flags on have fixed sizes, so they are counted back from the name table's offset.
	 */
	namespace Offsets
	{
		constexpr int64 LegacyFileVersion = 4;
		constexpr int64 FileVersionUE4 = 12;
		constexpr int64 FileVersionLicensee = 16;
		constexpr int64 CustomVersionCount = 20;
		constexpr int64 FolderName = 28;
		constexpr int64 NameCount = 41;
		constexpr int64 NameOffset = 45;
		constexpr int64 GenerationCount = 129;
		constexpr int64 CompressedChunkCountBeforeNames = 40;
		constexpr int64 AdditionalPackagesCountBeforeNames = 32;
		constexpr int64 ChunkIdCountBeforeNames = 12;
	}

	/** A plan of one folder item per Folders entry (Dest "Content/<name>"), below PackageDir. */
	FKolvexInstallPlan MakePlan(const FString& PackageDir, const TArray<FString>& Folders = TArray<FString>());

	/** Adds the item {PackageDir/Source, Dest} to Plan, and Name to PluginNames when Dest is "Plugins/<Name>". */
	void AddItem(FKolvexInstallPlan& Plan, const FString& Source, const FString& Dest);
}
