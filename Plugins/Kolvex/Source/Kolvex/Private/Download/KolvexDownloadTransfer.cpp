// The transfer of one running job: its ticket, the ranged requests to the download host, the judging of every answer,
// the verification of the finished part file and the move to its finished name.

#include "Download/KolvexDownloadManager.h"

#include "Async/Async.h"
#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFilemanager.h"
#include "HAL/PlatformMisc.h"
#include "HttpModule.h"
#include "Interfaces/IHttpResponse.h"
#include "Service/KolvexHttp.h"
#include "Download/KolvexRangeVerdict.h"
#include "KolvexLog.h"
#include "Platform/KolvexCrypto.h"

namespace
{
	/** Network failures of a job that are retried (after 2, 4 and 8 s) before it is paused with "network". */
	constexpr int32 MaxNetworkRetries = 3;

	/** Ticket rejections by the download host that are answered with a fresh ticket before the job fails. */
	constexpr int32 MaxTicketRejections = 3;

	/**
	 * Body bytes an answer may always bring, however short its range: room for an error page, so that a small last
	 * range answered with one is judged by its status, not cut off and taken for a whole file. The range after the last
	 * byte has length 0: the 416 page that answers it must arrive whole too, or the job never reaches its verification.
	 * An error page longer than this is still taken for a whole file (real ones are far shorter).
	 */
	constexpr int64 ErrorPageRoomBytes = 65536;

	/** Free space asked for per byte of the file: the part file, the finished file and room to extract. */
	constexpr int64 FreeSpaceFactor = 3;

	/** A weak validator ("W/...") only says two answers are equivalent, not byte-identical: never good for If-Range. */
	bool IsStrongETag(const FString& ETag)
	{
		return !ETag.IsEmpty() && !ETag.StartsWith(TEXT("W/"), ESearchCase::CaseSensitive);
	}
}

bool FKolvexDownloadManager::ParseContentRange(const FString& Header, int64& Start, int64& Total)
{
	return KolvexRangeVerdict::ParseContentRange(Header, Start, Total);
}

void FKolvexDownloadManager::StartJob(const FGuid& Id)
{
	if (!TakeJobLock(Id))
	{
		LeaveToOtherEditor(Id);
		return;
	}
	FKolvexDownloadJob* Job = Jobs.Find(Id);
	check(Job != nullptr);
	Job->State = EKolvexDownloadState::Downloading;
	Job->Error.Reset();
	FKolvexTransferState& Transfer = Transfers.FindOrAdd(Id);
	Transfer.RetryAt.Reset();
	SaveJob(*Job);

	FKolvexActiveDownload& Slot = Active.Add(Id, FKolvexActiveDownload());
	if (Transfer.Ticket.IsSet())
	{
		RequestNextRange(Id);
		return;
	}
	if (!TicketProvider)
	{
		FailJob(Id, TEXT("not_logged_in"));
		return;
	}

	Slot.Serial = NextSerial++;
	Slot.bWaitingForTicket = true;
	const uint64 Serial = Slot.Serial;
	const FString Slug = Job->Slug;
	const FString DeviceId = Job->DeviceId;
	const TWeakPtr<FKolvexDownloadManager, ESPMode::ThreadSafe> WeakThis = AsShared();

	// The provider may answer at once (the continuation then runs inside this call) or later on the game thread.
	TicketProvider(Slug, DeviceId).Next([WeakThis, Id, Serial](const FKolvexTicketResult& Result)
		{
			const TSharedPtr<FKolvexDownloadManager, ESPMode::ThreadSafe> This = WeakThis.Pin();
			if (This.IsValid())
			{
				This->OnTicket(Id, Serial, Result);
			}
		});
}

void FKolvexDownloadManager::OnTicket(const FGuid& Id, uint64 Serial, const FKolvexTicketResult& Result)
{
	FKolvexDownloadJob* Job = Jobs.Find(Id);
	FKolvexActiveDownload* Slot = Active.Find(Id);
	if (Job == nullptr || Job->State != EKolvexDownloadState::Downloading || Slot == nullptr || Slot->Request.IsValid()
		|| !Slot->bWaitingForTicket || Slot->Serial != Serial)
	{
		// Paused, cancelled or failed meanwhile, or started again and waiting for a newer ticket.
		return;
	}
	Slot->bWaitingForTicket = false;

	if (!Result.bOk)
	{
		FailJob(Id, Result.Error);
		return;
	}
	const FKolvexInstallTicket& Ticket = Result.Ticket;
	if (!KolvexHttp::IsAllowedUrl(Ticket.Url))
	{
		FailJob(Id, TEXT("insecure_url"));
		return;
	}
	if (Ticket.Size < 1)
	{
		// Nothing can be fetched in ranges of a file without bytes; the provider should never hand such a ticket on.
		FailJob(Id, TEXT("server"));
		return;
	}
	FKolvexTransferState& Transfer = Transfers.FindOrAdd(Id);
	if (Job->Size > 0 && Job->Size != Ticket.Size)
	{
		// The file changed since the part file was started.
		RestartFromZero(*Job);
		Transfer.Furthest = 0;
	}
	Job->Size = Ticket.Size;
	Job->Title = Ticket.Title;
	Job->Version = Ticket.Version;
	Job->Filename = Ticket.Filename;
	Job->Sha256 = Ticket.Sha256;
	Job->Tier = Ticket.Tier;
	Transfer.Ticket = Ticket;

	uint64 TotalBytes = 0;
	uint64 FreeBytes = 0;
	if (FPlatformMisc::GetDiskTotalAndFreeSpace(DownloadDir, TotalBytes, FreeBytes))
	{
		const int64 Needed = Job->Size > MAX_int64 / FreeSpaceFactor ? MAX_int64 : FreeSpaceFactor * Job->Size - Job->Received;
		if (static_cast<int64>(FreeBytes) < Needed)
		{
			FailJob(Id, TEXT("disk_space"));
			return;
		}
	}
	SaveJob(*Job);
	RequestNextRange(Id);
}

void FKolvexDownloadManager::RestartFromZero(FKolvexDownloadJob& Job)
{
	Job.Received = 0;
	Job.ETag.Reset();
	StartHashOver(Job.Id);
	ReconcilePartFile(Job);
}

void FKolvexDownloadManager::RequestNextRange(const FGuid& Id)
{
	FKolvexDownloadJob* Job = Jobs.Find(Id);
	const FKolvexTransferState* Transfer = Transfers.Find(Id);
	check(Job != nullptr && Transfer != nullptr && Transfer->Ticket.IsSet());
	const FKolvexInstallTicket* Ticket = &Transfer->Ticket.GetValue();

	if (PreparePartFile(Id))
	{
		return;
	}
	IFileHandle* Handle = FPlatformFileManager::Get().GetPlatformFile().OpenWrite(*GetPartPath(Id), true, false);
	if (Handle == nullptr)
	{
		FailJob(Id, TEXT("write_failed"));
		return;
	}
	const TSharedRef<FKolvexPartFileWriter, ESPMode::ThreadSafe> Writer = MakeShared<FKolvexPartFileWriter, ESPMode::ThreadSafe>(Handle);

	const int64 First = Job->Received;
	const int64 Last = FMath::Min(Job->Size, First + GetRangeSize(Ticket->Tier)) - 1;
	const int64 RangeLength = FMath::Max<int64>(Last - First + 1, 0);

	const TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = FHttpModule::Get().CreateRequest();
	Request->SetVerb(TEXT("GET"));
	Request->SetURL(Ticket->Url);
	Request->SetHeader(TEXT("Range"), FString::Printf(TEXT("bytes=%lld-%lld"), First, Last));
	if (First > 0 && IsStrongETag(Job->ETag))
	{
		Request->SetHeader(TEXT("If-Range"), Job->ETag);
	}

	const TWeakPtr<FKolvexDownloadManager, ESPMode::ThreadSafe> WeakThis = AsShared();
	Request->OnRequestProgress().BindLambda([Writer, WeakThis, Id, RangeLength](FHttpRequestPtr InRequest, int32 BytesSent, int32 BytesReceived)
		{
			// Never more than the range: the live count must not run ahead of what the range can hold.
			Writer->NoteBytesReceived(FMath::Min<int64>(BytesReceived, RangeLength));
			const TSharedPtr<FKolvexDownloadManager, ESPMode::ThreadSafe> This = WeakThis.Pin();
			if (This.IsValid())
			{
				This->OnRangeProgress(Id, InRequest, BytesReceived);
			}
		});
	Request->OnProcessRequestComplete().BindLambda([WeakThis, Id](FHttpRequestPtr InRequest, FHttpResponsePtr Response, bool bConnectedSuccessfully)
		{
			const TSharedPtr<FKolvexDownloadManager, ESPMode::ThreadSafe> This = WeakThis.Pin();
			if (This.IsValid())
			{
				This->OnRangeComplete(Id, InRequest);
			}
		});

	FKolvexActiveDownload& Slot = Active.FindOrAdd(Id);
	Slot.Request = Request;
	Slot.Writer = Writer;
	Slot.RangeStart = First;
	Slot.RangeLength = RangeLength;
	Slot.bCut = false;
	Slot.bWaitingForTicket = false;
	Slot.bVerifying = false;
	Request->ProcessRequest();
}

void FKolvexDownloadManager::OnRangeProgress(const FGuid& Id, const FHttpRequestPtr& Request, int64 BytesReceived)
{
	FKolvexActiveDownload* Slot = Active.Find(Id);
	if (Slot == nullptr || Slot->Request != Request || Slot->bCut)
	{
		return;
	}
	// Range bodies are held whole in memory until the request completes, and the engine's request API sets no limit
	// on a body: an answer that outgrows what was asked for is stopped here, at the first progress report that shows
	// it. A request's memory is therefore the range plus whatever the host sends until that report arrives (progress
	// is reported once a frame: a few MiB at 5 ms frames over a fast link, far more when a frame stalls), not the
	// range alone. The engine reports the status only once the request has ended, so nothing here can tell a range
	// from a whole file or an error page: the limit is what the range can hold, and never less than an error page
	// may take. The completion judges the cut answer by the headers that had arrived.
	const int64 Limit = FMath::Max(Slot->RangeLength, ErrorPageRoomBytes);
	if (BytesReceived > Limit)
	{
		Slot->bCut = true;
		Request->CancelRequest();
	}
}

void FKolvexDownloadManager::OnRangeComplete(const FGuid& Id, const FHttpRequestPtr& Request)
{
	FKolvexDownloadJob* Job = Jobs.Find(Id);
	FKolvexActiveDownload* Slot = Active.Find(Id);
	if (Job == nullptr || Slot == nullptr || Slot->Request != Request)
	{
		return;
	}
	const FRangeOutcome Outcome = TakeRangeAnswer(*Job, *Slot, Request);
	if (GetPartFileWork(Id)->bBusy)
	{
		// The worker still adds the range before this one to the running hash: this one is written after it, so the
		// bytes reach the hash in order. Its writer stays in the slot, so the live count does not fall back meanwhile.
		Slot->Writer = Outcome.Writer;
		Slot->HeldAnswer = Outcome;
		Slot->bWaitingForDisk = true;
		KolvexPartFileWork::Step(TEXT("AnswerWaits"), GetPartFileWork(Id)->GetPartPath(), Outcome.RangeStart);
		return;
	}
	HandleRangeAnswer(Id, *Job, Outcome);
}

void FKolvexDownloadManager::HandleRangeAnswer(const FGuid& Id, FKolvexDownloadJob& Job, const FRangeOutcome& Outcome)
{
	if (Outcome.Verdict == EKolvexRangeVerdict::Accept && Job.State != EKolvexDownloadState::Cancelled
		&& Outcome.Response.IsValid() && Outcome.Response->GetContent().Num() > 0)
	{
		StartRangeWrite(Id, Outcome);
		return;
	}
	FinishRangeAnswer(Id, Job, Outcome);
}

void FKolvexDownloadManager::FinishRangeAnswer(const FGuid& Id, FKolvexDownloadJob& Job, const FRangeOutcome& Outcome)
{
	const bool bCancelled = Job.State == EKolvexDownloadState::Cancelled;
	const bool bWriteFailed = ApplyRangeAnswer(Id, Job, Outcome, bCancelled);

	if (bCancelled)
	{
		Active.Remove(Id);
		DeleteJobFiles(Job);
		Pump();
		return;
	}

	ReconcilePartFile(Job);
	SaveJob(Job);
	if (Job.State != EKolvexDownloadState::Downloading)
	{
		// Paused while the range was in flight or written (or paused and queued again by a resume before the answer
		// was handled).
		Active.Remove(Id);
		OnJobProgress.Broadcast(Id, Job.Received, Job.Size);
		Pump();
		return;
	}
	if (bWriteFailed)
	{
		// A part file that takes no bytes (a full or read-only volume) would only fetch the same range again.
		FailJob(Id, TEXT("write_failed"));
		return;
	}
	ContinueAfterRange(Id, Outcome.Verdict);
}

FKolvexDownloadManager::FRangeOutcome FKolvexDownloadManager::TakeRangeAnswer(const FKolvexDownloadJob& Job,
	FKolvexActiveDownload& Slot, const FHttpRequestPtr& Request)
{
	// The slot stays taken (without a request) until the answer is handled: a handler of the progress event that
	// follows must not see a free slot and start a second download beside this one.
	FRangeOutcome Outcome;
	Outcome.Writer = Slot.Writer;
	Outcome.RangeStart = Slot.RangeStart;
	FKolvexRangeAsked Asked;
	Asked.First = Slot.RangeStart;
	Asked.Length = Slot.RangeLength;
	Asked.FileSize = Job.Size;
	Asked.KnownETag = Job.ETag;
	const bool bCut = Slot.bCut;
	Slot.Request.Reset();
	Slot.Writer.Reset();
	Slot.bCut = false;

	// The status is read only here, once the request has ended: during the transfer the engine reports 0. A request
	// the manager cut off completes with the headers that had arrived and still no status.
	Outcome.Response = Request->GetResponse();
	FKolvexRangeAnswer Answer;
	Answer.bCut = bCut && Outcome.Response.IsValid();
	Answer.Status = Outcome.Response.IsValid() ? Outcome.Response->GetResponseCode() : 0;
	if (Outcome.Response.IsValid())
	{
		Answer.ContentRange = Outcome.Response->GetHeader(TEXT("Content-Range"));
		Answer.ETag = Outcome.Response->GetHeader(TEXT("ETag"));
		Answer.BodyLength = Outcome.Response->GetContent().Num();
	}
	Outcome.ETag = Answer.ETag;
	Outcome.Verdict = KolvexRangeVerdict::Judge(Answer, Asked);
	return Outcome;
}

bool FKolvexDownloadManager::ApplyRangeAnswer(const FGuid& Id, FKolvexDownloadJob& Job, const FRangeOutcome& Outcome,
	bool bCancelled)
{
	// An accepted body went to the part file on a worker (StartRangeWrite), which closed it; what reached the disk is
	// in the writer's count, and a refused write in its error state.
	FKolvexPartFileWriter& Writer = *Outcome.Writer;
	const bool bWriteFailed = Outcome.Verdict == EKolvexRangeVerdict::Accept && !bCancelled && Writer.IsError();
	Writer.Close();

	if (Outcome.Verdict == EKolvexRangeVerdict::Accept && !bWriteFailed)
	{
		Job.Received = Outcome.RangeStart + Writer.GetBytesWritten();
		if (!Outcome.ETag.IsEmpty())
		{
			Job.ETag = Outcome.ETag;
		}
		FKolvexTransferState& Transfer = Transfers.FindOrAdd(Id);
		if (Writer.GetBytesWritten() >= 1 && Job.Received > Transfer.Furthest)
		{
			Transfer.Furthest = Job.Received;
			Transfer.NetworkRetries = 0;
			Transfer.TicketRejections = 0;
		}
	}
	else if (Outcome.Verdict == EKolvexRangeVerdict::Restart)
	{
		Job.Received = 0;
		Job.ETag.Reset();
	}
	else
	{
		Job.Received = Outcome.RangeStart;
	}
	return bWriteFailed;
}

void FKolvexDownloadManager::ContinueAfterRange(const FGuid& Id, EKolvexRangeVerdict Verdict)
{
	switch (Verdict)
	{
	case EKolvexRangeVerdict::RenewTicket:
	{
		FKolvexTransferState& Transfer = Transfers.FindOrAdd(Id);
		Transfer.Ticket.Reset();
		if (Transfer.TicketRejections++ < MaxTicketRejections)
		{
			ScheduleRetry(Id, 0.0f);
		}
		else
		{
			FailJob(Id, TEXT("ticket_rejected"));
		}
		return;
	}
	case EKolvexRangeVerdict::Complete:
	{
		// The answer is judged by the byte the range asked for; the part file may have lost bytes while the answer
		// was on its way. Then the job is not complete after all, and a range past its end was a failed attempt.
		const FKolvexDownloadJob& Job = Jobs.FindChecked(Id);
		if (Job.Received < Job.Size)
		{
			CountNetworkFailure(Id);
			return;
		}
		StartVerification(Id);
		return;
	}
	case EKolvexRangeVerdict::Restart:
		// A part file that starts again from byte 0 is news for the panel, which still shows the bytes of before.
		if (ReportRangeProgress(Id))
		{
			CountNetworkFailure(Id);
		}
		return;
	case EKolvexRangeVerdict::Retry:
		CountNetworkFailure(Id);
		return;
	case EKolvexRangeVerdict::Accept:
		break;
	}

	if (!ReportRangeProgress(Id))
	{
		return;
	}
	// Looked up again: the progress handlers may have added or removed jobs, and a change to the table can move the
	// job the earlier pointer pointed to.
	const FKolvexDownloadJob& Job = Jobs.FindChecked(Id);
	if (Job.Size >= 1 && Job.Received >= Job.Size)
	{
		StartVerification(Id);
	}
	else
	{
		RequestNextRange(Id);
	}
}

bool FKolvexDownloadManager::ReportRangeProgress(const FGuid& Id)
{
	FKolvexActiveDownload* Slot = Active.Find(Id);
	const FKolvexDownloadJob* Job = Jobs.Find(Id);
	check(Slot != nullptr && Job != nullptr);
	const uint64 Marker = NextSerial++;
	Slot->Serial = Marker;
	OnJobProgress.Broadcast(Id, Job->Received, Job->Size);

	// Handlers may have paused, cancelled or even paused and resumed the job (which starts it afresh).
	Job = Jobs.Find(Id);
	Slot = Active.Find(Id);
	if (Job == nullptr || Job->State != EKolvexDownloadState::Downloading || Slot == nullptr || Slot->Request.IsValid()
		|| Slot->Serial != Marker)
	{
		Pump();
		return false;
	}
	return true;
}

void FKolvexDownloadManager::CountNetworkFailure(const FGuid& Id)
{
	const int32 Earlier = Transfers.FindOrAdd(Id).NetworkRetries++;
	if (Earlier < MaxNetworkRetries)
	{
		ScheduleRetry(Id, 2.0f * static_cast<float>(1 << Earlier));
	}
	else
	{
		PauseAfterNetworkFailures(Id);
	}
}

void FKolvexDownloadManager::StartVerification(const FGuid& Id)
{
	const FKolvexDownloadJob* Job = Jobs.Find(Id);
	check(Job != nullptr);

	FKolvexActiveDownload& Slot = Active.FindOrAdd(Id);
	Slot.Request.Reset();
	Slot.Writer.Reset();
	Slot.bWaitingForTicket = false;
	Slot.bWaitingForDisk = false;
	Slot.bVerifying = true;
	Slot.Serial = NextSerial++;

	const uint64 Serial = Slot.Serial;
	const bool bHash = !Job->Sha256.IsEmpty();
	const int64 Size = Job->Size;
	const TSharedRef<FKolvexPartFileWork, ESPMode::ThreadSafe> Work = GetPartFileWork(Id);
	if (Work->bBusy)
	{
		// The last range is still being added to the running hash: the verification starts when it is done
		// (ContinueAfterDisk), or a pause or cancel meanwhile is carried out then.
		Slot.bWaitingForDisk = true;
		return;
	}
	// The bytes were hashed on their way to the part file. The worker finishes a copy of that hash, so a pause during
	// the verification leaves the running hash for the next one; only a hash that covers exactly the whole file will
	// do, else the file is read and hashed whole.
	TSharedPtr<FKolvexSha256, ESPMode::ThreadSafe> Running;
	if (bHash && Work->Hash.IsValid() && !Work->Hash->HasFailed() && Work->Hash->GetLength() == Size)
	{
		Running = MakeShared<FKolvexSha256, ESPMode::ThreadSafe>(*Work->Hash);
	}
	Work->BeginWorker(bHash && !Running.IsValid());
	const TWeakPtr<FKolvexDownloadManager, ESPMode::ThreadSafe> WeakThis = AsShared();

	// The hash of a file of many megabytes must not stall the editor. The worker holds the manager only weakly and
	// touches only the part file, which no request writes while the job is verified.
	Async(EAsyncExecution::ThreadPool, [WeakThis, Id, Serial, Work, bHash, Running, Size]()
		{
			FString Hash;
			if (Running.IsValid())
			{
				// What the hash saw is what was written; the disk only has to hold all of it.
				if (IFileManager::Get().FileSize(*Work->GetPartPath()) == Size)
				{
					Hash = Running->Finish();
				}
			}
			else if (bHash)
			{
				Hash = KolvexCrypto::Sha256File(Work->GetPartPath());
			}
			Work->EndWorker();
			AsyncTask(ENamedThreads::GameThread, [WeakThis, Id, Serial, Hash]()
				{
					const TSharedPtr<FKolvexDownloadManager, ESPMode::ThreadSafe> This = WeakThis.Pin();
					if (This.IsValid())
					{
						This->OnVerified(Id, Serial, Hash);
					}
				});
		});
}

void FKolvexDownloadManager::OnVerified(const FGuid& Id, uint64 Serial, const FString& Hash)
{
	EndPartFileWorker(Id, 0, nullptr);
	const FKolvexActiveDownload* Slot = Active.Find(Id);
	if (Slot == nullptr || !Slot->bVerifying || Slot->Serial != Serial)
	{
		// Paused or cancelled while it was verified. A cancelled job's part file may have been held open by the hash
		// (Windows refuses to delete an open file), so its files are deleted once more now that the hash is done.
		const FKolvexDownloadJob* Job = Jobs.Find(Id);
		if (Job != nullptr && Job->State == EKolvexDownloadState::Cancelled)
		{
			DeleteJobFiles(*Job);
		}
		// Paused and started again meanwhile, its next range waited for this worker to let go of the part file.
		ContinueAfterDisk(Id);
		return;
	}
	Active.Remove(Id);

	FKolvexDownloadJob* Job = Jobs.Find(Id);
	if (Job == nullptr || Job->State != EKolvexDownloadState::Downloading)
	{
		Pump();
		return;
	}

	const FString PartPath = GetPartPath(Id);
	const int64 PartSize = FPlatformFileManager::Get().GetPlatformFile().FileSize(*PartPath);
	if (PartSize == Job->Size && (Job->Sha256.IsEmpty() || Hash.Equals(Job->Sha256, ESearchCase::IgnoreCase)))
	{
		// The finished file needs no running hash any more.
		PartFiles.Remove(Id);
		Finalize(Id);
		return;
	}

	RestartFromZero(*Job);
	FKolvexTransferState& Transfer = Transfers.FindOrAdd(Id);
	Transfer.Furthest = 0;
	if (!Transfer.bVerifyRetried)
	{
		// One whole new download with the same ticket; a second failure is no accident of the transfer.
		Transfer.bVerifyRetried = true;
		ScheduleRetry(Id, 0.0f);
		return;
	}
	IFileManager::Get().Delete(*PartPath, false, true, true);
	FailJob(Id, TEXT("corrupt"));
}

void FKolvexDownloadManager::Finalize(const FGuid& Id)
{
	FKolvexDownloadJob* Job = Jobs.Find(Id);
	check(Job != nullptr);

	const FString Target = DownloadDir / (Id.ToString(EGuidFormats::Digits) + TEXT("-") + MakeSafeFileName(Job->Filename));
	// The finished file replaces whatever has its name, a read-only one included; the engine's Move never replaces a
	// read-only file, whatever it is asked, so the flag goes first.
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	if (PlatformFile.IsReadOnly(*Target))
	{
		PlatformFile.SetReadOnly(*Target, false);
	}
	if (!IFileManager::Get().Move(*Target, *GetPartPath(Id), true, false, false, true))
	{
		FailJob(Id, TEXT("write_failed"));
		return;
	}
	Job->File = Target;
	Job->State = EKolvexDownloadState::Completed;
	Transfers.FindOrAdd(Id).Ticket.Reset();
	SaveJob(*Job);
	OnJobCompleted.Broadcast(Id, Target);
	Pump();
}
