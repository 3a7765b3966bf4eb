// The install journal: every change a run makes, saved before it is made, and the roll-back that undoes them.

#include "Install/KolvexInstallJournal.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HAL/FileManager.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Platform/KolvexFileLinks.h"
#include "Common/KolvexJsonFile.h"

namespace KolvexInstallJournalPrivate
{
	const TCHAR* StepName(EKolvexJournalStep Step)
	{
		switch (Step)
		{
		case EKolvexJournalStep::Backup:
			return TEXT("backup");
		case EKolvexJournalStep::Replace:
			return TEXT("replace");
		default:
			return TEXT("create");
		}
	}

	bool ParseStep(const FString& Name, EKolvexJournalStep& OutStep)
	{
		for (const EKolvexJournalStep Step : { EKolvexJournalStep::Backup, EKolvexJournalStep::Create, EKolvexJournalStep::Replace })
		{
			if (Name.Equals(StepName(Step), ESearchCase::CaseSensitive))
			{
				OutStep = Step;
				return true;
			}
		}
		return false;
	}
}

bool KolvexInstallJournal::PathExists(const FString& Path)
{
	IFileManager& FileManager = IFileManager::Get();
	return FileManager.FileExists(*Path) || FileManager.DirectoryExists(*Path);
}

FString KolvexInstallJournal::GetJournalDir(const FString& HostProjectDir)
{
	return FPaths::Combine(HostProjectDir, TEXT("Saved/Kolvex/Journal"));
}

FString KolvexInstallJournal::GetInstallLockPath(const FString& HostProjectDir)
{
	return FPaths::Combine(HostProjectDir, TEXT("Saved/Kolvex/install.lock"));
}

FString KolvexInstallJournal::GetTempRoot(const FString& HostProjectDir)
{
	// "t" and the six characters below it are short on purpose: the executor stages whole destinations here, and
	// Windows paths stop at 260 characters.
	return FPaths::Combine(HostProjectDir, TEXT("Saved/Kolvex/t"));
}

FString KolvexInstallJournal::MakeJournalPath(const FString& HostProjectDir)
{
	return FPaths::Combine(GetJournalDir(HostProjectDir), FGuid::NewGuid().ToString() + TEXT(".json"));
}

bool KolvexInstallJournal::Save(const FKolvexInstallJournal& Journal, const FString& Path)
{
	TArray<TSharedPtr<FJsonValue>> Entries;
	Entries.Reserve(Journal.Entries.Num());
	for (const FKolvexJournalEntry& Entry : Journal.Entries)
	{
		const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
		Object->SetStringField(TEXT("step"), KolvexInstallJournalPrivate::StepName(Entry.Step));
		Object->SetStringField(TEXT("target"), Entry.Target);
		Object->SetStringField(TEXT("path"), Entry.Path);
		Entries.Add(MakeShared<FJsonValueObject>(Object));
	}
	const TSharedRef<FJsonObject> Root = MakeShared<FJsonObject>();
	Root->SetStringField(TEXT("targetDir"), Journal.TargetDir);
	Root->SetStringField(TEXT("backupDir"), Journal.BackupDir);
	Root->SetStringField(TEXT("tempDir"), Journal.TempDir);
	Root->SetStringField(TEXT("resourceId"), Journal.ResourceId);
	Root->SetStringField(TEXT("version"), Journal.Version);
	Root->SetStringField(TEXT("recordStamp"), Journal.RecordStamp);
	Root->SetArrayField(TEXT("entries"), Entries);
	Root->SetStringField(TEXT("mark"), Journal.Mark);
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(Path), true);
	return KolvexDetect::SaveJsonFile(Root, Path);
}

bool KolvexInstallJournal::Load(const FString& Path, FKolvexInstallJournal& OutJournal)
{
	const TSharedPtr<FJsonObject> Root = KolvexDetect::LoadJsonFile(Path);
	const TArray<TSharedPtr<FJsonValue>>* Entries = nullptr;
	FKolvexInstallJournal Journal;
	if (!Root.IsValid()
		|| !Root->TryGetStringField(TEXT("targetDir"), Journal.TargetDir)
		|| !Root->TryGetStringField(TEXT("backupDir"), Journal.BackupDir)
		|| !Root->TryGetStringField(TEXT("tempDir"), Journal.TempDir)
		|| !Root->TryGetStringField(TEXT("resourceId"), Journal.ResourceId)
		|| !Root->TryGetStringField(TEXT("version"), Journal.Version)
		|| !Root->TryGetStringField(TEXT("recordStamp"), Journal.RecordStamp)
		|| !Root->TryGetArrayField(TEXT("entries"), Entries)
		|| Journal.TargetDir.IsEmpty())
	{
		return false;
	}
	for (const TSharedPtr<FJsonValue>& Value : *Entries)
	{
		const TSharedPtr<FJsonObject>* Object = nullptr;
		FString StepText;
		FKolvexJournalEntry Entry;
		if (!Value.IsValid() || !Value->TryGetObject(Object) || !Object->IsValid()
			|| !(*Object)->TryGetStringField(TEXT("step"), StepText)
			|| !KolvexInstallJournalPrivate::ParseStep(StepText, Entry.Step)
			|| !(*Object)->TryGetStringField(TEXT("target"), Entry.Target)
			|| !(*Object)->TryGetStringField(TEXT("path"), Entry.Path)
			|| Entry.Target.IsEmpty() || Entry.Path.IsEmpty())
		{
			// Undoing only part of a run could delete what a later entry would have restored: all or nothing.
			return false;
		}
		Entry.bMoved = Entry.Step == EKolvexJournalStep::Backup && KolvexInstallJournal::PathExists(Entry.Path);
		Journal.Entries.Add(MoveTemp(Entry));
	}
	// Whether the mark is this user's is the recovery's question; a journal without one is refused there.
	Root->TryGetStringField(TEXT("mark"), Journal.Mark);
	OutJournal = MoveTemp(Journal);
	return true;
}

void KolvexInstallJournal::Remove(const FString& Path)
{
	IFileManager& FileManager = IFileManager::Get();
	FileManager.Delete(*Path, false, true, true);
	FileManager.Delete(*KolvexJsonFile::GetFixedTempPath(Path), false, true, true);
	// Only an empty folder goes: another editor's run may keep its journal there.
	FileManager.DeleteDirectory(*FPaths::GetPath(Path), false, false);
}

FKolvexJournalRollBack KolvexInstallJournal::RollBack(const TArray<FKolvexJournalEntry>& Entries, const FString& BackupDir, EKolvexRollBackBy By)
{
	IFileManager& FileManager = IFileManager::Get();
	FKolvexJournalRollBack Outcome;
	for (int32 Index = Entries.Num() - 1; Index >= 0; --Index)
	{
		const FKolvexJournalEntry& Entry = Entries[Index];
		// A replacement follows the move of the original to the backup. When that original is no longer in the backup,
		// an earlier roll-back of this journal (one that stopped before the journal went) has put it back already:
		// what is at the target now is the user's own item, not the run's copy.
		if (Entry.Step == EKolvexJournalStep::Replace && Index > 0)
		{
			const FKolvexJournalEntry& Before = Entries[Index - 1];
			if (Before.Step == EKolvexJournalStep::Backup && Before.Target.Equals(Entry.Target, ESearchCase::CaseSensitive) && !Before.bMoved)
			{
				continue;
			}
		}
		if (Entry.Step != EKolvexJournalStep::Backup)
		{
			if (FileManager.DirectoryExists(*Entry.Path))
			{
				if (By == EKolvexRollBackBy::Run)
				{
					FileManager.DeleteDirectory(*Entry.Path, false, true);
				}
				else
				{
					KolvexFileLinks::DeleteTreeUnlessLinked(Entry.Path);
				}
			}
			else
			{
				FileManager.Delete(*Entry.Path, false, true, true);
			}
			continue;
		}
		if (Entry.bMoved && !FileManager.Move(*Entry.Target, *Entry.Path, false, true, true, true))
		{
			Outcome.bAllRestored = false;
		}
	}
	if (BackupDir.IsEmpty())
	{
		return Outcome;
	}
	if (!Outcome.bAllRestored || !KolvexFileLinks::DeleteTreeUnlessLinked(BackupDir))
	{
		Outcome.KeptBackupDir = BackupDir;
	}
	return Outcome;
}
