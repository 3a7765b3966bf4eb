#pragma once

#include "CoreMinimal.h"
#include "Misc/Guid.h"

struct FPackageFileSummary;

/**
 * Stand-in hooks for tests, fuzz seeds and benchmarks that need package files the editor never writes. The plugin
 * never includes this header.
 */
namespace StandinPackageFiles
{
	/**
	 * Reads the package file From (written by UPackage::SavePackage) with the engine's serialisers and writes it to To
	 * in the other byte order: the summary and the name table re-serialised with byte swapping, the bytes after the
	 * name table copied as they are. False when From cannot be read as a package or To cannot be written.
	 */
	COREUOBJECT_API bool SaveSwapped(const FString& From, const FString& To);

	/** The legacy layout of a package summary, which the engine keeps to itself. */
	struct COREUOBJECT_API FSummaryLayout
	{
		static int32 GetLegacyFileVersion(const FPackageFileSummary& Summary);
		static void SetLegacyFileVersion(FPackageFileSummary& Summary, int32 LegacyFileVersion);

		/** Custom versions read or to be written (at -2 only the first part of the key is stored, as an enum tag). */
		static int32 NumCustomVersions(const FPackageFileSummary& Summary);
		static void AddCustomVersion(FPackageFileSummary& Summary, const FGuid& Key, int32 Version, const FString& FriendlyName);

		/** Compressed chunks read or to be written (package-level compression of older engines; 4.26 writes none). */
		static int32 NumCompressedChunks(const FPackageFileSummary& Summary);
		static void SetCompressedChunkCount(FPackageFileSummary& Summary, int32 Count);
	};

	/** A summary layout of an older engine for SaveLegacy. */
	struct FLegacyForm
	{
		int32 LegacyFileVersion = -7;
		int32 FileVersionUE4 = 522;

		/** Custom versions to store (each with its own key, version and friendly name). */
		int32 CustomVersionCount = 0;

		/** The saved-by changelist to store; a negative value keeps the one saved. */
		int64 Changelist = -1;

		/** The compression flags to store, and how many compressed chunks (package-level compression) to list. */
		uint32 CompressionFlags = 0;
		int32 CompressedChunkCount = 0;
	};

	/**
	 * Reads the package file From (written by UPackage::SavePackage) and writes it to To with the summary in Form's
	 * legacy layout, file version and compression fields and the name table in that version's form (hashes from 504
	 * on); offsets follow the new sizes and the bytes after the name table are copied. False when From cannot be read
	 * as a package or To cannot be written.
	 */
	COREUOBJECT_API bool SaveLegacy(const FString& From, const FString& To, const FLegacyForm& Form);
}
