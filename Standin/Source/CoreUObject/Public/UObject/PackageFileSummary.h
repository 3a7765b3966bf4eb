#pragma once

#include "CoreMinimal.h"
#include "Misc/EngineVersion.h"
#include "Misc/Guid.h"
#include "UObject/ObjectMacros.h"

class FArchive;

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
 * the engine version that saved it. One operator<< reads and writes it, in the layout 4.26 writes (legacy file
 * version -7). Reading is bounded: every count and string length is checked against the bytes left before anything
 * is allocated for it, and a violation sets the archive's error flag and stops the read. Stateless; any thread.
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
	int32 FileVersionUE4;
	int32 FileVersionLicenseeUE4;
};
