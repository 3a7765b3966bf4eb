#pragma once

#include "CoreMinimal.h"

/**
 * Where the plugin keeps its files: the folders a project holds (all below its "Saved/Kolvex") and the user's own
 * data folder, which no project shares. Creates nothing. Any thread.
 */
namespace KolvexFolders
{
	/**
	 * The user's own data folder of the plugin: "Kolvex" inside the user's settings folder (on Windows the local
	 * application data). The module reads it once into its configuration and passes it on from there.
	 */
	FString GetUserDataDir();

	/** <UserDataDir>/Downloads: the download folder when the settings name none. */
	FString GetDefaultDownloadDir(const FString& UserDataDir);

	/** <UserDataDir>/Journals: the install journals, one folder per host project. */
	FString GetJournalsDir(const FString& UserDataDir);

	/** <ProjectDir>/Saved/Kolvex: everything the plugin keeps in a project. */
	FString GetProjectDataDir(const FString& ProjectDir);

	/** <ProjectDir>/Saved/Kolvex/install.lock: held by the run that installs for this project. */
	FString GetInstallLockPath(const FString& ProjectDir);

	/** <ProjectDir>/Saved/Kolvex/Backups: one folder per install run that replaced something. */
	FString GetBackupsDir(const FString& ProjectDir);

	/** <ProjectDir>/Saved/Kolvex/t: the install runs' temporary folders. */
	FString GetTempRoot(const FString& ProjectDir);

	/** <ProjectDir>/Saved/Kolvex/installed.json: the install records. */
	FString GetInstallRecordsPath(const FString& ProjectDir);
}
