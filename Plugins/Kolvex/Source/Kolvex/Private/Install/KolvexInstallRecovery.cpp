// Recovery at start-up: journals that an earlier process left are finished or rolled back before anything uses the project.

#include "Install/KolvexInstallRecovery.h"

#include "HAL/FileManager.h"
#include "Install/KolvexInstallJournal.h"
#include "Install/KolvexJournalTrust.h"
#include "Install/KolvexInstallRecords.h"
#include "Common/KolvexFileLock.h"
#include "Common/KolvexJsonFile.h"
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

	/** The dead run's folders have been the user's since: one that holds a link stays. */
	void RemoveFolder(const FString& Path)
	{
		if (!Path.IsEmpty())
		{
			KolvexFileLinks::DeleteTreeUnlessLinked(Path);
		}
	}

	FKolvexRecoveredInstall RecoverOne(const FString& JournalPath, const FString& HostProjectDir)
	{
		FKolvexRecoveredInstall Outcome;
		Outcome.JournalPath = JournalPath;
		FKolvexInstallJournal Journal;
		if (!KolvexInstallJournal::Load(JournalPath, Journal))
		{
			UE_LOG(LogKolvex, Warning, TEXT("An interrupted install left a journal that cannot be read; nothing was changed and it is kept: %s"), *JournalPath);
			return Outcome;
		}
		// The project may come from elsewhere with its Saved folder: a journal another user's editor wrote, or one
		// naming paths outside the run's own folders, could otherwise make this start-up delete or move anything.
		if (!KolvexJournalTrust::HasOwnMark(Journal) || !KolvexJournalTrust::StaysInPlace(Journal, HostProjectDir))
		{
			UE_LOG(LogKolvex, Warning, TEXT("A journal of an interrupted install was not written by this user's editor for this project; nothing was changed and it is kept: %s"), *JournalPath);
			return Outcome;
		}
		Outcome.bReadable = true;
		Outcome.ResourceId = Journal.ResourceId;

		if (WasRecorded(Journal))
		{
			Outcome.bFinished = true;
			RemoveFolder(Journal.TempDir);
			KolvexInstallJournal::Remove(JournalPath);
			UE_LOG(LogKolvex, Warning, TEXT("The install of %s into %s had finished before the editor stopped; its journal and temporary files were removed"),
				*Journal.ResourceId, *Journal.TargetDir);
			return Outcome;
		}

		const FKolvexJournalRollBack RollBack = KolvexInstallJournal::RollBack(Journal.Entries, Journal.BackupDir, EKolvexRollBackBy::StartUp);
		Outcome.KeptBackupDir = RollBack.KeptBackupDir;
		RemoveFolder(Journal.TempDir);
		KolvexInstallJournal::Remove(JournalPath);
		if (RollBack.bAllRestored)
		{
			UE_LOG(LogKolvex, Warning, TEXT("An interrupted install of %s into %s was rolled back (%d changes undone)"),
				*Journal.ResourceId, *Journal.TargetDir, Journal.Entries.Num());
		}
		else
		{
			UE_LOG(LogKolvex, Warning, TEXT("An interrupted install of %s into %s was rolled back; some replaced items could not be put back and are kept in %s"),
				*Journal.ResourceId, *Journal.TargetDir, *RollBack.KeptBackupDir);
		}
		return Outcome;
	}
}

FKolvexInstallRecovery KolvexInstall::RecoverInterruptedInstalls(const FString& HostProjectDir)
{
	using namespace KolvexInstallRecoveryPrivate;
	FKolvexInstallRecovery Recovery;
	IFileManager& FileManager = IFileManager::Get();
	const FString JournalDir = KolvexInstallJournal::GetJournalDir(HostProjectDir);
	const FString TempRoot = KolvexInstallJournal::GetTempRoot(HostProjectDir);
	if (!FileManager.DirectoryExists(*JournalDir) && !FileManager.DirectoryExists(*TempRoot))
	{
		return Recovery;
	}

	// A live editor's run owns every journal and temporary folder here while it holds the lock.
	const TUniquePtr<FKolvexFileLock> Lock = FKolvexFileLock::Acquire(KolvexInstallJournal::GetInstallLockPath(HostProjectDir), 0.0);
	if (!Lock.IsValid())
	{
		Recovery.bLockHeld = true;
		UE_LOG(LogKolvex, Log, TEXT("Another editor is installing into %s; its journal and temporary files are left to it"), *HostProjectDir);
		return Recovery;
	}

	TArray<FString> Names;
	FileManager.FindFiles(Names, *(JournalDir / TEXT("*.json")), true, false);
	Names.Sort();
	for (const FString& Name : Names)
	{
		Recovery.Installs.Add(RecoverOne(JournalDir / Name, HostProjectDir));
	}

	// A journal's first save that never completed announced no change: its half-written text goes.
	TArray<FString> Partial;
	FileManager.FindFiles(Partial, *(JournalDir / TEXT("*.tmp")), true, false);
	for (const FString& Name : Partial)
	{
		const FString TempPath = JournalDir / Name;
		if (!FileManager.FileExists(*TempPath.LeftChop(KolvexJsonFile::GetFixedTempPath(FString()).Len())))
		{
			FileManager.Delete(*TempPath, false, true, true);
		}
	}
	FileManager.DeleteDirectory(*JournalDir, false, false);
	// An unreadable journal may name a temporary folder too: with it, everything it could refer to stays.
	const bool bAnyUnreadable = Recovery.Installs.ContainsByPredicate([](const FKolvexRecoveredInstall& Install)
		{
			return !Install.bReadable;
		});
	if (!bAnyUnreadable)
	{
		RemoveFolder(TempRoot);
	}
	return Recovery;
}
