#pragma once

#include "CoreMinimal.h"
#include "Misc/Guid.h"

namespace KolvexStaging
{
	/**
	 * The lock of a job's staging folder, in the staging root beside the folder: "<first 8 id digits>.lock". The
	 * staging root is shared by every editor of the user even when their download folders differ (the download folder
	 * is a per-project setting), so a live job's staging folder is marked here as well as beside its record.
	 */
	FString GetLockPath(const FString& StagingRoot, const FGuid& Id);

	/**
	 * The staging folders under StagingRoot (full paths) that no editor works with: a folder is named by the first 8
	 * digits of its job's id, and it is in use while its lock in StagingRoot (GetLockPath) or a lock file of DownloadDir
	 * whose name starts with those digits is held. Staging and download folders are shared by every editor of the
	 * user, so only folders whose job's lock is free or gone are listed. Reads the folders only; any thread.
	 */
	TArray<FString> FindUnusedFolders(const FString& StagingRoot, const FString& DownloadDir);
}
