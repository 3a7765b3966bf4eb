#pragma once

#include "CoreMinimal.h"
#include "Misc/DateTime.h"

/** One completed install as the project's install records keep it. A plain value. */
struct FKolvexInstallRecord
{
	/** The resource's identifier (the controller passes its slug). */
	FString ResourceId;

	/** The resource version from the install ticket. */
	FString Version;

	/** When the install finished, in UTC. */
	FDateTime InstalledAt;

	/** Project-relative, "/"-separated paths of every file the install wrote. */
	TArray<FString> Files;

	/** Absolute path of the folder holding what the install replaced; empty when it replaced nothing. */
	FString BackupDir;
};
