#pragma once

#include "CoreMinimal.h"

class UObject;

/**
 * Stand-in hooks for the asset tools' importer. The importer decodes nothing: a file with a known source-media
 * extension whose first bytes pass a cheap form test (the PNG, JPEG or BMP signature; any byte for the other kinds)
 * gives one texture, static mesh or sound object in a new dirty package DestinationPath/<base name>. The plugin never
 * includes this header. Game thread.
 */
namespace StandinAssetTools
{
	/** One ImportAssetsAutomated call. */
	struct FImportRecord
	{
		TArray<FString> Filenames;
		FString DestinationPath;
		bool bReplaceExisting = false;
		/** The objects the call returned. */
		TArray<UObject*> Objects;
	};

	/** Every call since the last reset, in order. */
	ASSETTOOLS_API TArray<FImportRecord> GetImports();

	/** From now on files with these names (without folder, ignoring case) import nothing, whatever they hold. */
	ASSETTOOLS_API void SetRefusedFiles(const TArray<FString>& FileNames);

	/**
	 * From now on each imported file yields Count objects (at least one) of its class in its one package, as a model
	 * that brings its parts along: the first named after the package, the others "<name>_1", "<name>_2", ...
	 */
	ASSETTOOLS_API void SetObjectsPerFile(int32 Count);

	/** Forgets the calls, the refused names and the objects per file. */
	ASSETTOOLS_API void Reset();
}
