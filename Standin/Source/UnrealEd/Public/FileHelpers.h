#pragma once

#include "CoreMinimal.h"

class UPackage;

/** Loading and saving of packages from editor code. Game thread. */
class UNREALED_API UEditorLoadingAndSavingUtils
{
public:
	/**
	 * Saves the packages (only the dirty ones when bOnlyDirty) to their files under their mount's content folder,
	 * creating folders. True when every package to save was written; a written package is no longer dirty.
	 */
	static bool SavePackages(const TArray<UPackage*>& PackagesToSave, bool bOnlyDirty);
};
