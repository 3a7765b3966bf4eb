#include "NetworkTestSupport.h"

#include "CoreGlobals.h"
#include "Modules/ModuleManager.h"
#include "HttpServerResponse.h"
#include "Standin/StandinFrame.h"
#include "Standin/StandinLog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
	TSharedRef<IHttpRequest, ESPMode::ThreadSafe> MakeRequest(const FString& Url, const FString& Verb = TEXT("GET"))
	{
		TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = FHttpModule::Get().CreateRequest();
		Request->SetURL(Url);
		Request->SetVerb(Verb);
		return Request;
	}

	/** A field of /proc/self/status in KiB ("VmSize": the address space in use); -1 when absent. */
	long ReadProcessStatusKiB(const char* Field)
	{
		FILE* Status = std::fopen("/proc/self/status", "r");
		if (Status == nullptr)
		{
			return -1;
		}
		long Value = -1;
		char Line[256];
		const size_t FieldLength = std::strlen(Field);
		while (std::fgets(Line, sizeof(Line), Status) != nullptr)
		{
			if (std::strncmp(Line, Field, FieldLength) == 0 && Line[FieldLength] == ':')
			{
				Value = std::strtol(Line + FieldLength + 1, nullptr, 10);
				break;
			}
		}
		std::fclose(Status);
		return Value;
	}

	/** Binds a route that answers with a fixed status, body and headers. */
	void BindFixed(IHttpRouter& Router, const FString& Path, int32 Code, const FString& Body, TMap<FString, TArray<FString>> Headers = {})
	{
		Router.BindRoute(FHttpPath(Path), EHttpServerRequestVerbs::VERB_GET,
			[Code, Body, Headers](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
			{
				TUniquePtr<FHttpServerResponse> Response = FHttpServerResponse::Create(Body, TEXT("text/plain"));
				Response->Code = static_cast<EHttpServerResponseCodes>(Code);
				for (const TPair<FString, TArray<FString>>& Header : Headers)
				{
					Response->Headers.Add(Header.Key, Header.Value);
				}
				OnComplete(MoveTemp(Response));
				return true;
			});
	}

	class HttpClientTest : public testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			FHttpModule::Get().SetProxyAddress(FString());
		}

		FTestHttpServer Server;
	};
}

TEST_F(HttpClientTest, StatusCodesAndBodiesPassThroughAsSuccess)
{
	struct FCase
	{
		int32 Code;
		const TCHAR* Body;
	};
	const FCase Cases[] = {
		{ 200, TEXT("fine") },
		{ 404, TEXT("no such thing") },
		{ 500, TEXT("server broke: \u00e9\u4e2d") },
		{ 429, TEXT("slow down") },
	};
	for (const FCase& Case : Cases)
	{
		const FString Path = FString::Printf(TEXT("/status%d"), Case.Code);
		TMap<FString, TArray<FString>> Headers;
		Headers.Add(TEXT("ETag"), { TEXT("\"blob-1\"") });
		Headers.Add(TEXT("X-Multi"), { TEXT("a"), TEXT("b") });
		BindFixed(Server.Router(), Path, Case.Code, Case.Body, Headers);

		TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = MakeRequest(Server.Url(Path));
		TSharedRef<FCompletionRecord> Record = RecordCompletion(*Request);
		ASSERT_TRUE(Request->ProcessRequest());
		ASSERT_TRUE(RunFramesUntil([&]() { return Record->Calls > 0; }));
		RunFrames(3);

		SCOPED_TRACE(Case.Code);
		EXPECT_EQ(Record->Calls, 1);
		EXPECT_TRUE(Record->bSucceeded);
		EXPECT_TRUE(Record->bOnGameThread);
		EXPECT_TRUE(Record->bRequestMatched);
		EXPECT_EQ(Record->StatusSeen, EHttpRequestStatus::Succeeded);
		ASSERT_TRUE(Record->Response.IsValid());
		EXPECT_EQ(Record->Response->GetResponseCode(), Case.Code);
		EXPECT_EQ(ToStd(Record->Response->GetContentAsString()), ToStd(Case.Body));
		EXPECT_EQ(ToStd(Record->Response->GetHeader(TEXT("etag"))), "\"blob-1\"");
		EXPECT_EQ(ToStd(Record->Response->GetHeader(TEXT("X-Multi"))), "a, b");
		EXPECT_EQ(ToStd(Record->Response->GetContentType()), "text/plain");
		EXPECT_EQ(Record->Response->GetContentLength(), Record->Response->GetContent().Num());
		EXPECT_EQ(Request->GetResponse(), Record->Response);
	}
}

TEST_F(HttpClientTest, RefusedConnectionCompletesOnceWithoutResponse)
{
	FRefusingPort Refusing;
	TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = MakeRequest(FString::Printf(TEXT("http://127.0.0.1:%d/x"), Refusing.GetPort()));
	TSharedRef<FCompletionRecord> Record = RecordCompletion(*Request);
	ASSERT_TRUE(Request->ProcessRequest());
	ASSERT_TRUE(RunFramesUntil([&]() { return Record->Calls > 0; }, 10.0));
	RunFrames(5);

	EXPECT_EQ(Record->Calls, 1);
	EXPECT_FALSE(Record->bSucceeded);
	EXPECT_FALSE(Record->Response.IsValid());
	EXPECT_FALSE(Request->GetResponse().IsValid());
	EXPECT_EQ(Record->StatusSeen, EHttpRequestStatus::Failed_ConnectionError);
}

TEST_F(HttpClientTest, TimeOutIsALimitOnIdleTimeNotOnTheWhole)
{
	const std::string Head = "HTTP/1.1 200 OK\r\nContent-Length: 4000\r\n\r\n";
	struct FCase
	{
		const char* Name;
		FRawHttpPeer::EMode Mode;
		std::string Answer;
		bool bSucceeds;
		bool bHasResponse;
		int32 Body;
		double MinSeconds;
	};
	const double Limit = 0.5;
	const FCase Cases[] = {
		// Nothing ever arrives: the limit runs from the start.
		{ "silent peer", FRawHttpPeer::EMode::Stall, std::string(), false, false, 0, Limit },
		// About a second in all, never more than 120 ms without data.
		{ "answer that keeps coming past the limit", FRawHttpPeer::EMode::Trickle, Head + std::string(4000, 't'), true, true, 4000, 0.9 },
		// The limit runs again from the last byte; what had come stays with the failed request.
		{ "answer that stops half-way", FRawHttpPeer::EMode::AnswerThenHold, Head + std::string(1000, 'h'), false, true, 1000, Limit },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FRawHttpPeer Peer(Case.Mode, Case.Answer);
		TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = MakeRequest(Peer.Url(TEXT("/x")));
		Request->SetTimeout(static_cast<float>(Limit));
		TSharedRef<FCompletionRecord> Record = RecordCompletion(*Request);
		const auto Start = std::chrono::steady_clock::now();
		ASSERT_TRUE(Request->ProcessRequest());
		ASSERT_TRUE(RunFramesUntil([&]() { return Record->Calls > 0; }, 10.0));
		const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();

		EXPECT_EQ(Record->bSucceeded, Case.bSucceeds);
		// How late the machine let it end is no concern here; only that nothing ended it sooner.
		EXPECT_GE(Seconds, Case.MinSeconds * 0.9);
		ASSERT_EQ(Record->Response.IsValid(), Case.bHasResponse);
		if (Case.bHasResponse)
		{
			EXPECT_EQ(Record->Response->GetResponseCode(), 200);
			EXPECT_EQ(Record->Response->GetContentLength(), Case.Body);
		}
		if (!Case.bSucceeds)
		{
			EXPECT_EQ(Record->StatusSeen, EHttpRequestStatus::Failed);
		}
	}
}

TEST_F(HttpClientTest, AFinishedRequestWaitsForTheNextFramesHttpStep)
{
	FRawHttpPeer Peer(FRawHttpPeer::EMode::Answer, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
	TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = MakeRequest(Peer.Url(TEXT("/quick")));
	TSharedRef<FCompletionRecord> Record = RecordCompletion(*Request);
	ASSERT_TRUE(Request->ProcessRequest());

	// Frames with their sleeps until the completion. The answer comes while the game thread sleeps; had its end woken
	// the loop, that frame would have started before its 5 ms were up.
	auto Previous = std::chrono::steady_clock::now();
	double ShortestFrame = 1.0;
	int32 Frames = 0;
	while (Record->Calls == 0 && Frames < 2000)
	{
		StandinFrame::RunOneFrame();
		StandinFrame::SleepRestOfFrame();
		const auto Now = std::chrono::steady_clock::now();
		ShortestFrame = FMath::Min(ShortestFrame, std::chrono::duration<double>(Now - Previous).count());
		Previous = Now;
		++Frames;
	}
	ASSERT_EQ(Record->Calls, 1);
	EXPECT_TRUE(Record->bSucceeded);
	EXPECT_GE(ShortestFrame, 0.0045) << "a frame cut short over " << Frames << " frames";
}

TEST_F(HttpClientTest, CancelCompletesExactlyOnce)
{
	FRawHttpPeer Silent(FRawHttpPeer::EMode::Stall);

	// In flight, cancelled twice: the completion follows on a later frame.
	{
		TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = MakeRequest(Silent.Url(TEXT("/slow")));
		TSharedRef<FCompletionRecord> Record = RecordCompletion(*Request);
		ASSERT_TRUE(Request->ProcessRequest());
		RunFrames(3);
		Request->CancelRequest();
		Request->CancelRequest();
		EXPECT_EQ(Record->Calls, 0) << "a transfer in flight completes in the HTTP step, not inside CancelRequest";
		ASSERT_TRUE(RunFramesUntil([&]() { return Record->Calls > 0; }));
		Request->CancelRequest();
		RunFrames(5);
		EXPECT_EQ(Record->Calls, 1);
		EXPECT_FALSE(Record->bSucceeded);
		ASSERT_TRUE(Record->Response.IsValid()) << "a processed request that is cancelled still completes with a response";
		EXPECT_EQ(Record->Response->GetResponseCode(), 0);
		EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::Failed);
	}

	// Never processed: one completion inside the call, and the request cannot be processed afterwards.
	{
		TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = MakeRequest(Silent.Url(TEXT("/never")));
		TSharedRef<FCompletionRecord> Record = RecordCompletion(*Request);
		Request->CancelRequest();
		EXPECT_EQ(Record->Calls, 1);
		EXPECT_FALSE(Record->bSucceeded);
		EXPECT_FALSE(Record->Response.IsValid());
		EXPECT_NE(Record->StatusSeen, EHttpRequestStatus::Processing) << "the outcome is settled before the delegate runs";
		Request->CancelRequest();
		EXPECT_FALSE(Request->ProcessRequest());
		RunFrames(5);
		EXPECT_EQ(Record->Calls, 1);
	}

	// Cancelled from inside its own progress call, as a transfer that brings more than it asked for is.
	{
		TArray<uint8> Big;
		Big.SetNumZeroed(32 * 1024 * 1024);
		Server.Router().BindRoute(FHttpPath(TEXT("/big")), EHttpServerRequestVerbs::VERB_GET,
			[Big](const FHttpServerRequest&, const FHttpResultCallback& OnComplete) mutable
			{
				OnComplete(FHttpServerResponse::Create(TArray<uint8>(Big), TEXT("application/octet-stream")));
				return true;
			});
		TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = MakeRequest(Server.Url(TEXT("/big")));
		TSharedRef<FCompletionRecord> Record = RecordCompletion(*Request);
		int32 ProgressCalls = 0;
		int32 ProgressAfterCancel = 0;
		bool bCancelled = false;
		Request->OnRequestProgress().BindLambda([&](FHttpRequestPtr InRequest, int32 Sent, int32 Received)
		{
			++ProgressCalls;
			if (bCancelled)
			{
				++ProgressAfterCancel;
			}
			if (Received > 0 && !bCancelled)
			{
				bCancelled = true;
				InRequest->CancelRequest();
			}
		});
		ASSERT_TRUE(Request->ProcessRequest());
		ASSERT_TRUE(RunFramesUntil([&]() { return Record->Calls > 0; }));
		RunFrames(5);
		EXPECT_TRUE(bCancelled);
		EXPECT_EQ(ProgressAfterCancel, 0);
		EXPECT_EQ(Record->Calls, 1);
		EXPECT_FALSE(Record->bSucceeded);
		Request->OnRequestProgress().Unbind();
	}
}

TEST_F(HttpClientTest, StatusCodeIsKnownOnlyOnceTheRequestHasEnded)
{
	// Each answer announces 4,000 bytes of body and sends the first 1,000 of them.
	const std::string Head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-3999/9000\r\nETag: \"e1\"\r\nContent-Length: 4000\r\n\r\n";
	const std::string Partial = Head + std::string(1000, 'p');
	struct FCase
	{
		const char* Name;
		FRawHttpPeer::EMode Mode;
		std::string Answer;
		bool bCancelOnProgress;
		bool bSucceeds;
		int32 CodeAtCompletion;
		int32 BodyAtCompletion;
	};
	const FCase Cases[] = {
		{ "whole answer", FRawHttpPeer::EMode::Answer, Head + std::string(4000, 'w'), false, true, 206, 4000 },
		{ "peer closes half-way through the body", FRawHttpPeer::EMode::Answer, Partial, false, false, 206, 1000 },
		{ "cancelled half-way through the body", FRawHttpPeer::EMode::AnswerThenHold, Partial, true, false, 0, 1000 },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FRawHttpPeer Peer(Case.Mode, Case.Answer);
		TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = MakeRequest(Peer.Url(TEXT("/range")));
		TSharedRef<FCompletionRecord> Record = RecordCompletion(*Request);
		TArray<int32> CodesSeenInProgress;
		FString RangeSeenInProgress;
		Request->OnRequestProgress().BindLambda([&](FHttpRequestPtr InRequest, int32, int32 Received)
		{
			const FHttpResponsePtr Response = InRequest->GetResponse();
			if (Received > 0 && Response.IsValid())
			{
				CodesSeenInProgress.Add(Response->GetResponseCode());
				RangeSeenInProgress = Response->GetHeader(TEXT("Content-Range"));
				if (Case.bCancelOnProgress)
				{
					InRequest->CancelRequest();
				}
			}
		});
		ASSERT_TRUE(Request->ProcessRequest());
		ASSERT_TRUE(RunFramesUntil([&]() { return Record->Calls > 0; }));
		Request->OnRequestProgress().Unbind();

		ASSERT_FALSE(CodesSeenInProgress.IsEmpty()) << "progress with a body must arrive before the completion";
		for (const int32 Code : CodesSeenInProgress)
		{
			EXPECT_EQ(Code, 0) << "the code of an answer still arriving";
		}
		EXPECT_EQ(ToStd(RangeSeenInProgress), "bytes 0-3999/9000") << "headers are readable while the body arrives";
		EXPECT_EQ(Record->bSucceeded, Case.bSucceeds);
		ASSERT_TRUE(Record->Response.IsValid());
		EXPECT_EQ(Record->Response->GetResponseCode(), Case.CodeAtCompletion);
		EXPECT_EQ(ToStd(Record->Response->GetHeader(TEXT("Content-Range"))), "bytes 0-3999/9000");
		EXPECT_EQ(ToStd(Record->Response->GetHeader(TEXT("ETag"))), "\"e1\"");
		if (Case.bCancelOnProgress)
		{
			// What had come by the cancel: at most what the peer sent.
			EXPECT_GT(Record->Response->GetContentLength(), 0);
			EXPECT_LE(Record->Response->GetContentLength(), Case.BodyAtCompletion);
		}
		else
		{
			EXPECT_EQ(Record->Response->GetContentLength(), Case.BodyAtCompletion);
		}
	}
}

TEST_F(HttpClientTest, RequestDroppedByItsCallerStillCompletes)
{
	int32 Hits = 0;
	Server.Router().BindRoute(FHttpPath(TEXT("/fire")), EHttpServerRequestVerbs::VERB_POST,
		[&Hits](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
		{
			++Hits;
			OnComplete(FHttpServerResponse::Create(TEXT("ok"), TEXT("text/plain")));
			return true;
		});

	TSharedPtr<FCompletionRecord> Record;
	TWeakPtr<IHttpRequest, ESPMode::ThreadSafe> Weak;
	{
		TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = MakeRequest(Server.Url(TEXT("/fire")), TEXT("POST"));
		Request->SetContentAsString(TEXT("event"));
		Record = RecordCompletion(*Request);
		Weak = Request;
		ASSERT_TRUE(Request->ProcessRequest());
	}
	ASSERT_TRUE(RunFramesUntil([&]() { return Record->Calls > 0; }));
	EXPECT_EQ(Hits, 1);
	EXPECT_TRUE(Record->bSucceeded);
	// Once delivered, the module lets go of it (the worker's last reference goes back to the game thread first).
	EXPECT_TRUE(RunFramesUntil([&]() { return !Weak.IsValid(); }));
}

TEST_F(HttpClientTest, OnlyARefusedStartCompletesInsideProcessRequest)
{
	FRefusingPort Refusing;
	BindFixed(Server.Router(), TEXT("/quick"), 200, TEXT("quick"));
	struct FCase
	{
		const char* Name;
		FString Url;
		const TCHAR* Verb;
		const TCHAR* HeaderValue;
		bool bStarts;
		bool bSucceeds;
	};
	const FCase Cases[] = {
		{ "answered", Server.Url(TEXT("/quick")), TEXT("GET"), TEXT("plain"), true, true },
		{ "refused connection", FString::Printf(TEXT("http://127.0.0.1:%d/"), Refusing.GetPort()), TEXT("GET"), TEXT("plain"), true, false },
		{ "empty address", FString(), TEXT("GET"), TEXT("plain"), false, false },
		{ "unsupported scheme", TEXT("ftp://127.0.0.1/file"), TEXT("GET"), TEXT("plain"), false, false },
		{ "invalid verb", Server.Url(TEXT("/quick")), TEXT("GE T"), TEXT("plain"), false, false },
		{ "header with a line break", Server.Url(TEXT("/quick")), TEXT("GET"), TEXT("a\r\nX-Smuggled: 1"), false, false },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = MakeRequest(Case.Url, Case.Verb);
		Request->SetHeader(TEXT("X-Note"), Case.HeaderValue);
		TSharedRef<FCompletionRecord> Record = RecordCompletion(*Request);
		EXPECT_EQ(Request->ProcessRequest(), Case.bStarts);
		// A start refused on the game thread has completed by now; anything that started completes in a later step.
		EXPECT_EQ(Record->Calls, Case.bStarts ? 0 : 1);
		ASSERT_TRUE(RunFramesUntil([&]() { return Record->Calls > 0; }));
		RunFrames(3);
		EXPECT_EQ(Record->Calls, 1);
		EXPECT_TRUE(Record->bOnGameThread);
		EXPECT_EQ(Record->bSucceeded, Case.bSucceeds);
		EXPECT_EQ(Record->Response.IsValid(), Case.bSucceeds);
		if (!Case.bStarts)
		{
			EXPECT_EQ(Record->StatusSeen, EHttpRequestStatus::Failed_ConnectionError);
		}
		EXPECT_FALSE(Request->ProcessRequest()) << "a request is processed at most once";
		Request->CancelRequest();
		RunFrames(2);
		EXPECT_EQ(Record->Calls, 1);
	}
}

TEST_F(HttpClientTest, ACompletionTriggeredOnAnotherThreadGoesThroughTheGameThread)
{
	// A refused start and a cancel before processing, both called on a worker thread: neither runs the delegate there.
	TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Refused = MakeRequest(FString());
	TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Cancelled = MakeRequest(TEXT("http://127.0.0.1:9/never"));
	TSharedRef<FCompletionRecord> RefusedRecord = RecordCompletion(*Refused);
	TSharedRef<FCompletionRecord> CancelledRecord = RecordCompletion(*Cancelled);
	bool bStarted = true;
	std::thread Worker([&]()
	{
		bStarted = Refused->ProcessRequest();
		Cancelled->CancelRequest();
	});
	Worker.join();
	EXPECT_FALSE(bStarted);
	EXPECT_EQ(RefusedRecord->Calls, 0);
	EXPECT_EQ(CancelledRecord->Calls, 0);

	ASSERT_TRUE(RunFramesUntil([&]() { return RefusedRecord->Calls > 0 && CancelledRecord->Calls > 0; }));
	RunFrames(3);
	for (const FCompletionRecord* Record : { &RefusedRecord.Get(), &CancelledRecord.Get() })
	{
		EXPECT_EQ(Record->Calls, 1);
		EXPECT_TRUE(Record->bOnGameThread);
		EXPECT_FALSE(Record->bSucceeded);
		EXPECT_FALSE(Record->Response.IsValid());
	}
}

TEST_F(HttpClientTest, ProgressArrivesOnTheGameThreadWhileTheBodyIsComing)
{
	const int32 BodySize = 48 * 1024 * 1024;
	Server.Router().BindRoute(FHttpPath(TEXT("/large")), EHttpServerRequestVerbs::VERB_GET,
		[BodySize](const FHttpServerRequest&, const FHttpResultCallback& OnComplete)
		{
			TArray<uint8> Body;
			Body.SetNumUninitialized(BodySize);
			for (int32 Index = 0; Index < BodySize; ++Index)
			{
				Body[Index] = static_cast<uint8>(Index * 7 + (Index >> 16));
			}
			OnComplete(FHttpServerResponse::Create(MoveTemp(Body), TEXT("application/octet-stream")));
			return true;
		});

	TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = MakeRequest(Server.Url(TEXT("/large")));
	TSharedRef<FCompletionRecord> Record = RecordCompletion(*Request);
	TArray<int32> Received;
	bool bAllOnGameThread = true;
	int32 ProgressAfterCompletion = 0;
	Request->OnRequestProgress().BindLambda([&](FHttpRequestPtr, int32 Sent, int32 BytesReceived)
	{
		bAllOnGameThread = bAllOnGameThread && IsInGameThread();
		Received.Add(BytesReceived);
		ProgressAfterCompletion += Record->Calls;
	});
	ASSERT_TRUE(Request->ProcessRequest());
	ASSERT_TRUE(RunFramesUntil([&]() { return Record->Calls > 0; }, 30.0));
	RunFrames(3);

	ASSERT_TRUE(Record->bSucceeded);
	ASSERT_EQ(Record->Response->GetContentLength(), BodySize);
	const TArray<uint8>& Body = Record->Response->GetContent();
	bool bBodyIntact = true;
	for (int32 Index = 0; Index < BodySize && bBodyIntact; Index += 4093)
	{
		bBodyIntact = Body[Index] == static_cast<uint8>(Index * 7 + (Index >> 16));
	}
	EXPECT_TRUE(bBodyIntact);
	EXPECT_TRUE(bAllOnGameThread);
	EXPECT_EQ(ProgressAfterCompletion, 0);
	ASSERT_GT(Received.Num(), 1);
	EXPECT_EQ(Received.Last(), BodySize);
	bool bMonotonic = true;
	bool bSawPartial = false;
	for (int32 Index = 0; Index < Received.Num(); ++Index)
	{
		bMonotonic = bMonotonic && (Index == 0 || Received[Index] > Received[Index - 1]);
		bSawPartial = bSawPartial || (Received[Index] > 0 && Received[Index] < BodySize);
	}
	EXPECT_TRUE(bMonotonic);
	EXPECT_TRUE(bSawPartial) << "progress must arrive while the body is still coming";
	Request->OnRequestProgress().Unbind();
}

TEST_F(HttpClientTest, AnnouncedBodyLengthReservesABoundedBuffer)
{
	// An answer that announces almost 2 GiB, sends 64 KiB of it and then goes quiet with the connection open.
	const int32 SentBytes = 64 * 1024;
	FRawHttpPeer Peer(FRawHttpPeer::EMode::AnswerThenHold,
		"HTTP/1.1 200 OK\r\nContent-Length: 2147000000\r\n\r\n" + std::string(SentBytes, 'x'));
	TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Warm = MakeRequest(Server.Url(TEXT("/none")));
	TSharedRef<FCompletionRecord> WarmRecord = RecordCompletion(*Warm);
	ASSERT_TRUE(Warm->ProcessRequest());
	ASSERT_TRUE(RunFramesUntil([&]() { return WarmRecord->Calls > 0; }));

	// The worker thread and its allocator arena exist by now; what follows is the answer's own buffer.
	const long AddressSpaceBeforeKiB = ReadProcessStatusKiB("VmSize");
	TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = MakeRequest(Peer.Url(TEXT("/huge")));
	TSharedRef<FCompletionRecord> Record = RecordCompletion(*Request);
	int32 Received = 0;
	Request->OnRequestProgress().BindLambda([&Received](FHttpRequestPtr, int32, int32 BytesReceived)
	{
		Received = BytesReceived;
	});
	ASSERT_TRUE(Request->ProcessRequest());
	ASSERT_TRUE(RunFramesUntil([&]() { return Received >= SentBytes; }));
	const long AddressSpaceDuringKiB = ReadProcessStatusKiB("VmSize");
	EXPECT_LT(AddressSpaceDuringKiB - AddressSpaceBeforeKiB, 256 * 1024)
		<< "KiB of address space taken for an answer of which 64 KiB arrived";

	Request->OnRequestProgress().Unbind();
	Request->CancelRequest();
	ASSERT_TRUE(RunFramesUntil([&]() { return Record->Calls > 0; }));
	EXPECT_FALSE(Record->bSucceeded);
}

TEST_F(HttpClientTest, EmptyProxySettingLeavesTheEnvironmentsProxyInForce)
{
	BindFixed(Server.Router(), TEXT("/direct"), 200, TEXT("direct"));
	FRawHttpPeer EnvironmentProxy(FRawHttpPeer::EMode::Answer, "HTTP/1.1 200 OK\r\nContent-Length: 11\r\nConnection: close\r\n\r\nenvironment");
	FRawHttpPeer ModuleProxy(FRawHttpPeer::EMode::Answer, "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nmodule");
	const std::string EnvironmentProxyAddress = "http://127.0.0.1:" + std::to_string(EnvironmentProxy.GetPort());
	const FString ModuleProxyAddress = FString::Printf(TEXT("127.0.0.1:%d"), ModuleProxy.GetPort());
	struct FCase
	{
		const char* Name;
		const char* NoProxy;
		bool bModuleProxy;
		const char* Expected;
	};
	const FCase Cases[] = {
		{ "environment's proxy", nullptr, false, "environment" },
		{ "host excepted by no_proxy", "localhost,127.0.0.1", false, "direct" },
		{ "module's own proxy", nullptr, true, "module" },
	};

	// The variables as the test found them (the test runner sets no_proxy for loopback), put back at the end.
	const char* const Names[] = { "http_proxy", "no_proxy", "NO_PROXY" };
	TArray<TOptional<std::string>> Saved;
	for (const char* Name : Names)
	{
		const char* Value = getenv(Name);
		Saved.Add(Value != nullptr ? TOptional<std::string>(std::string(Value)) : TOptional<std::string>());
	}
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		setenv("http_proxy", EnvironmentProxyAddress.c_str(), 1);
		unsetenv("NO_PROXY");
		if (Case.NoProxy != nullptr)
		{
			setenv("no_proxy", Case.NoProxy, 1);
		}
		else
		{
			unsetenv("no_proxy");
		}
		FHttpModule::Get().SetProxyAddress(Case.bModuleProxy ? ModuleProxyAddress : FString());
		TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = MakeRequest(Server.Url(TEXT("/direct")));
		TSharedRef<FCompletionRecord> Record = RecordCompletion(*Request);
		ASSERT_TRUE(Request->ProcessRequest());
		ASSERT_TRUE(RunFramesUntil([&]() { return Record->Calls > 0; }));
		ASSERT_TRUE(Record->bSucceeded);
		EXPECT_EQ(ToStd(Record->Response->GetContentAsString()), Case.Expected);
	}
	FHttpModule::Get().SetProxyAddress(FString());
	for (int32 Index = 0; Index < Saved.Num(); ++Index)
	{
		if (Saved[Index].IsSet())
		{
			setenv(Names[Index], Saved[Index].GetValue().c_str(), 1);
		}
		else
		{
			unsetenv(Names[Index]);
		}
	}
	// A proxy is asked for the whole address.
	const std::string Absolute = "GET " + ToStd(Server.Url(TEXT("/direct"))) + " HTTP/1.1\r\n";
	EXPECT_EQ(EnvironmentProxy.GetRequest(0).rfind(Absolute, 0), 0u) << EnvironmentProxy.GetRequest(0);
	EXPECT_EQ(ModuleProxy.GetRequest(0).rfind(Absolute, 0), 0u) << ModuleProxy.GetRequest(0);
	EXPECT_EQ(EnvironmentProxy.GetRequestCount(), 1);
}

TEST_F(HttpClientTest, RequestGoesOutWithOnlyTheCallersHeadersAndExactBody)
{
	FRawHttpPeer Peer(FRawHttpPeer::EMode::Answer, "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
	struct FCase
	{
		const char* Name;
		const TCHAR* Verb;
		bool bSetBody;
		std::string Body;
		bool bSetContentType;
	};
	const FCase Cases[] = {
		{ "form post without a type", TEXT("POST"), true, "grant_type=refresh&token=abc", false },
		{ "json post with a type", TEXT("POST"), true, "{\"a\":1}", true },
		{ "empty post", TEXT("POST"), false, "", false },
		{ "plain get", TEXT("GET"), false, "", false },
		{ "large post", TEXT("POST"), true, std::string(3 * 1024 * 1024, 'z'), false },
		{ "delete", TEXT("DELETE"), false, "", false },
	};
	for (int32 Index = 0; Index < static_cast<int32>(UE_ARRAY_COUNT(Cases)); ++Index)
	{
		const FCase& Case = Cases[Index];
		SCOPED_TRACE(Case.Name);
		TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = MakeRequest(Peer.Url(TEXT("/echo?x=1")), Case.Verb);
		Request->SetHeader(TEXT("X-First"), TEXT("1"));
		Request->SetHeader(TEXT("Accept"), TEXT("application/json"));
		Request->SetHeader(TEXT("X-Second"), TEXT("2"));
		Request->SetHeader(TEXT("x-first"), TEXT("one"));
		Request->AppendToHeader(TEXT("X-Second"), TEXT("two"));
		if (Case.bSetContentType)
		{
			Request->SetHeader(TEXT("Content-Type"), TEXT("application/json"));
		}
		if (Case.bSetBody)
		{
			TArray<uint8> Body;
			Body.Append(reinterpret_cast<const uint8*>(Case.Body.data()), static_cast<int32>(Case.Body.size()));
			Request->SetContent(Body);
		}
		TSharedRef<FCompletionRecord> Record = RecordCompletion(*Request);
		ASSERT_TRUE(Request->ProcessRequest());
		ASSERT_TRUE(RunFramesUntil([&]() { return Record->Calls > 0; }, 20.0));
		ASSERT_TRUE(Record->bSucceeded);
		EXPECT_EQ(Record->Response->GetResponseCode(), 204);

		const std::string Wire = Peer.GetRequest(Index);
		const size_t HeadEnd = Wire.find("\r\n\r\n");
		ASSERT_NE(HeadEnd, std::string::npos);
		const std::string Head = Wire.substr(0, HeadEnd + 2);
		const std::string Body = Wire.substr(HeadEnd + 4);
		EXPECT_EQ(Head.rfind(ToStd(Case.Verb) + " /echo?x=1 HTTP/1.1\r\n", 0), 0u) << Head;
		const size_t First = Head.find("\r\nX-First: one\r\n");
		const size_t Second = Head.find("\r\nX-Second: 2, two\r\n");
		EXPECT_NE(First, std::string::npos) << Head;
		EXPECT_NE(Second, std::string::npos) << Head;
		EXPECT_LT(First, Second) << "headers go out in the order they were set";
		EXPECT_NE(Head.find("\r\nAccept: application/json\r\n"), std::string::npos) << Head;
		EXPECT_EQ(Head.find("*/*"), std::string::npos) << Head;
		EXPECT_EQ(Head.find("Expect:"), std::string::npos) << Head;
		EXPECT_EQ(Head.find("User-Agent:"), std::string::npos) << Head;
		EXPECT_EQ(Head.find("Accept-Encoding:"), std::string::npos) << Head;
		EXPECT_EQ(Head.find("x-www-form-urlencoded"), std::string::npos) << Head;
		EXPECT_EQ(Head.find("Content-Type:") != std::string::npos, Case.bSetContentType) << Head;
		const bool bExpectLength = Case.bSetBody || FString(Case.Verb) == TEXT("POST");
		if (bExpectLength)
		{
			EXPECT_NE(Head.find("\r\nContent-Length: " + std::to_string(Case.Body.size()) + "\r\n"), std::string::npos) << Head;
		}
		else
		{
			EXPECT_EQ(Head.find("Content-Length:"), std::string::npos) << Head;
		}
		EXPECT_TRUE(Body == Case.Body) << "body of " << Body.size() << " bytes";
	}
}

TEST_F(HttpClientTest, RedirectsAreFollowedAnywhereWithoutACountLimit)
{
	// "/hop?n=<k>" sends the client on to k - 1, and k = 0 answers.
	int32 Hits = 0;
	Server.Router().BindRoute(FHttpPath(TEXT("/hop")), EHttpServerRequestVerbs::VERB_GET,
		[this, &Hits](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
		{
			++Hits;
			const FString* Left = Request.QueryParams.Find(TEXT("n"));
			const int32 Count = Left != nullptr ? FCString::Atoi(**Left) : 0;
			if (Count <= 0)
			{
				OnComplete(FHttpServerResponse::Create(TEXT("reached"), TEXT("text/plain")));
				return true;
			}
			TUniquePtr<FHttpServerResponse> Response = FHttpServerResponse::Create(FString(), TEXT("text/plain"));
			Response->Code = EHttpServerResponseCodes::Redirect;
			Response->Headers.Add(TEXT("Location"), { Server.Url(FString::Printf(TEXT("/hop?n=%d"), Count - 1)) });
			OnComplete(MoveTemp(Response));
			return true;
		});
	const std::string Location = ToStd(Server.Url(TEXT("/hop?n=0")));
	FRawHttpPeer Redirector(FRawHttpPeer::EMode::Answer,
		"HTTP/1.1 302 Found\r\nLocation: " + Location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");

	struct FCase
	{
		const char* Name;
		FString Url;
		int32 Hits;
	};
	const FCase Cases[] = {
		{ "to another host over plain http", Redirector.Url(TEXT("/start")), 1 },
		{ "a chain of 40 (past libcurl's own default limit of 30)", Server.Url(TEXT("/hop?n=40")), 41 },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Hits = 0;
		TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = MakeRequest(Case.Url);
		TSharedRef<FCompletionRecord> Record = RecordCompletion(*Request);
		ASSERT_TRUE(Request->ProcessRequest());
		ASSERT_TRUE(RunFramesUntil([&]() { return Record->Calls > 0; }));
		ASSERT_TRUE(Record->bSucceeded);
		EXPECT_EQ(Record->Response->GetResponseCode(), 200);
		EXPECT_EQ(ToStd(Record->Response->GetContentAsString()), "reached");
		EXPECT_EQ(Hits, Case.Hits);
	}
}

TEST_F(HttpClientTest, FailureWarningNamesOnlySchemeAndHost)
{
	FRefusingPort Refusing;
	TArray<FString> Lines;
	const int32 Listener = StandinLog::AddListener([&Lines](const TCHAR* Category, ELogVerbosity::Type Verbosity, const FString& Message)
	{
		if (FString(Category) == TEXT("LogHttp"))
		{
			Lines.Add(Message);
		}
	});
	TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = MakeRequest(
		FString::Printf(TEXT("http://user:pw@127.0.0.1:%d/ticket/SECRETPATH?token=SECRETQUERY"), Refusing.GetPort()), TEXT("POST"));
	Request->SetHeader(TEXT("Authorization"), TEXT("Bearer SECRETTOKEN"));
	Request->SetContentAsString(TEXT("refresh_token=SECRETBODY"));
	TSharedRef<FCompletionRecord> Record = RecordCompletion(*Request);
	ASSERT_TRUE(Request->ProcessRequest());
	ASSERT_TRUE(RunFramesUntil([&]() { return Record->Calls > 0; }));
	StandinLog::RemoveListener(Listener);

	ASSERT_EQ(Lines.Num(), 1);
	const std::string Line = ToStd(Lines[0]);
	EXPECT_EQ(Line.rfind("POST http://127.0.0.1:" + std::to_string(Refusing.GetPort()) + " failed: ", 0), 0u) << Line;
	EXPECT_EQ(Line.find("SECRET"), std::string::npos) << Line;
	EXPECT_EQ(Line.find("pw"), std::string::npos) << Line;
}

TEST_F(HttpClientTest, ShutDownReleasesRequestsInFlightWithoutCallingThem)
{
	FRawHttpPeer Silent(FRawHttpPeer::EMode::Stall);
	TWeakPtr<IHttpRequest, ESPMode::ThreadSafe> Weak;
	TSharedPtr<FCompletionRecord> Record;
	{
		TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = MakeRequest(Silent.Url(TEXT("/hang")));
		Record = RecordCompletion(*Request);
		Weak = Request;
		ASSERT_TRUE(Request->ProcessRequest());
	}
	RunFrames(3);
	ASSERT_TRUE(Weak.IsValid()) << "the module keeps a request in flight alive";

	ASSERT_TRUE(FModuleManager::Get().UnloadModule(TEXT("HTTP")));
	RunFrames(5);
	EXPECT_EQ(Record->Calls, 0);
	EXPECT_FALSE(Weak.IsValid());

	// The module comes back on next use and works as before.
	BindFixed(Server.Router(), TEXT("/again"), 200, TEXT("again"));
	TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Again = MakeRequest(Server.Url(TEXT("/again")));
	TSharedRef<FCompletionRecord> AgainRecord = RecordCompletion(*Again);
	ASSERT_TRUE(Again->ProcessRequest());
	ASSERT_TRUE(RunFramesUntil([&]() { return AgainRecord->Calls > 0; }));
	EXPECT_TRUE(AgainRecord->bSucceeded);
}
