// One download through the plugin's download manager, from Enqueue to the verified file in its finished place, timed
// inside the process, with the process's peak memory above its baseline (taken just before Enqueue).
//
//   KolvexDownloadBench <url> <size> <sha256> <tier> <download folder> [<frames a second>]
//
// The ticket provider answers at once with a ticket for <url> (plain http is allowed only to 127.0.0.1 or localhost
// with a port). A "premium" tier also makes the account a member. The game thread runs the stand-in's frames of about
// 5 ms, or, given <frames a second>, frames at that fixed rate as the editor's frame limiter runs them (120 in front,
// 3 in the background). Prints
//   SECONDS <t>  TRANSFER_SECONDS <t>  BASELINE_RSS_KIB <k>  PEAK_RSS_KIB <k>  PEAK_ABOVE_BASELINE_KIB <k>
//   LONGEST_FRAME_MS <ms>  LONGEST_FRAME_WORK_MS <ms>  LONGEST_RANGE_WRITE_MS <ms>  STATE <name>  FILE <path>
// (TRANSFER_SECONDS: from Enqueue until the last range was in the part file and the verification began; the longest
// frame is the longest time from one frame's start to the next's during the transfer, and its work the longest time a
// frame of the transfer spent running; the longest range write is the manager's own, on its worker)
// one per line, and exits 0 only when the job completed with a file of <size> bytes.
//
// Tools/bench/download/run.sh builds this program and compares it with curl and openssl.

#include "CoreMinimal.h"
#include "BenchMemory.h"
#include "HAL/FileManager.h"
#include "HttpModule.h"
#include "Download/KolvexDownloadJob.h"
#include "Download/KolvexDownloadManager.h"
#include "Service/KolvexInstallTicket.h"
#include "Modules/ModuleManager.h"
#include "Standin/StandinFrame.h"
#include "Standin/StandinProcess.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{
	int Run(const FString& Url, int64 Size, const FString& Sha256, const FString& Tier, const FString& Folder)
	{
		FKolvexInstallTicket Ticket;
		Ticket.Url = Url;
		Ticket.Tier = Tier;
		Ticket.Size = Size;
		Ticket.Sha256 = Sha256.ToLower();
		Ticket.Filename = TEXT("bench.bin");
		Ticket.Title = TEXT("Bench");
		Ticket.Version = TEXT("1");

		FKolvexTicketProvider Provider = [Ticket](const FString&, const FString&)
		{
			FKolvexTicketResult Result;
			Result.bOk = true;
			Result.Ticket = Ticket;
			return MakeFulfilledPromise<FKolvexTicketResult>(MoveTemp(Result)).GetFuture();
		};

		// The HTTP module and the manager are up before the baseline, as they are in a running editor.
		FHttpModule::Get();
		const TSharedRef<FKolvexDownloadManager, ESPMode::ThreadSafe> Manager =
			MakeShared<FKolvexDownloadManager, ESPMode::ThreadSafe>(Folder, MoveTemp(Provider));
		Manager->SetAccount(TEXT("bench"), Tier.Equals(TEXT("premium"), ESearchCase::IgnoreCase));

		bool bDone = false;
		FString Error;
		std::chrono::steady_clock::time_point TransferEnd;
		bool bTransferEnded = false;
		// The last report of the whole size comes from the last range's answer, right before the verification starts
		// (the tick's live reports may show the whole size a little earlier, while that range is still being written).
		Manager->OnJobProgress.AddLambda([&TransferEnd, &bTransferEnded, Size](FGuid, int64 Received, int64)
		{
			if (Received >= Size)
			{
				TransferEnd = std::chrono::steady_clock::now();
				bTransferEnded = true;
			}
		});
		Manager->OnJobCompleted.AddLambda([&bDone](FGuid, const FString&) { bDone = true; });
		Manager->OnJobFailed.AddLambda([&bDone, &Error](FGuid, const FString& Code)
		{
			bDone = true;
			Error = Code;
		});

		// Start-up does not count.
		BenchMemory::ResetPeak();
		const long BaselineKiB = BenchMemory::ReadStatusKiB("VmRSS");
		const auto Start = std::chrono::steady_clock::now();
		const FGuid Id = Manager->Enqueue(TEXT("bench"), FString());
		// A paused job (repeated network failures) never completes or fails: give up after an hour. The frames are
		// timed here: an editor frame that waits for the disk or the network is what a user feels.
		const auto GiveUp = Start + std::chrono::hours(1);
		double LongestFrame = 0.0;
		double LongestFrameWork = 0.0;
		std::chrono::steady_clock::time_point PreviousFrameStart;
		bool bFirstFrame = true;
		for (;;)
		{
			const FKolvexDownloadJob* Job = Manager->FindJob(Id);
			if (bDone || Job == nullptr || Job->State == EKolvexDownloadState::Paused || std::chrono::steady_clock::now() >= GiveUp)
			{
				break;
			}
			const auto FrameStart = std::chrono::steady_clock::now();
			const bool bDuringTransfer = !bTransferEnded;
			if (!bFirstFrame && bDuringTransfer)
			{
				LongestFrame = FMath::Max(LongestFrame, std::chrono::duration<double>(FrameStart - PreviousFrameStart).count());
			}
			bFirstFrame = false;
			PreviousFrameStart = FrameStart;
			StandinFrame::RunOneFrame();
			if (bDuringTransfer)
			{
				LongestFrameWork = FMath::Max(LongestFrameWork, std::chrono::duration<double>(std::chrono::steady_clock::now() - FrameStart).count());
			}
			StandinFrame::SleepRestOfFrame();
		}
		const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
		const double TransferSeconds = bTransferEnded ? std::chrono::duration<double>(TransferEnd - Start).count() : Seconds;
		const long PeakKiB = BenchMemory::ReadStatusKiB("VmHWM");

		const FKolvexDownloadJob* Job = Manager->FindJob(Id);
		const EKolvexDownloadState State = Job != nullptr ? Job->State : EKolvexDownloadState::Failed;
		const FString File = Job != nullptr ? Job->File : FString();
		const int64 FileSize = File.IsEmpty() ? -1 : IFileManager::Get().FileSize(*File);

		std::printf("SECONDS %.4f\nTRANSFER_SECONDS %.4f\nBASELINE_RSS_KIB %ld\nPEAK_RSS_KIB %ld\nPEAK_ABOVE_BASELINE_KIB %ld\n"
			"LONGEST_FRAME_MS %.1f\nLONGEST_FRAME_WORK_MS %.1f\nLONGEST_RANGE_WRITE_MS %.1f\nSTATE %s\nFILE %s\n",
			Seconds, TransferSeconds, BaselineKiB, PeakKiB, PeakKiB - BaselineKiB, LongestFrame * 1000.0, LongestFrameWork * 1000.0,
			Manager->GetLongestRangeWriteSeconds() * 1000.0, TCHAR_TO_UTF8(GetDownloadStateName(State)), TCHAR_TO_UTF8(*File));
		if (!Error.IsEmpty() || (Job != nullptr && !Job->Error.IsEmpty()))
		{
			std::printf("ERROR %s\n", TCHAR_TO_UTF8(Error.IsEmpty() ? *Job->Error : *Error));
		}
		std::fflush(stdout);
		return State == EKolvexDownloadState::Completed && FileSize == Size ? 0 : 1;
	}
}

int main(int ArgC, char** ArgV)
{
	StandinProcess::Initialize(ArgC, ArgV);
	int Result = 2;
	if (ArgC == 6 || ArgC == 7)
	{
		StandinFrame::SetFixedFrameRate(ArgC == 7 ? std::atof(ArgV[6]) : 0.0);
		Result = Run(UTF8_TO_TCHAR(ArgV[1]), std::atoll(ArgV[2]), UTF8_TO_TCHAR(ArgV[3]), UTF8_TO_TCHAR(ArgV[4]),
			UTF8_TO_TCHAR(ArgV[5]));
		FModuleManager::Get().UnloadModule(TEXT("HTTP"));
	}
	else
	{
		std::fprintf(stderr, "usage: %s <url> <size> <sha256> <tier> <download folder> [<frames a second>]\n", ArgV[0]);
	}
	StandinProcess::Shutdown();
	return Result;
}
