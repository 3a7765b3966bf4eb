// The project's install records (installed.json): reading, adding and saving them.

#include "Install/KolvexInstallRecords.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HAL/FileManager.h"
#include "Common/KolvexFolders.h"
#include "Common/KolvexJsonFile.h"
#include "KolvexLog.h"
#include "Misc/Paths.h"

namespace
{
	/** The "installs" array of the file; false when the file cannot be read or holds no such array. */
	bool ReadInstallRecordValues(const FString& Path, TArray<TSharedPtr<FJsonValue>>& OutValues)
	{
		const TSharedPtr<FJsonObject> Root = KolvexDetect::LoadJsonFile(Path);
		const TArray<TSharedPtr<FJsonValue>>* Installs = nullptr;
		if (!Root.IsValid() || !Root->TryGetArrayField(TEXT("installs"), Installs))
		{
			return false;
		}
		OutValues = *Installs;
		return true;
	}

	/** Renames the unreadable records file to the first free name of Path.bad, Path.bad.1, ...; false when it cannot. */
	bool KeepUnreadableInstallRecords(const FString& Path)
	{
		IFileManager& FileManager = IFileManager::Get();
		FString KeptPath = Path + TEXT(".bad");
		for (int32 Suffix = 1; FileManager.FileExists(*KeptPath) || FileManager.DirectoryExists(*KeptPath); ++Suffix)
		{
			KeptPath = FString::Printf(TEXT("%s.bad.%d"), *Path, Suffix);
		}
		// The engine's Move replaces whatever is at the target, so the name must be free: the install run that writes
		// the records holds the project's install lock, and no other editor takes a name here meanwhile.
		if (!FileManager.Move(*KeptPath, *Path, true, false, false, true))
		{
			UE_LOG(LogKolvex, Warning, TEXT("The install records %s cannot be read and cannot be moved aside; the install is not recorded."), *Path);
			return false;
		}
		UE_LOG(LogKolvex, Warning, TEXT("The install records %s could not be read; they are kept as %s."), *Path, *KeptPath);
		return true;
	}
}

FString KolvexInstall::GetInstallRecordsPath(const FString& ProjectDir)
{
	return KolvexFolders::GetInstallRecordsPath(ProjectDir);
}

bool KolvexInstall::AppendInstallRecord(const FString& ProjectDir, const FKolvexInstallRecord& Record)
{
	const FString Path = GetInstallRecordsPath(ProjectDir);
	TArray<TSharedPtr<FJsonValue>> Installs;
	if (!ReadInstallRecordValues(Path, Installs) && IFileManager::Get().FileExists(*Path) && !KeepUnreadableInstallRecords(Path))
	{
		return false;
	}

	TArray<TSharedPtr<FJsonValue>> Files;
	Files.Reserve(Record.Files.Num());
	for (const FString& File : Record.Files)
	{
		Files.Add(MakeShared<FJsonValueString>(File));
	}
	const TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
	Entry->SetStringField(TEXT("resourceId"), Record.ResourceId);
	Entry->SetStringField(TEXT("version"), Record.Version);
	Entry->SetStringField(TEXT("installedAt"), Record.InstalledAt.ToIso8601());
	Entry->SetStringField(TEXT("backupDir"), Record.BackupDir);
	Entry->SetArrayField(TEXT("files"), Files);
	Installs.Add(MakeShared<FJsonValueObject>(Entry));

	const TSharedRef<FJsonObject> Root = MakeShared<FJsonObject>();
	Root->SetArrayField(TEXT("installs"), Installs);
	return KolvexDetect::SaveJsonFile(Root, Path);
}

TArray<FKolvexInstallRecord> KolvexInstall::LoadInstallRecords(const FString& ProjectDir)
{
	TArray<FKolvexInstallRecord> Records;
	TArray<TSharedPtr<FJsonValue>> Installs;
	if (!ReadInstallRecordValues(GetInstallRecordsPath(ProjectDir), Installs))
	{
		return Records;
	}
	for (const TSharedPtr<FJsonValue>& Value : Installs)
	{
		const TSharedPtr<FJsonObject>* Entry = nullptr;
		if (!Value.IsValid() || !Value->TryGetObject(Entry) || !Entry->IsValid())
		{
			continue;
		}
		FKolvexInstallRecord& Record = Records.AddDefaulted_GetRef();
		(*Entry)->TryGetStringField(TEXT("resourceId"), Record.ResourceId);
		(*Entry)->TryGetStringField(TEXT("version"), Record.Version);
		(*Entry)->TryGetStringField(TEXT("backupDir"), Record.BackupDir);
		(*Entry)->TryGetStringArrayField(TEXT("files"), Record.Files);
		FString InstalledAt;
		if ((*Entry)->TryGetStringField(TEXT("installedAt"), InstalledAt))
		{
			FDateTime::ParseIso8601(*InstalledAt, Record.InstalledAt);
		}
	}
	return Records;
}
