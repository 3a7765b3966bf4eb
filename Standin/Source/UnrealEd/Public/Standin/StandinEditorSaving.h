#pragma once

#include "CoreMinimal.h"

/** Stand-in hooks for UEditorLoadingAndSavingUtils::SavePackages. The plugin never includes this header. Game thread. */
namespace StandinEditorSaving
{
	/** One SavePackages call. */
	struct FSaveRecord
	{
		/** The long names of the packages passed, in order. */
		TArray<FString> PackageNames;
		bool bOnlyDirty = false;
		bool bResult = false;
	};

	/** Every call since the last reset, in order. */
	UNREALED_API TArray<FSaveRecord> GetSaves();

	/** From now on every SavePackages call writes nothing and returns false (a full disk, a locked file). */
	UNREALED_API void SetSaveFails(bool bFails);

	/** Forgets the calls; saving works again. */
	UNREALED_API void Reset();
}
