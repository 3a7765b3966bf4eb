#pragma once

#include "CoreMinimal.h"

#if WITH_DEV_AUTOMATION_TESTS

namespace KolvexTest
{
	/** The path of an archive fixture that ships in the plugin's Tests/Fixtures/Archives folder. Does not check
	 *  that the file exists. */
	FString FixturePath(const FString& Name);

	/** A new sandbox folder's absolute path, <project Saved>/KolvexTests/<new short GUID>; nothing is created. */
	FString MakeSandboxRoot();

	/**
	 * Whether Path names something strictly below Folder once both are made absolute and their "." and ".." parts
	 * are resolved; Folder itself is not below itself. Checks delete only such paths when a path comes from the code
	 * under check.
	 */
	bool IsStrictlyInside(const FString& Path, const FString& Folder);
}

#endif
