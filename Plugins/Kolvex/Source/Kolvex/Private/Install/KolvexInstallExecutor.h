#pragma once

#include "CoreMinimal.h"
#include "Install/KolvexConflictChoice.h"
#include "Install/KolvexExecuteResult.h"
#include "Install/KolvexInstallFollowUp.h"
#include "Install/KolvexInstallHost.h"
#include "Install/KolvexInstallOrigin.h"
#include "Package/KolvexInstallPlan.h"
#include "Common/KolvexStopFlag.h"

/** Progress of an install: (files done, files in total). */
typedef TFunction<void(int32, int32)> FKolvexInstallProgress;

/**
 * Told on the executing thread when a run has to wait for another run's install lock (true), and when it got the lock
 * after that wait (false). A run that gets the lock at once, or never, hears only the first or nothing.
 */
typedef TFunction<void(bool /*bWaiting*/)> FKolvexInstallLockWait;

/**
 * The install executor: carries a plan out in its project, backing up what it replaces and undoing everything when
 * it fails or is cancelled. Keeps no state between calls.
 */
namespace KolvexInstall
{
	/**
	 * Installs Plan into its project. Existing destinations are settled by Choices (any value other than Skip
	 * replaces); replaced items go to a new backup folder that stays after success. Progress, when bound, is called
	 * on this thread; CancelFlag is read before each step, and once raised it stops and rolls
	 * the run back. On success an install record naming Origin is appended to the project's records. Runs on
	 * one worker thread at a time and touches no game-thread state.
	 */
	FKolvexExecuteResult Execute(
		const FKolvexInstallPlan& Plan,
		const FKolvexConflictChoices& Choices,
		const FKolvexInstallOrigin& Origin,
		const FKolvexInstallProgress& Progress,
		const FKolvexStopFlag& CancelFlag);

	/**
	 * Execute for the editor whose open project is Host.ProjectDir (the plan's own folder, or the project beside which
	 * a new project is made). The run holds that project's install lock from its first look at the target to its end:
	 * while another run holds it, this one waits up to 10 s (OnLockWait hears when the wait starts and ends) and then
	 * fails as OtherInstallRunning; a lock file that cannot be made or opened fails it at once as CannotWriteTo, naming
	 * the project's Saved/Kolvex. It keeps a journal in the host's folder of the user's journals from its first change
	 * until its record is written and FollowUp's engine switch made, or its roll-back is done, so an interrupted run
	 * can be completed or undone at the next start. The journal holds every file the run puts in place (size, and once
	 * written its last-write time) and the moment every operation was applied; a run whose journal would pass its size
	 * limit is refused before any change (JournalTooLarge). A run refused before any change removes the Saved/Kolvex
	 * folder it made for its lock. The five-argument form uses the plan's project folder when it exists (with the
	 * user's data folder), and runs without lock or journal when it does not.
	 */
	FKolvexExecuteResult Execute(
		const FKolvexInstallPlan& Plan,
		const FKolvexConflictChoices& Choices,
		const FKolvexInstallOrigin& Origin,
		const FKolvexInstallProgress& Progress,
		const FKolvexStopFlag& CancelFlag,
		const FKolvexInstallHost& Host,
		const FKolvexInstallFollowUp& FollowUp = FKolvexInstallFollowUp(),
		const FKolvexInstallLockWait& OnLockWait = FKolvexInstallLockWait());

	/** How long a run waits for another run's install lock. */
	constexpr double InstallLockWaitSeconds = 10.0;

	/**
	 * Called on the executing thread with a short name of the step just before each change a run makes (to the target,
	 * its temporary folder, its journal or its records) and once after the record is written, before the journal goes;
	 * a copy's step also gets the file's destination and source (empty for other steps). Only tests set one, to stop a
	 * process at a chosen point; null (the default) calls nothing. Set it while no run is going.
	 */
	typedef void (*FKolvexInstallStepHook)(const TCHAR* Step, const FString& To, const FString& From);
	void SetInstallStepHook(FKolvexInstallStepHook Hook);

	/** The Dest of every plan item, in plan order, for which a file or folder exists at ProjectDir/Dest. */
	TArray<FString> FindConflicts(const FKolvexInstallPlan& Plan);
}
