// Recovery at start-up: journals that an earlier process left are completed or rolled back before anything uses the
// project.

#include "Install/KolvexInstallRecovery.h"

#include "Common/KolvexFileLock.h"
#include "Common/KolvexFolders.h"
#include "Common/KolvexJsonFile.h"
#include "HAL/FileManager.h"
#include "Install/KolvexInstallJournal.h"
#include "Install/KolvexInstallRecords.h"
#include "KolvexLog.h"
#include "Misc/Paths.h"
#include "Platform/KolvexFileLinks.h"

namespace KolvexInstallRecoveryPrivate
{
	/** Whether the records of the journal's target hold the record the run was about to write. */
	bool WasRecorded(const FKolvexInstallJournal& Journal)
	{
		if (Journal.RecordStamp.IsEmpty())
		{
			return false;
		}
		for (const FKolvexInstallRecord& Record : KolvexInstall::LoadInstallRecords(Journal.TargetDir))
		{
			if (Record.ResourceId.Equals(Journal.ResourceId, ESearchCase::CaseSensitive)
				&& Record.Version.Equals(Journal.Version, ESearchCase::CaseSensitive)
				&& Record.BackupDir.Equals(Journal.BackupDir, ESearchCase::CaseSensitive)
				&& Record.InstalledAt.ToIso8601() == Journal.RecordStamp)
			{
				return true;
			}
		}
		return false;
	}

	/** Whether the journal's backup folder is that of an install already recorded: then it is not this run's. */
	bool IsEarlierBackup(const FKolvexInstallJournal& Journal)
	{
		if (Journal.BackupDir.IsEmpty())
		{
			return false;
		}
		for (const FKolvexInstallRecord& Record : KolvexInstall::LoadInstallRecords(Journal.TargetDir))
		{
			if (Record.BackupDir.Equals(Journal.BackupDir, ESearchCase::CaseSensitive))
			{
				return true;
			}
		}
		return false;
	}

	/** The record the run would have written, made from its journal. */
	FKolvexInstallRecord MakeRecord(const FKolvexInstallJournal& Journal)
	{
		FKolvexInstallRecord Record;
		Record.ResourceId = Journal.ResourceId;
		Record.Version = Journal.Version;
		Record.InstalledAt = KolvexInstallJournal::GetRecordTime(Journal);
		Record.BackupDir = Journal.BackupDir;
		const FString Prefix = Journal.TargetDir + TEXT("/");
		for (const FKolvexJournalEntry& Entry : Journal.Entries)
		{
			for (const FKolvexJournalFile& File : Entry.Files)
			{
				if (File.Size >= 0)
				{
					Record.Files.Add((Entry.Target + File.Path).RightChop(Prefix.Len()));
				}
			}
		}
		return Record;
	}

	/** The run's temporary folder goes unless a link is on its way or in it. */
	void RemoveTempFolder(const FString& HostDir, const FString& Path, TArray<FString>& OutLinks)
	{
		FString Link;
		if (Path.IsEmpty() || !IFileManager::Get().DirectoryExists(*Path))
		{
			return;
		}
		if (KolvexFileLinks::FindLinkOnTheWay(HostDir, Path, Link) || !KolvexFileLinks::FindLink(Path, Link) || !Link.IsEmpty())
		{
			UE_LOG(LogKolvex, Warning, TEXT("Kept the temporary folder %s: it holds or lies below the link %s"), *Path, *Link);
			OutLinks.AddUnique(Link.IsEmpty() ? Path : Link);
			return;
		}
		IFileManager::Get().DeleteDirectory(*Path, false, true);
	}

	FString TitleOf(const FKolvexInstallJournal& Journal)
	{
		return Journal.Title.IsEmpty() ? Journal.ResourceId : Journal.Title;
	}

	/** Writes the missing record and what follows it. */
	void Complete(const FKolvexInstallJournal& Journal, FKolvexRecoveredInstall& Outcome)
	{
		const bool bRecorded = WasRecorded(Journal);
		if (!bRecorded)
		{
			// Nothing else touches the project before recovery ends, so the records helper may take its time here.
			IFileManager::Get().MakeDirectory(*FPaths::GetPath(KolvexInstall::GetInstallRecordsPath(Journal.TargetDir)), true);
			if (!KolvexInstall::AppendInstallRecord(Journal.TargetDir, MakeRecord(Journal)))
			{
				Outcome.Outcome = EKolvexRecoveryOutcome::NotCompleted;
				UE_LOG(LogKolvex, Warning, TEXT("An interrupted install of %s into %s could not be completed: its record cannot be written; the journal is kept"),
					*Journal.ResourceId, *Journal.TargetDir);
				return;
			}
		}
		KolvexInstall::SwitchEngine(Journal.FollowUp);
		Outcome.Outcome = EKolvexRecoveryOutcome::Completed;
		Outcome.PluginsToEnable = Journal.FollowUp.PluginsToEnable;
		UE_LOG(LogKolvex, Warning, TEXT("An interrupted install of %s into %s was completed%s"), *Journal.ResourceId, *Journal.TargetDir,
			bRecorded ? TEXT(" (its record had been written)") : TEXT(" (its record was written now)"));
	}

	void RollBack(const FKolvexInstallJournal& Journal, FKolvexRecoveredInstall& Outcome)
	{
		const FKolvexJournalRollBack RollBack = KolvexInstallJournal::RollBack(Journal.Entries, Journal.BackupDir, EKolvexRollBackBy::StartUp, Journal.TargetDir, Journal.StartedAt);
		Outcome.KeptPaths = RollBack.KeptPaths;
		Outcome.Links = RollBack.Links;
		Outcome.BackupDir = RollBack.KeptBackupDir;
		if (RollBack.bIncomplete)
		{
			Outcome.Outcome = EKolvexRecoveryOutcome::Incomplete;
			Outcome.BackupDir = Journal.BackupDir;
			UE_LOG(LogKolvex, Warning, TEXT("An interrupted install of %s into %s could not be undone completely; the journal is kept and the originals are in %s"),
				*Journal.ResourceId, *Journal.TargetDir, *Journal.BackupDir);
		}
		else if (RollBack.KeptPaths.Num() > 0 || RollBack.Links.Num() > 0 || !RollBack.KeptBackupDir.IsEmpty())
		{
			Outcome.Outcome = EKolvexRecoveryOutcome::RolledBackKept;
			UE_LOG(LogKolvex, Warning, TEXT("An interrupted install of %s into %s was rolled back; %d changed items stay, and the backup folder %s"),
				*Journal.ResourceId, *Journal.TargetDir, RollBack.KeptPaths.Num(), *RollBack.KeptBackupDir);
		}
		else
		{
			Outcome.Outcome = EKolvexRecoveryOutcome::RolledBack;
			UE_LOG(LogKolvex, Warning, TEXT("An interrupted install of %s into %s was rolled back (%d changes undone)"),
				*Journal.ResourceId, *Journal.TargetDir, Journal.Entries.Num());
		}
	}

	/** Whether the run made a new project beside the host whose folder is gone: the user deleted or moved it. */
	bool IsGoneNewProject(const FKolvexInstallJournal& Journal)
	{
		return !Journal.TargetDir.Equals(Journal.HostDir, ESearchCase::CaseSensitive) && !IFileManager::Get().DirectoryExists(*Journal.TargetDir)
			&& !KolvexFileLinks::IsLink(Journal.TargetDir);
	}

	/**
	 * A completed run whose new project is gone is not completed: a record would make the folder anew. Named once,
	 * then kept without a word, and removed after the keeping days. True when the journal went.
	 */
	bool KeepForGoneNewProject(FKolvexInstallJournal& Journal, const FString& JournalPath, const FString& HostDir, FKolvexRecoveredInstall&& Outcome,
		FKolvexInstallRecovery& Recovery)
	{
		if (!Journal.bToldFolderGone)
		{
			UE_LOG(LogKolvex, Warning, TEXT("An install into %s was interrupted, and that folder no longer exists; its journal is kept for %d days: %s"),
				*Journal.TargetDir, KolvexInstall::FolderGoneKeepDays, *JournalPath);
			Journal.bToldFolderGone = true;
			KolvexInstallJournal::Save(Journal, JournalPath);
			Outcome.Outcome = EKolvexRecoveryOutcome::FolderGone;
			Recovery.Installs.Add(MoveTemp(Outcome));
			return false;
		}
		if (FDateTime::UtcNow() - Journal.FirstSeenAt <= FTimespan::FromDays(KolvexInstall::FolderGoneKeepDays))
		{
			return false;
		}
		UE_LOG(LogKolvex, Log, TEXT("Removed the journal of an install into %s, a folder gone for %d days: %s"), *Journal.TargetDir,
			KolvexInstall::FolderGoneKeepDays, *JournalPath);
		TArray<FString> Links;
		RemoveTempFolder(HostDir, Journal.TempDir, Links);
		KolvexInstallJournal::Remove(JournalPath);
		return true;
	}

	/**
	 * One journal of the host. False when the journal stays (its temporary folder with it). Without bMayAct (the
	 * project's Saved/Kolvex cannot be written) the journal is read and named, and nothing is done.
	 */
	bool RecoverOne(const FString& JournalPath, const FString& HostDir, bool bMayAct, FKolvexInstallRecovery& Recovery)
	{
		FKolvexRecoveredInstall Outcome;
		Outcome.JournalPath = JournalPath;
		if (KolvexFileLinks::IsLink(JournalPath))
		{
			UE_LOG(LogKolvex, Warning, TEXT("A journal of an interrupted install is a link; it was not read: %s"), *JournalPath);
			Outcome.Outcome = EKolvexRecoveryOutcome::Linked;
			Outcome.Links.Add(JournalPath);
			Recovery.Installs.Add(MoveTemp(Outcome));
			return false;
		}
		FKolvexInstallJournal Journal;
		const EKolvexJournalRead Read = KolvexInstallJournal::Load(JournalPath, Journal);
		if (Read == EKolvexJournalRead::TooLarge)
		{
			UE_LOG(LogKolvex, Warning, TEXT("A journal of an interrupted install is larger than %lld bytes; it was not read and is kept: %s"),
				KolvexInstallJournal::MaxJournalBytes, *JournalPath);
			Outcome.Outcome = EKolvexRecoveryOutcome::TooLarge;
			Recovery.Installs.Add(MoveTemp(Outcome));
			return false;
		}
		if (Read == EKolvexJournalRead::Ok && !Journal.HostDir.Equals(HostDir, ESearchCase::CaseSensitive))
		{
			// A folder whose name differs only in letter case shares the journal folder; its journals are its own.
			return false;
		}
		// Journals are written into the user's own folder only, but their paths are still held to the run's places
		// before anything is deleted or moved by them.
		if (Read != EKolvexJournalRead::Ok)
		{
			UE_LOG(LogKolvex, Warning, TEXT("A journal of an interrupted install cannot be read; nothing was changed and it is kept: %s"), *JournalPath);
			Outcome.Outcome = EKolvexRecoveryOutcome::Unreadable;
			Recovery.Installs.Add(MoveTemp(Outcome));
			return false;
		}
		if (!KolvexInstallJournal::StaysInPlace(Journal) || (!Journal.bApplied && IsEarlierBackup(Journal)))
		{
			UE_LOG(LogKolvex, Warning, TEXT("A journal of an interrupted install names folders that are not its run's; nothing was changed and it is kept: %s"),
				*JournalPath);
			Outcome.Outcome = EKolvexRecoveryOutcome::Refused;
			Recovery.Installs.Add(MoveTemp(Outcome));
			return false;
		}
		Outcome.ResourceId = Journal.ResourceId;
		Outcome.Title = TitleOf(Journal);
		Outcome.TargetDir = Journal.TargetDir;
		// From the first sight on, what is written into the project is the user's: the dead run wrote nothing since.
		bool bChanged = KolvexInstallJournal::NoteFirstSeen(Journal, JournalPath);
		const bool bRollBack = bMayAct && !Journal.bApplied && !WasRecorded(Journal);
		if (bRollBack)
		{
			// The files of the step under way as found now, saved before any goes: a later try compares exactly.
			bChanged |= KolvexInstallJournal::SettleStepUnderWay(Journal);
		}
		if (bChanged && !KolvexInstallJournal::Save(Journal, JournalPath) && bRollBack)
		{
			// Without the first sight on record, a later start could take the user's later writes for the run's.
			UE_LOG(LogKolvex, Warning, TEXT("An interrupted install of %s into %s was not undone: its journal cannot be written; it is kept: %s"),
				*Journal.ResourceId, *Journal.TargetDir, *JournalPath);
			Outcome.Outcome = EKolvexRecoveryOutcome::Incomplete;
			Outcome.BackupDir = Journal.BackupDir;
			Recovery.Installs.Add(MoveTemp(Outcome));
			return false;
		}

		if (!bRollBack && (Journal.bApplied || WasRecorded(Journal)) && IsGoneNewProject(Journal))
		{
			return KeepForGoneNewProject(Journal, JournalPath, HostDir, MoveTemp(Outcome), Recovery);
		}
		if (!bMayAct)
		{
			// A roll-back and a completion both write below Saved/Kolvex (the backups, the records), and without the
			// lock no run of this project may be touched.
			Outcome.Outcome = EKolvexRecoveryOutcome::NotWritable;
			UE_LOG(LogKolvex, Warning, TEXT("An interrupted install of %s into %s waits until %s can be written; the journal is kept"),
				*Journal.ResourceId, *Journal.TargetDir, *Recovery.NotWritableDir);
		}
		else if (!bRollBack)
		{
			Complete(Journal, Outcome);
		}
		else
		{
			RollBack(Journal, Outcome);
		}
		const bool bKeep = !bMayAct || Outcome.Outcome == EKolvexRecoveryOutcome::Incomplete || Outcome.Outcome == EKolvexRecoveryOutcome::NotCompleted;
		if (!bKeep)
		{
			RemoveTempFolder(HostDir, Journal.TempDir, Outcome.Links);
			KolvexInstallJournal::Remove(JournalPath);
		}
		Recovery.Installs.Add(MoveTemp(Outcome));
		return !bKeep;
	}

	/** The journals of HostDir, when its Saved/Kolvex is no link and no other editor holds its install lock. */
	void RecoverHost(const FString& HostDir, const FString& HostJournalDir, FKolvexInstallRecovery& Recovery)
	{
		IFileManager& FileManager = IFileManager::Get();
		const FString TempRoot = KolvexFolders::GetTempRoot(HostDir);
		if (!FileManager.DirectoryExists(*HostJournalDir) && !FileManager.DirectoryExists(*TempRoot))
		{
			return;
		}
		// The lock, the backups and the temporary folders are all below Saved/Kolvex: behind a link, they are elsewhere.
		FString Link;
		if (KolvexFileLinks::FindLinkOnTheWay(HostDir, KolvexFolders::GetProjectDataDir(HostDir), Link))
		{
			UE_LOG(LogKolvex, Warning, TEXT("Recovery left %s alone: %s is a link"), *HostDir, *Link);
			FKolvexRecoveredInstall& Outcome = Recovery.Installs.AddDefaulted_GetRef();
			Outcome.Outcome = EKolvexRecoveryOutcome::Linked;
			Outcome.TargetDir = HostDir;
			Outcome.Links.Add(Link);
			return;
		}
		// A live editor's run owns every journal and temporary folder of the project while it holds the lock.
		EKolvexFileLockStatus LockStatus = EKolvexFileLockStatus::Held;
		const TUniquePtr<FKolvexFileLock> Lock = FKolvexFileLock::Acquire(KolvexFolders::GetInstallLockPath(HostDir), 0.0, FKolvexStopFlag(), LockStatus);
		const bool bNotWritable = LockStatus == EKolvexFileLockStatus::CannotOpen;
		if (!Lock.IsValid() && !bNotWritable)
		{
			Recovery.bLockHeld = true;
			UE_LOG(LogKolvex, Log, TEXT("Another editor is installing into %s; its journal and temporary files are left to it"), *HostDir);
			return;
		}
		if (bNotWritable)
		{
			// Nobody can hold a lock that cannot be made, so no other editor is at work here: the user has to make the
			// folder writable, and the journals say what waits for that.
			Recovery.NotWritableDir = KolvexFolders::GetProjectDataDir(HostDir);
			UE_LOG(LogKolvex, Warning, TEXT("The install lock cannot be made in %s: the folder cannot be written"), *Recovery.NotWritableDir);
		}

		TArray<FString> Names;
		FileManager.FindFiles(Names, *(HostJournalDir / TEXT("*.json")), true, false);
		Names.Sort();
		bool bAllGone = true;
		for (const FString& Name : Names)
		{
			bAllGone &= RecoverOne(HostJournalDir / Name, HostDir, !bNotWritable, Recovery);
		}
		if (bNotWritable)
		{
			return;
		}
		// A journal's first save that never completed announced no change: its half-written text goes.
		TArray<FString> Partial;
		FileManager.FindFiles(Partial, *(HostJournalDir / TEXT("*.tmp")), true, false);
		for (const FString& Name : Partial)
		{
			const FString TempPath = HostJournalDir / Name;
			if (!FileManager.FileExists(*TempPath.LeftChop(KolvexJsonFile::GetFixedTempPath(FString()).Len())) && !KolvexFileLinks::IsLink(TempPath))
			{
				FileManager.Delete(*TempPath, false, true, true);
			}
		}
		FileManager.DeleteDirectory(*HostJournalDir, false, false);
		// A journal that stays may name a temporary folder: with it, everything it could refer to stays.
		if (bAllGone)
		{
			TArray<FString> Links;
			RemoveTempFolder(HostDir, TempRoot, Links);
		}
	}

	/**
	 * The journals of other projects: one whose project folder is gone is named once and removed after the keeping
	 * days; any other is left to its own project's start.
	 */
	void LookAtOtherHosts(const FString& JournalsDir, const FString& OwnJournalDir, FKolvexInstallRecovery& Recovery)
	{
		IFileManager& FileManager = IFileManager::Get();
		TArray<FString> Folders;
		FileManager.FindFiles(Folders, *(JournalsDir / TEXT("*")), false, true);
		Folders.Sort();
		for (const FString& Folder : Folders)
		{
			const FString HostJournalDir = JournalsDir / Folder;
			if (HostJournalDir.Equals(OwnJournalDir, ESearchCase::CaseSensitive) || KolvexFileLinks::IsLink(HostJournalDir))
			{
				continue;
			}
			TArray<FString> Names;
			FileManager.FindFiles(Names, *(HostJournalDir / TEXT("*.json")), true, false);
			Names.Sort();
			for (const FString& Name : Names)
			{
				const FString JournalPath = HostJournalDir / Name;
				FKolvexInstallJournal Journal;
				// A journal in a folder that its host's path does not name belongs to no project: it is never acted on.
				if (KolvexFileLinks::IsLink(JournalPath) || KolvexInstallJournal::Load(JournalPath, Journal) != EKolvexJournalRead::Ok
					|| !FPaths::IsSamePath(KolvexInstallJournal::GetHostJournalDir(FPaths::GetPath(JournalsDir), Journal.HostDir), HostJournalDir)
					|| FileManager.DirectoryExists(*Journal.HostDir) || KolvexFileLinks::IsLink(Journal.HostDir))
				{
					continue;
				}
				if (!Journal.bToldFolderGone)
				{
					FKolvexRecoveredInstall& Outcome = Recovery.Installs.AddDefaulted_GetRef();
					Outcome.Outcome = EKolvexRecoveryOutcome::FolderGone;
					Outcome.JournalPath = JournalPath;
					Outcome.ResourceId = Journal.ResourceId;
					Outcome.Title = TitleOf(Journal);
					Outcome.TargetDir = Journal.HostDir;
					const FString HostPrefix = Journal.HostDir + TEXT("/");
					Outcome.BackupDir = Journal.BackupDir.StartsWith(HostPrefix, ESearchCase::CaseSensitive) ? Journal.BackupDir.RightChop(HostPrefix.Len()) : FString();
					UE_LOG(LogKolvex, Warning, TEXT("An install into %s was interrupted, and that folder no longer exists; its journal is kept for %d days: %s"),
						*Journal.HostDir, KolvexInstall::FolderGoneKeepDays, *JournalPath);
					Journal.bToldFolderGone = true;
					// A first sight: should the folder come back, what was written into it from now on is the user's.
					KolvexInstallJournal::NoteFirstSeen(Journal, JournalPath);
					KolvexInstallJournal::Save(Journal, JournalPath);
				}
				else if (FDateTime::UtcNow() - Journal.FirstSeenAt > FTimespan::FromDays(KolvexInstall::FolderGoneKeepDays))
				{
					UE_LOG(LogKolvex, Log, TEXT("Removed the journal of an install into %s, a folder gone for %d days: %s"),
						*Journal.HostDir, KolvexInstall::FolderGoneKeepDays, *JournalPath);
					KolvexInstallJournal::Remove(JournalPath);
				}
			}
		}
	}
}

FKolvexInstallRecovery KolvexInstall::RecoverInterruptedInstalls(const FString& HostProjectDir, const FString& UserDataDir)
{
	using namespace KolvexInstallRecoveryPrivate;
	FKolvexInstallRecovery Recovery;
	const FString DataDir = UserDataDir.IsEmpty() ? KolvexFolders::GetUserDataDir() : UserDataDir;
	const FString JournalsDir = KolvexFolders::GetJournalsDir(DataDir);
	const FString HostDir = HostProjectDir.IsEmpty() ? FString() : KolvexInstallJournal::NormaliseProjectDir(HostProjectDir);
	const FString OwnJournalDir = HostDir.IsEmpty() ? FString() : KolvexInstallJournal::GetHostJournalDir(DataDir, HostDir);
	FString Link;
	if (KolvexFileLinks::FindLinkOnTheWay(DataDir, JournalsDir, Link))
	{
		UE_LOG(LogKolvex, Warning, TEXT("The journals of interrupted installs were left alone: %s is a link"), *Link);
		FKolvexRecoveredInstall& Outcome = Recovery.Installs.AddDefaulted_GetRef();
		Outcome.Outcome = EKolvexRecoveryOutcome::Linked;
		Outcome.Links.Add(Link);
		return Recovery;
	}
	if (!HostDir.IsEmpty())
	{
		if (KolvexFileLinks::IsLink(OwnJournalDir))
		{
			UE_LOG(LogKolvex, Warning, TEXT("The journals of %s were left alone: %s is a link"), *HostDir, *OwnJournalDir);
			FKolvexRecoveredInstall& Outcome = Recovery.Installs.AddDefaulted_GetRef();
			Outcome.Outcome = EKolvexRecoveryOutcome::Linked;
			Outcome.Links.Add(OwnJournalDir);
		}
		else
		{
			RecoverHost(HostDir, OwnJournalDir, Recovery);
		}
	}
	if (IFileManager::Get().DirectoryExists(*JournalsDir))
	{
		LookAtOtherHosts(JournalsDir, OwnJournalDir, Recovery);
	}
	return Recovery;
}
