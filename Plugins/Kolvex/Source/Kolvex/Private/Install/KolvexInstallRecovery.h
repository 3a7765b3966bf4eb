#pragma once

#include "CoreMinimal.h"

/** What start-up did with one journal left by an earlier process. */
enum class EKolvexRecoveryOutcome : uint8
{
	/** The run was complete or had applied every operation: its record is written (now, if it was missing). */
	Completed,
	/** The run's record could not be written: nothing was undone and the journal stays for the next start. */
	NotCompleted,
	/** The run was undone: the project is as it was before it. */
	RolledBack,
	/** The run was undone, but what changed after the install stays where it is, and the backup folder with it. */
	RolledBackKept,
	/** Something could not be removed or put back: the journal stays, and the next start tries again. */
	Incomplete,
	/** The project the run installed for no longer exists (told once; the journal stays quietly for 30 days). */
	FolderGone,
	/** The journal is larger than the limit and was not read; it stays. */
	TooLarge,
	/** The journal cannot be read, or is not one a run writes: nothing was changed and it stays. */
	Unreadable,
	/** The journal, or the project's Saved/Kolvex, lies at or below a link: nothing was changed. */
	Linked,
	/**
	 * The project's Saved/Kolvex cannot be written, so its install lock cannot be made: nothing was done, and the
	 * journal stays until a start finds the folder writable.
	 */
	NotWritable,
	/**
	 * The journal names folders that are not its run's (outside the run's places, or the backup folder of an install
	 * already recorded): nothing was changed and it stays.
	 */
	Refused,
};

/** One journal that start-up found, and what it did with it. */
struct FKolvexRecoveredInstall
{
	EKolvexRecoveryOutcome Outcome = EKolvexRecoveryOutcome::Unreadable;

	/** The journal file. */
	FString JournalPath;

	/** The resource of the interrupted run; empty when the journal cannot be read. */
	FString ResourceId;

	/** The resource's title as the journal keeps it (its identifier when the journal has no title). */
	FString Title;

	/** The folder the run installed into. */
	FString TargetDir;

	/**
	 * The backup folder that holds originals: kept after a roll-back (RolledBackKept, Incomplete); relative to the
	 * project for FolderGone; empty otherwise.
	 */
	FString BackupDir;

	/** Paths that changed after the install and were left where they are. */
	TArray<FString> KeptPaths;

	/** Links met and left alone. */
	TArray<FString> Links;

	/** Completed: plugins the user chose to enable that are still to be enabled. */
	TArray<FString> PluginsToEnable;
};

/** The outcome of the start-up recovery. */
struct FKolvexInstallRecovery
{
	/** Another editor holds the project's install lock: its own journals were not looked at. */
	bool bLockHeld = false;

	/**
	 * The project's Saved/Kolvex when its install lock could not be made there (the folder cannot be written): the
	 * project's journals were read but not acted on. Empty otherwise.
	 */
	FString NotWritableDir;

	/** One entry per journal that has something to say, the project's own in name order first. */
	TArray<FKolvexRecoveredInstall> Installs;
};

namespace KolvexInstall
{
	/** Days a journal whose project folder no longer exists is kept after its run began. */
	constexpr int32 FolderGoneKeepDays = 30;

	/**
	 * Finishes what interrupted install runs for HostProjectDir left, when no editor holds its install lock. The
	 * journals live in UserDataDir, in the host's own folder: a run that applied every operation is completed (its
	 * record written, its engine switch made); any other is rolled back, undoing only what still matches what it wrote
	 * and never following a link (see KolvexInstallJournal::RollBack). A journal goes once its run is completed or
	 * undone; one that cannot be read, is too large, or could not be undone stays. Then the project's temporary folders
	 * of the executor go. A project whose Saved/Kolvex cannot be written (no lock can be made there) is no other
	 * editor's: its journals are named as waiting for that folder, and they and its temporary folders stay. Journals
	 * of other projects whose folder no longer exists are named once and removed after FolderGoneKeepDays; nothing is
	 * done to any other folder. Logs one Warning line per journal. Blocks for the file work: meant for start-up, before
	 * anything else touches the project.
	 */
	FKolvexInstallRecovery RecoverInterruptedInstalls(const FString& HostProjectDir, const FString& UserDataDir);
}
