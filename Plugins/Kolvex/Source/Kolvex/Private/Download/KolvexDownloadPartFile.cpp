// The part file's workers: each accepted range body is appended to the part file on the thread pool and then added to
// the job's running SHA-256, so the finished file is verified without reading it again. One worker at a time per job,
// in the order the game thread hands them out. The game thread counts the range as soon as it is on the disk and asks
// for the next one while the worker hashes; the next range's write waits for that hash.

#include "Download/KolvexDownloadManager.h"

#include "Async/Async.h"
#include "HAL/PlatformTime.h"
#include "Interfaces/IHttpResponse.h"

TSharedRef<FKolvexPartFileWork, ESPMode::ThreadSafe> FKolvexDownloadManager::GetPartFileWork(const FGuid& Id)
{
	if (const TSharedRef<FKolvexPartFileWork, ESPMode::ThreadSafe>* Found = PartFiles.Find(Id))
	{
		return *Found;
	}
	return PartFiles.Add(Id, MakeShared<FKolvexPartFileWork, ESPMode::ThreadSafe>(GetPartPath(Id)));
}

void FKolvexDownloadManager::StartHashOver(const FGuid& Id) const
{
	if (const TSharedRef<FKolvexPartFileWork, ESPMode::ThreadSafe>* Found = PartFiles.Find(Id))
	{
		(*Found)->StartOver();
	}
}

bool FKolvexDownloadManager::PreparePartFile(const FGuid& Id)
{
	FKolvexActiveDownload& Slot = Active.FindChecked(Id);
	const TSharedRef<FKolvexPartFileWork, ESPMode::ThreadSafe> Work = GetPartFileWork(Id);
	if (Work->bBusy && !Work->bHashing)
	{
		// A verification that a pause set aside may still read the part file; nothing touches it until it is done.
		Slot.bWaitingForDisk = true;
		return true;
	}
	FKolvexDownloadJob& Job = Jobs.FindChecked(Id);
	const uint32 GenerationBefore = Work->Generation;
	ReconcilePartFile(Job);
	if (Work->bHashing)
	{
		// The worker is adding the last written range to the running hash, with the part file closed: the next range
		// travels meanwhile and its write waits for the hash. A part file that lost bytes meanwhile (the generation
		// moved on) makes that hash stale: the request waits for the worker, and the hash is then taken again.
		if (Work->Generation == GenerationBefore)
		{
			return false;
		}
		Slot.bWaitingForDisk = true;
		return true;
	}
	if (Job.Sha256.IsEmpty())
	{
		// Without an expected hash there is nothing to compare a hash with.
		Work->StartOver();
		return false;
	}
	if (Work->Hash.IsValid() && (Work->Hash->HasFailed() || Work->Hash->GetLength() == Job.Received))
	{
		// In step with the part file, or failed: a failed one stays until the part file starts over, and the
		// verification then reads the whole file instead.
		return false;
	}
	Work->StartOver();
	if (Job.Received == 0)
	{
		Work->Hash = MakeShared<FKolvexSha256, ESPMode::ThreadSafe>();
		return false;
	}

	// The part file holds bytes of an earlier run (or more or fewer than were hashed): hash them from the disk before
	// the next range is asked for, while no writer has the file open.
	Slot.bWaitingForDisk = true;
	const uint32 Generation = Work->Generation;
	const int64 Length = Job.Received;
	Work->BeginWorker(true);
	const TWeakPtr<FKolvexDownloadManager, ESPMode::ThreadSafe> WeakThis = AsShared();
	Async(EAsyncExecution::ThreadPool, [WeakThis, Id, Work, Generation, Length]()
		{
			// A read that fails leaves the hash failed: the job goes on and its verification reads the whole file.
			const TSharedPtr<FKolvexSha256, ESPMode::ThreadSafe> Hash = MakeShared<FKolvexSha256, ESPMode::ThreadSafe>();
			Hash->UpdateFromFile(Work->GetPartPath(), Length);
			Work->EndWorker();
			AsyncTask(ENamedThreads::GameThread, [WeakThis, Id, Generation, Hash]()
				{
					const TSharedPtr<FKolvexDownloadManager, ESPMode::ThreadSafe> This = WeakThis.Pin();
					if (This.IsValid())
					{
						This->OnPrefixHashed(Id, Generation, Hash);
					}
				});
		});
	return true;
}

void FKolvexDownloadManager::OnPrefixHashed(const FGuid& Id, uint32 Generation, const TSharedPtr<FKolvexSha256, ESPMode::ThreadSafe>& Hash)
{
	EndPartFileWorker(Id, Generation, Hash);
	ContinueAfterDisk(Id);
}

void FKolvexDownloadManager::StartRangeWrite(const FGuid& Id, const FRangeOutcome& Outcome)
{
	FKolvexActiveDownload& Slot = Active.FindChecked(Id);
	const FKolvexDownloadJob& Job = Jobs.FindChecked(Id);
	const TSharedRef<FKolvexPartFileWork, ESPMode::ThreadSafe> Work = GetPartFileWork(Id);

	// The slot stays taken while the body is written, and its writer shows the range's bytes as they were received.
	Slot.Writer = Outcome.Writer;
	Slot.bWaitingForDisk = true;
	Slot.Serial = NextSerial++;
	const uint64 Serial = Slot.Serial;

	// The running hash goes with the task and comes back with its result; meanwhile nothing else uses it.
	TSharedPtr<FKolvexSha256, ESPMode::ThreadSafe> Hash;
	if (!Job.Sha256.IsEmpty())
	{
		Hash = Work->Hash;
	}
	Work->Hash.Reset();
	const uint32 Generation = Work->Generation;
	Work->BeginWorker(true);
	const TWeakPtr<FKolvexDownloadManager, ESPMode::ThreadSafe> WeakThis = AsShared();

	Async(EAsyncExecution::ThreadPool, [WeakThis, Id, Serial, Outcome, Work, Generation, Hash]() mutable
		{
			FKolvexPartFileWriter& Writer = *Outcome.Writer;
			const TArray<uint8>& Body = Outcome.Response->GetContent();
			const double WriteStart = FPlatformTime::Seconds();
			Writer.Serialize(const_cast<uint8*>(Body.GetData()), Body.Num());
			Writer.Close();
			const double WriteSeconds = FPlatformTime::Seconds() - WriteStart;
			Work->EndWorker();

			// The range counts as soon as it is on the disk, so the next one is asked for while this one is hashed.
			AsyncTask(ENamedThreads::GameThread, [WeakThis, Id, Serial, Outcome, WriteSeconds]()
				{
					const TSharedPtr<FKolvexDownloadManager, ESPMode::ThreadSafe> This = WeakThis.Pin();
					if (This.IsValid())
					{
						This->OnRangeWritten(Id, Serial, Outcome, WriteSeconds);
					}
				});

			KolvexPartFileWork::Step(TEXT("HashRange"), Work->GetPartPath(), Outcome.RangeStart);

			// Only bytes that reached the part file go into the hash, and only right behind the bytes it already
			// holds; a hash out of step with the file is dropped and taken again from the disk before the next range.
			// A hash that failed (the part file could not be read back) stays as it is: the job goes on without one.
			if (Hash.IsValid() && !Hash->HasFailed() && !Writer.IsError())
			{
				if (Hash->GetLength() != Outcome.RangeStart || !Hash->Update(Body.GetData(), Body.Num()))
				{
					Hash.Reset();
				}
			}
			AsyncTask(ENamedThreads::GameThread, [WeakThis, Id, Generation, Hash]()
				{
					const TSharedPtr<FKolvexDownloadManager, ESPMode::ThreadSafe> This = WeakThis.Pin();
					if (This.IsValid())
					{
						This->OnRangeHashed(Id, Generation, Hash);
					}
				});
		});
}

void FKolvexDownloadManager::OnRangeWritten(const FGuid& Id, uint64 Serial, const FRangeOutcome& Outcome, double WriteSeconds)
{
	LongestRangeWriteSeconds = FMath::Max(LongestRangeWriteSeconds, WriteSeconds);
	if (const TSharedRef<FKolvexPartFileWork, ESPMode::ThreadSafe>* Work = PartFiles.Find(Id))
	{
		(*Work)->bHashing = (*Work)->bBusy;
	}
	FKolvexDownloadJob* Job = Jobs.Find(Id);
	FKolvexActiveDownload* Slot = Active.Find(Id);
	if (Job == nullptr || Slot == nullptr || !Slot->bWaitingForDisk || Slot->Serial != Serial)
	{
		// Nothing lets go of a slot while its body is written; should it be gone, its range is of no use any more.
		Outcome.Writer->Close();
		return;
	}
	Slot->bWaitingForDisk = false;
	Slot->Writer.Reset();
	FinishRangeAnswer(Id, *Job, Outcome);
}

void FKolvexDownloadManager::OnRangeHashed(const FGuid& Id, uint32 Generation, const TSharedPtr<FKolvexSha256, ESPMode::ThreadSafe>& Hash)
{
	EndPartFileWorker(Id, Generation, Hash);
	// The next range's answer, the verification, or a range that a pause and resume asked for may wait for the hash.
	ContinueAfterDisk(Id);
}

void FKolvexDownloadManager::EndPartFileWorker(const FGuid& Id, uint32 Generation, const TSharedPtr<FKolvexSha256, ESPMode::ThreadSafe>& Hash)
{
	const TSharedRef<FKolvexPartFileWork, ESPMode::ThreadSafe>* Work = PartFiles.Find(Id);
	if (Work == nullptr)
	{
		return;
	}
	(*Work)->bBusy = false;
	(*Work)->bHashing = false;
	if (Hash.IsValid() && (*Work)->Generation == Generation)
	{
		(*Work)->Hash = Hash;
	}
}

void FKolvexDownloadManager::ContinueAfterDisk(const FGuid& Id)
{
	FKolvexActiveDownload* Slot = Active.Find(Id);
	if (Slot == nullptr || !Slot->bWaitingForDisk)
	{
		return;
	}
	Slot->bWaitingForDisk = false;
	if (Slot->HeldAnswer.IsSet())
	{
		// A range that arrived while the worker was busy: its turn has come, whatever happened to the job meanwhile.
		const FRangeOutcome Outcome = Slot->HeldAnswer.GetValue();
		Slot->HeldAnswer.Reset();
		Slot->Writer.Reset();
		HandleRangeAnswer(Id, Jobs.FindChecked(Id), Outcome);
		return;
	}
	const FKolvexDownloadJob* Job = Jobs.Find(Id);
	if (Job != nullptr && Job->State == EKolvexDownloadState::Downloading)
	{
		if (Slot->bVerifying)
		{
			StartVerification(Id);
		}
		else
		{
			RequestNextRange(Id);
		}
		return;
	}
	// Paused or cancelled while it waited (or paused and queued again by a resume): the slot goes now.
	Active.Remove(Id);
	if (Job != nullptr && Job->State == EKolvexDownloadState::Cancelled)
	{
		DeleteJobFiles(*Job);
	}
	Pump();
}

double FKolvexDownloadManager::GetLongestRangeWriteSeconds() const
{
	return LongestRangeWriteSeconds;
}
