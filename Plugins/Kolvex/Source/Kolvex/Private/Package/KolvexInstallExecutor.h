#pragma once

#include "CoreMinimal.h"
#include "Package/KolvexConflictChoice.h"
#include "Package/KolvexExecuteResult.h"
#include "Package/KolvexInstallOrigin.h"
#include "Package/KolvexInstallPlan.h"

/** Progress of an install: (files done, files in total). */
typedef TFunction<void(int32, int32)> FKolvexInstallProgress;

/**
 * The install executor: carries a plan out in its project, backing up what it replaces and undoing everything when
 * it fails or is cancelled. Keeps no state between calls.
 */
namespace KolvexInstall
{
	/**
	 * Installs Plan into its project. Existing destinations are settled by Choices (any value other than Skip
	 * replaces); replaced items go to a new backup folder that stays after success. Progress, when bound, is called
	 * on this thread; CancelFlag (may be null) is read atomically before each step, and a non-zero value stops and
	 * rolls the run back. On success an install record naming Origin is appended to the project's records. Runs on
	 * one worker thread at a time and touches no game-thread state.
	 */
	FKolvexExecuteResult Execute(
		const FKolvexInstallPlan& Plan,
		const FKolvexConflictChoices& Choices,
		const FKolvexInstallOrigin& Origin,
		const FKolvexInstallProgress& Progress,
		const volatile int32* CancelFlag);

	/** The Dest of every plan item, in plan order, for which a file or folder exists at ProjectDir/Dest. */
	TArray<FString> FindConflicts(const FKolvexInstallPlan& Plan);
}
