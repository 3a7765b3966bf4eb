#include "UObject/PackageFileSummary.h"

#include "Logging/LogMacros.h"
#include "Serialization/Archive.h"
#include "UObject/ObjectVersion.h"

DEFINE_LOG_CATEGORY_STATIC(LogLinker, Log, All);

namespace
{
	/** The legacy file version 4.26 writes; a lower (more negative) one comes from a newer engine. */
	constexpr int32 SummaryCurrentLegacyFileVersion = -7;

	/** The legacy UE3 version the engine writes for compatibility. */
	constexpr int32 SummaryLegacyUE3Version = 864;

	/** The compression flags the summary may carry: the old format bits and the option bits; any other is refused. */
	constexpr uint32 SummaryCompressionFlagsMask = 0xFF;

	/** Bytes of one compressed chunk entry (four int32). */
	constexpr int64 SummaryCompressedChunkBytes = 16;

	/** Bytes of the fixed part of an engine version (three uint16 and a uint32) before its branch text. */
	constexpr int64 SummaryEngineVersionFixedBytes = 10;

	/** The forms in which the legacy layouts store custom versions. */
	enum class ESummaryCustomVersionForm
	{
		None,
		/** -2: an int32 tag and an int32 version. */
		Enums,
		/** -3 to -5: a GUID, an int32 version and a friendly name. */
		Guids,
		/** -6 and below: a GUID and an int32 version. */
		Optimized,
	};

	ESummaryCustomVersionForm SummaryCustomVersionForm(int32 LegacyFileVersion)
	{
		if (LegacyFileVersion > -2)
		{
			return ESummaryCustomVersionForm::None;
		}
		if (LegacyFileVersion == -2)
		{
			return ESummaryCustomVersionForm::Enums;
		}
		return LegacyFileVersion >= -5 ? ESummaryCustomVersionForm::Guids : ESummaryCustomVersionForm::Optimized;
	}

	int64 SummaryCustomVersionMinBytes(ESummaryCustomVersionForm Form)
	{
		switch (Form)
		{
		case ESummaryCustomVersionForm::Enums:
			return 8;
		case ESummaryCustomVersionForm::Guids:
			return 24;
		default:
			return 20;
		}
	}

	int64 SummaryBytesLeft(FArchive& Ar)
	{
		const int64 Total = Ar.TotalSize();
		return Total == INDEX_NONE ? MAX_int64 : Total - Ar.Tell();
	}

	/**
	 * The engine sizes its arrays from these counts without a bound for file readers: a negative count or one that the
	 * rest of the file cannot hold is an allocation without bound there, so the stand-in stops.
	 */
	void CheckSummaryCount(FArchive& Ar, int32 Count, int64 MinElementBytes)
	{
		check(Count >= 0);
		check(Count <= SummaryBytesLeft(Ar) / MinElementBytes);
	}

	/** An int32 count of elements of at least MinElementBytes each; checked while loading. */
	bool SerializeSummaryCount(FArchive& Ar, int32& Count, int64 MinElementBytes)
	{
		Ar << Count;
		if (Ar.IsError())
		{
			Count = 0;
			return false;
		}
		if (Ar.IsLoading())
		{
			CheckSummaryCount(Ar, Count, MinElementBytes);
		}
		return true;
	}

	/** Checks the length of the string that starts at Offset, leaving the archive where it was. */
	void CheckSummaryStringAt(FArchive& Ar, int64 Offset)
	{
		const int64 Start = Ar.Tell();
		Ar.Seek(Offset);
		int32 SaveNum = 0;
		Ar << SaveNum;
		if (!Ar.IsError())
		{
			// The engine allocates the stored length before reading it; -MIN_int32 has no value.
			check(SaveNum != MIN_int32);
			const int64 Units = SaveNum < 0 ? -int64(SaveNum) : int64(SaveNum);
			check(Units <= SummaryBytesLeft(Ar) / (SaveNum < 0 ? 2 : 1));
		}
		Ar.Seek(Start);
	}

	void SerializeSummaryString(FArchive& Ar, FString& Value)
	{
		if (Ar.IsLoading() && !Ar.IsError() && SummaryBytesLeft(Ar) >= int64(sizeof(int32)))
		{
			CheckSummaryStringAt(Ar, Ar.Tell());
		}
		Ar << Value;
	}

	void SerializeSummaryEngineVersion(FArchive& Ar, FEngineVersion& Value)
	{
		if (Ar.IsLoading() && !Ar.IsError() && SummaryBytesLeft(Ar) >= SummaryEngineVersionFixedBytes + int64(sizeof(int32)))
		{
			CheckSummaryStringAt(Ar, Ar.Tell() + SummaryEngineVersionFixedBytes);
		}
		Ar << Value;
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
	, LegacyFileVersion(SummaryCurrentLegacyFileVersion)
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

	Ar << Sum.LegacyFileVersion;
	if (bLoading && (Sum.LegacyFileVersion < SummaryCurrentLegacyFileVersion || Sum.LegacyFileVersion >= 0))
	{
		// Below -7: a layout from a newer engine, nothing after this point can be interpreted. 0 and above: a file
		// from before these layouts. Either way no file version.
		Sum.FileVersionUE4 = 0;
		Sum.FileVersionLicenseeUE4 = 0;
		return Ar;
	}

	if (Sum.LegacyFileVersion != -4)
	{
		int32 LegacyUE3Version = SummaryLegacyUE3Version;
		Ar << LegacyUE3Version;
	}
	Ar << Sum.FileVersionUE4;
	Ar << Sum.FileVersionLicenseeUE4;
	if (Ar.IsError())
	{
		return Ar;
	}

	const ESummaryCustomVersionForm CustomForm = SummaryCustomVersionForm(Sum.LegacyFileVersion);
	if (CustomForm != ESummaryCustomVersionForm::None)
	{
		int32 CustomVersionCount = Sum.CustomVersions.Num();
		if (!SerializeSummaryCount(Ar, CustomVersionCount, SummaryCustomVersionMinBytes(CustomForm)))
		{
			return Ar;
		}
		if (bLoading)
		{
			Sum.CustomVersions.Empty();
			Sum.CustomVersions.SetNum(CustomVersionCount);
		}
		for (int32 Index = 0; Index < CustomVersionCount && !Ar.IsError(); ++Index)
		{
			FPackageFileSummary::FCustomVersionEntry& Entry = Sum.CustomVersions[Index];
			if (CustomForm == ESummaryCustomVersionForm::Enums)
			{
				// An enum tag fills the first part of the key.
				int32 EnumTag = int32(Entry.Key.A);
				Ar << EnumTag;
				Entry.Key = FGuid(uint32(EnumTag), 0, 0, 0);
				Ar << Entry.Version;
				continue;
			}
			Ar << Entry.Key << Entry.Version;
			if (CustomForm == ESummaryCustomVersionForm::Guids)
			{
				SerializeSummaryString(Ar, Entry.FriendlyName);
			}
		}
		if (Ar.IsError())
		{
			return Ar;
		}
	}
	if (bLoading && Sum.FileVersionUE4 == 0 && Sum.FileVersionLicenseeUE4 == 0)
	{
		// Unversioned (cooked) packages are not opened by the editor.
		Sum.bUnversioned = true;
		return Ar;
	}

	const int32 Version = Sum.FileVersionUE4;

	Ar << Sum.TotalHeaderSize;
	SerializeSummaryString(Ar, Sum.FolderName);
	Ar << Sum.PackageFlags;
	Ar << Sum.NameCount << Sum.NameOffset;
	if (Ar.IsError())
	{
		return Ar;
	}
	const bool bHasEditorData = (Sum.PackageFlags & PKG_FilterEditorOnly) == 0;
	if (Version >= VER_UE4_ADDED_PACKAGE_SUMMARY_LOCALIZATION_ID && bHasEditorData)
	{
		SerializeSummaryString(Ar, Sum.LocalizationId);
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
		SerializeSummaryEngineVersion(Ar, Sum.SavedByEngineVersion);
	}
	else
	{
		// Older files store only the changelist; one that is set stands for 4.0.0 at that changelist.
		int32 EngineChangelist = int32(Sum.SavedByEngineVersion.GetChangelist());
		Ar << EngineChangelist;
		if (bLoading)
		{
			Sum.SavedByEngineVersion.Empty();
			if (EngineChangelist != 0)
			{
				Sum.SavedByEngineVersion.Set(4, 0, 0, uint32(EngineChangelist), FString());
			}
		}
	}
	if (Version >= VER_UE4_PACKAGE_SUMMARY_HAS_COMPATIBLE_ENGINE_VERSION)
	{
		SerializeSummaryEngineVersion(Ar, Sum.CompatibleWithEngineVersion);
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
	if (bLoading && (Sum.CompressionFlags & ~SummaryCompressionFlagsMask) != 0)
	{
		// Bits beyond the format and option bits mean package-level compression of a kind the engine no longer reads. Not an error of the
		// archive: the file reports a version too old to load, and nothing after this point is read.
		UE_LOG(LogLinker, Warning, TEXT("Failed to read package file summary, the file \"%s\" has invalid compression flags (%u)."),
			*Ar.GetArchiveName(), Sum.CompressionFlags);
		Sum.FileVersionUE4 = VER_UE4_OLDEST_LOADABLE_PACKAGE - 1;
		return Ar;
	}

	int32 CompressedChunkCount = Sum.CompressedChunks.Num();
	if (!SerializeSummaryCount(Ar, CompressedChunkCount, SummaryCompressedChunkBytes))
	{
		return Ar;
	}
	if (bLoading)
	{
		Sum.CompressedChunks.Empty();
		Sum.CompressedChunks.SetNum(CompressedChunkCount);
	}
	for (int32 Index = 0; Index < CompressedChunkCount && !Ar.IsError(); ++Index)
	{
		FPackageFileSummary::FCompressedChunkEntry& Chunk = Sum.CompressedChunks[Index];
		Ar << Chunk.UncompressedOffset << Chunk.UncompressedSize << Chunk.CompressedOffset << Chunk.CompressedSize;
	}
	if (Ar.IsError())
	{
		return Ar;
	}
	if (bLoading && CompressedChunkCount != 0)
	{
		// Package-level compression (a cooked file of an older engine): as above, too old to load, and no error.
		UE_LOG(LogLinker, Warning, TEXT("Failed to read package file summary, the file \"%s\" has package level compression and cannot be loaded in the editor."),
			*Ar.GetArchiveName());
		Sum.FileVersionUE4 = VER_UE4_OLDEST_LOADABLE_PACKAGE - 1;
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
		Sum.AdditionalPackagesToCook.Empty();
		Sum.AdditionalPackagesToCook.SetNum(AdditionalCount);
	}
	for (int32 Index = 0; Index < AdditionalCount && !Ar.IsError(); ++Index)
	{
		SerializeSummaryString(Ar, Sum.AdditionalPackagesToCook[Index]);
	}
	if (Ar.IsError())
	{
		return Ar;
	}

	if (Sum.LegacyFileVersion > -7)
	{
		// Layouts before -7 store a count of texture allocations here, which the engine requires to be 0: it stops
		// the editor on any other value.
		int32 TextureAllocationCount = 0;
		Ar << TextureAllocationCount;
		if (bLoading && !Ar.IsError())
		{
			check(TextureAllocationCount == 0);
		}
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
