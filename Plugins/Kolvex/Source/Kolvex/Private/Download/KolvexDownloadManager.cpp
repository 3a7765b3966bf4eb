// The download queue: construction, job control, the scheduler and the tick. The transfer of a running job is in
// KolvexDownloadTransfer.cpp, the files on disk in KolvexDownloadRecords.cpp.

#include "Download/KolvexDownloadManager.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Download/KolvexStaging.h"
#include "KolvexLog.h"
#include "Misc/Paths.h"

namespace
{
	/** How often running jobs report their live byte counts and waiting retries are looked at. */
	constexpr float TickIntervalSeconds = 0.25f;
}

FKolvexDownloadManager::FKolvexDownloadManager(const FString& InDownloadDir, FKolvexTicketProvider InTicketProvider)
	: DownloadDir(FPaths::ConvertRelativePathToFull(InDownloadDir))
	, TicketProvider(MoveTemp(InTicketProvider))
{
	FPaths::NormalizeFilename(DownloadDir);
	while (DownloadDir.Len() > 1 && DownloadDir.EndsWith(TEXT("/")))
	{
		DownloadDir.LeftChopInline(1);
	}
	IFileManager::Get().MakeDirectory(*DownloadDir, true);

	// A raw binding is enough: the destructor removes the registration before the object goes.
	TickerHandle = FTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateRaw(this, &FKolvexDownloadManager::Tick), TickIntervalSeconds);
}

FKolvexDownloadManager::~FKolvexDownloadManager()
{
	FTicker::GetCoreTicker().RemoveTicker(TickerHandle);
	for (TPair<FGuid, FKolvexActiveDownload>& Pair : Active)
	{
		FKolvexActiveDownload& Slot = Pair.Value;
		if (Slot.Request.IsValid())
		{
			Slot.Request->OnProcessRequestComplete().Unbind();
			Slot.Request->OnRequestProgress().Unbind();
			Slot.Request->CancelRequest();
		}
		// A writer whose body a worker is writing is closed by that worker; waiting for its lock here would hold up
		// the editor's shut-down for the whole write.
		if (Slot.Writer.IsValid() && !Slot.bWaitingForDisk)
		{
			Slot.Writer->Close();
		}
		// A range that waits for the hash of the one before it holds the part file open, and nobody writes it.
		if (Slot.HeldAnswer.IsSet())
		{
			Slot.HeldAnswer->Writer->Close();
		}
		// A job cancelled while its range was in flight would otherwise come back as paused at the next start.
		const FKolvexDownloadJob* Job = Jobs.Find(Pair.Key);
		if (Job != nullptr && Job->State == EKolvexDownloadState::Cancelled)
		{
			DeleteJobFiles(*Job);
		}
	}
	// The records keep the last state asked for, not an older one. The editor destroys the thread pool before the
	// plugin shuts down, so what no worker has started is written here.
	RecordSaves->Drain();
}

FGuid FKolvexDownloadManager::Enqueue(const FString& Slug, const FString& DeviceId)
{
	FKolvexDownloadJob Job;
	Job.Id = FGuid::NewGuid();
	Job.Slug = Slug;
	Job.AccountId = AccountId;
	Job.DeviceId = DeviceId;
	Job.State = EKolvexDownloadState::Queued;

	const FGuid Id = Job.Id;
	Jobs.Add(Id, Job);
	Order.Add(Id);
	SaveJob(Job);
	Pump();
	return Id;
}

const FKolvexDownloadJob* FKolvexDownloadManager::FindJob(const FGuid& Id) const
{
	return Jobs.Find(Id);
}

TArray<FKolvexDownloadJob> FKolvexDownloadManager::Snapshot() const
{
	TArray<FKolvexDownloadJob> Result;
	Result.Reserve(Order.Num());
	for (const FGuid& Id : Order)
	{
		const FKolvexDownloadJob* Job = Jobs.Find(Id);
		if (Job == nullptr)
		{
			continue;
		}
		FKolvexDownloadJob& Copy = Result.Add_GetRef(*Job);
		const FKolvexActiveDownload* Slot = Active.Find(Id);
		if (Slot != nullptr && Slot->Writer.IsValid())
		{
			Copy.Received = FMath::Max(Copy.Received, GetLiveReceived(*Slot));
		}
	}
	return Result;
}

void FKolvexDownloadManager::Pause(const FGuid& Id)
{
	FKolvexDownloadJob* Job = Jobs.Find(Id);
	if (Job == nullptr || (Job->State != EKolvexDownloadState::Queued && Job->State != EKolvexDownloadState::Downloading))
	{
		return;
	}
	PauseRunning(*Job);
}

void FKolvexDownloadManager::PauseRunning(FKolvexDownloadJob& Job)
{
	const FGuid Id = Job.Id;
	Job.State = EKolvexDownloadState::Paused;
	SaveJob(Job);

	FKolvexActiveDownload* Slot = Active.Find(Id);
	if (Slot != nullptr && Slot->Request.IsValid())
	{
		// The request's completion does the bookkeeping: byte count, record, progress event and the next start.
		Slot->Request->CancelRequest();
		return;
	}
	if (Slot != nullptr && Slot->bWaitingForDisk)
	{
		// A worker writes or hashes the part file: when it reports back, the job stops there (ContinueAfterDisk, or
		// the range's bookkeeping with its progress event).
		return;
	}
	// Freeing a waiting slot makes the late ticket or hash result stale, so it is ignored when it arrives.
	Active.Remove(Id);
	Pump();
}

void FKolvexDownloadManager::Resume(const FGuid& Id)
{
	FKolvexDownloadJob* Job = Jobs.Find(Id);
	if (Job == nullptr || (Job->State != EKolvexDownloadState::Paused && Job->State != EKolvexDownloadState::Failed))
	{
		return;
	}
	Job->State = EKolvexDownloadState::Queued;
	Job->Error.Reset();
	if (FKolvexTransferState* Transfer = Transfers.Find(Id))
	{
		Transfer->ForgetFailures();
	}
	SaveJob(*Job);
	Pump();
}

void FKolvexDownloadManager::Cancel(const FGuid& Id)
{
	FKolvexDownloadJob* Job = Jobs.Find(Id);
	if (Job == nullptr || Job->State == EKolvexDownloadState::Cancelled)
	{
		return;
	}
	if (!Active.Contains(Id) && !TakeJobLock(Id))
	{
		LeaveToOtherEditor(Id);
		return;
	}
	Job->State = EKolvexDownloadState::Cancelled;
	if (FKolvexTransferState* Transfer = Transfers.Find(Id))
	{
		Transfer->Ticket.Reset();
		Transfer->RetryAt.Reset();
	}

	FKolvexActiveDownload* Slot = Active.Find(Id);
	if (Slot != nullptr && Slot->Request.IsValid())
	{
		// The files go now rather than at the request's completion, so an editor closed in between does not bring
		// the job back as paused; the writer is closed first so the part file is not held open (Windows refuses to
		// delete an open file). The completion still frees the slot and deletes whatever is left.
		if (Slot->Writer.IsValid())
		{
			Slot->Writer->Close();
		}
		DeleteJobFiles(*Job);
		// A cancelled job has nothing left for anyone: its lock goes with its files.
		JobLocks.Remove(Id);
		Slot->Request->CancelRequest();
		return;
	}
	if (Slot != nullptr && Slot->bWaitingForDisk)
	{
		// A worker writes or hashes the part file: the record goes now, the part file as soon as the worker has
		// closed it, and the slot when the worker reports back. A range that waits for the worker's hash holds the
		// file open without writing it: it lets go now.
		if (Slot->HeldAnswer.IsSet())
		{
			Slot->HeldAnswer->Writer->Close();
		}
		DeleteJobFiles(*Job);
		JobLocks.Remove(Id);
		return;
	}
	Active.Remove(Id);
	DeleteJobFiles(*Job);
	JobLocks.Remove(Id);
	Pump();
}

void FKolvexDownloadManager::Remove(const FGuid& Id)
{
	const FKolvexDownloadJob* Job = Jobs.Find(Id);
	if (Job == nullptr || Job->State == EKolvexDownloadState::Downloading || Active.Contains(Id))
	{
		return;
	}
	if (!TakeJobLock(Id))
	{
		LeaveToOtherEditor(Id);
		return;
	}
	DeleteJobFiles(*Job);
	ForgetJob(Id);
}

void FKolvexDownloadManager::SetStagingRoot(const FString& InStagingRoot)
{
	StagingRoot = InStagingRoot;
}

void FKolvexDownloadManager::ReleaseStaging(const FGuid& Id)
{
	if (const FKolvexJobHoldPtr* Hold = JobLocks.Find(Id))
	{
		(*Hold)->Staging.Reset();
	}
}

void FKolvexDownloadManager::LeaveToOtherEditor(const FGuid& Id)
{
	// Listed here while free, taken up by another editor of this user since: its files are that editor's now.
	UE_LOG(LogKolvex, Log, TEXT("Download %s is being handled by another editor; it is left to it"), *Id.ToString());
	ForgetJob(Id);
}

bool FKolvexDownloadManager::TakeJobLock(const FGuid& Id)
{
	if (JobLocks.Contains(Id))
	{
		return true;
	}
	TWeakPtr<FKolvexJobHold, ESPMode::ThreadSafe> Leaving;
	const bool bWasLeaving = LeavingHolds.RemoveAndCopyValue(Id, Leaving);
	if (const FKolvexJobHoldPtr Kept = Leaving.Pin())
	{
		// Still ours until a record save is in: taken back, since the lock file refuses a second holder, this editor
		// included.
		JobLocks.Add(Id, Kept);
		return true;
	}
	// No wait: a taken lock means another editor is working on the job, for minutes perhaps. A hold that the record
	// worker let go of this very moment may still be closing its lock file, which takes a moment at most.
	TUniquePtr<FKolvexFileLock> Lock = FKolvexFileLock::Acquire(GetLockPath(Id), bWasLeaving ? 0.1 : 0.0);
	if (!Lock.IsValid())
	{
		return false;
	}
	const FKolvexJobHoldPtr Hold = MakeShared<FKolvexJobHold, ESPMode::ThreadSafe>();
	Hold->Job = MoveTemp(Lock);
	if (!StagingRoot.IsEmpty())
	{
		// Only a job whose id starts like this one's could hold it; without it the folder is marked beside the record.
		Hold->Staging = FKolvexFileLock::Acquire(KolvexStaging::GetLockPath(StagingRoot, Id), 0.0);
	}
	JobLocks.Add(Id, Hold);
	return true;
}

void FKolvexDownloadManager::LetGoOfJobLockAfterSave(const FGuid& Id)
{
	FKolvexJobHoldPtr Hold;
	if (!JobLocks.RemoveAndCopyValue(Id, Hold))
	{
		return;
	}
	// Another editor that found the lock free before the record is on disk would take the job up from the state before
	// this one, and its save would share this one's temporary file.
	LeavingHolds.Add(Id, Hold);
	RecordSaves->Then(GetRecordPath(Id), [Hold = MoveTemp(Hold)]() mutable
		{
			Hold.Reset();
		});
}

void FKolvexDownloadManager::ForgetJob(const FGuid& Id)
{
	Jobs.Remove(Id);
	Order.Remove(Id);
	Transfers.Remove(Id);
	JobLocks.Remove(Id);
	LeavingHolds.Remove(Id);
	PartFiles.Remove(Id);
}

void FKolvexDownloadManager::SetAccount(const FString& InAccountId, bool bInMember)
{
	AccountId = InAccountId;
	bMember = bInMember;

	const TArray<FGuid> OrderCopy = Order;
	for (const FGuid& Id : OrderCopy)
	{
		FKolvexDownloadJob* Job = Jobs.Find(Id);
		if (Job != nullptr && Job->State == EKolvexDownloadState::Downloading && !MayRun(*Job))
		{
			PauseRunning(*Job);
		}
	}
	Pump();
}

bool FKolvexDownloadManager::BelongsToCurrentAccount(const FKolvexDownloadJob& Job) const
{
	// FString equality ignores case; two empty ids are equal.
	return Job.AccountId == AccountId;
}

bool FKolvexDownloadManager::MayRun(const FKolvexDownloadJob& Job) const
{
	return BelongsToCurrentAccount(Job) || !Job.DeviceId.IsEmpty();
}

void FKolvexDownloadManager::Pump()
{
	if (bPumping)
	{
		bPumpAgain = true;
		return;
	}
	bPumping = true;
	do
	{
		bPumpAgain = false;
		const double Now = FPlatformTime::Seconds();
		const TArray<FGuid> OrderCopy = Order;
		for (const FGuid& Id : OrderCopy)
		{
			const int32 SlotLimit = bMember ? 2 : 1;
			if (Active.Num() >= SlotLimit)
			{
				break;
			}
			const FKolvexDownloadJob* Job = Jobs.Find(Id);
			if (Job == nullptr || !MayRun(*Job) || Job->State != EKolvexDownloadState::Queued || Active.Contains(Id))
			{
				continue;
			}
			const FKolvexTransferState* Transfer = Transfers.Find(Id);
			if (Transfer != nullptr && Transfer->RetryAt.IsSet() && Transfer->RetryAt.GetValue() > Now)
			{
				continue;
			}
			StartJob(Id);
		}
	}
	while (bPumpAgain);
	bPumping = false;
}

void FKolvexDownloadManager::ScheduleRetry(const FGuid& Id, float DelaySeconds)
{
	Active.Remove(Id);
	FKolvexDownloadJob* Job = Jobs.Find(Id);
	check(Job != nullptr);
	Job->State = EKolvexDownloadState::Queued;
	SaveJob(*Job);
	FKolvexTransferState& Transfer = Transfers.FindOrAdd(Id);
	if (DelaySeconds > 0.0f)
	{
		Transfer.RetryAt = FPlatformTime::Seconds() + DelaySeconds;
	}
	else
	{
		Transfer.RetryAt.Reset();
	}
	Pump();
}

void FKolvexDownloadManager::FailJob(const FGuid& Id, const FString& Code)
{
	Active.Remove(Id);
	if (FKolvexTransferState* Transfer = Transfers.Find(Id))
	{
		Transfer->RetryAt.Reset();
	}
	FKolvexDownloadJob* Job = Jobs.Find(Id);
	if (Job != nullptr)
	{
		Job->State = EKolvexDownloadState::Failed;
		Job->Error = Code;
		SaveJob(*Job);
	}
	// Nothing works on a failed job until it is resumed, which takes the lock again: any editor may do that.
	LetGoOfJobLockAfterSave(Id);
	OnJobFailed.Broadcast(Id, Code);
	Pump();
}

void FKolvexDownloadManager::PauseAfterNetworkFailures(const FGuid& Id)
{
	Active.Remove(Id);
	FKolvexDownloadJob* Job = Jobs.Find(Id);
	if (Job == nullptr)
	{
		return;
	}
	Job->State = EKolvexDownloadState::Paused;
	Job->Error = TEXT("network");
	SaveJob(*Job);
	LetGoOfJobLockAfterSave(Id);
	OnJobProgress.Broadcast(Id, Job->Received, Job->Size);
	Pump();
}

int64 FKolvexDownloadManager::GetLiveReceived(const FKolvexActiveDownload& Slot) const
{
	return Slot.RangeStart + FMath::Max(Slot.Writer->GetBytesWritten(), Slot.Writer->GetBytesReceived());
}

bool FKolvexDownloadManager::Tick(float DeltaTime)
{
	// A handler may release the last outside reference to the manager; it must outlive this call.
	const TSharedRef<FKolvexDownloadManager, ESPMode::ThreadSafe> KeepAlive = AsShared();

	struct FProgress
	{
		FGuid Id;
		int64 Received;
		int64 Size;
	};
	TArray<FProgress> Reports;
	for (const TPair<FGuid, FKolvexActiveDownload>& Pair : Active)
	{
		const FKolvexDownloadJob* Job = Jobs.Find(Pair.Key);
		if (Pair.Value.Writer.IsValid() && Job != nullptr)
		{
			Reports.Add({ Pair.Key, GetLiveReceived(Pair.Value), Job->Size });
		}
	}
	for (const FProgress& Report : Reports)
	{
		OnJobProgress.Broadcast(Report.Id, Report.Received, Report.Size);
	}
	bool bRetryWaiting = false;
	for (const TPair<FGuid, FKolvexTransferState>& Pair : Transfers)
	{
		bRetryWaiting |= Pair.Value.RetryAt.IsSet();
	}
	if (bRetryWaiting)
	{
		Pump();
	}
	return true;
}
