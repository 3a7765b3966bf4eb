// The install journal: every change a run makes, saved before it is made, and the roll-back that undoes them.

#include "Install/KolvexInstallJournal.h"

#include "Common/KolvexFolders.h"
#include "Common/KolvexJsonFile.h"
#include "Containers/StringConv.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HAL/FileManager.h"
#include "Install/KolvexInstallRecords.h"
#include "KolvexLog.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Platform/KolvexCrypto.h"
#include "Platform/KolvexFileLinks.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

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

	TArray<TSharedPtr<FJsonValue>> ToValues(const TArray<FString>& Texts)
	{
		TArray<TSharedPtr<FJsonValue>> Values;
		for (const FString& Text : Texts)
		{
			Values.Add(MakeShared<FJsonValueString>(Text));
		}
		return Values;
	}

	TSharedRef<FJsonObject> EntryToJson(const FKolvexJournalEntry& Entry)
	{
		const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
		Object->SetStringField(TEXT("step"), StepName(Entry.Step));
		Object->SetStringField(TEXT("target"), Entry.Target);
		Object->SetStringField(TEXT("path"), Entry.Path);
		if (Entry.Step != EKolvexJournalStep::Backup)
		{
			// Sizes and times as text: a JSON number is a double, which cannot hold every tick count.
			TArray<TSharedPtr<FJsonValue>> Files;
			Files.Reserve(Entry.Files.Num());
			for (const FKolvexJournalFile& File : Entry.Files)
			{
				const TSharedRef<FJsonObject> FileObject = MakeShared<FJsonObject>();
				FileObject->SetStringField(TEXT("p"), File.Path);
				FileObject->SetStringField(TEXT("s"), LexToString(File.Size));
				FileObject->SetStringField(TEXT("t"), LexToString(File.WriteTime));
				Files.Add(MakeShared<FJsonValueObject>(FileObject));
			}
			Object->SetArrayField(TEXT("files"), Files);
			Object->SetBoolField(TEXT("done"), Entry.bDone);
		}
		return Object;
	}

	bool ParseInt64(const FString& Text, int64& OutValue)
	{
		if (Text.IsEmpty() || !(FChar::IsDigit(Text[0]) || Text[0] == TEXT('-')))
		{
			return false;
		}
		LexFromString(OutValue, *Text);
		return LexToString(OutValue) == Text;
	}

	bool EntryFromJson(const TSharedPtr<FJsonValue>& Value, FKolvexJournalEntry& OutEntry)
	{
		const TSharedPtr<FJsonObject>* Object = nullptr;
		FString StepText;
		if (!Value.IsValid() || !Value->TryGetObject(Object) || !Object->IsValid()
			|| !(*Object)->TryGetStringField(TEXT("step"), StepText)
			|| !ParseStep(StepText, OutEntry.Step)
			|| !(*Object)->TryGetStringField(TEXT("target"), OutEntry.Target)
			|| !(*Object)->TryGetStringField(TEXT("path"), OutEntry.Path)
			|| OutEntry.Target.IsEmpty() || OutEntry.Path.IsEmpty())
		{
			return false;
		}
		if (OutEntry.Step == EKolvexJournalStep::Backup)
		{
			// The run moves a replaced link as it is, so a link at the backup path counts even when it leads nowhere.
			OutEntry.bMoved = KolvexInstallJournal::PathExists(OutEntry.Path) || KolvexFileLinks::IsLink(OutEntry.Path);
			return true;
		}
		const TArray<TSharedPtr<FJsonValue>>* Files = nullptr;
		if (!(*Object)->TryGetArrayField(TEXT("files"), Files) || !(*Object)->TryGetBoolField(TEXT("done"), OutEntry.bDone))
		{
			return false;
		}
		OutEntry.Files.Reserve(Files->Num());
		for (const TSharedPtr<FJsonValue>& FileValue : *Files)
		{
			const TSharedPtr<FJsonObject>* FileObject = nullptr;
			FString SizeText;
			FString TimeText;
			FKolvexJournalFile& File = OutEntry.Files.AddDefaulted_GetRef();
			if (!FileValue.IsValid() || !FileValue->TryGetObject(FileObject) || !FileObject->IsValid()
				|| !(*FileObject)->TryGetStringField(TEXT("p"), File.Path)
				|| !(*FileObject)->TryGetStringField(TEXT("s"), SizeText)
				|| !(*FileObject)->TryGetStringField(TEXT("t"), TimeText)
				|| !ParseInt64(SizeText, File.Size) || !ParseInt64(TimeText, File.WriteTime)
				|| (!File.Path.IsEmpty() && !File.Path.StartsWith(TEXT("/"))))
			{
				return false;
			}
		}
		return true;
	}

	/** Path's segments when it is absolute and no ".." climbs above its root. */
	bool SplitAbsolute(const FString& Path, TArray<FString>& OutSegments)
	{
		FString Text = Path;
		FPaths::NormalizeFilename(Text);
		if (Text.IsEmpty() || FPaths::IsRelative(Text) || !FPaths::CollapseRelativeDirectories(Text))
		{
			return false;
		}
		Text.ParseIntoArray(OutSegments, TEXT("/"), true);
		for (const FString& Segment : OutSegments)
		{
			if (Segment == TEXT("..") || Segment == TEXT("."))
			{
				return false;
			}
		}
		return OutSegments.Num() > 0;
	}

	/**
	 * Whether Path is Folder or lies below it (strictly below unless bMayBeFolder). Segments compare exactly: the run
	 * writes every path from the one normalised host folder, and on a file system that tells case apart a
	 * differently cased twin is another folder.
	 */
	bool IsWithin(const FString& Path, const FString& Folder, bool bMayBeFolder)
	{
		TArray<FString> PathSegments;
		TArray<FString> FolderSegments;
		if (!SplitAbsolute(Path, PathSegments) || !SplitAbsolute(Folder, FolderSegments)
			|| PathSegments.Num() < FolderSegments.Num() + (bMayBeFolder ? 0 : 1))
		{
			return false;
		}
		for (int32 Index = 0; Index < FolderSegments.Num(); ++Index)
		{
			if (!PathSegments[Index].Equals(FolderSegments[Index], ESearchCase::CaseSensitive))
			{
				return false;
			}
		}
		return true;
	}

	/** Notes a link met on the way (once) and says so in the log. */
	void NoteLink(FKolvexJournalRollBack& Outcome, const FString& Link)
	{
		if (!Outcome.Links.Contains(Link))
		{
			UE_LOG(LogKolvex, Warning, TEXT("Recovery left %s alone: it is a link, or lies below one"), *Link);
			Outcome.Links.Add(Link);
		}
	}

	/** What a start-up roll-back knows besides the journal's entries. */
	struct FStartUpGuard
	{
		FString BaseDir;
		FDateTime RunStartedAt;
		/** Files that installs recorded after the run began list: a later install's, never the run's. */
		TSet<FString> LaterFiles;
	};

	FStartUpGuard MakeGuard(const FString& BaseDir, const FDateTime& RunStartedAt)
	{
		FStartUpGuard Guard;
		Guard.BaseDir = BaseDir;
		Guard.RunStartedAt = RunStartedAt;
		for (const FKolvexInstallRecord& Record : KolvexInstall::LoadInstallRecords(BaseDir))
		{
			if (Record.InstalledAt > RunStartedAt)
			{
				for (const FString& File : Record.Files)
				{
					Guard.LaterFiles.Add(BaseDir / File);
				}
			}
		}
		return Guard;
	}

	/**
	 * Whether the file at Path is still the one the run wrote: its size and last-write time as the journal has them.
	 * A step that is not done has no times to compare: its files are settled (SettleStepUnderWay) before a start
	 * undoes it, and until then none is taken for the run's.
	 */
	bool IsRunsFile(const FString& Path, const FKolvexJournalFile& File, bool bStepDone, const FStartUpGuard& Guard)
	{
		IFileManager& FileManager = IFileManager::Get();
		const int64 Size = FileManager.FileSize(*Path);
		if (!bStepDone || Size < 0 || Guard.LaterFiles.Contains(Path))
		{
			return false;
		}
		return Size == File.Size && FileManager.GetTimeStamp(*Path).GetTicks() == File.WriteTime;
	}

	/** Whether a run could have written the journal: only the last change can be under way, and no time lies ahead. */
	bool IsPlausible(const FKolvexInstallJournal& Journal)
	{
		const FDateTime Now = FDateTime::UtcNow();
		if (Journal.StartedAt > Now || Journal.FirstSeenAt > Now || Journal.UnderWaySince > Now)
		{
			return false;
		}
		for (int32 Index = 0; Index + 1 < Journal.Entries.Num(); ++Index)
		{
			const FKolvexJournalEntry& Entry = Journal.Entries[Index];
			if (Entry.Step != EKolvexJournalStep::Backup && !Entry.bDone)
			{
				return false;
			}
		}
		return true;
	}

	/** A time kept as ticks in text; absent (0) in a journal that no start has seen yet. */
	bool ParseTicks(const FJsonObject& Root, const TCHAR* Field, FDateTime& OutTime)
	{
		FString Text;
		int64 Ticks = 0;
		if (!Root.TryGetStringField(Field, Text))
		{
			OutTime = FDateTime(0);
			return true;
		}
		if (!ParseInt64(Text, Ticks) || Ticks < 0 || Ticks > FDateTime::MaxValue().GetTicks())
		{
			return false;
		}
		OutTime = FDateTime(Ticks);
		return true;
	}

	/**
	 * Undoes a Create or Replace at start-up: the run's files that still match go, then the folders it made that are
	 * empty after that, deepest first. Anything else stays.
	 */
	void UndoChangeAtStartUp(const FKolvexJournalEntry& Entry, const FStartUpGuard& Guard, FKolvexJournalRollBack& Outcome)
	{
		const FString& BaseDir = Guard.BaseDir;
		IFileManager& FileManager = IFileManager::Get();
		FString Link;
		if (KolvexFileLinks::FindLinkOnTheWay(BaseDir, Entry.Target, Link))
		{
			NoteLink(Outcome, Link);
			return;
		}
		TArray<FString> Folders;
		for (const FKolvexJournalFile& File : Entry.Files)
		{
			const FString Path = Entry.Target + File.Path;
			if (KolvexFileLinks::FindLinkOnTheWay(Entry.Target, Path, Link))
			{
				NoteLink(Outcome, Link);
				continue;
			}
			if (File.Size < 0)
			{
				Folders.Add(Path);
				continue;
			}
			if (!FileManager.FileExists(*Path))
			{
				if (FileManager.DirectoryExists(*Path))
				{
					Outcome.KeptPaths.Add(Path);
				}
				continue;
			}
			if (!IsRunsFile(Path, File, Entry.bDone, Guard))
			{
				Outcome.KeptPaths.Add(Path);
				continue;
			}
			if (!FileManager.Delete(*Path, false, true, true))
			{
				Outcome.bIncomplete = true;
				UE_LOG(LogKolvex, Warning, TEXT("Recovery could not remove %s"), *Path);
			}
		}
		// The folders between Target and the highest one the run made came with it too.
		for (FString Folder = FPaths::GetPath(Entry.Target); Folder.Len() >= Entry.Path.Len() && Folder.StartsWith(Entry.Path); Folder = FPaths::GetPath(Folder))
		{
			Folders.Add(Folder);
		}
		Folders.Sort([](const FString& A, const FString& B)
			{
				return A.Len() > B.Len();
			});
		for (const FString& Folder : Folders)
		{
			// Only an empty folder goes: what the user put into it since keeps it.
			if (FileManager.DirectoryExists(*Folder) && !KolvexFileLinks::IsLink(Folder))
			{
				FileManager.DeleteDirectory(*Folder, false, false);
			}
		}
	}

	/** Puts a replaced item back at start-up, while its place is empty; a link comes back as the link it was. */
	void RestoreAtStartUp(const FKolvexJournalEntry& Entry, const FString& BaseDir, FKolvexJournalRollBack& Outcome)
	{
		FString Link;
		if (KolvexFileLinks::FindLinkOnTheWay(BaseDir, FPaths::GetPath(Entry.Target), Link)
			|| KolvexFileLinks::FindLinkOnTheWay(BaseDir, FPaths::GetPath(Entry.Path), Link))
		{
			NoteLink(Outcome, Link);
			Outcome.bAllRestored = false;
			return;
		}
		if (KolvexInstallJournal::PathExists(Entry.Target) || KolvexFileLinks::IsLink(Entry.Target))
		{
			Outcome.KeptPaths.Add(Entry.Target);
			Outcome.bAllRestored = false;
			return;
		}
		// A rename moves a link itself, never what it points to.
		if (!IFileManager::Get().Move(*Entry.Target, *Entry.Path, false, true, true, true))
		{
			UE_LOG(LogKolvex, Warning, TEXT("Recovery could not put %s back from %s"), *Entry.Target, *Entry.Path);
			Outcome.bAllRestored = false;
			Outcome.bIncomplete = true;
		}
	}
}

FString KolvexInstallJournal::NormaliseProjectDir(const FString& ProjectDir)
{
	FString Full = FPaths::ConvertRelativePathToFull(ProjectDir);
	FPaths::NormalizeDirectoryName(Full);
	while (Full.Len() > 1 && Full.EndsWith(TEXT("/")))
	{
		Full.LeftChopInline(1);
	}
	return Full;
}

FString KolvexInstallJournal::GetHostJournalDir(const FString& UserDataDir, const FString& HostProjectDir)
{
	const FString Key = NormaliseProjectDir(HostProjectDir).ToLower();
	const FTCHARToUTF8 Utf8(*Key, Key.Len());
	TArray<uint8> Bytes;
	Bytes.Append(reinterpret_cast<const uint8*>(Utf8.Get()), Utf8.Length());
	return FPaths::Combine(KolvexFolders::GetJournalsDir(UserDataDir), KolvexCrypto::Sha256Hex(Bytes));
}

bool KolvexInstallJournal::PathExists(const FString& Path)
{
	IFileManager& FileManager = IFileManager::Get();
	return FileManager.FileExists(*Path) || FileManager.DirectoryExists(*Path);
}

FString KolvexInstallJournal::MakeJournalPath(const FString& UserDataDir, const FString& HostProjectDir)
{
	return FPaths::Combine(GetHostJournalDir(UserDataDir, HostProjectDir), FGuid::NewGuid().ToString() + TEXT(".json"));
}

FString KolvexInstallJournal::ToText(const FKolvexInstallJournal& Journal)
{
	using namespace KolvexInstallJournalPrivate;
	TArray<TSharedPtr<FJsonValue>> Entries;
	Entries.Reserve(Journal.Entries.Num());
	for (const FKolvexJournalEntry& Entry : Journal.Entries)
	{
		Entries.Add(MakeShared<FJsonValueObject>(EntryToJson(Entry)));
	}
	const TSharedRef<FJsonObject> FollowUp = MakeShared<FJsonObject>();
	FollowUp->SetStringField(TEXT("projectFile"), Journal.FollowUp.ProjectFile);
	FollowUp->SetStringField(TEXT("engineAssociation"), Journal.FollowUp.EngineAssociation);
	FollowUp->SetArrayField(TEXT("pluginsToEnable"), ToValues(Journal.FollowUp.PluginsToEnable));

	const TSharedRef<FJsonObject> Root = MakeShared<FJsonObject>();
	Root->SetStringField(TEXT("hostDir"), Journal.HostDir);
	Root->SetStringField(TEXT("targetDir"), Journal.TargetDir);
	Root->SetStringField(TEXT("backupDir"), Journal.BackupDir);
	Root->SetStringField(TEXT("tempDir"), Journal.TempDir);
	Root->SetStringField(TEXT("resourceId"), Journal.ResourceId);
	Root->SetStringField(TEXT("version"), Journal.Version);
	Root->SetStringField(TEXT("title"), Journal.Title);
	Root->SetStringField(TEXT("startedAt"), Journal.StartedAt.ToIso8601());
	Root->SetBoolField(TEXT("applied"), Journal.bApplied);
	Root->SetStringField(TEXT("recordStamp"), Journal.RecordStamp);
	Root->SetObjectField(TEXT("followUp"), FollowUp);
	Root->SetArrayField(TEXT("entries"), Entries);
	Root->SetBoolField(TEXT("toldFolderGone"), Journal.bToldFolderGone);
	Root->SetStringField(TEXT("firstSeenAt"), LexToString(Journal.FirstSeenAt.GetTicks()));
	Root->SetStringField(TEXT("underWaySince"), LexToString(Journal.UnderWaySince.GetTicks()));
	// Condensed: a journal of many files is rewritten at every step.
	FString Text;
	const TSharedRef<TJsonWriter<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>> Writer = TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text);
	FJsonSerializer::Serialize(Root, Writer);
	return Text;
}

int64 KolvexInstallJournal::GetUtf8Size(const FString& Text)
{
	return FTCHARToUTF8(*Text, Text.Len()).Length();
}

FDateTime KolvexInstallJournal::GetRecordTime(const FKolvexInstallJournal& Journal)
{
	FDateTime Time;
	return FDateTime::ParseIso8601(*Journal.RecordStamp, Time) ? Time : FDateTime::UtcNow();
}

bool KolvexInstallJournal::Save(const FKolvexInstallJournal& Journal, const FString& Path)
{
	const FString Text = ToText(Journal);
	if (GetUtf8Size(Text) > MaxJournalBytes)
	{
		return false;
	}
	return KolvexJsonFile::SaveTextReplacing(Text, Path);
}

EKolvexJournalRead KolvexInstallJournal::Load(const FString& Path, FKolvexInstallJournal& OutJournal)
{
	using namespace KolvexInstallJournalPrivate;
	// The size first: a journal is never read whole past the limit, however it got there.
	const int64 FileSize = IFileManager::Get().FileSize(*Path);
	if (FileSize > MaxJournalBytes)
	{
		return EKolvexJournalRead::TooLarge;
	}
	const TSharedPtr<FJsonObject> Root = FileSize < 0 ? nullptr : KolvexDetect::LoadJsonFile(Path);
	const TArray<TSharedPtr<FJsonValue>>* Entries = nullptr;
	const TSharedPtr<FJsonObject>* FollowUp = nullptr;
	FString StartedAt;
	FKolvexInstallJournal Journal;
	if (!Root.IsValid()
		|| !Root->TryGetStringField(TEXT("hostDir"), Journal.HostDir)
		|| !Root->TryGetStringField(TEXT("targetDir"), Journal.TargetDir)
		|| !Root->TryGetStringField(TEXT("backupDir"), Journal.BackupDir)
		|| !Root->TryGetStringField(TEXT("tempDir"), Journal.TempDir)
		|| !Root->TryGetStringField(TEXT("resourceId"), Journal.ResourceId)
		|| !Root->TryGetStringField(TEXT("version"), Journal.Version)
		|| !Root->TryGetStringField(TEXT("title"), Journal.Title)
		|| !Root->TryGetStringField(TEXT("startedAt"), StartedAt)
		|| !FDateTime::ParseIso8601(*StartedAt, Journal.StartedAt)
		|| !Root->TryGetBoolField(TEXT("applied"), Journal.bApplied)
		|| !Root->TryGetStringField(TEXT("recordStamp"), Journal.RecordStamp)
		|| !Root->TryGetObjectField(TEXT("followUp"), FollowUp)
		|| !(*FollowUp)->TryGetStringField(TEXT("projectFile"), Journal.FollowUp.ProjectFile)
		|| !(*FollowUp)->TryGetStringField(TEXT("engineAssociation"), Journal.FollowUp.EngineAssociation)
		|| !(*FollowUp)->TryGetStringArrayField(TEXT("pluginsToEnable"), Journal.FollowUp.PluginsToEnable)
		|| !Root->TryGetArrayField(TEXT("entries"), Entries)
		|| !Root->TryGetBoolField(TEXT("toldFolderGone"), Journal.bToldFolderGone)
		|| !ParseTicks(*Root, TEXT("firstSeenAt"), Journal.FirstSeenAt)
		|| !ParseTicks(*Root, TEXT("underWaySince"), Journal.UnderWaySince)
		|| Journal.HostDir.IsEmpty() || Journal.TargetDir.IsEmpty())
	{
		return EKolvexJournalRead::Unreadable;
	}
	Journal.Entries.Reserve(Entries->Num());
	for (const TSharedPtr<FJsonValue>& Value : *Entries)
	{
		// Undoing only part of a run could delete what a later entry would have restored: all or nothing.
		if (!EntryFromJson(Value, Journal.Entries.AddDefaulted_GetRef()))
		{
			return EKolvexJournalRead::Unreadable;
		}
	}
	if (!IsPlausible(Journal))
	{
		return EKolvexJournalRead::Unreadable;
	}
	OutJournal = MoveTemp(Journal);
	return EKolvexJournalRead::Ok;
}

bool KolvexInstallJournal::StaysInPlace(const FKolvexInstallJournal& Journal)
{
	using KolvexInstallJournalPrivate::IsWithin;
	const FString& Host = Journal.HostDir;
	// The target is the host itself, or a new project's folder that neither holds the host nor lies inside it.
	const bool bTargetIsHost = IsWithin(Journal.TargetDir, Host, true) && IsWithin(Host, Journal.TargetDir, true);
	if (!bTargetIsHost && (IsWithin(Journal.TargetDir, Host, true) || IsWithin(Host, Journal.TargetDir, true)))
	{
		return false;
	}
	if ((!Journal.BackupDir.IsEmpty() && !IsWithin(Journal.BackupDir, KolvexFolders::GetBackupsDir(Host), false))
		|| (!Journal.TempDir.IsEmpty() && !IsWithin(Journal.TempDir, KolvexFolders::GetTempRoot(Host), false)))
	{
		return false;
	}
	for (const FKolvexJournalEntry& Entry : Journal.Entries)
	{
		const bool bBackup = Entry.Step == EKolvexJournalStep::Backup;
		if (!IsWithin(Entry.Target, Journal.TargetDir, !bBackup && !bTargetIsHost)
			|| !(bBackup ? IsWithin(Entry.Path, Journal.BackupDir, false) : IsWithin(Entry.Path, Journal.TargetDir, !bTargetIsHost))
			|| (!bBackup && !IsWithin(Entry.Target, Entry.Path, true)))
		{
			return false;
		}
		for (const FKolvexJournalFile& File : Entry.Files)
		{
			if (!IsWithin(Entry.Target + File.Path, Entry.Target, true))
			{
				return false;
			}
		}
	}
	return true;
}

bool KolvexInstallJournal::NoteFirstSeen(FKolvexInstallJournal& Journal, const FString& Path)
{
	if (Journal.FirstSeenAt.GetTicks() != 0)
	{
		return false;
	}
	Journal.UnderWaySince = IFileManager::Get().GetTimeStamp(*Path);
	Journal.FirstSeenAt = FDateTime::UtcNow();
	return true;
}

bool KolvexInstallJournal::SettleStepUnderWay(FKolvexInstallJournal& Journal)
{
	if (Journal.Entries.Num() == 0 || Journal.Entries.Last().Step == EKolvexJournalStep::Backup || Journal.Entries.Last().bDone)
	{
		return false;
	}
	IFileManager& FileManager = IFileManager::Get();
	FKolvexJournalEntry& Entry = Journal.Entries.Last();
	for (FKolvexJournalFile& File : Entry.Files)
	{
		if (File.Size < 0)
		{
			continue;
		}
		const FString Path = Entry.Target + File.Path;
		const int64 Size = FileManager.FileSize(*Path);
		const FDateTime WriteTime = Size < 0 ? FDateTime(0) : FileManager.GetTimeStamp(*Path);
		// A copy cut short: no larger than planned, written after the step was announced and before any start saw
		// the journal. Before a first sight nothing counts.
		const bool bRuns = Size >= 0 && Size <= File.Size && Journal.FirstSeenAt.GetTicks() != 0 && WriteTime >= Journal.UnderWaySince
			&& WriteTime <= Journal.FirstSeenAt;
		if (bRuns)
		{
			File.Size = Size;
			File.WriteTime = WriteTime.GetTicks();
		}
		else
		{
			// No file has this write time: whatever is there now, or comes later, stays.
			File.WriteTime = 0;
		}
	}
	Entry.bDone = true;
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

FKolvexJournalRollBack KolvexInstallJournal::RollBack(const TArray<FKolvexJournalEntry>& Entries, const FString& BackupDir, EKolvexRollBackBy By, const FString& BaseDir,
	const FDateTime& RunStartedAt)
{
	using namespace KolvexInstallJournalPrivate;
	IFileManager& FileManager = IFileManager::Get();
	FKolvexJournalRollBack Outcome;
	const FStartUpGuard Guard = By == EKolvexRollBackBy::StartUp ? MakeGuard(BaseDir, RunStartedAt) : FStartUpGuard();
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
		if (By == EKolvexRollBackBy::StartUp)
		{
			if (Entry.Step == EKolvexJournalStep::Backup)
			{
				if (Entry.bMoved)
				{
					RestoreAtStartUp(Entry, BaseDir, Outcome);
				}
			}
			else
			{
				UndoChangeAtStartUp(Entry, Guard, Outcome);
			}
			continue;
		}
		if (Entry.Step != EKolvexJournalStep::Backup)
		{
			if (FileManager.DirectoryExists(*Entry.Path))
			{
				FileManager.DeleteDirectory(*Entry.Path, false, true);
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
			Outcome.bIncomplete = true;
		}
	}
	if (BackupDir.IsEmpty())
	{
		return Outcome;
	}
	FString Link;
	if (By == EKolvexRollBackBy::StartUp && KolvexFileLinks::FindLinkOnTheWay(BaseDir, BackupDir, Link))
	{
		NoteLink(Outcome, Link);
		Outcome.KeptBackupDir = BackupDir;
	}
	else if (!Outcome.bAllRestored || !KolvexFileLinks::DeleteTreeUnlessLinked(BackupDir))
	{
		Outcome.KeptBackupDir = BackupDir;
	}
	return Outcome;
}
