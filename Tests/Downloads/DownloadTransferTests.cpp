// The ranged transfer against the fake service: ranges by tier, pause and resume, a restart of the manager, ticket
// rejections, verification, free space, unwritable part files and the controls during verification.

#include "DownloadTestSupport.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformFilemanager.h"
#include "Misc/FileHelper.h"
#include "Misc/ScopeExit.h"
#include "Platform/KolvexCrypto.h"
#include "Standin/StandinDiskSpace.h"
#include "Standin/StandinFrame.h"
#include "Tests/KolvexFakeServer.h"

#include <unistd.h>

namespace
{
	constexpr int64 MiB = 1048576;

	std::vector<std::string> AsVector(const TArray<FString>& Texts)
	{
		std::vector<std::string> Result;
		for (const FString& Text : Texts)
		{
			Result.push_back(::ToStd(Text));
		}
		return Result;
	}
}

class FFakeDownloadTest : public FDownloadTest
{
protected:
	virtual void SetUp() override
	{
		FDownloadTest::SetUp();
		Fake = MakeShared<FKolvexFakeServer>();
		ASSERT_NE(Fake->Port, 0u);
		Desk->Answer = [this]() { return MintFakeTicket(*Fake, Tier); };
		BindRecorders();
	}

	virtual void TearDown() override
	{
		FDownloadTest::TearDown();
		Fake.Reset();
	}

	void BindRecorders()
	{
		Manager->OnJobProgress.AddLambda([this](FGuid Id, int64 Received, int64 Size) { Progress.Add(Received); });
		Manager->OnJobCompleted.AddLambda([this](FGuid Id, const FString& File) { Completed.Add(File); });
		Manager->OnJobFailed.AddLambda([this](FGuid Id, const FString& Code) { Failures.Add(Code); });
	}

	/**
	 * A new manager over the folder, as after an editor restart. A range that the old manager had just sent may still
	 * reach the fake afterwards; it is given time to land so that it is not taken for the new manager's first.
	 */
	void Restart()
	{
		RecreateManager();
		BindRecorders();
		StandinFrame::RunUntil([]() { return false; }, 0.3);
	}

	/** The finished file holds exactly the fake's payload. */
	bool MatchesPayload(const FGuid& Id) const
	{
		return ReadBytes(JobOf(Id).File) == Fake->Payload;
	}

	void SetPayloadSize(int64 Size)
	{
		Fake->Payload.SetNum(static_cast<int32>(Size));
		for (int64 Index = 0; Index < Size; ++Index)
		{
			Fake->Payload[Index] = static_cast<uint8>((Index * 131) >> 3);
		}
		Fake->PayloadSha256 = KolvexCrypto::Sha256Hex(Fake->Payload);
	}

	FString Range(int64 First, int64 Last) const
	{
		return FString::Printf(TEXT("bytes=%lld-%lld"), First, Last);
	}

	TSharedPtr<FKolvexFakeServer> Fake;
	FString Tier = TEXT("free");
	TArray<int64> Progress;
	TArray<FString> Completed;
	TArray<FString> Failures;
};

TEST_F(FFakeDownloadTest, DownloadsInRangesVerifiesAndMoves)
{
	const FGuid Id = Manager->Enqueue(TEXT("pack"), FString());
	ASSERT_EQ(RunToRest(Id), EKolvexDownloadState::Completed);

	// The fake serves at most 1 MiB per answer, so each range asks again from where the last one ended.
	const int64 Size = Fake->Payload.Num();
	const TArray<FString> Expected = {Range(0, Size - 1), Range(MiB, Size - 1), Range(2 * MiB, Size - 1), Range(3 * MiB, Size - 1)};
	EXPECT_EQ(AsVector(Fake->DownloadRangeHeaders), AsVector(Expected));

	const FKolvexDownloadJob Job = JobOf(Id);
	EXPECT_EQ(ToStd(Job.File), ToStd(DownloadDir / Id.ToString() + TEXT("-pack.zip")));
	EXPECT_TRUE(MatchesPayload(Id));
	EXPECT_EQ(Job.Received, Size);
	EXPECT_EQ(ToStd(Job.ETag), "\"blob-1\"");
	EXPECT_EQ(ToStd(Job.Title), "Pack");
	EXPECT_FALSE(FileExists(Manager->GetPartPath(Id)));
	ASSERT_EQ(Completed.Num(), 1);
	EXPECT_EQ(ToStd(Completed[0]), ToStd(Job.File));
	EXPECT_EQ(Failures.Num(), 0);
	ASSERT_FALSE(Progress.IsEmpty());
	EXPECT_EQ(Progress.Last(), Size);
	for (int32 Index = 1; Index < Progress.Num(); ++Index)
	{
		EXPECT_LE(Progress[Index - 1], Progress[Index]) << "progress never goes back";
	}

	FString Record;
	Manager->FlushSaves();
	ASSERT_TRUE(FFileHelper::LoadFileToString(Record, *Manager->GetRecordPath(Id)));
	FString EscapedFile = Job.File;
	EscapedFile.ReplaceInline(TEXT("/"), TEXT("\\/"));
	EXPECT_TRUE(Record.Contains(TEXT("\"state\":\"completed\""), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Record.Contains(Job.File, ESearchCase::CaseSensitive) || Record.Contains(EscapedFile, ESearchCase::CaseSensitive)) << ToStd(Record);
}

// A read-only file of the finished file's name is replaced, though the engine's Move replaces no read-only file.
TEST_F(FFakeDownloadTest, FinishedFileReplacesAReadOnlyFileOfItsName)
{
	const FGuid Id = Manager->Enqueue(TEXT("pack"), FString());
	const FString Target = DownloadDir / Id.ToString() + TEXT("-pack.zip");
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("left from before"), *Target));
	ASSERT_TRUE(PlatformFile.SetReadOnly(*Target, true));

	ASSERT_EQ(RunToRest(Id), EKolvexDownloadState::Completed) << ToStd(JobOf(Id).Error);
	EXPECT_EQ(ToStd(JobOf(Id).File), ToStd(Target));
	EXPECT_TRUE(MatchesPayload(Id));
	EXPECT_FALSE(PlatformFile.IsReadOnly(*Target));
}

TEST_F(FFakeDownloadTest, RangeSizeFollowsTheTier)
{
	SetPayloadSize(20 * MiB);
	Fake->MaxBytesPerRequest = 16 * MiB;
	const struct
	{
		const TCHAR* Tier;
		TArray<FString> Ranges;
	} Cases[] = {
		{TEXT("free"), {Range(0, 8 * MiB - 1), Range(8 * MiB, 16 * MiB - 1), Range(16 * MiB, 20 * MiB - 1)}},
		{TEXT("Premium"), {Range(0, 16 * MiB - 1), Range(16 * MiB, 20 * MiB - 1)}},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(ToStd(Case.Tier));
		Tier = Case.Tier;
		Fake->DownloadRangeHeaders.Reset();
		const FGuid Id = Manager->Enqueue(TEXT("big"), FString());
		ASSERT_EQ(RunToRest(Id, 60.0), EKolvexDownloadState::Completed);
		EXPECT_EQ(AsVector(Fake->DownloadRangeHeaders), AsVector(Case.Ranges));
		EXPECT_TRUE(MatchesPayload(Id));
	}
}

TEST_F(FFakeDownloadTest, PauseAndResumeContinueFromThePartFileWithTheSameTicket)
{
	// Paused from inside the progress event that follows the first range: no further range may be asked for.
	bool bArmed = true;
	FGuid Id;
	Manager->OnJobProgress.AddLambda([this, &bArmed, &Id](FGuid JobId, int64 Received, int64 Size)
	{
		if (bArmed && JobId == Id && Received >= MiB)
		{
			bArmed = false;
			Manager->Pause(JobId);
			EXPECT_EQ(Manager->Snapshot()[0].State, EKolvexDownloadState::Paused);
		}
	});
	Id = Manager->Enqueue(TEXT("pack"), FString());
	ASSERT_EQ(RunToRest(Id), EKolvexDownloadState::Paused);
	StandinFrame::RunUntil([]() { return false; }, 0.2);

	EXPECT_EQ(JobOf(Id).Received, MiB);
	EXPECT_EQ(IFileManager::Get().FileSize(*Manager->GetPartPath(Id)), MiB);
	EXPECT_EQ(Fake->DownloadRequests, 1);
	FString Record;
	Manager->FlushSaves();
	FFileHelper::LoadFileToString(Record, *Manager->GetRecordPath(Id));
	EXPECT_TRUE(Record.Contains(TEXT("\"state\":\"paused\",\"size\":3150049,\"received\":1048576"), ESearchCase::CaseSensitive)) << ToStd(Record);

	Manager->Resume(Id);
	ASSERT_EQ(RunToRest(Id), EKolvexDownloadState::Completed);
	EXPECT_EQ(Desk->Calls, 1) << "the cached ticket is used again";
	ASSERT_GE(Fake->DownloadRangeHeaders.Num(), 2);
	EXPECT_EQ(ToStd(Fake->DownloadRangeHeaders[1]), ToStd(Range(MiB, Fake->Payload.Num() - 1)));
	EXPECT_TRUE(MatchesPayload(Id));
}

TEST_F(FFakeDownloadTest, RestartedManagerResumesFromTheRecord)
{
	const FGuid Id = Manager->Enqueue(TEXT("pack"), TEXT("dev-abcdefgh"));
	RunUntil([this, Id]() { return JobOf(Id).Received >= MiB; });

	// The editor closes while the job runs: its record still says "downloading".
	Restart();
	EXPECT_EQ(Manager->FindJob(Id), nullptr);
	EXPECT_EQ(Manager->LoadJobs(), 1);
	const FKolvexDownloadJob Loaded = JobOf(Id);
	EXPECT_EQ(Loaded.State, EKolvexDownloadState::Paused);
	EXPECT_GE(Loaded.Received, MiB);
	EXPECT_EQ(IFileManager::Get().FileSize(*Manager->GetPartPath(Id)), Loaded.Received);
	EXPECT_EQ(ToStd(Loaded.DeviceId), "dev-abcdefgh");
	EXPECT_EQ(ToStd(Loaded.Tier), "free");

	const int32 RequestsBefore = Fake->DownloadRangeHeaders.Num();
	Manager->Resume(Id);
	ASSERT_EQ(RunToRest(Id), EKolvexDownloadState::Completed);
	EXPECT_EQ(Desk->Calls, 2) << "tickets live in memory only: a fresh one after the restart";
	EXPECT_EQ(ToStd(Desk->DeviceIds.Last()), "dev-abcdefgh");
	ASSERT_GT(Fake->DownloadRangeHeaders.Num(), RequestsBefore);
	EXPECT_EQ(ToStd(Fake->DownloadRangeHeaders[RequestsBefore]), ToStd(Range(Loaded.Received, Fake->Payload.Num() - 1)));
	EXPECT_TRUE(MatchesPayload(Id));
}

TEST_F(FFakeDownloadTest, NewTicketWithAnotherSizeStartsTheFileAgain)
{
	const FGuid Id = Manager->Enqueue(TEXT("pack"), FString());
	RunUntil([this, Id]() { return JobOf(Id).Received >= MiB; });
	Restart();
	Manager->LoadJobs();

	SetPayloadSize(2000000);
	const int32 RequestsBefore = Fake->DownloadRangeHeaders.Num();
	Manager->Resume(Id);
	ASSERT_EQ(RunToRest(Id), EKolvexDownloadState::Completed);
	EXPECT_EQ(ToStd(Fake->DownloadRangeHeaders[RequestsBefore]), ToStd(Range(0, 1999999)));
	EXPECT_TRUE(MatchesPayload(Id));
}

TEST_F(FFakeDownloadTest, RejectedTicketsAreRenewedThreeTimes)
{
	const struct
	{
		int32 UsesPerTicket;
		EKolvexDownloadState End;
		int32 Tickets;
		int32 Requests;
	} Cases[] = {
		// Each ticket serves one slice; every 410 in between is followed by bytes, so the count starts again.
		{1, EKolvexDownloadState::Completed, 4, 7},
		// Every request is refused: three renewals, then the job fails.
		{0, EKolvexDownloadState::Failed, 4, 4},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.UsesPerTicket);
		Fake->UsesPerTicket = Case.UsesPerTicket;
		Fake->DownloadRequests = 0;
		Desk->Calls = 0;
		Failures.Reset();
		const FGuid Id = Manager->Enqueue(TEXT("pack"), FString());
		EXPECT_EQ(RunToRest(Id), Case.End);
		EXPECT_EQ(Desk->Calls, Case.Tickets);
		EXPECT_EQ(Fake->DownloadRequests, Case.Requests);
		if (Case.End == EKolvexDownloadState::Failed)
		{
			EXPECT_EQ(ToStd(JobOf(Id).Error), "ticket_rejected");
			EXPECT_EQ(AsVector(Failures), std::vector<std::string>{"ticket_rejected"});
		}
		else
		{
			EXPECT_TRUE(MatchesPayload(Id));
		}
	}
}

TEST_F(FFakeDownloadTest, VerificationFailureDownloadsOnceMoreThenFails)
{
	Fake->TicketSha256 = FString::ChrN(64, TEXT('0'));
	const FGuid Id = Manager->Enqueue(TEXT("pack"), FString());
	ASSERT_EQ(RunToRest(Id), EKolvexDownloadState::Failed);
	EXPECT_EQ(ToStd(JobOf(Id).Error), "corrupt");
	EXPECT_EQ(Fake->DownloadRequests, 8) << "the whole file twice";
	EXPECT_EQ(ToStd(Fake->DownloadRangeHeaders[4]), ToStd(Range(0, Fake->Payload.Num() - 1)));
	EXPECT_FALSE(FileExists(Manager->GetPartPath(Id)));
	EXPECT_TRUE(JobOf(Id).File.IsEmpty());
	EXPECT_EQ(Completed.Num(), 0);

	// Without a hash only the size is checked.
	Fake->TicketSha256.Reset();
	Desk->Answer = [this]()
	{
		FKolvexTicketResult Result = MintFakeTicket(*Fake, Tier);
		Result.Ticket.Sha256.Reset();
		return Result;
	};
	const FGuid Unhashed = Manager->Enqueue(TEXT("pack"), FString());
	ASSERT_EQ(RunToRest(Unhashed), EKolvexDownloadState::Completed);
	EXPECT_TRUE(MatchesPayload(Unhashed));
}

TEST_F(FFakeDownloadTest, TooLittleFreeSpaceFailsBeforeAnyRange)
{
	ON_SCOPE_EXIT
	{
		StandinDiskSpace::ClearForcedFreeBytes();
	};
	const int64 Size = Fake->Payload.Num();
	StandinDiskSpace::SetForcedFreeBytes(static_cast<uint64>(3 * Size - 1));
	const FGuid Id = Manager->Enqueue(TEXT("pack"), FString());
	ASSERT_EQ(RunToRest(Id), EKolvexDownloadState::Failed);
	EXPECT_EQ(ToStd(JobOf(Id).Error), "disk_space");
	EXPECT_EQ(Fake->DownloadRequests, 0);
	EXPECT_EQ(JobOf(Id).Size, Size) << "the ticket was read";

	// The ticket stays cached: a resume goes straight to the ranges, without asking for space again.
	Manager->Resume(Id);
	ASSERT_EQ(RunToRest(Id), EKolvexDownloadState::Completed);
	EXPECT_EQ(Desk->Calls, 1);

	StandinDiskSpace::SetForcedFreeBytes(static_cast<uint64>(3 * Size));
	const FGuid Exact = Manager->Enqueue(TEXT("pack"), FString());
	EXPECT_EQ(RunToRest(Exact), EKolvexDownloadState::Completed) << "exactly three times the size is enough";
}

TEST_F(FFakeDownloadTest, UnusableTicketsFailAtOnce)
{
	const struct
	{
		const TCHAR* Url;
		int64 Size;
		const char* Code;
	} Cases[] = {
		{TEXT("http://example.com/d/x"), 10, "insecure_url"},
		{TEXT("https://user@example.com/d/x"), 10, "insecure_url"},
		{TEXT("ftp://127.0.0.1:21/x"), 10, "insecure_url"},
		{nullptr, 0, "server"},
	};
	for (const auto& Case : Cases)
	{
		Desk->Answer = [this, &Case]()
		{
			FKolvexTicketResult Result = MintFakeTicket(*Fake, Tier);
			if (Case.Url != nullptr)
			{
				Result.Ticket.Url = Case.Url;
			}
			Result.Ticket.Size = Case.Size;
			return Result;
		};
		const FGuid Id = Manager->Enqueue(TEXT("pack"), FString());
		EXPECT_EQ(StateOf(Id), EKolvexDownloadState::Failed) << Case.Code;
		EXPECT_EQ(ToStd(JobOf(Id).Error), Case.Code);
	}
	EXPECT_EQ(Fake->DownloadRequests, 0);
}

TEST_F(FFakeDownloadTest, PartFileThatCannotBeWrittenFails)
{
	Desk->bDefer = true;

	// A part file on a full device: opening works, writing does not. The range must not be fetched again and again.
	const FGuid Full = Manager->Enqueue(TEXT("pack"), FString());
	ASSERT_EQ(symlink("/dev/full", TCHAR_TO_UTF8(*Manager->GetPartPath(Full))), 0);
	ASSERT_TRUE(Desk->ReleaseOne());
	ASSERT_EQ(RunToRest(Full), EKolvexDownloadState::Failed);
	EXPECT_EQ(ToStd(JobOf(Full).Error), "write_failed");
	EXPECT_EQ(Fake->DownloadRequests, 1);
	EXPECT_EQ(JobOf(Full).Received, 0);

	// A part file that cannot be opened at all (a folder in its place): no request is sent.
	const FGuid Blocked = Manager->Enqueue(TEXT("pack"), FString());
	ASSERT_TRUE(IFileManager::Get().MakeDirectory(*Manager->GetPartPath(Blocked)));
	ASSERT_TRUE(Desk->ReleaseOne());
	EXPECT_EQ(StateOf(Blocked), EKolvexDownloadState::Failed);
	EXPECT_EQ(ToStd(JobOf(Blocked).Error), "write_failed");
	EXPECT_EQ(Fake->DownloadRequests, 1);
	EXPECT_EQ(AsVector(Failures), (std::vector<std::string>{"write_failed", "write_failed"}));
}

TEST_F(FFakeDownloadTest, CancelDuringVerificationLeavesNothing)
{
	const FGuid Id = Manager->Enqueue(TEXT("pack"), FString());
	const int64 Size = Fake->Payload.Num();
	// The last range is in; the hash runs on a worker and reports on a later frame.
	RunUntil([this, Id, Size]() { return JobOf(Id).Received == Size || StateOf(Id) != EKolvexDownloadState::Downloading; });
	ASSERT_EQ(StateOf(Id), EKolvexDownloadState::Downloading);

	Manager->Cancel(Id);
	EXPECT_FALSE(FileExists(Manager->GetPartPath(Id)));
	EXPECT_FALSE(FileExists(Manager->GetRecordPath(Id)));
	RunUntilWorkersIdle();
	EXPECT_EQ(StateOf(Id), EKolvexDownloadState::Cancelled);
	EXPECT_EQ(Completed.Num(), 0);
	EXPECT_EQ(Failures.Num(), 0);
	TArray<FString> Left;
	IFileManager::Get().FindFiles(Left, *(DownloadDir / TEXT("*")), true, true);
	EXPECT_EQ(Left.Num(), 0);

	// The slot went with it: the next job runs.
	const FGuid Next = Manager->Enqueue(TEXT("pack"), FString());
	EXPECT_EQ(RunToRest(Next), EKolvexDownloadState::Completed);
}

TEST_F(FFakeDownloadTest, PauseDuringVerificationResumesThroughA416)
{
	const FGuid Id = Manager->Enqueue(TEXT("pack"), FString());
	const int64 Size = Fake->Payload.Num();
	RunUntil([this, Id, Size]() { return JobOf(Id).Received == Size || StateOf(Id) != EKolvexDownloadState::Downloading; });
	ASSERT_EQ(StateOf(Id), EKolvexDownloadState::Downloading);

	Manager->Pause(Id);
	RunUntilWorkersIdle();
	EXPECT_EQ(StateOf(Id), EKolvexDownloadState::Paused) << "the late hash result is dropped";
	EXPECT_EQ(Completed.Num(), 0);

	Manager->Resume(Id);
	ASSERT_EQ(RunToRest(Id), EKolvexDownloadState::Completed);
	EXPECT_EQ(ToStd(Fake->DownloadRangeHeaders.Last()), ToStd(Range(Size, Size - 1)));
	EXPECT_TRUE(MatchesPayload(Id));
}

TEST_F(FFakeDownloadTest, NonMemberNeverRunsTwoDownloadsAtOnce)
{
	// A handler of the progress event queues a second job: the running one keeps its slot while the event is out.
	FGuid Second;
	int32 MostRunning = 0;
	Manager->OnJobProgress.AddLambda([this, &Second, &MostRunning](FGuid, int64, int64)
	{
		if (!Second.IsValid())
		{
			Second = Manager->Enqueue(TEXT("second"), FString());
		}
		MostRunning = FMath::Max(MostRunning, CountIn(EKolvexDownloadState::Downloading));
	});
	const FGuid First = Manager->Enqueue(TEXT("first"), FString());
	RunUntil([this, First, &MostRunning]()
	{
		MostRunning = FMath::Max(MostRunning, CountIn(EKolvexDownloadState::Downloading));
		return StateOf(First) == EKolvexDownloadState::Completed;
	});
	ASSERT_TRUE(Second.IsValid());
	EXPECT_EQ(MostRunning, 1);
	EXPECT_EQ(RunToRest(Second), EKolvexDownloadState::Completed);
	EXPECT_EQ(ToStd(Fake->DownloadRangeHeaders[4]), ToStd(Range(0, Fake->Payload.Num() - 1))) << "the second starts after the first";
}
