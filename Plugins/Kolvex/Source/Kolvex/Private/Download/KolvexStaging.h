#pragma once

#include "CoreMinimal.h"

namespace KolvexStaging
{
	/**
	 * The staging folders under StagingRoot (full paths) that no editor works with: a folder is named by the first 8
	 * digits of its job's id, and it is in use while a lock file of DownloadDir whose name starts with those digits is
	 * held. Staging and download folders are shared by every editor of the user, so only folders whose job's lock is
	 * free or gone are listed. Reads the folders only; any thread.
	 */
	TArray<FString> FindUnusedFolders(const FString& StagingRoot, const FString& DownloadDir);
}
