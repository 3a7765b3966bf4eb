#pragma once

#include "CoreMinimal.h"

class UAutomatedAssetImportData;
class UObject;

/** The editor's asset tools. Game thread. */
class IAssetTools
{
public:
	virtual ~IAssetTools() = default;

	/**
	 * Imports each file of ImportData's Filenames, in order, into its DestinationPath and returns the objects made
	 * (empty when nothing was imported). A file whose asset exists already is skipped unless bReplaceExisting.
	 */
	virtual TArray<UObject*> ImportAssetsAutomated(const UAutomatedAssetImportData* ImportData) = 0;
};
