#pragma once

#include "CoreMinimal.h"

/** Which of the executor's reasons a failed or refused run ended with; Error says the same in English. */
enum class EKolvexExecuteFailure : uint8
{
	None = 0,
	Cancelled,
	/** The plan had problems; Problems lists them. */
	PlanProblems,
	NothingToInstall,
	/** FailedDest resolves outside the project. */
	OutsideProject,
	/** Conflicts lists the existing destinations that had no choice. */
	Conflicts,
	/** ReadOnlyFiles lists them. */
	ReadOnly,
	/** TooLongPaths lists them. */
	PathTooLong,
	/** FailedDest could not be moved to the backup. */
	CannotMoveToBackup,
	/** FailedDest could not be copied (a missing source, a link, a full disk, a folder that cannot be written). */
	CannotCopy,
	CannotWriteRecord,
	/** Another editor held the project's install lock for the whole wait. */
	OtherInstallRunning,
	/** FailedDest, a folder of the project's own (its Saved/Kolvex), cannot be written: the install lock cannot be made there. */
	CannotWriteTo,
	/** Conflicts lists destinations that appeared after the user confirmed the install (set by the application of the choices). */
	ProjectChanged,
	/** The run's journal would pass its size limit (too many files for one install): refused before any change. */
	JournalTooLarge,
};

/**
 * The install executor's report. A plain value (the controller's install result embeds one). After a failure or a
 * cancellation Files and BackupDir still hold what had been gathered before the roll-back.
 */
struct FKolvexExecuteResult
{
	/** True only when every item was installed and the install record was written. */
	bool bOk = false;

	/** True when the run stopped because cancellation was asked. */
	bool bCancelled = false;

	/** Empty on success, else an English sentence saying why the run was refused or failed. */
	FString Error;

	/** Destinations (relative to the project) that already exist and have no entry in the choices. */
	TArray<FString> Conflicts;

	/** Project-relative paths of read-only files inside destinations that were to be replaced. */
	TArray<FString> ReadOnlyFiles;

	/** Absolute destination paths of 260 characters or more. */
	TArray<FString> TooLongPaths;

	/** Absolute path of this run's backup folder; empty when nothing was replaced. */
	FString BackupDir;

	/** Project-relative paths of every file the run wrote, in copy order. */
	TArray<FString> Files;

	/** The kind of the reason that Error gives, for texts in the user's language. */
	EKolvexExecuteFailure Failure = EKolvexExecuteFailure::None;

	/**
	 * The path that the failure names: the plan item's Dest (outside the project, cannot move to the backup, cannot
	 * copy), or the absolute folder that cannot be written.
	 */
	FString FailedDest;

	/** The plan's problems when the run was refused for them. */
	TArray<FString> Problems;

	/** The roll-back could not move every replaced item back: BackupDir holds the only copy of them now. */
	bool bBackupKept = false;
};
