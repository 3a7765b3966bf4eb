// Job records, part files and the loading of records at start-up: the download manager's files on disk.

#include "Download/KolvexDownloadManager.h"

#include "Dom/JsonObject.h"
#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFilemanager.h"
#include "Service/KolvexJson.h"
#include "Service/KolvexJsonFile.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

namespace
{
	/** Most bytes a record may claim for a file: far beyond any real download, far below int64 overflow in sums. */
	constexpr double MaxRecordedBytes = 4.0e15;

	/** A byte count from a record: the fraction dropped; negative, non-finite or absurd values count as 0. */
	int64 ReadByteCount(const TSharedPtr<FJsonObject>& Record, const TCHAR* Key)
	{
		double Number = 0.0;
		if (!Record->TryGetNumberField(Key, Number) || !FMath::IsFinite(Number) || Number < 0.0 || Number > MaxRecordedBytes)
		{
			return 0;
		}
		return static_cast<int64>(Number);
	}

	void ReadString(const TSharedPtr<FJsonObject>& Record, const TCHAR* Key, FString& OutValue)
	{
		FString Value;
		if (Record->TryGetStringField(Key, Value))
		{
			OutValue = Value;
		}
	}

	bool IsSafeNameCharacter(TCHAR Character)
	{
		return (Character >= TEXT('a') && Character <= TEXT('z'))
			|| (Character >= TEXT('A') && Character <= TEXT('Z'))
			|| (Character >= TEXT('0') && Character <= TEXT('9'))
			|| Character == TEXT('-') || Character == TEXT('.') || Character == TEXT('_');
	}
}

FString FKolvexDownloadManager::GetRecordPath(const FGuid& Id) const
{
	return DownloadDir / (Id.ToString(EGuidFormats::Digits) + TEXT(".json"));
}

FString FKolvexDownloadManager::GetPartPath(const FGuid& Id) const
{
	return DownloadDir / (Id.ToString(EGuidFormats::Digits) + TEXT(".part"));
}

FString FKolvexDownloadManager::GetLockPath(const FGuid& Id) const
{
	return DownloadDir / (Id.ToString(EGuidFormats::Digits) + TEXT(".lock"));
}

const FString& FKolvexDownloadManager::GetDownloadDir() const
{
	return DownloadDir;
}

int64 FKolvexDownloadManager::GetRangeSize(const FString& Tier)
{
	return Tier.Equals(TEXT("premium"), ESearchCase::IgnoreCase) ? 16777216 : 8388608;
}

FString FKolvexDownloadManager::MakeSafeFileName(const FString& Name)
{
	const int32 LastSeparator = Name.FindLastCharByPredicate([](TCHAR Character)
	{
		return Character == TEXT('/') || Character == TEXT('\\');
	});
	FString Safe = Name.Mid(LastSeparator + 1).Left(100);
	for (TCHAR& Character : Safe.GetCharArray())
	{
		if (Character != 0 && !IsSafeNameCharacter(Character))
		{
			Character = TEXT('_');
		}
	}
	int32 First = 0;
	while (First < Safe.Len() && Safe[First] == TEXT('.'))
	{
		++First;
	}
	int32 End = Safe.Len();
	while (End > First && Safe[End - 1] == TEXT('.'))
	{
		--End;
	}
	Safe = Safe.Mid(First, End - First);
	return Safe.IsEmpty() ? FString(TEXT("download")) : Safe;
}

void FKolvexDownloadManager::SaveJob(const FKolvexDownloadJob& Job) const
{
	const TSharedRef<FJsonObject> Record = MakeShared<FJsonObject>();
	Record->SetStringField(TEXT("id"), Job.Id.ToString(EGuidFormats::Digits));
	Record->SetStringField(TEXT("slug"), Job.Slug);
	Record->SetStringField(TEXT("accountId"), Job.AccountId);
	Record->SetStringField(TEXT("deviceId"), Job.DeviceId);
	Record->SetStringField(TEXT("state"), GetDownloadStateName(Job.State));
	Record->SetNumberField(TEXT("size"), static_cast<double>(Job.Size));
	Record->SetNumberField(TEXT("received"), static_cast<double>(Job.Received));
	Record->SetStringField(TEXT("title"), Job.Title);
	Record->SetStringField(TEXT("version"), Job.Version);
	Record->SetStringField(TEXT("filename"), Job.Filename);
	Record->SetStringField(TEXT("sha256"), Job.Sha256);
	Record->SetStringField(TEXT("etag"), Job.ETag);
	Record->SetStringField(TEXT("tier"), Job.Tier);
	Record->SetStringField(TEXT("error"), Job.Error);
	Record->SetStringField(TEXT("file"), Job.File);

	// A crash leaves either the old record or the new one whole, and the temporary name does not end in ".json", so
	// LoadJobs never reads a half-written one.
	KolvexJsonFile::SaveTextReplacing(KolvexJson::Write(Record), GetRecordPath(Job.Id));
}

void FKolvexDownloadManager::ReconcilePartFile(FKolvexDownloadJob& Job) const
{
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	const FString PartPath = GetPartPath(Job.Id);
	const int64 PartSize = PlatformFile.FileSize(*PartPath);
	if (PartSize < 0)
	{
		Job.Received = 0;
	}
	else if (PartSize < Job.Received)
	{
		Job.Received = PartSize;
	}
	else if (PartSize > Job.Received)
	{
		// Bytes past Received belong to a range that never completed; cut them so the next range appends in place.
		IFileHandle* Handle = PlatformFile.OpenWrite(*PartPath, true, false);
		if (Handle != nullptr)
		{
			Handle->Truncate(Job.Received);
			delete Handle;
		}
	}
}

bool FKolvexDownloadManager::IsInDownloadDir(const FString& Path) const
{
	if (Path.IsEmpty())
	{
		return false;
	}
	FString Full = FPaths::ConvertRelativePathToFull(Path);
	FPaths::NormalizeFilename(Full);
	return !FPaths::GetCleanFilename(Full).IsEmpty() && FPaths::IsSamePath(FPaths::GetPath(Full), DownloadDir);
}

void FKolvexDownloadManager::DeleteJobFiles(const FKolvexDownloadJob& Job) const
{
	IFileManager& FileManager = IFileManager::Get();
	const FString RecordPath = GetRecordPath(Job.Id);
	FileManager.Delete(*GetPartPath(Job.Id), false, true, true);
	FileManager.Delete(*RecordPath, false, true, true);
	FileManager.Delete(*KolvexJsonFile::GetTempPath(RecordPath), false, true, true);

	// "file" may come from a record on disk, which anyone can edit: only a file of our own folder is ever deleted.
	if (IsInDownloadDir(Job.File))
	{
		FileManager.Delete(*Job.File, false, true, true);
	}
}

int32 FKolvexDownloadManager::LoadJobs()
{
	TArray<FString> RecordNames;
	IFileManager::Get().FindFiles(RecordNames, *(DownloadDir / TEXT("*.json")), true, false);

	for (const FString& RecordName : RecordNames)
	{
		FString Text;
		if (!FFileHelper::LoadFileToString(Text, *(DownloadDir / RecordName)))
		{
			continue;
		}
		const TSharedPtr<FJsonObject> Record = KolvexJson::Parse(Text);
		FString IdText;
		FGuid Id;
		if (!Record.IsValid() || !Record->TryGetStringField(TEXT("id"), IdText) || !FGuid::Parse(IdText, Id) || Jobs.Contains(Id))
		{
			continue;
		}
		if (!FKolvexFileLock::IsFree(GetLockPath(Id)))
		{
			// Another editor of this user is downloading or installing it: not ours to offer, start or clean.
			continue;
		}

		FKolvexDownloadJob Job;
		Job.Id = Id;
		ReadString(Record, TEXT("slug"), Job.Slug);
		ReadString(Record, TEXT("accountId"), Job.AccountId);
		ReadString(Record, TEXT("deviceId"), Job.DeviceId);
		ReadString(Record, TEXT("title"), Job.Title);
		ReadString(Record, TEXT("version"), Job.Version);
		ReadString(Record, TEXT("filename"), Job.Filename);
		ReadString(Record, TEXT("sha256"), Job.Sha256);
		ReadString(Record, TEXT("etag"), Job.ETag);
		ReadString(Record, TEXT("tier"), Job.Tier);
		ReadString(Record, TEXT("error"), Job.Error);
		ReadString(Record, TEXT("file"), Job.File);
		Job.Size = ReadByteCount(Record, TEXT("size"));
		Job.Received = ReadByteCount(Record, TEXT("received"));

		FString StateName;
		ReadString(Record, TEXT("state"), StateName);
		bool bReconcile = true;
		if (StateName.Equals(TEXT("queued"), ESearchCase::IgnoreCase) || StateName.Equals(TEXT("downloading"), ESearchCase::IgnoreCase))
		{
			// The editor closed while the job was waiting or running: it waits for the user to continue it.
			Job.State = EKolvexDownloadState::Paused;
		}
		else if (StateName.Equals(TEXT("paused"), ESearchCase::IgnoreCase))
		{
			Job.State = EKolvexDownloadState::Paused;
		}
		else if (StateName.Equals(TEXT("failed"), ESearchCase::IgnoreCase))
		{
			Job.State = EKolvexDownloadState::Failed;
		}
		else if (StateName.Equals(TEXT("completed"), ESearchCase::IgnoreCase))
		{
			Job.State = EKolvexDownloadState::Completed;
			bReconcile = false;
			if (Job.File.IsEmpty() || !IFileManager::Get().FileExists(*Job.File))
			{
				// The editor stopped between deleting the archive of an installed job and removing the job: finish
				// that removal, as the pipeline would have.
				DeleteJobFiles(Job);
				continue;
			}
		}
		else if (StateName.Equals(TEXT("cancelled"), ESearchCase::IgnoreCase))
		{
			Job.State = EKolvexDownloadState::Cancelled;
			bReconcile = false;
		}
		else
		{
			Job.State = EKolvexDownloadState::Failed;
		}

		if (bReconcile)
		{
			ReconcilePartFile(Job);
			SaveJob(Job);
		}
		Jobs.Add(Id, Job);
		Order.Add(Id);
	}

	int32 Resumable = 0;
	for (const TPair<FGuid, FKolvexDownloadJob>& Pair : Jobs)
	{
		const FKolvexDownloadJob& Job = Pair.Value;
		if (Job.State == EKolvexDownloadState::Paused && (BelongsToCurrentAccount(Job) || !Job.DeviceId.IsEmpty()))
		{
			++Resumable;
		}
	}
	return Resumable;
}
