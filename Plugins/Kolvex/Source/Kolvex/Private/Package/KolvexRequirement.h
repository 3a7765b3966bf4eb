#pragma once

#include "CoreMinimal.h"

/** The state of a needed plugin or module in the open project at the time of the scan. */
enum class EKolvexRequirementState : uint8
{
	/** A discovered plugin of that name is enabled. */
	Enabled = 0,
	/** It is installed but must be enabled (also: a plugin of the package that is disabled by default). */
	Disabled = 1,
	/** No discovered plugin has that name. */
	Missing = 2,
};

/** One need of a package. A plain value. */
struct FKolvexRequirement
{
	/** The plugin's name, or the code module's name. */
	FString Name;

	EKolvexRequirementState State = EKolvexRequirementState::Missing;

	/** A code module that no known plugin provides; false for a plugin. */
	bool bModule = false;

	/**
	 * Up to five places that cause the need, distinct ignoring case, in order of discovery: a package file relative
	 * to the package folder, the package's plugin that references it, the project file name, or "this package".
	 */
	TArray<FString> Samples;
};
