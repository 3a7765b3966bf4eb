#include "UObject/PackageFileSummary.h"

#include "Serialization/Archive.h"
#include "UObject/ObjectVersion.h"

namespace
{
	/** The legacy file version 4.26 writes; a lower (more negative) one comes from a newer engine. */
	constexpr int32 SummaryCurrentLegacyFileVersion = -7;

	/** The legacy UE3 version the engine writes for compatibility. */
	constexpr int32 SummaryLegacyUE3Version = 864;

	/** Bytes of one custom version entry (a GUID key and an int32 version). */
	constexpr int64 SummaryCustomVersionBytes = 20;

	/** Bytes of one compressed chunk entry (four int32). */
	constexpr int64 SummaryCompressedChunkBytes = 16;

	/**
	 * An int32 count of elements of at least MinElementBytes each, checked against the bytes left while loading.
	 * False (with the archive's error flag set and Count zero) when the rest of the archive cannot hold them.
	 */
	bool SerializeSummaryCount(FArchive& Ar, int32& Count, int64 MinElementBytes)
	{
		Ar << Count;
		if (Ar.IsError())
		{
			Count = 0;
			return false;
		}
		if (Ar.IsLoading() && !StandinArchive::CanLoadElements(Ar, Count, MinElementBytes))
		{
			Count = 0;
			return false;
		}
		return true;
	}
}

FPackageFileSummary::FPackageFileSummary()
	: Tag(0)
	, TotalHeaderSize(0)
	, PackageFlags(0)
	, NameCount(0)
	, NameOffset(0)
	, GatherableTextDataCount(0)
	, GatherableTextDataOffset(0)
	, ExportCount(0)
	, ExportOffset(0)
	, ImportCount(0)
	, ImportOffset(0)
	, DependsOffset(0)
	, SoftPackageReferencesCount(0)
	, SoftPackageReferencesOffset(0)
	, SearchableNamesOffset(0)
	, ThumbnailTableOffset(0)
	, CompressionFlags(0)
	, PackageSource(0)
	, bUnversioned(false)
	, AssetRegistryDataOffset(0)
	, BulkDataStartOffset(0)
	, WorldTileInfoDataOffset(0)
	, PreloadDependencyCount(-1)
	, PreloadDependencyOffset(0)
	, FileVersionUE4(0)
	, FileVersionLicenseeUE4(0)
{
}

void FPackageFileSummary::SetFileVersions(const int32 EpicUE4, const int32 LicenseeUE4, const bool bInSaveUnversioned)
{
	FileVersionUE4 = EpicUE4;
	FileVersionLicenseeUE4 = LicenseeUE4;
	bUnversioned = bInSaveUnversioned;
}

FArchive& operator<<(FArchive& Ar, FPackageFileSummary& Sum)
{
	const bool bLoading = Ar.IsLoading();

	Ar << Sum.Tag;
	if (bLoading && uint32(Sum.Tag) == PACKAGE_FILE_TAG_SWAPPED)
	{
		// Written in the other byte order: everything after the tag is read swapped.
		Ar.SetByteSwapping(true);
		Sum.Tag = int32(PACKAGE_FILE_TAG);
	}
	if (uint32(Sum.Tag) != PACKAGE_FILE_TAG || Ar.IsError())
	{
		return Ar;
	}

	int32 LegacyFileVersion = SummaryCurrentLegacyFileVersion;
	Ar << LegacyFileVersion;
	if (bLoading)
	{
		if (LegacyFileVersion < SummaryCurrentLegacyFileVersion)
		{
			// A layout from a newer engine: nothing after this point can be interpreted.
			Sum.FileVersionUE4 = 0;
			Sum.FileVersionLicenseeUE4 = 0;
			return Ar;
		}
		if (LegacyFileVersion != SummaryCurrentLegacyFileVersion)
		{
			// Older layouts are not read.
			Ar.SetError();
			return Ar;
		}
	}

	int32 LegacyUE3Version = SummaryLegacyUE3Version;
	Ar << LegacyUE3Version;
	Ar << Sum.FileVersionUE4;
	Ar << Sum.FileVersionLicenseeUE4;
	if (Ar.IsError())
	{
		return Ar;
	}
	if (bLoading && Sum.FileVersionUE4 == 0 && Sum.FileVersionLicenseeUE4 == 0)
	{
		// Unversioned (cooked) packages are not opened by the editor.
		Sum.bUnversioned = true;
		return Ar;
	}

	// Custom versions: the writer stores none; a reader steps over them without keeping them.
	int32 CustomVersionCount = 0;
	if (!SerializeSummaryCount(Ar, CustomVersionCount, SummaryCustomVersionBytes))
	{
		return Ar;
	}
	for (int32 Index = 0; Index < CustomVersionCount && !Ar.IsError(); ++Index)
	{
		FGuid Key;
		int32 Version = 0;
		Ar << Key << Version;
	}

	const int32 Version = Sum.FileVersionUE4;

	Ar << Sum.TotalHeaderSize;
	Ar << Sum.FolderName;
	Ar << Sum.PackageFlags;
	Ar << Sum.NameCount << Sum.NameOffset;
	if (Ar.IsError())
	{
		return Ar;
	}
	const bool bHasEditorData = (Sum.PackageFlags & PKG_FilterEditorOnly) == 0;
	if (Version >= VER_UE4_ADDED_PACKAGE_SUMMARY_LOCALIZATION_ID && bHasEditorData)
	{
		Ar << Sum.LocalizationId;
	}
	if (Version >= VER_UE4_SERIALIZE_TEXT_IN_PACKAGES)
	{
		Ar << Sum.GatherableTextDataCount << Sum.GatherableTextDataOffset;
	}
	Ar << Sum.ExportCount << Sum.ExportOffset;
	Ar << Sum.ImportCount << Sum.ImportOffset;
	Ar << Sum.DependsOffset;
	if (Version >= VER_UE4_ADD_STRING_ASSET_REFERENCES_MAP)
	{
		Ar << Sum.SoftPackageReferencesCount << Sum.SoftPackageReferencesOffset;
	}
	if (Version >= VER_UE4_ADDED_SEARCHABLE_NAMES)
	{
		Ar << Sum.SearchableNamesOffset;
	}
	Ar << Sum.ThumbnailTableOffset;
	Ar << Sum.Guid;
	if (bHasEditorData && Version >= VER_UE4_ADDED_PACKAGE_OWNER)
	{
		Ar << Sum.PersistentGuid;
		if (Version < VER_UE4_NON_OUTER_PACKAGE_IMPORT)
		{
			Ar << Sum.OwnerPersistentGuid;
		}
	}
	if (Ar.IsError())
	{
		return Ar;
	}

	int32 GenerationCount = Sum.Generations.Num();
	if (!SerializeSummaryCount(Ar, GenerationCount, sizeof(int32) * 2))
	{
		return Ar;
	}
	if (bLoading)
	{
		Sum.Generations.Empty();
		Sum.Generations.SetNum(GenerationCount);
	}
	for (int32 Index = 0; Index < GenerationCount && !Ar.IsError(); ++Index)
	{
		Ar << Sum.Generations[Index];
	}

	if (Version >= VER_UE4_ENGINE_VERSION_OBJECT)
	{
		Ar << Sum.SavedByEngineVersion;
	}
	else
	{
		int32 EngineChangelist = 0;
		Ar << EngineChangelist;
		if (bLoading)
		{
			Sum.SavedByEngineVersion.Empty();
		}
	}
	if (Version >= VER_UE4_PACKAGE_SUMMARY_HAS_COMPATIBLE_ENGINE_VERSION)
	{
		Ar << Sum.CompatibleWithEngineVersion;
	}
	else if (bLoading)
	{
		Sum.CompatibleWithEngineVersion = Sum.SavedByEngineVersion;
	}
	Ar << Sum.CompressionFlags;
	if (Ar.IsError())
	{
		return Ar;
	}

	int32 CompressedChunkCount = 0;
	if (!SerializeSummaryCount(Ar, CompressedChunkCount, SummaryCompressedChunkBytes))
	{
		return Ar;
	}
	if (CompressedChunkCount != 0)
	{
		// Package-level compression is gone from the engine; such a file cannot be read.
		Ar.SetError();
		return Ar;
	}

	Ar << Sum.PackageSource;

	int32 AdditionalCount = Sum.AdditionalPackagesToCook.Num();
	if (!SerializeSummaryCount(Ar, AdditionalCount, sizeof(int32)))
	{
		return Ar;
	}
	if (bLoading)
	{
		// Only cookers use this list. The strings are stepped over rather than kept, so a file of many empty
		// strings costs no memory beyond one string at a time.
		Sum.AdditionalPackagesToCook.Empty();
		for (int32 Index = 0; Index < AdditionalCount && !Ar.IsError(); ++Index)
		{
			FString Skipped;
			Ar << Skipped;
		}
	}
	else
	{
		for (FString& Package : Sum.AdditionalPackagesToCook)
		{
			Ar << Package;
		}
	}
	if (Ar.IsError())
	{
		return Ar;
	}

	Ar << Sum.AssetRegistryDataOffset;
	Ar << Sum.BulkDataStartOffset;
	if (Version >= VER_UE4_WORLD_LEVEL_INFO)
	{
		Ar << Sum.WorldTileInfoDataOffset;
	}
	if (Version >= VER_UE4_CHANGED_CHUNKID_TO_BE_AN_ARRAY_OF_CHUNKIDS)
	{
		int32 ChunkIdCount = Sum.ChunkIDs.Num();
		if (!SerializeSummaryCount(Ar, ChunkIdCount, sizeof(int32)))
		{
			return Ar;
		}
		if (bLoading)
		{
			Sum.ChunkIDs.Empty();
			Sum.ChunkIDs.SetNum(ChunkIdCount);
		}
		for (int32 Index = 0; Index < ChunkIdCount && !Ar.IsError(); ++Index)
		{
			Ar << Sum.ChunkIDs[Index];
		}
		if (Ar.IsError())
		{
			return Ar;
		}
	}
	if (Version >= VER_UE4_PRELOAD_DEPENDENCIES_IN_COOKED_EXPORTS)
	{
		Ar << Sum.PreloadDependencyCount << Sum.PreloadDependencyOffset;
	}
	else if (bLoading)
	{
		Sum.PreloadDependencyCount = -1;
		Sum.PreloadDependencyOffset = 0;
	}
	return Ar;
}
