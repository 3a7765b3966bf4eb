#include "NetworkTestSupport.h"

#include "Async/Async.h"
#include "HttpServerModule.h"
#include "HttpServerResponse.h"
#include "Standin/StandinFrame.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
	struct FAnswer
	{
		bool bSucceeded = false;
		int32 Code = 0;
		std::string Body;
	};

	/** Sends one request with the stand-in client and runs frames until it completes. */
	FAnswer Fetch(const FString& Url, const FString& Verb = TEXT("GET"), const FString& Body = FString())
	{
		TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = FHttpModule::Get().CreateRequest();
		Request->SetURL(Url);
		Request->SetVerb(Verb);
		if (!Body.IsEmpty())
		{
			Request->SetContentAsString(Body);
		}
		TSharedRef<FCompletionRecord> Record = RecordCompletion(*Request);
		Request->ProcessRequest();
		FAnswer Answer;
		if (RunFramesUntil([&]() { return Record->Calls > 0; }, 20.0) && Record->bSucceeded)
		{
			Answer.bSucceeded = true;
			Answer.Code = Record->Response->GetResponseCode();
			Answer.Body = ToStd(Record->Response->GetContentAsString());
		}
		return Answer;
	}

	TUniquePtr<FHttpServerResponse> TextAnswer(const FString& Text)
	{
		return FHttpServerResponse::Create(Text, TEXT("text/plain"));
	}

	/** The status code of the first status line in raw response bytes; 0 when there is none. */
	int32 StatusOf(const std::string& Raw)
	{
		if (Raw.rfind("HTTP/1.1 ", 0) != 0 || Raw.size() < 12)
		{
			return 0;
		}
		return std::atoi(Raw.substr(9, 3).c_str());
	}
}

TEST(HttpServerTest, RoutesByPathThenEachShorterPrefixWithThePathRelativeToTheRoute)
{
	FTestHttpServer Server;
	IHttpRouter& Router = Server.Router();
	// Each route answers with its name, the relative path it was given, and the verb and version for the last column.
	const auto Echo = [](const TCHAR* Name)
	{
		const FString RouteName = Name;
		return [RouteName](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
		{
			const TCHAR* const Version = Request.HttpVersion == HttpVersion::EHttpServerHttpVersion::HTTP_VERSION_1_1 ? TEXT(" 1.1")
				: Request.HttpVersion == HttpVersion::EHttpServerHttpVersion::HTTP_VERSION_1_0 ? TEXT(" 1.0")
				: TEXT(" ?");
			OnComplete(TextAnswer(RouteName + TEXT(" ") + Request.RelativePath.GetPath() + Version));
			return true;
		};
	};
	ASSERT_TRUE(Router.BindRoute(FHttpPath(TEXT("/d")), EHttpServerRequestVerbs::VERB_GET, Echo(TEXT("d"))).IsValid());
	ASSERT_TRUE(Router.BindRoute(FHttpPath(TEXT("/api/res")), EHttpServerRequestVerbs::VERB_POST, Echo(TEXT("res"))).IsValid());
	ASSERT_TRUE(Router.BindRoute(FHttpPath(TEXT("/api/res/special")), EHttpServerRequestVerbs::VERB_POST, Echo(TEXT("special"))).IsValid());
	ASSERT_TRUE(Router.BindRoute(FHttpPath(TEXT("/api/put")), EHttpServerRequestVerbs::VERB_PUT, Echo(TEXT("put"))).IsValid());
	// Declines everything, so its requests go on to the shorter prefix "/api/res".
	ASSERT_TRUE(Router.BindRoute(FHttpPath(TEXT("/api/res/declines")), EHttpServerRequestVerbs::VERB_POST,
		[](const FHttpServerRequest&, const FHttpResultCallback&)
		{
			return false;
		}).IsValid());

	struct FCase
	{
		const TCHAR* Verb;
		const TCHAR* Target;
		int32 Code;
		const char* Expected;
	};
	const FCase Cases[] = {
		{ TEXT("GET"), TEXT("/d"), 200, "d / 1.1" },
		{ TEXT("GET"), TEXT("/d/tk-1"), 200, "d /tk-1 1.1" },
		{ TEXT("GET"), TEXT("/D/Tk-1"), 200, "d /Tk-1 1.1" },
		{ TEXT("GET"), TEXT("/d/tk-1/more/"), 200, "d /tk-1/more 1.1" },
		{ TEXT("GET"), TEXT("//d//tk-1"), 200, "d /tk-1 1.1" },
		// The path is handed on as sent: escapes stay escapes, and an escaped "/" is no place to cut.
		{ TEXT("GET"), TEXT("/d/abc%C3%A9%20x%2Fy?q=1"), 200, "d /abc%C3%A9%20x%2Fy 1.1" },
		{ TEXT("GET"), TEXT("/d%2Ftk-1"), 404, "" },
		{ TEXT("GET"), TEXT("/%64/tk-1"), 404, "" },
		{ TEXT("GET"), TEXT("/dx/tk-1"), 404, "" },
		{ TEXT("POST"), TEXT("/d/tk-1"), 404, "" },
		{ TEXT("POST"), TEXT("/api/res/slug-1/install-ticket"), 200, "res /slug-1/install-ticket 1.1" },
		{ TEXT("POST"), TEXT("/api/res"), 200, "res / 1.1" },
		{ TEXT("PUT"), TEXT("/api/put/x"), 200, "put /x 1.1" },
		// A route at the longer prefix for other verbs only is passed over for the shorter one.
		{ TEXT("PUT"), TEXT("/api/put/special/q"), 200, "put /special/q 1.1" },
		{ TEXT("PUT"), TEXT("/api/res/x"), 404, "" },
		{ TEXT("POST"), TEXT("/api/res/special"), 200, "special / 1.1" },
		{ TEXT("POST"), TEXT("/api/res/special/a/b"), 200, "special /a/b 1.1" },
		{ TEXT("POST"), TEXT("/api/res/specialist"), 200, "res /specialist 1.1" },
		{ TEXT("POST"), TEXT("/api/res/declines/x"), 200, "res /declines/x 1.1" },
		{ TEXT("DELETE"), TEXT("/api/res/x"), 404, "" },
		{ TEXT("POST"), TEXT("/api"), 404, "" },
		{ TEXT("GET"), TEXT("/42"), 404, "" },
		{ TEXT("GET"), TEXT("/"), 404, "" },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(ToStd(FString(Case.Verb) + TEXT(" ") + Case.Target));
		const FAnswer Answer = Fetch(Server.Url(Case.Target), Case.Verb, Case.Verb == FString(TEXT("GET")) ? FString() : FString(TEXT("x")));
		ASSERT_TRUE(Answer.bSucceeded);
		EXPECT_EQ(Answer.Code, Case.Code);
		EXPECT_EQ(Answer.Body, Case.Expected);
	}

	FRawClient Client(static_cast<int32>(Server.GetPort()));
	ASSERT_TRUE(Client.IsConnected());
	Client.SendAll("GET /d/x HTTP/1.0\r\nHost: x\r\n\r\n");
	ASSERT_TRUE(RunFramesUntil([&]() { return Client.Pump(); }, 10.0));
	EXPECT_EQ(StatusOf(Client.Received()), 200);
	EXPECT_NE(Client.Received().find("\r\n\r\nd /x 1.0"), std::string::npos) << Client.Received();
}

TEST(HttpServerTest, BindRouteStopsTheProcessOnAPathTheRouterCannotRoute)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	const FHttpRequestHandler Handler = [](const FHttpServerRequest&, const FHttpResultCallback& OnComplete)
	{
		OnComplete(TextAnswer(TEXT("x")));
		return true;
	};
	const TCHAR* const InvalidPaths[] = {
		TEXT("/"), TEXT(""), TEXT("no-slash"), TEXT("/a.b"), TEXT("/a,b"), TEXT("/a;b"), TEXT("/:id"), TEXT("/a~b"),
		TEXT("/a#b"), TEXT("/a[b"), TEXT("/a]b"), TEXT("/a{b"), TEXT("/a}b"), TEXT("/a|b"), TEXT("/a^b"), TEXT("/a\\b"),
	};
	for (const TCHAR* const Path : InvalidPaths)
	{
		SCOPED_TRACE(ToStd(Path));
		EXPECT_DEATH(
			{
				FTestHttpServer Server;
				Server.Router().BindRoute(FHttpPath(Path), EHttpServerRequestVerbs::VERB_GET, Handler);
			},
			"Invalid route path");
	}
	// Everything else may stand in a path, escapes and blanks included.
	FTestHttpServer Server;
	for (const TCHAR* const Path : { TEXT("/a-b_c"), TEXT("/a b"), TEXT("/%2e%2e"), TEXT("/x/y!$&'()*+=@") })
	{
		SCOPED_TRACE(ToStd(Path));
		EXPECT_TRUE(Server.Router().BindRoute(FHttpPath(Path), EHttpServerRequestVerbs::VERB_GET, Handler).IsValid());
	}
}

TEST(HttpServerTest, QueryParametersWithoutEqualsAreDroppedTheRestDecodedAndTheLastOfANameKept)
{
	FTestHttpServer Server;
	ASSERT_TRUE(Server.Router().BindRoute(FHttpPath(TEXT("/search")), EHttpServerRequestVerbs::VERB_GET,
		[](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
		{
			FString Text;
			for (const TPair<FString, FString>& Param : Request.QueryParams)
			{
				Text += Param.Key + TEXT("=") + Param.Value + TEXT(";");
			}
			OnComplete(TextAnswer(Text));
			return true;
		}).IsValid());
	const FAnswer Answer = Fetch(Server.Url(TEXT("/search?q=a%2Bb&x=1+2&x=3&&flag&%65mpty=")));
	ASSERT_TRUE(Answer.bSucceeded);
	EXPECT_EQ(Answer.Body, "q=a+b;x=3;empty=;");
}

TEST(HttpServerTest, HeaderNamesArriveInLowerCaseAndValuesSplitAtCommas)
{
	FTestHttpServer Server;
	ASSERT_TRUE(Server.Router().BindRoute(FHttpPath(TEXT("/headers")), EHttpServerRequestVerbs::VERB_GET,
		[](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
		{
			// Names compared exactly, so a name that kept its case would show as missing.
			FString Text;
			for (const TPair<FString, TArray<FString>>& Header : Request.Headers)
			{
				Text += Header.Key + TEXT("=");
				for (const FString& Value : Header.Value)
				{
					Text += TEXT("[") + Value + TEXT("]");
				}
				Text += TEXT(";");
			}
			OnComplete(TextAnswer(Text));
			return true;
		}).IsValid());
	FRawClient Client(static_cast<int32>(Server.GetPort()));
	ASSERT_TRUE(Client.IsConnected());
	Client.SendAll("GET /headers HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer at-3\r\nX-Brinmar-Device:  dev-1 \r\n"
		"Accept: a/b, c/d,,e\r\nIf-Range: \"blob-1\"\r\nx-brinmar-device: dev-2\r\nRange: bytes=0-9,20-29\r\n\r\n");
	ASSERT_TRUE(RunFramesUntil([&]() { return Client.Pump(); }, 10.0));
	EXPECT_EQ(StatusOf(Client.Received()), 200);
	const std::string Expected = "host=[x];authorization=[Bearer at-3];x-brinmar-device=[dev-1][dev-2];accept=[a/b][ c/d][e];"
		"if-range=[\"blob-1\"];range=[bytes=0-9][20-29];";
	EXPECT_NE(Client.Received().find("\r\n\r\n" + Expected), std::string::npos) << Client.Received();
}

TEST(HttpServerTest, BindRouteRefusesNoVerbsAndASecondBindingOfAPath)
{
	FTestHttpServer Server;
	IHttpRouter& Router = Server.Router();
	const FHttpRequestHandler Handler = [](const FHttpServerRequest&, const FHttpResultCallback& OnComplete)
	{
		OnComplete(TextAnswer(TEXT("x")));
		return true;
	};
	const FHttpRouteHandle First = Router.BindRoute(FHttpPath(TEXT("/a")), EHttpServerRequestVerbs::VERB_GET, Handler);
	ASSERT_TRUE(First.IsValid());
	EXPECT_FALSE(Router.BindRoute(FHttpPath(TEXT("/b")), EHttpServerRequestVerbs::VERB_NONE, Handler).IsValid());
	// A path takes one binding, whatever the verbs of either.
	EXPECT_FALSE(Router.BindRoute(FHttpPath(TEXT("/a")), EHttpServerRequestVerbs::VERB_GET | EHttpServerRequestVerbs::VERB_POST, Handler).IsValid());
	EXPECT_FALSE(Router.BindRoute(FHttpPath(TEXT("/A/")), EHttpServerRequestVerbs::VERB_GET, Handler).IsValid());
	EXPECT_FALSE(Router.BindRoute(FHttpPath(TEXT("/a")), EHttpServerRequestVerbs::VERB_POST, Handler).IsValid());
	EXPECT_EQ(Fetch(Server.Url(TEXT("/a/1")), TEXT("POST"), TEXT("x")).Code, 404);

	Router.UnbindRoute(First);
	EXPECT_EQ(Fetch(Server.Url(TEXT("/a/1"))).Code, 404);
	EXPECT_TRUE(Router.BindRoute(FHttpPath(TEXT("/a")), EHttpServerRequestVerbs::VERB_GET, Handler).IsValid());
	EXPECT_EQ(Fetch(Server.Url(TEXT("/a/1"))).Code, 200);
}

TEST(HttpServerTest, GetHttpRouterBindsAtOnceAndRefusesPortsItCannotBind)
{
	FHttpServerModule& Module = FHttpServerModule::Get();
	FTestHttpServer Server;
	EXPECT_EQ(Module.GetHttpRouter(Server.GetPort()).Get(), &Server.Router());
	EXPECT_FALSE(Module.GetHttpRouter(0).IsValid());

	// A port another socket is listening on cannot be taken.
	FRawHttpPeer Holder(FRawHttpPeer::EMode::Stall);
	EXPECT_FALSE(Module.GetHttpRouter(static_cast<uint32>(Holder.GetPort())).IsValid());
}

TEST(HttpServerTest, APortIsHeldFromGetHttpRouterOnAndServedOnceStarted)
{
	FHttpServerModule& Module = FHttpServerModule::Get();
	TSharedPtr<IHttpRouter> Router;
	uint32 Port = 0;
	for (int32 Attempt = 0; Attempt < 20 && !Router.IsValid(); ++Attempt)
	{
		// A port the system just handed out and took back: almost surely free for the next moment.
		const int Probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_in Address = {};
		Address.sin_family = AF_INET;
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t Length = sizeof(Address);
		bind(Probe, reinterpret_cast<sockaddr*>(&Address), sizeof(Address));
		getsockname(Probe, reinterpret_cast<sockaddr*>(&Address), &Length);
		close(Probe);
		Port = ntohs(Address.sin_port);
		Router = Module.GetHttpRouter(Port);
	}
	ASSERT_TRUE(Router.IsValid());
	EXPECT_TRUE(Module.HasPendingListeners());

	// Another test process's server binds with SO_REUSEADDR as well. Linux lets two such sockets share a port while
	// neither listens, so the port must already be listened on here, before StartAllListeners, to refuse it.
	const int Other = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	const int One = 1;
	setsockopt(Other, SOL_SOCKET, SO_REUSEADDR, &One, sizeof(One));
	sockaddr_in Taken = {};
	Taken.sin_family = AF_INET;
	Taken.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	Taken.sin_port = htons(static_cast<uint16>(Port));
	EXPECT_NE(bind(Other, reinterpret_cast<sockaddr*>(&Taken), sizeof(Taken)), 0);
	close(Other);

	// A request that arrives before the start waits, and is answered once the listener serves.
	Router->BindRoute(FHttpPath(TEXT("/early")), EHttpServerRequestVerbs::VERB_GET,
		[](const FHttpServerRequest&, const FHttpResultCallback& OnComplete)
		{
			OnComplete(TextAnswer(TEXT("early")));
			return true;
		});
	TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = FHttpModule::Get().CreateRequest();
	Request->SetURL(FString::Printf(TEXT("http://127.0.0.1:%u/early"), Port));
	const TSharedRef<FCompletionRecord> Record = RecordCompletion(*Request);
	Request->ProcessRequest();
	RunFrames(20);
	EXPECT_EQ(Record->Calls, 0);

	Module.StartAllListeners();
	EXPECT_FALSE(Module.HasPendingListeners());
	ASSERT_TRUE(RunFramesUntil([&Record]() { return Record->Calls > 0; }, 20.0));
	ASSERT_TRUE(Record->bSucceeded);
	EXPECT_EQ(Record->Response->GetResponseCode(), 200);
	EXPECT_EQ(ToStd(Record->Response->GetContentAsString()), "early");
}

TEST(HttpServerTest, HandlersMayAnswerLaterOnceOrNotAtAll)
{
	FTestHttpServer Server;
	IHttpRouter& Router = Server.Router();
	Router.BindRoute(FHttpPath(TEXT("/later")), EHttpServerRequestVerbs::VERB_GET,
		[](const FHttpServerRequest&, const FHttpResultCallback& OnComplete)
		{
			FHttpResultCallback Copy = OnComplete;
			AsyncTask(ENamedThreads::GameThread, [Copy]()
			{
				Copy(TextAnswer(TEXT("later")));
				Copy(TextAnswer(TEXT("ignored second answer")));
			});
			return true;
		});
	Router.BindRoute(FHttpPath(TEXT("/declined")), EHttpServerRequestVerbs::VERB_GET,
		[](const FHttpServerRequest&, const FHttpResultCallback&)
		{
			return false;
		});
	Router.BindRoute(FHttpPath(TEXT("/null")), EHttpServerRequestVerbs::VERB_GET,
		[](const FHttpServerRequest&, const FHttpResultCallback& OnComplete)
		{
			OnComplete(nullptr);
			return true;
		});
	Router.BindRoute(FHttpPath(TEXT("/range")), EHttpServerRequestVerbs::VERB_GET,
		[](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
		{
			TUniquePtr<FHttpServerResponse> Response = TextAnswer(TEXT("0123"));
			Response->Code = static_cast<EHttpServerResponseCodes>(416);
			Response->Headers.Add(TEXT("Content-Range"), { TEXT("bytes */3150049") });
			Response->Headers.Add(TEXT("Content-Length"), { TEXT("999") });
			OnComplete(MoveTemp(Response));
			return true;
		});

	EXPECT_EQ(Fetch(Server.Url(TEXT("/later"))).Body, "later");
	EXPECT_EQ(Fetch(Server.Url(TEXT("/declined"))).Code, 404);
	EXPECT_EQ(Fetch(Server.Url(TEXT("/null"))).Code, 500);

	TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = FHttpModule::Get().CreateRequest();
	Request->SetURL(Server.Url(TEXT("/range")));
	TSharedRef<FCompletionRecord> Record = RecordCompletion(*Request);
	Request->ProcessRequest();
	ASSERT_TRUE(RunFramesUntil([&]() { return Record->Calls > 0; }));
	ASSERT_TRUE(Record->bSucceeded);
	EXPECT_EQ(Record->Response->GetResponseCode(), 416);
	EXPECT_EQ(ToStd(Record->Response->GetHeader(TEXT("Content-Range"))), "bytes */3150049");
	EXPECT_EQ(ToStd(Record->Response->GetHeader(TEXT("Content-Length"))), "4");
	EXPECT_EQ(ToStd(Record->Response->GetHeader(TEXT("Connection"))), "close");
	EXPECT_EQ(ToStd(Record->Response->GetContentAsString()), "0123");
}

TEST(HttpServerTest, MalformedAndOversizedRequestsGetAnErrorAndTheListenerLivesOn)
{
	FTestHttpServer Server;
	Server.Router().BindRoute(FHttpPath(TEXT("/ok")), EHttpServerRequestVerbs::VERB_GET | EHttpServerRequestVerbs::VERB_POST,
		[](const FHttpServerRequest&, const FHttpResultCallback& OnComplete)
		{
			OnComplete(TextAnswer(TEXT("ok")));
			return true;
		});

	struct FCase
	{
		const char* Name;
		std::string Bytes;
		int32 Code;
	};
	const FCase Cases[] = {
		{ "garbage", std::string("\x01\x02garbage\xff\r\n\r\n", 14), 400 },
		{ "no version", "GET /ok\r\n\r\n", 400 },
		{ "relative target", "GET ok HTTP/1.1\r\nHost: x\r\n\r\n", 400 },
		{ "bare line feeds", "GET /ok HTTP/1.1\nHost: x\n\r\n\r\n", 400 },
		{ "header without colon", "GET /ok HTTP/1.1\r\nHost x\r\n\r\n", 400 },
		{ "bad length", "POST /ok HTTP/1.1\r\nContent-Length: 12abc\r\n\r\n", 400 },
		{ "chunked body", "POST /ok HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 411 },
		{ "body too large", "POST /ok HTTP/1.1\r\nContent-Length: 67108865\r\n\r\n", 400 },
		{ "head too large", "GET /ok HTTP/1.1\r\nX-Big: " + std::string(70 * 1024, 'a') + "\r\n\r\n", 400 },
		{ "unknown method", "BREW /ok HTTP/1.1\r\n\r\n", 405 },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FRawClient Client(static_cast<int32>(Server.GetPort()));
		ASSERT_TRUE(Client.IsConnected());
		Client.SendAll(Case.Bytes);
		ASSERT_TRUE(RunFramesUntil([&]() { return Client.Pump(); }, 10.0)) << "the server closes after its answer";
		EXPECT_EQ(StatusOf(Client.Received()), Case.Code) << Client.Received().substr(0, 80);
		EXPECT_NE(Client.Received().find("\r\nConnection: close\r\n"), std::string::npos);
	}
	const FAnswer Answer = Fetch(Server.Url(TEXT("/ok")));
	EXPECT_EQ(Answer.Code, 200);
}

TEST(HttpServerTest, ExpectContinueGetsAnInterimAnswerBeforeTheBody)
{
	FTestHttpServer Server;
	Server.Router().BindRoute(FHttpPath(TEXT("/echo")), EHttpServerRequestVerbs::VERB_POST,
		[](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
		{
			OnComplete(FHttpServerResponse::Create(TArray<uint8>(Request.Body), TEXT("application/octet-stream")));
			return true;
		});
	FRawClient Client(static_cast<int32>(Server.GetPort()));
	Client.SendAll("POST /echo HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n");
	ASSERT_TRUE(RunFramesUntil([&]() { Client.Pump(); return Client.Received().size() >= 25; }, 10.0));
	EXPECT_EQ(Client.Received(), "HTTP/1.1 100 Continue\r\n\r\n");
	Client.SendAll("hello");
	ASSERT_TRUE(RunFramesUntil([&]() { return Client.Pump(); }, 10.0));
	const std::string Final = Client.Received().substr(25);
	EXPECT_EQ(StatusOf(Final), 200);
	EXPECT_EQ(Final.substr(Final.size() - 5), "hello");
}

TEST(HttpServerTest, StallingAndGarbageClientsDoNotStopServingOthers)
{
	FTestHttpServer Server;
	TArray<uint8> Big;
	Big.SetNumZeroed(40 * 1024 * 1024);
	Server.Router().BindRoute(FHttpPath(TEXT("/big")), EHttpServerRequestVerbs::VERB_GET,
		[&Big](const FHttpServerRequest&, const FHttpResultCallback& OnComplete)
		{
			OnComplete(FHttpServerResponse::Create(TArray<uint8>(Big), TEXT("application/octet-stream")));
			return true;
		});
	Server.Router().BindRoute(FHttpPath(TEXT("/ok")), EHttpServerRequestVerbs::VERB_GET,
		[](const FHttpServerRequest&, const FHttpResultCallback& OnComplete)
		{
			OnComplete(TextAnswer(TEXT("ok")));
			return true;
		});

	// One sends half a request head and waits; one sends a body shorter than it declared; one asks for a large
	// answer and never reads it; one sends an endless stream of garbage.
	FRawClient HalfHead(static_cast<int32>(Server.GetPort()));
	HalfHead.SendAll("GET /ok HT");
	FRawClient ShortBody(static_cast<int32>(Server.GetPort()));
	ShortBody.SendAll("POST /ok HTTP/1.1\r\nContent-Length: 100\r\n\r\nonly a little");
	FRawClient NeverReads(static_cast<int32>(Server.GetPort()));
	NeverReads.SendAll("GET /big HTTP/1.1\r\nHost: x\r\n\r\n");
	FRawClient Garbage(static_cast<int32>(Server.GetPort()));
	Garbage.SendAll(std::string(200 * 1024, 'g'));
	RunFrames(10);

	for (int32 Round = 0; Round < 3; ++Round)
	{
		const FAnswer Answer = Fetch(Server.Url(TEXT("/ok")));
		EXPECT_TRUE(Answer.bSucceeded);
		EXPECT_EQ(Answer.Body, "ok");
	}
	ASSERT_TRUE(RunFramesUntil([&]() { return Garbage.Pump(); }, 10.0));
	EXPECT_EQ(StatusOf(Garbage.Received()), 400);
	EXPECT_FALSE(HalfHead.Pump());
	EXPECT_TRUE(HalfHead.Received().empty());
}

// A real host's bandwidth spreads a large answer over time, and clients rely on seeing it in flight; over loopback
// only the server's own bound per connection does that: never more than 1 MiB in one frame.
TEST(HttpServerTest, LargeAnswerGoesOutAtMostOneMiBPerFrameAndArrivesWhole)
{
	constexpr size_t BytesPerFrame = 1024 * 1024;
	FTestHttpServer Server;
	const int32 Size = 40 * 1024 * 1024 + 17;
	Server.Router().BindRoute(FHttpPath(TEXT("/blob")), EHttpServerRequestVerbs::VERB_GET,
		[Size](const FHttpServerRequest&, const FHttpResultCallback& OnComplete)
		{
			TArray<uint8> Body;
			Body.SetNumUninitialized(Size);
			for (int32 Index = 0; Index < Size; ++Index)
			{
				Body[Index] = static_cast<uint8>((Index * 131) ^ (Index >> 12));
			}
			OnComplete(FHttpServerResponse::Create(MoveTemp(Body), TEXT("application/octet-stream")));
			return true;
		});
	FRawClient Client(static_cast<int32>(Server.GetPort()));
	Client.SendAll("GET /blob HTTP/1.1\r\nHost: x\r\n\r\n");

	// The server sends in its frame step and the client reads between frames, so after n frames at most n bounds
	// can have arrived, however late the machine delivers them. The frame count only guards against a hang.
	size_t Frames = 0;
	size_t Overrun = 0;
	bool bClosed = false;
	while (!bClosed && Frames < 100000)
	{
		StandinFrame::RunOneFrame();
		++Frames;
		bClosed = Client.Pump();
		const size_t Allowed = Frames * BytesPerFrame;
		Overrun = FMath::Max(Overrun, Client.Received().size() > Allowed ? Client.Received().size() - Allowed : 0);
		StandinFrame::SleepRestOfFrame();
	}
	ASSERT_TRUE(bClosed);
	EXPECT_EQ(Overrun, 0u) << "bytes beyond the bound after " << Frames << " frames";
	EXPECT_GT(Frames, static_cast<size_t>(Size) / BytesPerFrame);

	const std::string& Raw = Client.Received();
	const size_t HeadEnd = Raw.find("\r\n\r\n");
	ASSERT_NE(HeadEnd, std::string::npos);
	EXPECT_NE(Raw.find("Content-Length: " + std::to_string(Size) + "\r\n"), std::string::npos);
	ASSERT_EQ(Raw.size() - HeadEnd - 4, static_cast<size_t>(Size));
	bool bIntact = true;
	for (int32 Index = 0; Index < Size && bIntact; ++Index)
	{
		bIntact = static_cast<uint8>(Raw[HeadEnd + 4 + Index]) == static_cast<uint8>((Index * 131) ^ (Index >> 12));
	}
	EXPECT_TRUE(bIntact);
}
