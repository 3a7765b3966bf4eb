#include "DownloadTestSupport.h"

#include "Async/Async.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Misc/QueuedThreadPool.h"
#include "Standin/StandinFrame.h"
#include "Standin/StandinTime.h"
#include "Tests/KolvexFakeServer.h"

#include <condition_variable>
#include <mutex>

namespace
{
	int32 GNextTicket = 1;
}

bool FTicketDesk::ReleaseOne()
{
	if (Pending.Num() == 0)
	{
		return false;
	}
	const TSharedPtr<TPromise<FKolvexTicketResult>> Promise = Pending[0];
	Pending.RemoveAt(0);
	Promise->SetValue(Answer ? Answer() : FKolvexTicketResult());
	return true;
}

FKolvexTicketProvider MakeProvider(const TSharedRef<FTicketDesk>& Desk)
{
	const TWeakPtr<FTicketDesk> WeakDesk = Desk;
	return [WeakDesk](const FString& Slug, const FString& DeviceId)
	{
		const TSharedPtr<FTicketDesk> Pinned = WeakDesk.Pin();
		if (!Pinned.IsValid())
		{
			return MakeFulfilledPromise<FKolvexTicketResult>().GetFuture();
		}
		++Pinned->Calls;
		Pinned->Slugs.Add(Slug);
		Pinned->DeviceIds.Add(DeviceId);
		if (Pinned->bDefer)
		{
			const TSharedPtr<TPromise<FKolvexTicketResult>> Promise = MakeShared<TPromise<FKolvexTicketResult>>();
			Pinned->Pending.Add(Promise);
			return Promise->GetFuture();
		}
		return MakeFulfilledPromise<FKolvexTicketResult>(Pinned->Answer ? Pinned->Answer() : FKolvexTicketResult()).GetFuture();
	};
}

FKolvexTicketResult MintFakeTicket(FKolvexFakeServer& Fake, const FString& Tier)
{
	const FString Token = FString::Printf(TEXT("tk-dl-%d"), GNextTicket++);
	Fake.TicketUsesLeft.Add(Token, Fake.UsesPerTicket);
	++Fake.TicketRequests;

	FKolvexTicketResult Result;
	Result.bOk = true;
	Result.Ticket.Url = Fake.BaseUrl() + TEXT("/d/") + Token;
	Result.Ticket.Tier = Tier;
	Result.Ticket.Size = Fake.Payload.Num();
	Result.Ticket.Sha256 = Fake.TicketSha256.IsEmpty() ? Fake.PayloadSha256 : Fake.TicketSha256;
	Result.Ticket.Filename = TEXT("pack.zip");
	Result.Ticket.Title = TEXT("Pack");
	Result.Ticket.Version = TEXT("2026-10-01T00:00:00Z");
	return Result;
}

FKolvexTicketResult RefusedTicket(const FString& Code)
{
	FKolvexTicketResult Result;
	Result.Error = Code;
	return Result;
}

TArray<uint8> ReadBytes(const FString& Path)
{
	TArray<uint8> Bytes;
	FFileHelper::LoadFileToArray(Bytes, *Path);
	return Bytes;
}

void WriteText(const FString& Path, const FString& Text)
{
	ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, *Path, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM));
}

void FDownloadTest::SetUp()
{
	DownloadDir = FPaths::ConvertRelativePathToFull(FString(FPlatformProcess::BaseDir()) / TEXT("DownloadTestData") / FGuid::NewGuid().ToString());
	RecreateManager();
}

void FDownloadTest::TearDown()
{
	Manager.Reset();
	// Tickets still held back by the desk are answered now; the manager is gone, so nothing comes of them.
	while (Desk->ReleaseOne())
	{
	}
	IFileManager::Get().DeleteDirectory(*DownloadDir, false, true);
}

void FDownloadTest::RecreateManager(bool bMember)
{
	Manager.Reset();
	Manager = MakeShared<FKolvexDownloadManager, ESPMode::ThreadSafe>(DownloadDir, MakeProvider(Desk));
	Manager->SetAccount(TEXT("acct-1"), bMember);
}

bool FDownloadTest::RunUntil(TFunction<bool()> Condition, double TimeoutSeconds)
{
	const bool bHeld = StandinFrame::RunUntil([&Condition]() { return Condition(); }, TimeoutSeconds);
	EXPECT_TRUE(bHeld) << "condition not reached within " << TimeoutSeconds << " s";
	return bHeld;
}

void FDownloadTest::RunUntilWorkersIdle()
{
	struct FBarrier
	{
		std::mutex Mutex;
		std::condition_variable Changed;
		int32 Arrived = 0;
		int32 Left = 0;
	};
	const TSharedRef<FBarrier, ESPMode::ThreadSafe> Barrier = MakeShared<FBarrier, ESPMode::ThreadSafe>();
	const int32 Workers = GThreadPool->GetNumThreads();
	for (int32 Index = 0; Index < Workers; ++Index)
	{
		Async(EAsyncExecution::ThreadPool, [Barrier, Workers]()
		{
			std::unique_lock<std::mutex> Lock(Barrier->Mutex);
			++Barrier->Arrived;
			Barrier->Changed.notify_all();
			Barrier->Changed.wait(Lock, [&Barrier, Workers]() { return Barrier->Arrived == Workers; });
			++Barrier->Left;
			Barrier->Changed.notify_all();
		});
	}
	{
		std::unique_lock<std::mutex> Lock(Barrier->Mutex);
		Barrier->Changed.wait(Lock, [&Barrier, Workers]() { return Barrier->Left == Workers; });
	}
	StandinFrame::RunOneFrame();
}

EKolvexDownloadState FDownloadTest::RunToRest(const FGuid& Id, double TimeoutSeconds)
{
	RunUntil([this, Id]()
	{
		const EKolvexDownloadState State = StateOf(Id);
		if (State == EKolvexDownloadState::Queued)
		{
			// Waiting for its back-off: let the clocks jump past it.
			StandinTime::AddOffsetSeconds(9.0);
		}
		return State != EKolvexDownloadState::Queued && State != EKolvexDownloadState::Downloading;
	}, TimeoutSeconds);
	return StateOf(Id);
}

EKolvexDownloadState FDownloadTest::StateOf(const FGuid& Id) const
{
	const FKolvexDownloadJob* Job = Manager->FindJob(Id);
	return Job ? Job->State : EKolvexDownloadState::Failed;
}

FKolvexDownloadJob FDownloadTest::JobOf(const FGuid& Id) const
{
	const FKolvexDownloadJob* Job = Manager->FindJob(Id);
	return Job ? *Job : FKolvexDownloadJob();
}

int32 FDownloadTest::CountIn(EKolvexDownloadState State) const
{
	int32 Count = 0;
	for (const FKolvexDownloadJob& Job : Manager->Snapshot())
	{
		Count += Job.State == State ? 1 : 0;
	}
	return Count;
}

bool FDownloadTest::FileExists(const FString& Path) const
{
	if (Manager.IsValid())
	{
		Manager->FlushSaves();
	}
	return IFileManager::Get().FileExists(*Path);
}
