#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

/** What an automated import is asked to do: which files, into which content folder, replacing or not. */
class UNREALED_API UAutomatedAssetImportData : public UObject
{
public:
	UAutomatedAssetImportData();
	UAutomatedAssetImportData(const FObjectInitializer& ObjectInitializer);

	/** The files to import, in order. */
	TArray<FString> Filenames;

	/** The long package path that receives the assets ("/Game/Props"). */
	FString DestinationPath;

	/** Replace an asset that exists already; when false such a file is skipped. */
	bool bReplaceExisting = false;
};
