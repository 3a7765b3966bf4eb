#pragma once

#include "CoreMinimal.h"

/** What one journal entry announces, written before the change is made. */
enum class EKolvexJournalStep : uint8
{
	/** An existing item is moved from Target to Path (inside the backup folder). */
	Backup,
	/** A new file or folder goes to Target; Path is the highest path the change makes (removed to undo it). */
	Create,
	/** The new item goes to Target in place of the one just backed up; Path as for Create. */
	Replace,
};

/** One change of an install run to its target, as the journal keeps it. */
struct FKolvexJournalEntry
{
	EKolvexJournalStep Step = EKolvexJournalStep::Create;

	/** Absolute destination of the item. */
	FString Target;

	/** Backup: where the item goes; Create and Replace: what the change makes. */
	FString Path;

	/** Backup only: the move is known to have happened (a run sets it; a journal read from disk judges by the files). */
	bool bMoved = false;
};

/** An install run as its journal describes it, enough to finish or undo it after the process died. */
struct FKolvexInstallJournal
{
	/** The folder the run installs into: the open project, or a new project's folder. */
	FString TargetDir;

	/** The run's backup folder; empty when it replaces nothing. */
	FString BackupDir;

	/** The run's temporary folder; empty when it has none. */
	FString TempDir;

	/** The resource and version of the install record the run writes. */
	FString ResourceId;
	FString Version;

	/** The record's "installedAt" as written; empty until the record is about to be written. */
	FString RecordStamp;

	/** The changes announced so far, in order. */
	TArray<FKolvexJournalEntry> Entries;

	/** The writing user's mark for TargetDir (see KolvexJournalTrust); empty in a journal that carries none. */
	FString Mark;
};

/** Who undoes a journal's changes, which decides how far the trees they made are trusted. */
enum class EKolvexRollBackBy : uint8
{
	/** The run that wrote the journal, before it ends: what it made, it just made, and that is deleted as it is. */
	Run,
	/**
	 * A later start-up: what the dead run made has been the user's since (a link may have been put into it), so a
	 * tree that holds a link stays.
	 */
	StartUp,
};

/** The outcome of undoing a journal's changes. */
struct FKolvexJournalRollBack
{
	/** Every backed-up item is back in place (the backup folder was then removed, unless it holds a link). */
	bool bAllRestored = true;

	/** The backup folder kept because something in it could not be put back, or it holds a link; empty otherwise. */
	FString KeptBackupDir;
};

/**
 * The journal of install runs: where journals and the project's install lock live, their file form and the undoing
 * of what a journal announces. Free functions without state; any thread.
 */
namespace KolvexInstallJournal
{
	/** <HostProjectDir>/Saved/Kolvex/Journal: one journal file per running or interrupted install. */
	FString GetJournalDir(const FString& HostProjectDir);

	/** <HostProjectDir>/Saved/Kolvex/install.lock: held by the run that installs for this project. */
	FString GetInstallLockPath(const FString& HostProjectDir);

	/** <HostProjectDir>/Saved/Kolvex/t: the executor's temporary folders. */
	FString GetTempRoot(const FString& HostProjectDir);

	/** Whether a file or a folder is at Path: what a change of a run made or moved may be either. */
	bool PathExists(const FString& Path);

	/** A new journal path in the journal folder (a GUID name, ".json"). */
	FString MakeJournalPath(const FString& HostProjectDir);

	/** Writes the journal whole, crash-safely (the old text or the new one survives a crash). */
	bool Save(const FKolvexInstallJournal& Journal, const FString& Path);

	/**
	 * Reads a journal; false when the file cannot be read or is not a journal. A Backup entry read from disk counts
	 * as moved when its backup path exists. A journal without a mark reads with an empty one.
	 */
	bool Load(const FString& Path, FKolvexInstallJournal& OutJournal);

	/** Removes the journal file and any half-written text of it. */
	void Remove(const FString& Path);

	/**
	 * Undoes Entries, last first: what a Create or Replace made is deleted (a folder with its tree, a file even if
	 * read-only; undone at start-up, a tree holding a link stays, see KolvexFileLinks); an item moved to the backup is
	 * moved back (no overwrite). A replacement whose original is no longer in the backup is left: an earlier roll-back
	 * of the same entries put the original back, so undoing them again (after a crash during a roll-back) changes
	 * nothing more. The backup folder is removed when every moved item is back and it holds no link (the user's items
	 * passed through it), and kept otherwise.
	 */
	FKolvexJournalRollBack RollBack(const TArray<FKolvexJournalEntry>& Entries, const FString& BackupDir,
		EKolvexRollBackBy By = EKolvexRollBackBy::StartUp);
}
