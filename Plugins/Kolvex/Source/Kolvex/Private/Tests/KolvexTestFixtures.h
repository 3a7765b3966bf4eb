#pragma once

#include "CoreMinimal.h"
#include "UI/KolvexControllerConfig.h"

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

	/**
	 * A controller configuration for a check against the fake service at ServiceBaseUrl: its site and portal, the
	 * project, download and staging folders below Root, plugin version 1.0.0 and an in-memory token store. Each check
	 * adds what it needs beyond that.
	 */
	FKolvexControllerConfig MakeFakeServiceConfig(const FString& ServiceBaseUrl, const FString& Root);
}

#endif
