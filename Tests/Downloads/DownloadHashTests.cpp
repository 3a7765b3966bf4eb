// The running SHA-256 of a download: taken while the ranges arrive, so the verification does not read the finished
// file again; taken from the disk for the bytes a job already held; started again whenever the part file starts over;
// and the range writes on their worker, with a pause or cancel arriving while one is under way or while an answer waits
// for the hash of the range before it.

#include "DownloadTestSupport.h"

#include "Download/KolvexPartFileWork.h"
#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFilemanager.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Platform/KolvexCrypto.h"
#include "Standin/StandinFileWatch.h"
#include "Standin/StandinFrame.h"
#include "Tests/KolvexFakeServer.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace
{
	constexpr int64 MiB = 1048576;

	/**
	 * Holds the first write to a part file on its worker until released, and tells when it is held. The hook keeps
	 * its state alive itself, so a writer that calls it late never meets a gate that is gone.
	 */
	class FWriteGate
	{
	public:
		FWriteGate()
		{
			const std::shared_ptr<FState> Shared = State;
			StandinFileWatch::SetBeforeWrite([Shared](const FString& Path)
			{
				if (!Path.EndsWith(TEXT(".part")) || Shared->bUsed.exchange(true))
				{
					return;
				}
				std::unique_lock<std::mutex> Lock(Shared->Mutex);
				Shared->bHolding = true;
				Shared->Changed.wait(Lock, [&Shared]() { return Shared->bReleased; });
			});
		}

		~FWriteGate()
		{
			Release();
			StandinFileWatch::SetBeforeWrite(nullptr);
		}

		bool IsHolding() const
		{
			std::lock_guard<std::mutex> Lock(State->Mutex);
			return State->bHolding;
		}

		void Release()
		{
			std::lock_guard<std::mutex> Lock(State->Mutex);
			State->bReleased = true;
			State->Changed.notify_all();
		}

	private:
		struct FState
		{
			std::atomic<bool> bUsed{false};
			std::mutex Mutex;
			std::condition_variable Changed;
			bool bHolding = false;
			bool bReleased = false;
		};
		std::shared_ptr<FState> State = std::make_shared<FState>();
	};

	/**
	 * Holds the worker that adds the range starting at HoldAt to the running hash until released (once: a range hashed
	 * again after a restart goes through), and notes the first byte of every answer that waits for a hash. The part
	 * file's step hook is a plain function, so what it shares with the test lives as long as the process.
	 */
	class FHashGate
	{
	public:
		explicit FHashGate(int64 HoldAt)
		{
			FState& Shared = State();
			{
				std::lock_guard<std::mutex> Lock(Shared.Mutex);
				Shared.HoldAt = HoldAt;
				Shared.bHolding = false;
				Shared.bReleased = false;
				Shared.WaitingAnswers.clear();
			}
			KolvexPartFileWork::SetPartFileStepHook(&OnStep);
		}

		~FHashGate()
		{
			Release();
			KolvexPartFileWork::SetPartFileStepHook(nullptr);
		}

		bool IsHolding() const
		{
			std::lock_guard<std::mutex> Lock(State().Mutex);
			return State().bHolding && !State().bReleased;
		}

		bool HasWaitingAnswer(int64 RangeStart) const
		{
			std::lock_guard<std::mutex> Lock(State().Mutex);
			const std::vector<int64>& Waiting = State().WaitingAnswers;
			return std::find(Waiting.begin(), Waiting.end(), RangeStart) != Waiting.end();
		}

		void Release()
		{
			std::lock_guard<std::mutex> Lock(State().Mutex);
			State().bReleased = true;
			State().Changed.notify_all();
		}

	private:
		struct FState
		{
			std::mutex Mutex;
			std::condition_variable Changed;
			int64 HoldAt = -1;
			bool bHolding = false;
			bool bReleased = false;
			std::vector<int64> WaitingAnswers;
		};

		static FState& State()
		{
			static FState Shared;
			return Shared;
		}

		static void OnStep(const TCHAR* Step, const FString& PartPath, int64 RangeStart)
		{
			FState& Shared = State();
			std::unique_lock<std::mutex> Lock(Shared.Mutex);
			if (FString(Step) == TEXT("AnswerWaits"))
			{
				Shared.WaitingAnswers.push_back(RangeStart);
				return;
			}
			if (RangeStart != Shared.HoldAt || Shared.bHolding)
			{
				return;
			}
			Shared.bHolding = true;
			Shared.Changed.wait(Lock, [&Shared]() { return Shared.bReleased; });
		}
	};
}

class FRunningHashDownloadTest : public FDownloadTest
{
protected:
	virtual void SetUp() override
	{
		FDownloadTest::SetUp();
		Fake = MakeShared<FKolvexFakeServer>();
		ASSERT_NE(Fake->Port, 0u);
		Desk->Answer = [this]()
		{
			FKolvexTicketResult Result = MintFakeTicket(*Fake, TEXT("free"));
			if (!bTicketHash)
			{
				Result.Ticket.Sha256.Reset();
			}
			return Result;
		};
		BindRecorders();
		StandinFileWatch::StartCountingReads();
	}

	virtual void TearDown() override
	{
		StandinFileWatch::StopCountingReads();
		FDownloadTest::TearDown();
		Fake.Reset();
	}

	void BindRecorders()
	{
		Manager->OnJobCompleted.AddLambda([this](FGuid, const FString& File) { Completed.Add(File); });
		Manager->OnJobFailed.AddLambda([this](FGuid, const FString& Code) { Failures.Add(Code); });
	}

	/** A payload of Size bytes, and the hash that tickets give for it. */
	void SetPayload(int64 Size)
	{
		Fake->Payload.SetNum(static_cast<int32>(Size));
		for (int64 Index = 0; Index < Size; ++Index)
		{
			Fake->Payload[Index] = static_cast<uint8>((Index * 151) >> 5);
		}
		Fake->PayloadSha256 = KolvexCrypto::Sha256Hex(Fake->Payload);
	}

	/**
	 * Pauses the job from the progress event that follows its first range, so the part file then holds exactly its
	 * first MiB. The tick's live reports of the range still in flight do not count: a pause then would drop the range.
	 */
	void PauseAfterFirstRange(const FGuid* Id)
	{
		Manager->OnJobProgress.AddLambda([this, Id, bArmed = true](FGuid JobId, int64, int64) mutable
		{
			const FKolvexDownloadJob* Job = Manager->FindJob(JobId);
			if (bArmed && JobId == *Id && Job != nullptr && Job->Received >= MiB)
			{
				bArmed = false;
				Manager->Pause(JobId);
			}
		});
	}

	/** Bytes read back from a completed job's file: the part file it was, renamed, keeps its count. */
	int64 BytesReadBack(const FGuid& Id) const
	{
		return StandinFileWatch::BytesReadFrom(JobOf(Id).File);
	}

	TSharedPtr<FKolvexFakeServer> Fake;
	bool bTicketHash = true;
	TArray<FString> Completed;
	TArray<FString> Failures;
};

TEST_F(FRunningHashDownloadTest, VerificationUsesTheHashTakenWhileTheRangesArrived)
{
	// The byte at 2 MiB + 5 travels in the third range. The ticket always names the hash of the true payload.
	const struct
	{
		const char* Name;
		int32 ChangedDeliveries;
		EKolvexDownloadState End;
		int32 Requests;
	} Cases[] = {
		{"whole download", 0, EKolvexDownloadState::Completed, 4},
		// The second download is clean: it passes only if its hash started again from byte 0.
		{"changed byte in the first download only", 1, EKolvexDownloadState::Completed, 8},
		{"changed byte in both downloads", 2, EKolvexDownloadState::Failed, 8},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		SetPayload(3 * MiB + 4321);
		const TArray<uint8> TruePayload = Fake->Payload;
		Fake->Payload[2 * MiB + 5] ^= Case.ChangedDeliveries > 0 ? 0x40 : 0;
		Fake->DownloadRequests = 0;
		Completed.Reset();
		Failures.Reset();
		StandinFileWatch::StartCountingReads();

		FGuid Id;
		int32 WholeDeliveries = 0;
		const FDelegateHandle Restorer = Manager->OnJobProgress.AddLambda([this, &Case, &Id, &WholeDeliveries, &TruePayload](FGuid JobId, int64 Received, int64 Size)
		{
			if (JobId == Id && Received == Size && ++WholeDeliveries >= Case.ChangedDeliveries)
			{
				Fake->Payload = TruePayload;
			}
		});
		Id = Manager->Enqueue(TEXT("pack"), FString());
		ASSERT_EQ(RunToRest(Id), Case.End);
		Manager->OnJobProgress.Remove(Restorer);
		EXPECT_EQ(Fake->DownloadRequests, Case.Requests);

		if (Case.End == EKolvexDownloadState::Completed)
		{
			EXPECT_EQ(BytesReadBack(Id), 0) << "the finished file was not read again";
			EXPECT_EQ(ReadBytes(JobOf(Id).File), TruePayload);
			EXPECT_EQ(Completed.Num(), 1);
			continue;
		}
		EXPECT_EQ(ToStd(JobOf(Id).Error), "corrupt");
		ASSERT_EQ(Failures.Num(), 1);
		EXPECT_EQ(ToStd(Failures[0]), "corrupt");
		EXPECT_FALSE(FileExists(Manager->GetPartPath(Id)));
		EXPECT_EQ(Completed.Num(), 0);
	}
}

TEST_F(FRunningHashDownloadTest, ResumedJobHashesFromTheDiskOnlyWhatItsPartFileHeld)
{
	const struct
	{
		const char* Name;
		bool bRestartEditor;
		int64 CutPartFileTo;
		int64 NewSize;
		bool bTicketHash;
		int64 BytesRead;
	} Cases[] = {
		// The running hash outlives a pause.
		{"paused and resumed", false, -1, 0, true, 0},
		// A new editor knows no running hash: the first MiB is read once, before the first range is asked for.
		{"editor restarted", true, -1, 0, true, MiB},
		// Received falls below what was hashed: the hash is taken again from what the file still holds.
		{"part file cut short while paused", false, 300000, 0, true, 300000},
		// The part file starts over from byte 0: nothing of the old hash, nothing to read.
		{"editor restarted, the file changed its size", true, -1, 2000000, true, 0},
		// No expected hash, nothing hashed at all.
		{"editor restarted, ticket without a hash", true, -1, 0, false, 0},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		SetPayload(3 * MiB + 4321);
		bTicketHash = true;
		StandinFileWatch::StartCountingReads();
		FGuid Id;
		PauseAfterFirstRange(&Id);
		Id = Manager->Enqueue(TEXT("pack"), FString());
		ASSERT_EQ(RunToRest(Id), EKolvexDownloadState::Paused);
		ASSERT_EQ(JobOf(Id).Received, MiB);

		if (Case.bRestartEditor)
		{
			RecreateManager();
			BindRecorders();
			ASSERT_EQ(Manager->LoadJobs(), 1);
		}
		if (Case.CutPartFileTo >= 0)
		{
			TUniquePtr<IFileHandle> Handle(FPlatformFileManager::Get().GetPlatformFile().OpenWrite(*Manager->GetPartPath(Id), true, false));
			ASSERT_TRUE(Handle.IsValid() && Handle->Truncate(Case.CutPartFileTo));
		}
		if (Case.NewSize > 0)
		{
			SetPayload(Case.NewSize);
		}
		bTicketHash = Case.bTicketHash;

		Manager->Resume(Id);
		ASSERT_EQ(RunToRest(Id), EKolvexDownloadState::Completed);
		EXPECT_EQ(BytesReadBack(Id), Case.BytesRead);
		EXPECT_EQ(ReadBytes(JobOf(Id).File), Fake->Payload);
		EXPECT_EQ(ToStd(JobOf(Id).Sha256), Case.bTicketHash ? ToStd(Fake->PayloadSha256) : "");
		RecreateManager();
		BindRecorders();
	}
}

TEST_F(FRunningHashDownloadTest, PauseOrCancelWhileARangeIsWrittenWaitsForTheWrite)
{
	enum class EAction : uint8
	{
		Pause,
		Cancel,
		/** Cancel, and the editor closes before the write reports back: the worker deletes the part file itself. */
		CancelThenClose,
	};
	for (const EAction Action : {EAction::Pause, EAction::Cancel, EAction::CancelThenClose})
	{
		SCOPED_TRACE(static_cast<int32>(Action));
		const bool bCancel = Action != EAction::Pause;
		SetPayload(3 * MiB + 4321);
		Fake->DownloadRequests = 0;
		Completed.Reset();
		Failures.Reset();
		TArray<int64> Progress;
		FGuid Id;
		Manager->OnJobProgress.AddLambda([&Progress, &Id](FGuid JobId, int64 Received, int64)
		{
			if (JobId == Id)
			{
				Progress.Add(Received);
			}
		});
		FWriteGate Gate;
		Id = Manager->Enqueue(TEXT("pack"), FString());
		ASSERT_TRUE(RunUntil([&Gate]() { return Gate.IsHolding(); }));

		// The body of the first range is on its way to the disk. The job keeps its slot meanwhile.
		const FGuid Other = Manager->Enqueue(TEXT("other"), FString());
		if (bCancel)
		{
			Manager->Cancel(Id);
		}
		else
		{
			Manager->Pause(Id);
		}
		StandinFrame::RunUntil([]() { return false; }, 0.1);
		EXPECT_EQ(StateOf(Other), EKolvexDownloadState::Queued) << "the slot stays taken while the write runs";
		EXPECT_EQ(StateOf(Id), bCancel ? EKolvexDownloadState::Cancelled : EKolvexDownloadState::Paused);
		if (bCancel)
		{
			EXPECT_TRUE(FileExists(Manager->GetPartPath(Id))) << "not deleted under the worker's open file";
			EXPECT_FALSE(FileExists(Manager->GetRecordPath(Id)));
		}
		if (Action == EAction::CancelThenClose)
		{
			const FString PartPath = Manager->GetPartPath(Id);
			RecreateManager();
			BindRecorders();
			Gate.Release();
			RunUntilWorkersIdle();
			EXPECT_FALSE(FileExists(PartPath));
			continue;
		}

		Gate.Release();
		ASSERT_TRUE(RunUntil([this, Other]() { return StateOf(Other) != EKolvexDownloadState::Queued; }));
		RunUntilWorkersIdle();
		if (bCancel)
		{
			EXPECT_FALSE(FileExists(Manager->GetPartPath(Id)));
			EXPECT_FALSE(FileExists(Manager->GetRecordPath(Id)));
			EXPECT_EQ(StateOf(Id), EKolvexDownloadState::Cancelled);
		}
		else
		{
			// The range was written whole and counts.
			EXPECT_EQ(JobOf(Id).Received, MiB);
			EXPECT_EQ(IFileManager::Get().FileSize(*Manager->GetPartPath(Id)), MiB);
			ASSERT_FALSE(Progress.IsEmpty());
			EXPECT_EQ(Progress.Last(), MiB);
		}
		ASSERT_EQ(RunToRest(Other), EKolvexDownloadState::Completed);
		EXPECT_EQ(Fake->DownloadRequests, 5) << "no further range of the stopped job before the other's four";
		if (!bCancel)
		{
			Manager->Resume(Id);
			ASSERT_EQ(RunToRest(Id), EKolvexDownloadState::Completed);
			EXPECT_EQ(ReadBytes(JobOf(Id).File), Fake->Payload);
		}
		EXPECT_TRUE(Failures.IsEmpty());
		RecreateManager();
		BindRecorders();
	}
}

// A cancelled job's part file goes off the game thread, with its record, and someone reading it is waited for.
TEST_F(FRunningHashDownloadTest, CancelDeletesThePartFileOffTheGameThreadWaitingForAReader)
{
	SetPayload(3 * MiB);
	FGuid Id;
	PauseAfterFirstRange(&Id);
	Id = Manager->Enqueue(TEXT("pack"), FString());
	ASSERT_EQ(RunToRest(Id), EKolvexDownloadState::Paused);
	RunUntilWorkersIdle();
	const FString PartPath = Manager->GetPartPath(Id);
	ASSERT_EQ(IFileManager::Get().FileSize(*PartPath), MiB);

	// A virus scanner has the part file open, without delete sharing, for half a second.
	TUniquePtr<IFileHandle> Reader(FPlatformFileManager::Get().GetPlatformFile().OpenRead(*PartPath));
	ASSERT_TRUE(Reader.IsValid());
	const double Start = FPlatformTime::Seconds();
	Manager->Cancel(Id);
	EXPECT_LT(FPlatformTime::Seconds() - Start, 0.2) << "the cancel does not wait for the disk";
	EXPECT_TRUE(IFileManager::Get().FileExists(*PartPath)) << "not deleted while the reader has it";
	FPlatformProcess::Sleep(0.5f);
	Reader.Reset();
	Manager->FlushSaves();
	EXPECT_FALSE(IFileManager::Get().FileExists(*PartPath)) << "gone once the reader let go";
	EXPECT_FALSE(IFileManager::Get().FileExists(*Manager->GetRecordPath(Id)));
}

TEST_F(FRunningHashDownloadTest, WholeDownloadAtTheEditorsFrameRates)
{
	// The engine's frame limiter: game-thread tasks (a range's write and hash reports) wait for the next frame instead
	// of waking the game thread, so both reports of a range may arrive in one frame, after the next range was asked for.
	for (const double FramesPerSecond : {120.0, 3.0})
	{
		SCOPED_TRACE(FramesPerSecond);
		SetPayload(3 * MiB + 4321);
		Fake->DownloadRequests = 0;
		Completed.Reset();
		StandinFileWatch::StartCountingReads();
		StandinFrame::SetFixedFrameRate(FramesPerSecond);
		const FGuid Id = Manager->Enqueue(TEXT("pack"), FString());
		const EKolvexDownloadState End = RunToRest(Id, 60.0);
		StandinFrame::SetFixedFrameRate(0.0);
		ASSERT_EQ(End, EKolvexDownloadState::Completed);
		EXPECT_EQ(Fake->DownloadRequests, 4);
		EXPECT_EQ(BytesReadBack(Id), 0) << "verified by the running hash";
		EXPECT_EQ(ReadBytes(JobOf(Id).File), Fake->Payload);
		EXPECT_EQ(Completed.Num(), 1);
	}
}

TEST_F(FRunningHashDownloadTest, AnswerThatArrivesWhileTheHashIsHeldWaitsForIt)
{
	enum class EWhileItWaits : uint8
	{
		Nothing,
		Pause,
		Cancel,
		/** The waiting answer refuses the ticket, and the next ticket names a file of another size. */
		NewFileSize,
	};
	const struct
	{
		const char* Name;
		EWhileItWaits Action;
		/** The range whose hash is held; the answer to the range after it waits. */
		int64 HoldAt;
		int32 Requests;
	} Cases[] = {
		{"written in order after the hash", EWhileItWaits::Nothing, 0, 4},
		{"paused while it waits", EWhileItWaits::Pause, 0, 4},
		// Two ranges of this job, then the four of the next one, which gets the slot.
		{"cancelled while it waits", EWhileItWaits::Cancel, 0, 6},
		// Three ranges of the old file (the third refused), then the three of the new one: a hash carried over from
		// the old file would fail the check and fetch the new one twice.
		{"restarted from byte 0 after it waited", EWhileItWaits::NewFileSize, MiB, 6},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		SetPayload(3 * MiB + 4321);
		Fake->UsesPerTicket = Case.Action == EWhileItWaits::NewFileSize ? 2 : 1000;
		Fake->DownloadRequests = 0;
		Completed.Reset();
		Failures.Reset();
		StandinFileWatch::StartCountingReads();
		FHashGate Gate(Case.HoldAt);
		const FGuid Id = Manager->Enqueue(TEXT("pack"), FString());
		const FString PartPath = Manager->GetPartPath(Id);
		const int64 WaitingAt = Case.HoldAt + MiB;
		ASSERT_TRUE(RunUntil([&Gate]() { return Gate.IsHolding(); }, 10.0));
		ASSERT_TRUE(RunUntil([&Gate, WaitingAt]() { return Gate.HasWaitingAnswer(WaitingAt); }, 10.0));

		// The range before it is on the disk and counted; the waiting answer is not written before its hash is done.
		EXPECT_EQ(JobOf(Id).Received, WaitingAt);
		EXPECT_EQ(IFileManager::Get().FileSize(*PartPath), WaitingAt);
		switch (Case.Action)
		{
		case EWhileItWaits::Pause:
			Manager->Pause(Id);
			break;
		case EWhileItWaits::Cancel:
			Manager->Cancel(Id);
			EXPECT_FALSE(FileExists(Manager->GetRecordPath(Id)));
			break;
		case EWhileItWaits::NewFileSize:
			SetPayload(2 * MiB + 777);
			Fake->UsesPerTicket = 1000;
			break;
		case EWhileItWaits::Nothing:
			break;
		}
		StandinFrame::RunUntil([]() { return false; }, 0.05);
		EXPECT_TRUE(Gate.IsHolding());
		Gate.Release();

		if (Case.Action == EWhileItWaits::Cancel)
		{
			RunUntilWorkersIdle();
			EXPECT_FALSE(FileExists(PartPath));
			EXPECT_FALSE(FileExists(Manager->GetRecordPath(Id)));
			EXPECT_EQ(StateOf(Id), EKolvexDownloadState::Cancelled);
			// The slot is let go: the next job runs to its end.
			const FGuid Other = Manager->Enqueue(TEXT("other"), FString());
			ASSERT_EQ(RunToRest(Other), EKolvexDownloadState::Completed);
			EXPECT_FALSE(FileExists(PartPath));
		}
		else if (Case.Action == EWhileItWaits::Pause)
		{
			// The pause takes effect once the waiting range is written behind the hash: it counts, and nothing more
			// is asked for.
			ASSERT_TRUE(RunUntil([this, Id]() { return JobOf(Id).Received == 2 * MiB; }, 10.0));
			RunUntilWorkersIdle();
			EXPECT_EQ(StateOf(Id), EKolvexDownloadState::Paused);
			EXPECT_EQ(JobOf(Id).Received, 2 * MiB);
			EXPECT_EQ(IFileManager::Get().FileSize(*PartPath), 2 * MiB);
			EXPECT_EQ(Fake->DownloadRequests, 2);
			Manager->Resume(Id);
		}
		if (Case.Action != EWhileItWaits::Cancel)
		{
			ASSERT_EQ(RunToRest(Id), EKolvexDownloadState::Completed);
			EXPECT_EQ(BytesReadBack(Id), 0) << "verified by the running hash";
			EXPECT_EQ(ReadBytes(JobOf(Id).File), Fake->Payload);
			EXPECT_EQ(ToStd(JobOf(Id).Sha256), ToStd(Fake->PayloadSha256));
			EXPECT_EQ(Completed.Num(), 1);
		}
		EXPECT_EQ(Fake->DownloadRequests, Case.Requests);
		EXPECT_TRUE(Failures.IsEmpty());
		RecreateManager();
		BindRecorders();
	}
}
