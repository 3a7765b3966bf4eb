#pragma once

#include "CoreMinimal.h"

/** Where an install came from, as its install record says. */
struct FKolvexInstallOrigin
{
	/** The resource's identifier (the controller passes its slug). */
	FString ResourceId;

	/** The resource version from the install ticket. */
	FString Version;

	/** The resource's title, which the run's journal keeps for the notices of a later start; may be empty. */
	FString Title;
};
