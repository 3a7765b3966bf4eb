#pragma once

#include "CoreMinimal.h"
#include "Install/KolvexInstallFollowUp.h"
#include "Misc/DateTime.h"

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

/** One file or folder that a Create or Replace puts in place. */
struct FKolvexJournalFile
{
	/** Below the entry's Target, with a leading "/"; empty for a file item (the file is Target itself). */
	FString Path;

	/** The size the run writes; -1 for a folder. */
	int64 Size = -1;

	/** Once the step is done: the file's last-write time (FDateTime ticks) as the run left it; else 0. */
	int64 WriteTime = 0;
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

	/** Create and Replace: every file and folder the change puts at Target, written before the change is made. */
	TArray<FKolvexJournalFile> Files;

	/** Create and Replace: the change is complete and Files hold their last-write times. */
	bool bDone = false;
};

/** An install run as its journal describes it, enough to finish or undo it after the process died. */
struct FKolvexInstallJournal
{
	/** The open project the run installed for, absolute and normalised: the journal is filed under it. */
	FString HostDir;

	/** The folder the run installs into: the open project, or a new project's folder. */
	FString TargetDir;

	/** The run's backup folder; empty when it replaces nothing. */
	FString BackupDir;

	/** The run's temporary folder; empty when it has none. */
	FString TempDir;

	/** The resource and version of the install record the run writes, and the resource's title for notices. */
	FString ResourceId;
	FString Version;
	FString Title;

	/** When the run began (UTC). */
	FDateTime StartedAt;

	/** Every operation of the run has been applied: what is left is its record and what follows it. */
	bool bApplied = false;

	/** The record's "installedAt" as written; empty until the record is about to be written. */
	FString RecordStamp;

	/** What follows the record. */
	FKolvexInstallFollowUp FollowUp;

	/** The changes announced so far, in order. */
	TArray<FKolvexJournalEntry> Entries;

	/** A start has told the user that HostDir no longer exists. */
	bool bToldFolderGone = false;

	/**
	 * When a start first saw the journal (UTC; 0 until then). A file of the step under way written after that is the
	 * user's: the dead run wrote nothing since.
	 */
	FDateTime FirstSeenAt = FDateTime(0);

	/**
	 * The journal file's last-write time when a start first saw it: the run's last save, which announced the step
	 * under way before the step wrote anything. A file of that step written before it is not the run's.
	 */
	FDateTime UnderWaySince = FDateTime(0);
};

/** Who undoes a journal's changes, which decides what of it is taken for the run's. */
enum class EKolvexRollBackBy : uint8
{
	/** The run that wrote the journal, before it ends: what it made, it just made, and that is deleted as it is. */
	Run,
	/**
	 * A later start-up: what the dead run made has been the user's since. Only files that still match what the run
	 * wrote are removed, only folders it made that are empty then, and no path at or below a link is touched.
	 */
	StartUp,
};

/** The outcome of undoing a journal's changes. */
struct FKolvexJournalRollBack
{
	/** Every backed-up item is back in place (the backup folder was then removed, unless it holds a link). */
	bool bAllRestored = true;

	/**
	 * Something of the run could not be removed or put back (read-only, in use, unreachable): the roll-back did not
	 * finish and may be tried again.
	 */
	bool bIncomplete = false;

	/** The backup folder kept because something in it could not be put back, or it holds a link; empty otherwise. */
	FString KeptBackupDir;

	/** Paths that changed after the install (or are no longer the run's), left where they are. */
	TArray<FString> KeptPaths;

	/** Links met where the roll-back would have gone: left alone. */
	TArray<FString> Links;
};

/** How reading a journal went. */
enum class EKolvexJournalRead : uint8
{
	Ok,
	/** The file cannot be read, or is not a journal. */
	Unreadable,
	/** The file is larger than MaxJournalBytes: it was not read. */
	TooLarge,
};

/**
 * The journal of install runs: where journals live, their file form and the undoing of what a journal announces.
 * Journals live in the user's own data folder, one folder per host project, never in a project (which can come from
 * elsewhere with its Saved folder). Free functions without state; any thread.
 */
namespace KolvexInstallJournal
{
	/** No journal is written or read past this size. */
	constexpr int64 MaxJournalBytes = 16 * 1024 * 1024;

	/** The absolute form of a project folder with "/" separators and no trailing "/", as runs and journals keep it. */
	FString NormaliseProjectDir(const FString& ProjectDir);

	/**
	 * <UserDataDir>/Journals/<SHA-256 of the host's normalised path, letters folded to lower case as Windows compares
	 * paths>: the journals of runs for HostProjectDir.
	 */
	FString GetHostJournalDir(const FString& UserDataDir, const FString& HostProjectDir);

	/** Whether a file or a folder is at Path: what a change of a run made or moved may be either. */
	bool PathExists(const FString& Path);

	/** A new journal path in the host's journal folder (a GUID name, ".json"). */
	FString MakeJournalPath(const FString& UserDataDir, const FString& HostProjectDir);

	/** The journal's text as Save writes it. */
	FString ToText(const FKolvexInstallJournal& Journal);

	/** The UTF-8 size of Text. */
	int64 GetUtf8Size(const FString& Text);

	/**
	 * Writes the journal whole, crash-safely (the old text or the new one survives a crash). False, with nothing
	 * written, for a text larger than MaxJournalBytes.
	 */
	bool Save(const FKolvexInstallJournal& Journal, const FString& Path);

	/**
	 * The "installedAt" of the run's record: the stamp the journal holds since its last change was marked done (a start
	 * that finds the record tells it by that stamp), or now when it holds none.
	 */
	FDateTime GetRecordTime(const FKolvexInstallJournal& Journal);

	/**
	 * Reads a journal; a file larger than MaxJournalBytes is not read. A Backup entry read from disk counts as moved
	 * when something (a link included) is at its backup path.
	 */
	EKolvexJournalRead Load(const FString& Path, FKolvexInstallJournal& OutJournal);

	/**
	 * Whether every path of Journal stays where a run of its host puts it: the target folder is the host or a new
	 * project's folder outside it, each entry's paths at or below the target folder (a Backup's backup path below the
	 * backup folder), the backup folder below the host's backups and the temporary folder below its temporary root.
	 * Segments are compared exactly, after normalising; a relative path or a ".." that would climb out is refused.
	 */
	bool StaysInPlace(const FKolvexInstallJournal& Journal);

	/**
	 * A start's first sight of the journal at Path: notes when, and when the run last saved it (FirstSeenAt,
	 * UnderWaySince). False when the journal had been seen before (nothing changed); the caller saves it.
	 */
	bool NoteFirstSeen(FKolvexInstallJournal& Journal, const FString& Path);

	/**
	 * Settles the step that was under way (the last entry, a Create or Replace not done), before a start undoes it:
	 * each of its files that is still the run's (no larger than planned, written between UnderWaySince and
	 * FirstSeenAt) gets the size and last-write time found now, any other a write time no file has, and the entry
	 * counts as done. Saved before the roll-back, so that a later try compares exactly. False when nothing was under way.
	 */
	bool SettleStepUnderWay(FKolvexInstallJournal& Journal);

	/** Removes the journal file and any half-written text of it, and its host folder once that is empty. */
	void Remove(const FString& Path);

	/**
	 * Undoes Entries, last first. By the run: what a Create or Replace made is deleted, and an item moved to the backup
	 * is moved back (no overwrite). At start-up: see EKolvexRollBackBy; an original goes back only while its place is
	 * empty, and a link the run moved into the backup goes back as a link. A replacement whose original is no longer in
	 * the backup is left: an earlier roll-back of the same entries put the original back. The backup folder is removed
	 * when every moved item is back and it holds no link, and kept otherwise. BaseDir is the folder below which links
	 * are looked for (the target folder); it and the folders above it may be links. At start-up a file of a step that
	 * is not done is never taken for the run's (SettleStepUnderWay first), and no file that an install recorded in
	 * BaseDir after RunStartedAt lists is the run's.
	 */
	FKolvexJournalRollBack RollBack(const TArray<FKolvexJournalEntry>& Entries, const FString& BackupDir,
		EKolvexRollBackBy By = EKolvexRollBackBy::StartUp, const FString& BaseDir = FString(), const FDateTime& RunStartedAt = FDateTime(0));
}
