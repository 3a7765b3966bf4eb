#pragma once

#include "CoreMinimal.h"

/** The outcome of importing source media. A plain value (the controller's install result carries one). */
struct FKolvexImportResult
{
	/** The content folder receiving the imported assets: "/Game/" and the import folder name. Always set. */
	FString DestinationPath;

	/** Names of the packages of the imported assets, each once, in order of first appearance. */
	TArray<FString> ImportedPackages;

	/** The media files, as passed in, whose import produced no asset. */
	TArray<FString> FailedFiles;

	/**
	 * The imported packages could not all be saved: they exist only in memory, so the import is no success even
	 * though ImportedPackages lists them.
	 */
	bool bSaveFailed = false;
};
