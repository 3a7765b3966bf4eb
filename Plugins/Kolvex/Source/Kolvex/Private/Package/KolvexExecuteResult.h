#pragma once

#include "CoreMinimal.h"

/**
 * The install executor's report. A plain value (the controller's install result embeds one). After a failure or a
 * cancellation Files and BackupDir still hold what had been gathered before the roll-back.
 */
struct FKolvexExecuteResult
{
	/** True only when every item was installed and the install record was written. */
	bool bOk = false;

	/** True when the run stopped because cancellation was asked. */
	bool bCancelled = false;

	/** Empty on success, else an English sentence saying why the run was refused or failed. */
	FString Error;

	/** Destinations (relative to the project) that already exist and have no entry in the choices. */
	TArray<FString> Conflicts;

	/** Project-relative paths of read-only files inside destinations that were to be replaced. */
	TArray<FString> ReadOnlyFiles;

	/** Absolute destination paths of 260 characters or more. */
	TArray<FString> TooLongPaths;

	/** Absolute path of this run's backup folder; empty when nothing was replaced. */
	FString BackupDir;

	/** Project-relative paths of every file the run wrote, in copy order. */
	TArray<FString> Files;
};
