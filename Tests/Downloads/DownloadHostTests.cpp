// The ranged transfer against download hosts that the fake service cannot play: one that sends the whole file to
// every range, an empty 206, a body longer than its range, a changing or weak entity tag, and server errors. Each must
// end in a bounded number of requests, never in a loop or an unbounded buffer.

#include "DownloadTestSupport.h"

#include "HAL/FileManager.h"
#include "HttpModule.h"
#include "HttpPath.h"
#include "HttpRequestHandler.h"
#include "HttpResultCallback.h"
#include "HttpServerConstants.h"
#include "HttpServerModule.h"
#include "HttpServerRequest.h"
#include "HttpServerResponse.h"
#include "IHttpRouter.h"
#include "Misc/FileHelper.h"
#include "Standin/StandinFrame.h"
#include "Standin/StandinTime.h"
#include "Tests/KolvexFakeServer.h"

#include <cstdlib>
#include <filesystem>

namespace
{
	constexpr int64 MiB = 1048576;

	enum class EHostMode : uint8
	{
		/** 206 for the range asked, strong entity tag "h1". */
		Honest,
		/** As Honest, with the weak entity tag W/"h1". */
		WeakETag,
		/** 200 with the whole file to every request. */
		WholeFileAlways,
		/** 206 for a range from byte 0, the whole file with 200 to every later range. */
		WholeFileForLaterRanges,
		/** 206 with a correct Content-Range and no body. */
		Empty206,
		/** 206 with a correct Content-Range and a body twice as long as the range. */
		Overlong206,
		/** 206 for the range asked, but a new entity tag with every answer (If-Range ignored). */
		ChangingETag,
		/** 500 to everything. */
		ServerError,
		/** As Honest for the first range; every later one gets a 503 with an error page of 2 KiB. */
		ErrorPageForLaterRanges,
	};

	/** A download host on 127.0.0.1 that misbehaves on purpose. One per process; its route lives as long as the router. */
	class FMisbehavingHost
	{
	public:
		static FMisbehavingHost& Get()
		{
			static FMisbehavingHost Host;
			return Host;
		}

		void Reset(EHostMode InMode, int64 Size)
		{
			Mode = InMode;
			File.SetNum(static_cast<int32>(Size));
			for (int64 Index = 0; Index < Size; ++Index)
			{
				File[Index] = static_cast<uint8>((Index * 7) ^ (Index >> 9));
			}
			Requests = 0;
			Ranges.Reset();
			IfRanges.Reset();
			ETagsSent.Reset();
			BeforeNextAnswer.Reset();
		}

		FString Url() const
		{
			return FString::Printf(TEXT("http://127.0.0.1:%u/f"), Port);
		}

		uint32 Port = 0;
		EHostMode Mode = EHostMode::Honest;
		TArray<uint8> File;
		int32 Requests = 0;
		TArray<FString> Ranges;
		TArray<FString> IfRanges;
		TArray<FString> ETagsSent;

		/** Runs once, on the game thread, just before the next request is answered. */
		TFunction<void()> BeforeNextAnswer;

	private:
		FMisbehavingHost()
		{
			FHttpModule::Get().SetProxyAddress(FString());
			// Above the fake service's ports (20000 to 40000), so the two never share a router.
			for (int32 Try = 0; Try < 50 && !Router.IsValid(); ++Try)
			{
				const uint32 Candidate = 40001 + static_cast<uint32>(std::rand() % 9000);
				Router = FHttpServerModule::Get().GetHttpRouter(Candidate);
				Port = Router.IsValid() ? Candidate : 0;
			}
			if (Router.IsValid())
			{
				Router->BindRoute(FHttpPath(TEXT("/f")), EHttpServerRequestVerbs::VERB_GET,
					[this](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
					{
						OnComplete(Answer(Request));
						return true;
					});
				FHttpServerModule::Get().StartAllListeners();
			}
		}

		TUniquePtr<FHttpServerResponse> Slice(int64 First, int64 Last, int64 BodyLength, const FString& ETag)
		{
			TArray<uint8> Body;
			for (int64 Index = 0; Index < BodyLength; ++Index)
			{
				Body.Add(File[(First + Index) % File.Num()]);
			}
			TUniquePtr<FHttpServerResponse> Response = FHttpServerResponse::Create(MoveTemp(Body), TEXT("application/octet-stream"));
			Response->Code = EHttpServerResponseCodes::PartialContent;
			Response->Headers.Add(TEXT("Content-Range"), TArray<FString>{FString::Printf(TEXT("bytes %lld-%lld/%d"), First, Last, File.Num())});
			Response->Headers.Add(TEXT("ETag"), TArray<FString>{ETag});
			ETagsSent.Add(ETag);
			return Response;
		}

		TUniquePtr<FHttpServerResponse> WholeFile()
		{
			TArray<uint8> Body = File;
			TUniquePtr<FHttpServerResponse> Response = FHttpServerResponse::Create(MoveTemp(Body), TEXT("application/octet-stream"));
			Response->Headers.Add(TEXT("ETag"), TArray<FString>{TEXT("\"h1\"")});
			return Response;
		}

		TUniquePtr<FHttpServerResponse> Answer(const FHttpServerRequest& Request)
		{
			++Requests;
			if (BeforeNextAnswer)
			{
				const TFunction<void()> Action = MoveTemp(BeforeNextAnswer);
				BeforeNextAnswer.Reset();
				Action();
			}
			const FString Range = KolvexTest::GetHeader(Request, TEXT("Range"));
			Ranges.Add(Range);
			IfRanges.Add(KolvexTest::GetHeader(Request, TEXT("If-Range")));

			FString FirstText;
			FString LastText;
			Range.RightChop(6).Split(TEXT("-"), &FirstText, &LastText);
			const int64 Size = File.Num();
			const int64 First = FCString::Atoi64(*FirstText);
			const int64 Last = FMath::Min(FCString::Atoi64(*LastText), Size - 1);

			if (Mode == EHostMode::ServerError)
			{
				return KolvexTest::JsonResponse(500, TEXT("{}"));
			}
			if (Mode == EHostMode::ErrorPageForLaterRanges && First > 0)
			{
				return KolvexTest::JsonResponse(503, FString::Printf(TEXT("{\"error\":\"%s\"}"), *FString::ChrN(2048, TEXT('x'))));
			}
			if (Mode == EHostMode::WholeFileAlways || (Mode == EHostMode::WholeFileForLaterRanges && First > 0))
			{
				return WholeFile();
			}
			if (First >= Size || Last < First)
			{
				return KolvexTest::JsonResponse(416, TEXT("{}"));
			}
			const int64 Length = Last - First + 1;
			switch (Mode)
			{
			case EHostMode::WeakETag:
				return Slice(First, Last, Length, TEXT("W/\"h1\""));
			case EHostMode::Empty206:
				return Slice(First, Last, 0, TEXT("\"h1\""));
			case EHostMode::Overlong206:
				return Slice(First, Last, 2 * Length, TEXT("\"h1\""));
			case EHostMode::ChangingETag:
				return Slice(First, Last, Length, FString::Printf(TEXT("\"v%d\""), Requests));
			default:
				return Slice(First, Last, Length, TEXT("\"h1\""));
			}
		}

		TSharedPtr<IHttpRouter> Router;
	};
}

class FHostDownloadTest : public FDownloadTest
{
protected:
	virtual void SetUp() override
	{
		FDownloadTest::SetUp();
		ASSERT_NE(Host().Port, 0u) << "no port for the test host";
		Desk->Answer = [this]()
		{
			FKolvexTicketResult Result;
			Result.bOk = true;
			Result.Ticket.Url = Host().Url();
			Result.Ticket.Tier = TEXT("free");
			Result.Ticket.Size = Host().File.Num();
			Result.Ticket.Filename = TEXT("file.bin");
			return Result;
		};
	}

	static FMisbehavingHost& Host()
	{
		return FMisbehavingHost::Get();
	}
};

TEST_F(FHostDownloadTest, MisbehavingHostsEndInBoundedTime)
{
	const struct
	{
		const char* Name;
		EHostMode Mode;
		int64 Size;
		EKolvexDownloadState End;
		int32 Requests;
		int64 Kept = 0;
	} Cases[] = {
		{"honest", EHostMode::Honest, 10 * MiB, EKolvexDownloadState::Completed, 2},
		{"weak tag", EHostMode::WeakETag, 10 * MiB, EKolvexDownloadState::Completed, 2},
		{"whole file that fits the first range", EHostMode::WholeFileAlways, MiB, EKolvexDownloadState::Completed, 1},
		{"whole file to every range", EHostMode::WholeFileAlways, 10 * MiB, EKolvexDownloadState::Paused, 4},
		{"whole file to later ranges", EHostMode::WholeFileForLaterRanges, 10 * MiB, EKolvexDownloadState::Paused, 8},
		{"empty 206", EHostMode::Empty206, MiB, EKolvexDownloadState::Paused, 4},
		{"body longer than its range", EHostMode::Overlong206, MiB, EKolvexDownloadState::Paused, 4},
		{"changing tag", EHostMode::ChangingETag, 10 * MiB, EKolvexDownloadState::Paused, 8},
		{"server error", EHostMode::ServerError, MiB, EKolvexDownloadState::Paused, 4},
		// The last range is 100 bytes and the page is longer: it is still an error to try again, not a whole file.
		{"error page longer than the last range", EHostMode::ErrorPageForLaterRanges, 8 * MiB + 100, EKolvexDownloadState::Paused, 5, 8 * MiB},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Host().Reset(Case.Mode, Case.Size);
		const FGuid Id = Manager->Enqueue(TEXT("file"), FString());
		ASSERT_EQ(RunToRest(Id, 60.0), Case.End);
		EXPECT_EQ(Host().Requests, Case.Requests);
		EXPECT_EQ(Desk->Calls, 1) << "failed attempts reuse the ticket";
		Desk->Calls = 0;

		const FKolvexDownloadJob Job = JobOf(Id);
		if (Case.End == EKolvexDownloadState::Completed)
		{
			EXPECT_EQ(ReadBytes(Job.File), Host().File);
			continue;
		}
		EXPECT_EQ(ToStd(Job.Error), "network");
		// Nothing of a refused answer reaches the part file.
		EXPECT_EQ(IFileManager::Get().FileSize(*Manager->GetPartPath(Id)), Job.Received);
		EXPECT_EQ(Job.Received, Case.Kept);
	}
}

TEST_F(FHostDownloadTest, IfRangeCarriesOnlyAStrongTag)
{
	const struct
	{
		EHostMode Mode;
		const char* SecondIfRange;
	} Cases[] = {
		{EHostMode::Honest, "\"h1\""},
		{EHostMode::WeakETag, ""},
	};
	for (const auto& Case : Cases)
	{
		Host().Reset(Case.Mode, 10 * MiB);
		const FGuid Id = Manager->Enqueue(TEXT("file"), FString());
		ASSERT_EQ(RunToRest(Id), EKolvexDownloadState::Completed);
		ASSERT_EQ(Host().IfRanges.Num(), 2);
		EXPECT_EQ(ToStd(Host().IfRanges[0]), "") << "no If-Range from byte 0";
		EXPECT_EQ(ToStd(Host().IfRanges[1]), Case.SecondIfRange);
		EXPECT_EQ(ToStd(Host().Ranges[1]), "bytes=8388608-10485759");
	}
}

TEST_F(FHostDownloadTest, ChangedTagStartsTheFileAgain)
{
	Host().Reset(EHostMode::ChangingETag, 10 * MiB);
	const FGuid Id = Manager->Enqueue(TEXT("file"), FString());
	ASSERT_EQ(RunToRest(Id), EKolvexDownloadState::Paused);
	ASSERT_EQ(Host().Ranges.Num(), 8);
	for (int32 Index = 0; Index < 8; Index += 2)
	{
		// Each second range is asked with the tag of the answer before it, gets another one and sends the job back
		// to byte 0.
		EXPECT_EQ(ToStd(Host().Ranges[Index]), "bytes=0-8388607");
		EXPECT_EQ(ToStd(Host().Ranges[Index + 1]), "bytes=8388608-10485759");
		EXPECT_EQ(ToStd(Host().IfRanges[Index + 1]), ToStd(Host().ETagsSent[Index]));
	}
	EXPECT_EQ(JobOf(Id).Received, 0);
	EXPECT_TRUE(JobOf(Id).ETag.IsEmpty());
}

TEST_F(FHostDownloadTest, NetworkRetriesWaitTwoFourAndEightSeconds)
{
	Host().Reset(EHostMode::ServerError, MiB);
	const FGuid Id = Manager->Enqueue(TEXT("file"), FString());
	const auto WaitForRequests = [this, Id](int32 Count)
	{
		return StandinFrame::RunUntil([Id, Count, this]() { return Host().Requests >= Count && StateOf(Id) != EKolvexDownloadState::Downloading; }, 10.0);
	};

	const double Waits[] = {2.0, 4.0, 8.0};
	ASSERT_TRUE(WaitForRequests(1));
	for (int32 Attempt = 0; Attempt < 3; ++Attempt)
	{
		SCOPED_TRACE(Attempt);
		EXPECT_EQ(StateOf(Id), EKolvexDownloadState::Queued);
		// Just short of its time, with the manager's tick due: the frame runs it, and the retry must not start.
		StandinTime::AddOffsetSeconds(Waits[Attempt] - 0.3);
		StandinFrame::RunOneFrame();
		EXPECT_EQ(StateOf(Id), EKolvexDownloadState::Queued) << "not started before its time";
		EXPECT_EQ(Host().Requests, Attempt + 1);
		StandinTime::AddOffsetSeconds(0.6);
		ASSERT_TRUE(WaitForRequests(Attempt + 2)) << "started by the first tick after its time";
	}
	EXPECT_EQ(StateOf(Id), EKolvexDownloadState::Paused);
	EXPECT_EQ(ToStd(JobOf(Id).Error), "network");

	// Resumed, it gets three retries again.
	Manager->Resume(Id);
	EXPECT_EQ(RunToRest(Id), EKolvexDownloadState::Paused);
	EXPECT_EQ(Host().Requests, 8);
}

TEST_F(FHostDownloadTest, StartingAgainFromByteZeroIsReported)
{
	// The first range is taken, the whole file sent for the second sends the job back to byte 0: the panel must hear
	// of it before the job waits for its retry, not keep showing the bytes of before.
	Host().Reset(EHostMode::WholeFileForLaterRanges, 10 * MiB);
	TArray<int64> Progress;
	Manager->OnJobProgress.AddLambda([&Progress](FGuid, int64 Received, int64) { Progress.Add(Received); });
	const FGuid Id = Manager->Enqueue(TEXT("file"), FString());
	ASSERT_TRUE(RunUntil([this, Id]() { return Host().Requests >= 2 && StateOf(Id) == EKolvexDownloadState::Queued; }));

	EXPECT_TRUE(Progress.Contains(8 * MiB));
	ASSERT_FALSE(Progress.IsEmpty());
	EXPECT_EQ(Progress.Last(), 0);
	EXPECT_EQ(JobOf(Id).Received, 0);
	Manager->Cancel(Id);
}

TEST_F(FHostDownloadTest, RangeRefusedAtItsStartCountsAsAFailedAttempt)
{
	// A record may carry anything: with a line break in its entity tag every later range is refused at its start, and
	// that completion runs inside ProcessRequest, in the middle of the manager starting the job.
	Host().Reset(EHostMode::Honest, 10 * MiB);
	const FGuid Id(0x2000, 0, 0, 1);
	const TArray<uint8> Head(Host().File.GetData(), static_cast<int32>(8 * MiB));
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(Head, *Manager->GetPartPath(Id)));
	WriteText(Manager->GetRecordPath(Id), FString::Printf(
		TEXT("{\"id\":\"%s\",\"slug\":\"file\",\"accountId\":\"acct-1\",\"state\":\"paused\",\"size\":%lld,\"received\":%lld,\"etag\":\"\\\"h1\\\"\\r\\nX-Extra: 1\"}"),
		*Id.ToString(EGuidFormats::Digits), 10 * MiB, 8 * MiB));
	ASSERT_EQ(Manager->LoadJobs(), 1);

	Manager->Resume(Id);
	ASSERT_EQ(RunToRest(Id), EKolvexDownloadState::Paused);
	EXPECT_EQ(ToStd(JobOf(Id).Error), "network");
	EXPECT_EQ(Host().Requests, 0);
	EXPECT_EQ(Desk->Calls, 1);
	EXPECT_EQ(JobOf(Id).Received, 8 * MiB) << "the part file is kept for a later resume";

	// The slot was given back: the next job runs to its end.
	const FGuid Next = Manager->Enqueue(TEXT("file"), FString());
	ASSERT_EQ(RunToRest(Next), EKolvexDownloadState::Completed);
	EXPECT_EQ(ReadBytes(JobOf(Next).File), Host().File);
}

TEST_F(FHostDownloadTest, PartFileCutShortWhileA416IsOnItsWayIsFetchedOn)
{
	// A job that holds every byte asks past the end and gets a 416. When its part file lost its tail meanwhile, the job
	// is not complete: it goes on from where the file now ends, rather than verifying a short file and downloading the
	// whole of it again.
	Host().Reset(EHostMode::Honest, 10 * MiB);
	const FGuid Id(0x2000, 0, 0, 2);
	const FString PartPath = Manager->GetPartPath(Id);
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(Host().File, *PartPath));
	WriteText(Manager->GetRecordPath(Id), FString::Printf(
		TEXT("{\"id\":\"%s\",\"slug\":\"file\",\"accountId\":\"acct-1\",\"state\":\"paused\",\"size\":%lld,\"received\":%lld,\"etag\":\"\\\"h1\\\"\"}"),
		*Id.ToString(EGuidFormats::Digits), 10 * MiB, 10 * MiB));
	ASSERT_EQ(Manager->LoadJobs(), 1);
	bool bCut = false;
	// The manager holds the part file without sharing while the request runs, so no engine handle may cut it then: the
	// cut is made under the handle, directly on the file system.
	Host().BeforeNextAnswer = [&bCut, PartPath]()
	{
		std::error_code Error;
		std::filesystem::resize_file(TCHAR_TO_UTF8(*PartPath), 6 * MiB, Error);
		bCut = !Error;
	};

	Manager->Resume(Id);
	ASSERT_EQ(RunToRest(Id), EKolvexDownloadState::Completed);
	ASSERT_TRUE(bCut);
	ASSERT_EQ(Host().Ranges.Num(), 2);
	EXPECT_EQ(ToStd(Host().Ranges[0]), "bytes=10485760-10485759");
	EXPECT_EQ(ToStd(Host().Ranges[1]), "bytes=6291456-10485759");
	EXPECT_EQ(ReadBytes(JobOf(Id).File), Host().File);
}
