// Staging folders that no editor works with any more: found by their job's lock, so a live editor's folder is never taken.

#include "Download/KolvexStaging.h"

#include "HAL/FileManager.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Common/KolvexFileLock.h"

FString KolvexStaging::GetLockPath(const FString& StagingRoot, const FGuid& Id)
{
	return StagingRoot / (Id.ToString(EGuidFormats::Digits).Left(8) + TEXT(".lock"));
}

TArray<FString> KolvexStaging::FindUnusedFolders(const FString& StagingRoot, const FString& DownloadDir)
{
	TArray<FString> Unused;
	if (StagingRoot.IsEmpty())
	{
		return Unused;
	}
	IFileManager& FileManager = IFileManager::Get();
	TArray<FString> Folders;
	FileManager.FindFiles(Folders, *(StagingRoot / TEXT("*")), false, true);
	if (Folders.Num() == 0)
	{
		return Unused;
	}
	TArray<FString> LockNames;
	FileManager.FindFiles(LockNames, *(DownloadDir / TEXT("*.lock")), true, false);
	for (const FString& Folder : Folders)
	{
		// An editor whose download folder is another one holds only the lock in the staging root.
		const bool bInUse = !FKolvexFileLock::IsFree(StagingRoot / (Folder + TEXT(".lock")))
			|| LockNames.ContainsByPredicate([&Folder, &DownloadDir](const FString& LockName)
				{
					return LockName.StartsWith(Folder) && !FKolvexFileLock::IsFree(DownloadDir / LockName);
				});
		if (!bInUse)
		{
			Unused.Add(StagingRoot / Folder);
		}
	}
	return Unused;
}
