#pragma once

#include "CoreMinimal.h"

/** What start-up did with one journal left by an earlier process. */
struct FKolvexRecoveredInstall
{
	/** The journal file. */
	FString JournalPath;

	/** The resource the interrupted run installed; empty when the journal cannot be read. */
	FString ResourceId;

	/**
	 * The journal could be read and is trusted (this user's mark, every path inside the run's own folders); when false
	 * nothing was touched and the journal stays.
	 */
	bool bReadable = false;

	/** The run had written its record, so it was complete: only its journal and temporary files were removed. */
	bool bFinished = false;

	/** After a roll-back: the backup folder kept because some replaced item could not be put back; else empty. */
	FString KeptBackupDir;
};

/** The outcome of the start-up recovery of one project. */
struct FKolvexInstallRecovery
{
	/** Another editor holds the project's install lock: nothing was looked at. */
	bool bLockHeld = false;

	/** One entry per journal found, in name order. */
	TArray<FKolvexRecoveredInstall> Installs;
};

namespace KolvexInstall
{
	/**
	 * Finishes what interrupted install runs of HostProjectDir left, when no editor holds its install lock: a journal
	 * whose record was written is removed with the run's temporary folder; any other journal is rolled back (new
	 * files and folders removed, originals moved back, the backup folder kept when something cannot go back) and then
	 * removed; an unreadable journal, or one this user's editor did not write or that names paths outside the run's
	 * own folders, is left as it is. Then the project's temporary folders of the executor go. Logs one Warning line
	 * per journal. Holds the install lock while it works and blocks for the file work: meant for start-up, before
	 * anything else touches the project.
	 */
	FKolvexInstallRecovery RecoverInterruptedInstalls(const FString& HostProjectDir);
}
