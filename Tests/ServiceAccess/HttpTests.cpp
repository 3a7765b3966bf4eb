#include "CoreMinimal.h"
#include "CoreGlobals.h"
#include "HttpServerModule.h"
#include "HttpServerRequest.h"
#include "HttpServerResponse.h"
#include "IHttpRouter.h"
#include "Service/KolvexHttp.h"
#include "KolvexTestSupport.h"
#include "Modules/ModuleManager.h"
#include "Standin/StandinFrame.h"
#include "Standin/StandinTime.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

using KolvexTestUtil::ToStd;

namespace
{
	/** A loopback port that was free a moment ago, or (while the object lives) one that refuses connections. */
	class FLoopbackPort
	{
	public:
		FLoopbackPort()
		{
			Descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
			sockaddr_in Address = {};
			Address.sin_family = AF_INET;
			Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			bind(Descriptor, reinterpret_cast<sockaddr*>(&Address), sizeof(Address));
			socklen_t Length = sizeof(Address);
			getsockname(Descriptor, reinterpret_cast<sockaddr*>(&Address), &Length);
			Port = ntohs(Address.sin_port);
		}

		~FLoopbackPort()
		{
			close(Descriptor);
		}

		int32 Port;

	private:
		int Descriptor;
	};

	/** A loopback listener that takes a client's connection and sends only what the test tells it to. */
	class FScriptedListener
	{
	public:
		FScriptedListener()
		{
			Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
			sockaddr_in Address = {};
			Address.sin_family = AF_INET;
			Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			bind(Listener, reinterpret_cast<sockaddr*>(&Address), sizeof(Address));
			listen(Listener, 4);
			socklen_t Length = sizeof(Address);
			getsockname(Listener, reinterpret_cast<sockaddr*>(&Address), &Length);
			Port = ntohs(Address.sin_port);
		}

		~FScriptedListener()
		{
			if (Connection >= 0)
			{
				close(Connection);
			}
			close(Listener);
		}

		FString Url(const TCHAR* Path) const
		{
			return FString::Printf(TEXT("http://127.0.0.1:%d"), Port) + Path;
		}

		/** Runs frames until the client has connected; false when it never did. */
		bool Accept()
		{
			return StandinFrame::RunUntil([this]() {
				Connection = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
				return Connection >= 0;
			}, 10.0);
		}

		bool Send(const std::string& Bytes) const
		{
			return Bytes.empty() || send(Connection, Bytes.data(), Bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(Bytes.size());
		}

	private:
		int Listener = -1;
		int Connection = -1;
		int32 Port = 0;
	};

	/** What the server saw of one request. */
	struct FSeenRequest
	{
		TArray<FString> HeaderNames;
		TMap<FString, FString> Headers;
		TArray<uint8> Body;
	};

	/** The stand-in HTTP server on a free loopback port with a few routes that answer with fixed statuses and bodies. */
	class FKolvexHttpServer
	{
	public:
		FKolvexHttpServer()
		{
			for (int32 Attempt = 0; Attempt < 20 && !Router.IsValid(); ++Attempt)
			{
				Port = FLoopbackPort().Port;
				Router = FHttpServerModule::Get().GetHttpRouter(static_cast<uint32>(Port));
			}
			check(Router.IsValid());
			Answer(TEXT("/ok"), EHttpServerResponseCodes::Ok, TEXT("{\"hello\":\"世界\"}"));
			Answer(TEXT("/missing"), EHttpServerResponseCodes::NotFound, TEXT("{\"error\":\"resource_unavailable\"}"));
			Answer(TEXT("/broken"), EHttpServerResponseCodes::ServerError, TEXT("<html>upstream failed</html>"));
			FHttpServerModule::Get().StartAllListeners();
		}

		~FKolvexHttpServer()
		{
			for (const FHttpRouteHandle& Handle : Handles)
			{
				Router->UnbindRoute(Handle);
			}
		}

		FString Url(const TCHAR* Path) const
		{
			return FString::Printf(TEXT("http://127.0.0.1:%d"), Port) + Path;
		}

		int32 Port = 0;
		TArray<FSeenRequest> Seen;

	private:
		void Answer(const TCHAR* Path, EHttpServerResponseCodes Code, const TCHAR* Body)
		{
			const FString Text = Body;
			const FHttpRouteHandle Handle = Router->BindRoute(FHttpPath(Path), EHttpServerRequestVerbs::VERB_GET | EHttpServerRequestVerbs::VERB_POST,
				[this, Code, Text](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
				{
					FSeenRequest Record;
					for (const TPair<FString, TArray<FString>>& Header : Request.Headers)
					{
						Record.HeaderNames.Add(Header.Key);
						Record.Headers.Add(Header.Key, FString::Join(Header.Value, TEXT(", ")));
					}
					Record.Body = Request.Body;
					Seen.Add(MoveTemp(Record));
					TUniquePtr<FHttpServerResponse> Response = FHttpServerResponse::Create(Text, TEXT("application/json"));
					Response->Code = Code;
					OnComplete(MoveTemp(Response));
					return true;
				});
			check(Handle.IsValid());
			Handles.Add(Handle);
		}

		TSharedPtr<IHttpRouter> Router;
		TArray<FHttpRouteHandle> Handles;
	};

	/** Runs frames until the future is ready; the result, or a default one when it never became ready. */
	FKolvexHttpResult Wait(const TFuture<FKolvexHttpResult>& Future)
	{
		const bool bReady = StandinFrame::RunUntil([&Future]() { return Future.IsReady(); }, 20.0);
		EXPECT_TRUE(bReady);
		return bReady ? Future.Get() : FKolvexHttpResult();
	}
}

TEST(KolvexHttp, UrlPolicyAllowsHttpsAnywhereAndPlainHttpOnlyToThisMachineWithAPort)
{
	struct FCase
	{
		const TCHAR* Url;
		bool bAllowed;
	};
	const FCase Cases[] =
	{
		{ TEXT("https://brinmar.example/api/plugin/me"), true },
		{ TEXT("HTTPS://CDN.Brinmar.example/files/a.zip?sig=1"), true },
		{ TEXT("https://brinmar.example"), true },
		{ TEXT("https://brinmar.example:8443/x"), true },
		{ TEXT("https://[2001:db8::1]:443/x"), true },
		{ TEXT("http://127.0.0.1:8080/callback"), true },
		{ TEXT("http://localhost:1/"), true },
		{ TEXT("HTTP://LocalHost:65535"), true },
		{ TEXT("http://127.0.0.1:8080?x=1"), true },
		// Plain http elsewhere, or without an explicit port.
		{ TEXT("http://brinmar.example/api"), false },
		{ TEXT("http://127.0.0.1/callback"), false },
		{ TEXT("http://127.0.0.1:/callback"), false },
		{ TEXT("http://localhost"), false },
		{ TEXT("http://127.0.0.2:8080/"), false },
		{ TEXT("http://localhost.:8080/"), false },
		{ TEXT("http://127.0.0.1.evil.example:8080/"), false },
		{ TEXT("http://localhost:80x/"), false },
		{ TEXT("http://localhost:0/"), false },
		{ TEXT("http://localhost:65536/"), false },
		{ TEXT("http://[::1]:8080/"), false },
		// User information: a prefix test would send these to another host.
		{ TEXT("http://127.0.0.1:1@elsewhere.example/"), false },
		{ TEXT("http://localhost:8080@elsewhere.example:80/"), false },
		{ TEXT("https://user:secret@brinmar.example/"), false },
		{ TEXT("http://127.0.0.1:80\\@elsewhere.example/"), false },
		// A backslash ends the host for a browser (the bridge's origin reads this one as brinmar.example) and not for
		// every transport: no request.
		{ TEXT("https://brinmar.example\\x"), false },
		// An "@" after the authority is part of the path.
		{ TEXT("https://brinmar.example/u/@name"), true },
		{ TEXT("http://127.0.0.1:8080/?next=@elsewhere"), true },
		// Other schemes, no scheme, no host, and characters no address holds.
		{ TEXT("ftp://brinmar.example/a.zip"), false },
		{ TEXT("file:///etc/passwd"), false },
		{ TEXT("javascript:alert(1)//https://brinmar.example"), false },
		{ TEXT("httpsx://brinmar.example/"), false },
		{ TEXT("brinmar.example/api"), false },
		{ TEXT("//brinmar.example/api"), false },
		{ TEXT("https://"), false },
		{ TEXT("https:///path"), false },
		{ TEXT("https:brinmar.example"), false },
		{ TEXT(""), false },
		{ TEXT(" https://brinmar.example/"), false },
		{ TEXT("https://brinmar.example/a b"), false },
		{ TEXT("https://brinmar.example/\r\nX-Injected: 1"), false },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(KolvexHttp::IsAllowedUrl(Case.Url), Case.bAllowed) << ToStd(Case.Url);
	}
}

TEST(KolvexHttp, EncodeFormPercentEncodesUtf8AndKeepsPairOrder)
{
	struct FCase
	{
		TArray<TPair<FString, FString>> Pairs;
		const char* Body;
	};
	const FCase Cases[] =
	{
		{ {}, "" },
		{ { { TEXT("a"), TEXT("") } }, "a=" },
		{
			{
				{ TEXT("grant_type"), TEXT("authorization_code") },
				{ TEXT("redirect_uri"), TEXT("http://127.0.0.1:51234/callback") },
				{ TEXT("code_verifier"), TEXT("Ab-_.~9") },
			},
			"grant_type=authorization_code&redirect_uri=http%3A%2F%2F127.0.0.1%3A51234%2Fcallback&code_verifier=Ab-_.~9",
		},
		{ { { TEXT("z"), TEXT("1") }, { TEXT("a"), TEXT("2") } }, "z=1&a=2" },
		{ { { TEXT("q"), TEXT("a b+c&d=e%f?#/") } }, "q=a%20b%2Bc%26d%3De%25f%3F%23%2F" },
		{ { { TEXT("名前"), TEXT("中文 é") } }, "%E5%90%8D%E5%89%8D=%E4%B8%AD%E6%96%87%20%C3%A9" },
		{ { { TEXT("emoji"), TEXT("\U0001F600") } }, "emoji=%F0%9F%98%80" },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(ToStd(KolvexHttp::EncodeForm(Case.Pairs)), Case.Body);
	}
}

TEST(KolvexHttp, TokenRequestHeadersAreFormThenJson)
{
	TArray<TPair<FString, FString>> Headers;
	for (const TPair<FString, FString>& Header : KolvexHttp::TokenRequestHeaders)
	{
		Headers.Add(Header);
	}
	ASSERT_EQ(Headers.Num(), 2);
	EXPECT_EQ(ToStd(Headers[0].Key), "Content-Type");
	EXPECT_EQ(ToStd(Headers[0].Value), "application/x-www-form-urlencoded");
	EXPECT_EQ(ToStd(Headers[1].Key), "Accept");
	EXPECT_EQ(ToStd(Headers[1].Value), "application/json");
}

// Every status is an answer: the caller gets the code and the body as sent, on the game thread.
TEST(KolvexHttp, SendReportsEveryStatusWithItsBody)
{
	FKolvexHttpServer Server;
	struct FCase
	{
		const TCHAR* Path;
		int32 Code;
		const char* Body;
	};
	const FCase Cases[] =
	{
		{ TEXT("/ok"), 200, "{\"hello\":\"世界\"}" },
		{ TEXT("/missing"), 404, "{\"error\":\"resource_unavailable\"}" },
		{ TEXT("/broken"), 500, "<html>upstream failed</html>" },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(ToStd(Case.Path));
		bool bContinuationOnGameThread = false;
		TFuture<FKolvexHttpResult> Future = KolvexHttp::Send(TEXT("GET"), Server.Url(Case.Path), TMap<FString, FString>(), FString())
			.Next([&bContinuationOnGameThread](FKolvexHttpResult Result)
			{
				bContinuationOnGameThread = IsInGameThread();
				return Result;
			});
		EXPECT_FALSE(Future.IsReady());
		const FKolvexHttpResult Result = Wait(Future);
		EXPECT_TRUE(Result.bConnected);
		EXPECT_EQ(Result.Code, Case.Code);
		EXPECT_EQ(ToStd(Result.Content), Case.Body);
		EXPECT_TRUE(bContinuationOnGameThread);
	}
	ASSERT_EQ(Server.Seen.Num(), 3);
	EXPECT_EQ(Server.Seen[0].Body.Num(), 0);
}

TEST(KolvexHttp, SendPostsTheBodyUnchangedWithTheCallersHeadersInOrder)
{
	FKolvexHttpServer Server;
	const FString Body = KolvexHttp::EncodeForm({ { TEXT("grant_type"), TEXT("refresh_token") }, { TEXT("refresh_token"), TEXT("t/ö+") } });
	const FKolvexHttpResult Result = Wait(KolvexHttp::Send(TEXT("POST"), Server.Url(TEXT("/ok")), KolvexHttp::TokenRequestHeaders, Body));
	EXPECT_TRUE(Result.bConnected);
	EXPECT_EQ(Result.Code, 200);

	ASSERT_EQ(Server.Seen.Num(), 1);
	const FSeenRequest& Seen = Server.Seen[0];
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(Seen.Body.GetData()), Seen.Body.Num()), "grant_type=refresh_token&refresh_token=t%2F%C3%B6%2B");
	ASSERT_NE(Seen.Headers.Find(TEXT("Content-Type")), nullptr);
	EXPECT_EQ(ToStd(*Seen.Headers.Find(TEXT("Content-Type"))), "application/x-www-form-urlencoded");
	ASSERT_NE(Seen.Headers.Find(TEXT("Accept")), nullptr);
	EXPECT_EQ(ToStd(*Seen.Headers.Find(TEXT("Accept"))), "application/json");
	EXPECT_LT(Seen.HeaderNames.IndexOfByKey(TEXT("Content-Type")), Seen.HeaderNames.IndexOfByKey(TEXT("Accept")));

	// An empty body sends no content, and the client adds no content type of its own.
	const FKolvexHttpResult Empty = Wait(KolvexHttp::Send(TEXT("POST"), Server.Url(TEXT("/ok")), TMap<FString, FString>(), FString()));
	EXPECT_TRUE(Empty.bConnected);
	ASSERT_EQ(Server.Seen.Num(), 2);
	EXPECT_EQ(Server.Seen[1].Body.Num(), 0);
	EXPECT_EQ(Server.Seen[1].Headers.Find(TEXT("Content-Type")), nullptr);
}

// A refused address makes no request: the result is there on return, and the server never hears of it.
TEST(KolvexHttp, SendToARefusedAddressCompletesAtOnceWithoutAConnection)
{
	FKolvexHttpServer Server;
	const FString Refused[] =
	{
		FString::Printf(TEXT("http://user@127.0.0.1:%d/ok"), Server.Port),
		FString::Printf(TEXT("http://127.0.0.1:%d@127.0.0.1:%d/ok"), Server.Port, Server.Port),
		FString::Printf(TEXT("ftp://127.0.0.1:%d/ok"), Server.Port),
		TEXT("http://brinmar.example/api/plugin/me"),
	};
	for (const FString& Url : Refused)
	{
		SCOPED_TRACE(ToStd(Url));
		bool bContinuationRan = false;
		TFuture<FKolvexHttpResult> Future = KolvexHttp::Send(TEXT("GET"), Url, TMap<FString, FString>(), TEXT("body"));
		ASSERT_TRUE(Future.IsReady());
		Future.Next([&bContinuationRan](const FKolvexHttpResult& Result)
		{
			bContinuationRan = true;
			EXPECT_FALSE(Result.bConnected);
			EXPECT_EQ(Result.Code, 0);
			EXPECT_TRUE(Result.Content.IsEmpty());
		});
		EXPECT_TRUE(bContinuationRan);
	}
	// Time for any request that slipped out to arrive.
	for (int32 Frame = 0; Frame < 40; ++Frame)
	{
		StandinFrame::RunOneFrame();
		StandinFrame::SleepRestOfFrame();
	}
	EXPECT_EQ(Server.Seen.Num(), 0);
}

TEST(KolvexHttp, SendToAPortThatRefusesConnectionsIsNotConnected)
{
	const FLoopbackPort Closed;
	const FKolvexHttpResult Result = Wait(KolvexHttp::Send(TEXT("GET"), FString::Printf(TEXT("http://127.0.0.1:%d/ok"), Closed.Port), TMap<FString, FString>(), FString()));
	EXPECT_FALSE(Result.bConnected);
	EXPECT_EQ(Result.Code, 0);
	EXPECT_TRUE(Result.Content.IsEmpty());
}

TEST(KolvexHttp, SendInFlightWhenTheHttpModuleShutsDownIsAnsweredNotConnected)
{
	// A listener that takes the connection and never answers keeps the request in flight.
	const FScriptedListener Listener;

	bool bContinuationRan = false;
	KolvexHttp::Send(TEXT("GET"), Listener.Url(TEXT("/never")), TMap<FString, FString>(), FString())
		.Next([&bContinuationRan](const FKolvexHttpResult& Result)
		{
			bContinuationRan = true;
			EXPECT_FALSE(Result.bConnected);
			EXPECT_EQ(Result.Code, 0);
			EXPECT_TRUE(Result.Content.IsEmpty());
		});
	EXPECT_FALSE(bContinuationRan);

	// The module drops the completions of requests still in flight; the caller is answered all the same.
	ASSERT_TRUE(FModuleManager::Get().UnloadModule(TEXT("HTTP")));
	EXPECT_TRUE(bContinuationRan);
	FModuleManager::Get().LoadModule(TEXT("HTTP"));
}

TEST(KolvexHttp, SendGivesUpThirtySecondsAfterItsStartEvenWhileDataArrives)
{
	const struct
	{
		const char* Name;
		std::string Sent;
	} Cases[] = {
		{ "nothing arrives", std::string() },
		// Data still coming keeps the HTTP module's own idle limit from ever ending it.
		{ "the answer has begun", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nthe first bytes" },
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FScriptedListener Listener;
		const TFuture<FKolvexHttpResult> Future = KolvexHttp::Send(TEXT("GET"), Listener.Url(TEXT("/slow")), TMap<FString, FString>(), FString());
		ASSERT_TRUE(Listener.Accept());
		ASSERT_TRUE(Listener.Send(Case.Sent));
		StandinFrame::RunUntil([]() { return false; }, 0.1);

		StandinTime::AddOffsetSeconds(29.0);
		StandinFrame::RunUntil([]() { return false; }, 0.1);
		EXPECT_FALSE(Future.IsReady()) << "ended before its 30 seconds";

		StandinTime::AddOffsetSeconds(2.0);
		const FKolvexHttpResult Result = Wait(Future);
		EXPECT_FALSE(Result.bConnected);
		EXPECT_EQ(Result.Code, 0);
		EXPECT_TRUE(Result.Content.IsEmpty());
	}
}
