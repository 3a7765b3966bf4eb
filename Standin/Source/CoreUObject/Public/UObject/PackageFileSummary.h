#pragma once

#include "CoreMinimal.h"
#include "Misc/EngineVersion.h"
#include "Misc/Guid.h"
#include "UObject/ObjectMacros.h"

class FArchive;

namespace StandinPackageFiles
{
	struct FSummaryLayout;
}

/** The export and name counts of one generation of a package. */
struct FGenerationInfo
{
	int32 ExportCount = 0;
	int32 NameCount = 0;

	FGenerationInfo() = default;
	FGenerationInfo(int32 InExportCount, int32 InNameCount)
		: ExportCount(InExportCount)
		, NameCount(InNameCount)
	{
	}

	friend FArchive& operator<<(FArchive& Ar, FGenerationInfo& Info)
	{
		return Ar << Info.ExportCount << Info.NameCount;
	}
};

/**
 * The summary at the start of every package file (.uasset, .umap): versions, the folder name, the table offsets and
 * the engine version that saved it. One operator<< reads and writes it, in the layout of its legacy file version:
 * 4.26 writes -7 and reads -1 to -7 (older layouts lack fields or store custom versions in other forms); a version
 * below -7 (a newer engine) or of 0 and above (before these layouts) reads as file version 0 and stops.
 *
 * Package-level compression, which 4.26 no longer reads (compressed chunks, or compression flags beyond the old format
 * bits), stops the read without an error and reports file version VER_UE4_OLDEST_LOADABLE_PACKAGE - 1: the loader
 * then refuses the file as too old.
 *
 * Reading trusts the file as the engine does. Where the engine would allocate without bound or stop the editor - a
 * negative count, a count or string length beyond the bytes left, texture allocations in a legacy layout - the
 * process stops with check, so readers of untrusted files must check those numbers before handing a file to this
 * operator. Stateless; any thread.
 */
struct COREUOBJECT_API FPackageFileSummary
{
	/** PACKAGE_FILE_TAG once read (a swapped tag switches the archive to byte swapping); any other value: not a package. */
	int32 Tag;

	/** The size of the summary and the tables that follow it. */
	int32 TotalHeaderSize;

	/** The folder name text; the editor writes "None". */
	FString FolderName;

	/** EPackageFlags. */
	uint32 PackageFlags;

	int32 NameCount;
	int32 NameOffset;

	FString LocalizationId;

	int32 GatherableTextDataCount;
	int32 GatherableTextDataOffset;

	int32 ExportCount;
	int32 ExportOffset;
	int32 ImportCount;
	int32 ImportOffset;
	int32 DependsOffset;

	int32 SoftPackageReferencesCount;
	int32 SoftPackageReferencesOffset;

	int32 SearchableNamesOffset;
	int32 ThumbnailTableOffset;

	FGuid Guid;
	FGuid PersistentGuid;
	FGuid OwnerPersistentGuid;

	TArray<FGenerationInfo> Generations;

	/** The engine that saved the package; zero for files older than the engine-version object. */
	FEngineVersion SavedByEngineVersion;

	/** The oldest engine the package is compatible with. */
	FEngineVersion CompatibleWithEngineVersion;

	uint32 CompressionFlags;
	uint32 PackageSource;
	TArray<FString> AdditionalPackagesToCook;

	/** Both file versions were stored as 0: a cooked package without version information. */
	bool bUnversioned;

	int32 AssetRegistryDataOffset;
	int64 BulkDataStartOffset;
	int32 WorldTileInfoDataOffset;
	TArray<int32> ChunkIDs;
	int32 PreloadDependencyCount;
	int32 PreloadDependencyOffset;

	FPackageFileSummary();

	/** The package file version the summary was read with or will be written with; 0 for a layout newer than 4.26's. */
	int32 GetFileVersionUE4() const
	{
		return FileVersionUE4;
	}

	int32 GetFileVersionLicenseeUE4() const
	{
		return FileVersionLicenseeUE4;
	}

	void SetFileVersions(const int32 EpicUE4, const int32 LicenseeUE4, const bool bInSaveUnversioned = false);

	friend COREUOBJECT_API FArchive& operator<<(FArchive& Ar, FPackageFileSummary& Sum);

private:
	friend struct StandinPackageFiles::FSummaryLayout;

	/** One custom version as legacy layouts store it (an enum tag at -2 is the key's first part). */
	struct FCustomVersionEntry
	{
		FGuid Key;
		int32 Version = 0;
		FString FriendlyName;
	};

	int32 FileVersionUE4;
	int32 FileVersionLicenseeUE4;

	/** The legacy file version the summary was read with or will be written with. */
	int32 LegacyFileVersion;

	TArray<FCustomVersionEntry> CustomVersions;

	/** One chunk of package-level compression as older engines stored it; 4.26 writes none. */
	struct FCompressedChunkEntry
	{
		int32 UncompressedOffset = 0;
		int32 UncompressedSize = 0;
		int32 CompressedOffset = 0;
		int32 CompressedSize = 0;
	};

	TArray<FCompressedChunkEntry> CompressedChunks;
};
