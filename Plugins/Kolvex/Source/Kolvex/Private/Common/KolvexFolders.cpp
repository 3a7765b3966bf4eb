// The plugin's folders: the user's own data folder and what a project holds below Saved/Kolvex.

#include "Common/KolvexFolders.h"

#include "HAL/PlatformProcess.h"
#include "Misc/Paths.h"

FString KolvexFolders::GetUserDataDir()
{
	return FPaths::Combine(FPlatformProcess::UserSettingsDir(), TEXT("Kolvex"));
}

FString KolvexFolders::GetDefaultDownloadDir(const FString& UserDataDir)
{
	return FPaths::Combine(UserDataDir, TEXT("Downloads"));
}

FString KolvexFolders::GetJournalsDir(const FString& UserDataDir)
{
	return FPaths::Combine(UserDataDir, TEXT("Journals"));
}

FString KolvexFolders::GetProjectDataDir(const FString& ProjectDir)
{
	return FPaths::Combine(ProjectDir, TEXT("Saved"), TEXT("Kolvex"));
}

FString KolvexFolders::GetInstallLockPath(const FString& ProjectDir)
{
	return FPaths::Combine(GetProjectDataDir(ProjectDir), TEXT("install.lock"));
}

FString KolvexFolders::GetBackupsDir(const FString& ProjectDir)
{
	return FPaths::Combine(GetProjectDataDir(ProjectDir), TEXT("Backups"));
}

FString KolvexFolders::GetTempRoot(const FString& ProjectDir)
{
	// "t" and the six characters below it are short on purpose: the executor stages whole destinations here, and
	// Windows paths stop at 260 characters.
	return FPaths::Combine(GetProjectDataDir(ProjectDir), TEXT("t"));
}

FString KolvexFolders::GetInstallRecordsPath(const FString& ProjectDir)
{
	return FPaths::Combine(GetProjectDataDir(ProjectDir), TEXT("installed.json"));
}
