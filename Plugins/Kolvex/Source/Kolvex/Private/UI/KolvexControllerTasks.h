#pragma once

#include "CoreMinimal.h"
#include "Misc/EngineVersion.h"
#include "Misc/Guid.h"
#include "Package/KolvexEditorEnvironment.h"
#include "Package/KolvexProjectPlugin.h"
#include "Common/KolvexStopFlag.h"
#include "UI/KolvexInstallChoices.h"
#include "UI/KolvexInstallQueue.h"

class FKolvexController;

/*
 * What the controller's thread-pool workers get: plain values, filled on the game thread and captured by value, so a
 * worker never reaches back into the controller. Each carries the controller weakly (what the worker posts back pins
 * it first) and a copy of its stop flag.
 */

/** Extraction and package check of one finished download. */
struct FKolvexPrepareTask
{
	TWeakPtr<FKolvexController, ESPMode::ThreadSafe> Controller;
	FKolvexStopFlag StopFlag;

	/** The download job. */
	FGuid Id;
	FString Slug;

	/** The downloaded archive. */
	FString FilePath;

	/** The job's own staging folder; whatever is in it goes first. */
	FString StageDir;

	FString ProjectDir;

	/** What the user sees for the job. */
	FString Name;

	/** The job's size in bytes: the extraction's budget is measured from it. */
	int64 Size = 0;

	/** The editor and its plugins as the game thread saw them when the download finished. */
	FKolvexEditorEnvironment Environment;
	TArray<FKolvexProjectPlugin> Plugins;
};

/** The install of one confirmed package, then the clean-up of its staging folder and archive. */
struct FKolvexInstallTask
{
	TWeakPtr<FKolvexController, ESPMode::ThreadSafe> Controller;
	FKolvexStopFlag StopFlag;

	/** The confirmed install; its job's file is the archive. */
	FKolvexPendingInstall Pending;

	/** The running editor's version, read on the game thread. */
	FEngineVersion Engine;

	/** Called on the worker after each step: (done, total). */
	TFunction<void(int32, int32)> Progress;

	/** Called on the worker when the install starts and ends waiting for another editor's install. */
	TFunction<void(bool)> LockWait;

	/** The archive stays after a successful install. */
	bool bKeepArchive = false;

	/** The user's own data folder, which holds the run's journal. */
	FString UserDataDir;
};

/** The clean-up after a source-media import, which ran on the game thread. */
struct FKolvexImportCleanUpTask
{
	TWeakPtr<FKolvexController, ESPMode::ThreadSafe> Controller;
	FKolvexStopFlag StopFlag;

	/** The imported install; its staging folder goes, and its job's file when bDeleteArchive. */
	FKolvexPendingInstall Pending;

	/** The import's outcome, passed on to the finish. */
	FKolvexInstallResult Result;

	bool bDeleteArchive = false;
};
