// Job records, part files and the loading of records at start-up: the download manager's files on disk.

#include "Download/KolvexDownloadManager.h"

#include "Dom/JsonObject.h"
#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFilemanager.h"
#include "Common/KolvexJson.h"
#include "Common/KolvexJsonFile.h"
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

	enum class EJobFieldKind : uint8
	{
		Id,
		State,
		Text,
		Bytes,
	};

	/** One member of a job record: its key and the job's member it holds. */
	struct FJobField
	{
		const TCHAR* Key;
		EJobFieldKind Kind;
		FString FKolvexDownloadJob::*Text;
		int64 FKolvexDownloadJob::*Bytes;
	};

	/** A job record's members, in the order a record lists them: the one list both directions read. */
	const FJobField JobFields[] = {
		{ TEXT("id"), EJobFieldKind::Id, nullptr, nullptr },
		{ TEXT("slug"), EJobFieldKind::Text, &FKolvexDownloadJob::Slug, nullptr },
		{ TEXT("accountId"), EJobFieldKind::Text, &FKolvexDownloadJob::AccountId, nullptr },
		{ TEXT("deviceId"), EJobFieldKind::Text, &FKolvexDownloadJob::DeviceId, nullptr },
		{ TEXT("state"), EJobFieldKind::State, nullptr, nullptr },
		{ TEXT("size"), EJobFieldKind::Bytes, nullptr, &FKolvexDownloadJob::Size },
		{ TEXT("received"), EJobFieldKind::Bytes, nullptr, &FKolvexDownloadJob::Received },
		{ TEXT("title"), EJobFieldKind::Text, &FKolvexDownloadJob::Title, nullptr },
		{ TEXT("version"), EJobFieldKind::Text, &FKolvexDownloadJob::Version, nullptr },
		{ TEXT("filename"), EJobFieldKind::Text, &FKolvexDownloadJob::Filename, nullptr },
		{ TEXT("sha256"), EJobFieldKind::Text, &FKolvexDownloadJob::Sha256, nullptr },
		{ TEXT("etag"), EJobFieldKind::Text, &FKolvexDownloadJob::ETag, nullptr },
		{ TEXT("tier"), EJobFieldKind::Text, &FKolvexDownloadJob::Tier, nullptr },
		{ TEXT("error"), EJobFieldKind::Text, &FKolvexDownloadJob::Error, nullptr },
		{ TEXT("file"), EJobFieldKind::Text, &FKolvexDownloadJob::File, nullptr },
	};

	TSharedRef<FJsonObject> JobToJson(const FKolvexDownloadJob& Job)
	{
		const TSharedRef<FJsonObject> Record = MakeShared<FJsonObject>();
		for (const FJobField& Field : JobFields)
		{
			switch (Field.Kind)
			{
			case EJobFieldKind::Id:
				Record->SetStringField(Field.Key, Job.Id.ToString(EGuidFormats::Digits));
				break;
			case EJobFieldKind::State:
				Record->SetStringField(Field.Key, GetDownloadStateName(Job.State));
				break;
			case EJobFieldKind::Text:
				Record->SetStringField(Field.Key, Job.*Field.Text);
				break;
			case EJobFieldKind::Bytes:
				Record->SetNumberField(Field.Key, static_cast<double>(Job.*Field.Bytes));
				break;
			}
		}
		return Record;
	}

	/** The job a record describes, as it was stored; false when the record has no valid id. */
	bool JobFromJson(const TSharedPtr<FJsonObject>& Record, FKolvexDownloadJob& OutJob)
	{
		for (const FJobField& Field : JobFields)
		{
			switch (Field.Kind)
			{
			case EJobFieldKind::Id:
			{
				FString IdText;
				if (!Record->TryGetStringField(Field.Key, IdText) || !FGuid::Parse(IdText, OutJob.Id))
				{
					return false;
				}
				break;
			}
			case EJobFieldKind::State:
			{
				FString StateName;
				ReadString(Record, Field.Key, StateName);
				OutJob.State = GetDownloadStateFromName(StateName);
				break;
			}
			case EJobFieldKind::Text:
				ReadString(Record, Field.Key, OutJob.*Field.Text);
				break;
			case EJobFieldKind::Bytes:
				OutJob.*Field.Bytes = ReadByteCount(Record, Field.Key);
				break;
			}
		}
		return true;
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
	// The flush and the rename wait for the disk (and for anyone reading the record), so the game thread only hands
	// the text over. A crash leaves either the old record or the new one whole, and the temporary name does not end
	// in ".json", so LoadJobs never reads a half-written one.
	const FString RecordPath = GetRecordPath(Job.Id);
	RecordSaves->Save(RecordPath, [RecordPath, Text = KolvexJson::Write(JobToJson(Job))]()
		{
			KolvexJsonFile::SaveTextReplacing(Text, RecordPath);
		});
}

void FKolvexDownloadManager::FlushSaves() const
{
	RecordSaves->Flush();
}

void FKolvexDownloadManager::ReconcilePartFile(FKolvexDownloadJob& Job) const
{
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	const FString PartPath = GetPartPath(Job.Id);
	const int64 PartSize = PlatformFile.FileSize(*PartPath);
	if (PartSize < 0)
	{
		Job.Received = 0;
		StartHashOver(Job.Id);
	}
	else if (PartSize < Job.Received)
	{
		Job.Received = PartSize;
		StartHashOver(Job.Id);
	}
	else if (PartSize > Job.Received)
	{
		// Bytes past Received belong to a range that never completed; cut them so the next range appends in place.
		// Whatever put them there may have changed more, so the running hash is taken again from the disk.
		IFileHandle* Handle = PlatformFile.OpenWrite(*PartPath, true, false);
		if (Handle != nullptr)
		{
			Handle->Truncate(Job.Received);
			delete Handle;
		}
		StartHashOver(Job.Id);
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

void FKolvexDownloadManager::DeleteJobFiles(const FKolvexDownloadJob& Job)
{
	const FString RecordPath = GetRecordPath(Job.Id);
	TArray<FString> Paths = { RecordPath, KolvexJsonFile::GetFixedTempPath(RecordPath) };
	// A worker that still writes or reads the part file deletes it once it has closed it; otherwise it goes with the
	// record, in the record's line.
	const TSharedRef<FKolvexPartFileWork, ESPMode::ThreadSafe>* Work = PartFiles.Find(Job.Id);
	if (Work == nullptr || (*Work)->Discard())
	{
		Paths.Add(GetPartPath(Job.Id));
	}
	// "file" may come from a record on disk, which anyone can edit: only a file of our own folder is ever deleted.
	if (IsInDownloadDir(Job.File))
	{
		Paths.Add(Job.File);
	}
	// Until the files are gone no other editor may take the job up: it would find them half deleted.
	FKolvexJobHoldPtr Hold;
	JobLocks.RemoveAndCopyValue(Job.Id, Hold);
	// In the record's line: a save still waiting is dropped and one under way finishes first, so the record of a
	// cancelled or removed job is never written again after this.
	RecordSaves->Delete(RecordPath, [Paths = MoveTemp(Paths), Hold = MoveTemp(Hold)]() mutable
		{
			// Someone reading the record (or the hash reading the part file) keeps it from going for a moment.
			for (const FString& Path : Paths)
			{
				KolvexJsonFile::DeleteWaiting(Path);
			}
			Hold.Reset();
		});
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
		FKolvexDownloadJob Job;
		if (!Record.IsValid() || !JobFromJson(Record, Job) || Jobs.Contains(Job.Id))
		{
			continue;
		}
		if (!FKolvexFileLock::IsFree(GetLockPath(Job.Id)))
		{
			// Another editor of this user is downloading or installing it: not ours to offer, start or clean.
			continue;
		}

		bool bReconcile = true;
		switch (Job.State)
		{
		case EKolvexDownloadState::Queued:
		case EKolvexDownloadState::Downloading:
			// The editor closed while the job was waiting or running: it waits for the user to continue it.
			Job.State = EKolvexDownloadState::Paused;
			break;
		case EKolvexDownloadState::Completed:
			bReconcile = false;
			if (Job.File.IsEmpty() || !IFileManager::Get().FileExists(*Job.File))
			{
				// The editor stopped between deleting the archive of an installed job and removing the job: finish
				// that removal, as the pipeline would have.
				DeleteJobFiles(Job);
				continue;
			}
			break;
		case EKolvexDownloadState::Cancelled:
			bReconcile = false;
			break;
		case EKolvexDownloadState::Paused:
		case EKolvexDownloadState::Failed:
			break;
		}

		if (bReconcile)
		{
			ReconcilePartFile(Job);
			SaveJob(Job);
		}
		Jobs.Add(Job.Id, Job);
		Order.Add(Job.Id);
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
