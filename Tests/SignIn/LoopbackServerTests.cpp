#include "CoreMinimal.h"
#include "Service/KolvexLoopbackServer.h"
#include "KolvexScriptedService.h"
#include "Standin/StandinFrame.h"
#include "Standin/StandinTime.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

using namespace KolvexTestUtil;

namespace
{
	// Must match the server's page byte for byte. The Chinese text takes three bytes a character
	// in UTF-8, so the length counts bytes, not characters.
	const std::string PageBytes =
		"<!doctype html><html><head><meta charset=\"utf-8\"><title>Kolvex</title></head>"
		"<body style=\"font-family:sans-serif;margin:3em\"><p>已授权，可以回到 Unreal 了。</p>"
		"<p>Signed in. You can return to Unreal Editor.</p></body></html>";

	// The 234 is written out, so a change to PageBytes has to change it too; the first test checks
	// the two against each other.
	const std::string CallbackAnswer =
		"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 234\r\nConnection: close\r\n\r\n" + PageBytes;

	const std::string NotFoundAnswer =
		"HTTP/1.1 404 Not Found\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

	/**
	 * Runs a few of the server's polls: each moves the clocks on by a poll interval and runs a frame, so the poll is
	 * due in that frame however slow the machine is.
	 */
	void RunPolls()
	{
		for (int32 Poll = 0; Poll < 3; ++Poll)
		{
			StandinTime::AddOffsetSeconds(0.025);
			StandinFrame::RunOneFrame();
		}
	}

	/** A browser-like client on a plain socket: connects at once, sends what it is told, reads without waiting. */
	class FRawClient
	{
	public:
		// The socket still blocks during connect, so bConnected holds the final outcome. Switched
		// to non-blocking earlier, connect could return before it was done and look like a
		// failure.
		explicit FRawClient(int32 Port)
		{
			Descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
			sockaddr_in Address = {};
			Address.sin_family = AF_INET;
			Address.sin_port = htons(static_cast<uint16_t>(Port));
			Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			// The system completes a loopback connection from the listen queue, before the server accepts it.
			bConnected = connect(Descriptor, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) == 0;
			// Reads the flags first and adds to them, so that those already set are kept. From
			// here on a read with nothing to fetch returns at once instead of stopping the thread
			// the server runs on.
			fcntl(Descriptor, F_SETFL, fcntl(Descriptor, F_GETFL) | O_NONBLOCK);
		}

		~FRawClient()
		{
			if (Descriptor >= 0)
			{
				close(Descriptor);
			}
		}

		void Send(const std::string& Bytes)
		{
			size_t Offset = 0;
			while (Offset < Bytes.size())
			{
				// send may take just part of the bytes, hence the loop. MSG_NOSIGNAL turns a write
				// to a closed connection into an error; without it, SIGPIPE could end the whole
				// test run.
				const ssize_t Sent = send(Descriptor, Bytes.data() + Offset, Bytes.size() - Offset, MSG_NOSIGNAL);
				ASSERT_GT(Sent, 0) << "send failed: " << errno;
				Offset += static_cast<size_t>(Sent);
			}
		}

		/** Closes with a reset instead of an orderly end. */
		void Reset()
		{
			// Lingering switched on with a time of zero makes close drop unsent data and send a
			// reset.
			const linger Linger = { 1, 0 };
			setsockopt(Descriptor, SOL_SOCKET, SO_LINGER, &Linger, sizeof(Linger));
			close(Descriptor);
			// Keeps the destructor from closing the number a second time, when it might already
			// belong to another socket.
			Descriptor = -1;
		}

		/** Reads what has arrived; true once the server has closed the connection. */
		bool Pump()
		{
			char Buffer[4096];
			while (!bClosed)
			{
				const ssize_t Count = recv(Descriptor, Buffer, sizeof(Buffer), 0);
				if (Count > 0)
				{
					Received.append(Buffer, static_cast<size_t>(Count));
				}
				else if (Count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
				{
					return false;
				}
				else
				{
					// Reached on an orderly end (0) and on errors such as a reset: either way
					// nothing more will come. The flag stays set, so later calls return true
					// without reading.
					bClosed = true;
				}
			}
			return true;
		}

		/** Runs frames until the server closes the connection. */
		bool WaitClosed()
		{
			// Reading goes on between frames because the server needs those frames to answer; the
			// limit of 20.0 stops a test that would otherwise hang.
			return StandinFrame::RunUntil([this]() { return Pump(); }, 20.0);
		}

		bool bConnected = false;
		bool bClosed = false;
		std::string Received;

	private:
		int Descriptor = -1;
	};

	/** A started server and what its handler received. */
	struct FServerHarness
	{
		FServerHarness()
			: Server(MakeUnique<FKolvexLoopbackServer>())
		{
			// The handler captures this, so the harness must stay in place while the server can
			// still call it.
			bStarted = Server->Start([this](const TMap<FString, FString>& Query) { ++Calls; LastQuery = Query; });
		}

		TUniquePtr<FKolvexLoopbackServer> Server;
		bool bStarted = false;
		int32 Calls = 0;
		TMap<FString, FString> LastQuery;
	};

	// Ends with the blank line that closes a request head; the server does not answer until it has
	// seen it.
	std::string Request(const std::string& Target, const std::string& Verb = "GET")
	{
		return Verb + " " + Target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: test\r\n\r\n";
	}
}

TEST(KolvexLoopbackServer, AnswersTheCallbackWithThePageHandsOverTheQueryOnceAndStops)
{
	FServerHarness Harness;
	ASSERT_TRUE(Harness.bStarted);
	ASSERT_TRUE(Harness.Server->IsListening());
	const int32 Port = Harness.Server->GetPort();
	EXPECT_GT(Port, 0);

	FRawClient Browser(Port);
	ASSERT_TRUE(Browser.bConnected);
	// Tests decoding of values: %2B must become a plus sign and %20 a blank, giving "x+y z".
	Browser.Send(Request("/callback?code=abc&state=x%2By%20z"));
	ASSERT_TRUE(Browser.WaitClosed());

	EXPECT_EQ(Browser.Received, CallbackAnswer);
	EXPECT_EQ(PageBytes.size(), 234u);
	EXPECT_EQ(Harness.Calls, 1);
	EXPECT_EQ(Harness.LastQuery.Num(), 2);
	EXPECT_EQ(ToStd(Harness.LastQuery.FindRef(TEXT("code"))), "abc");
	EXPECT_EQ(ToStd(Harness.LastQuery.FindRef(TEXT("state"))), "x+y z");
	EXPECT_FALSE(Harness.Server->IsListening());

	// Stopped: nobody accepts any more, and the handler is never called again.
	FRawClient Late(Port);
	// The listening socket is closed, so the system itself refuses the connection.
	EXPECT_FALSE(Late.bConnected);
	RunPolls();
	EXPECT_EQ(Harness.Calls, 1);
}

TEST(KolvexLoopbackServer, ReadsTheQueryOfTheCallback)
{
	struct FCase
	{
		const char* Target;
		TMap<FString, FString> Expected;
	};
	// Parts without "=" are dropped, and a value starts after the first "=", so "a=b=c" gives
	// "b=c". When a name comes twice the last value wins, and CODE and code are the same name.
	// Escapes are decoded after splitting: %26 ends up as an ampersand inside the value instead of
	// starting a new part.
	const FCase Cases[] =
	{
		{ "/callback", {} },
		{ "/callback?", {} },
		{ "/callback?code=1&state=2", { { TEXT("code"), TEXT("1") }, { TEXT("state"), TEXT("2") } } },
		{ "/callback?flag&code=1", { { TEXT("code"), TEXT("1") } } },
		{ "/callback?&&code=1&&", { { TEXT("code"), TEXT("1") } } },
		{ "/callback?code=1&code=2", { { TEXT("code"), TEXT("2") } } },
		{ "/callback?CODE=1&code=2", { { TEXT("code"), TEXT("2") } } },
		{ "/callback?a=b=c", { { TEXT("a"), TEXT("b=c") } } },
		{ "/callback?code=&error=access_denied", { { TEXT("code"), TEXT("") }, { TEXT("error"), TEXT("access_denied") } } },
		{ "/callback?v=%E4%BD%A0%20%3D%26", { { TEXT("v"), TEXT("你 =&") } } },
		{ "/callback?na%6De=1", { { TEXT("name"), TEXT("1") } } },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Target);
		FServerHarness Harness;
		ASSERT_TRUE(Harness.bStarted);
		FRawClient Browser(Harness.Server->GetPort());
		Browser.Send(Request(Case.Target));
		ASSERT_TRUE(Browser.WaitClosed());
		EXPECT_EQ(Browser.Received, CallbackAnswer);
		ASSERT_EQ(Harness.Calls, 1);
		// Checked besides the entries themselves, because the loop below would not notice extra
		// ones.
		EXPECT_EQ(Harness.LastQuery.Num(), Case.Expected.Num());
		for (const TPair<FString, FString>& Entry : Case.Expected)
		{
			const FString* Value = Harness.LastQuery.Find(Entry.Key);
			ASSERT_NE(Value, nullptr) << ToStd(Entry.Key);
			// Compares with case on purpose, as == on FString ignores it.
			EXPECT_TRUE(Value->Equals(Entry.Value, ESearchCase::CaseSensitive)) << ToStd(*Value);
		}
	}
}

TEST(KolvexLoopbackServer, AcceptsTheCallbackInAnyCaseAndAnswersEverythingElse404WhileListening)
{
	struct FCase
	{
		const char* Verb;
		const char* Target;
		bool bCallback;
	};
	// The verb and the path match in any case, but the path must match as a whole: a trailing
	// slash or one letter more gives a 404.
	const FCase Cases[] =
	{
		{ "GET", "/CALLBACK?code=1", true },
		{ "get", "/Callback", true },
		{ "POST", "/callback?code=1", false },
		{ "GET", "/favicon.ico", false },
		{ "GET", "/callback/", false },
		{ "GET", "/callbacks?code=1", false },
		{ "GET", "/", false },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(std::string(Case.Verb) + " " + Case.Target);
		FServerHarness Harness;
		ASSERT_TRUE(Harness.bStarted);
		FRawClient Browser(Harness.Server->GetPort());
		Browser.Send(Request(Case.Target, Case.Verb));
		ASSERT_TRUE(Browser.WaitClosed());
		EXPECT_EQ(Browser.Received, Case.bCallback ? CallbackAnswer : NotFoundAnswer);
		EXPECT_EQ(Harness.Calls, Case.bCallback ? 1 : 0);
		// Only the callback uses up the server; a wrong request must not end the wait for the
		// right one.
		EXPECT_EQ(Harness.Server->IsListening(), !Case.bCallback);
	}

	// A request line without a target, and one that is all blanks, are not the callback either.
	for (const char* Head : { "GET\r\n\r\n", "   \r\n\r\n" })
	{
		FServerHarness Harness;
		FRawClient Browser(Harness.Server->GetPort());
		Browser.Send(Head);
		ASSERT_TRUE(Browser.WaitClosed());
		EXPECT_EQ(Browser.Received, NotFoundAnswer);
		EXPECT_TRUE(Harness.Server->IsListening());
	}

	// After a 404 the same server still takes the callback.
	FServerHarness Harness;
	// Browsers often ask for an icon unprompted, so such a request may well arrive before the
	// callback.
	FRawClient Icon(Harness.Server->GetPort());
	Icon.Send(Request("/favicon.ico"));
	ASSERT_TRUE(Icon.WaitClosed());
	FRawClient Browser(Harness.Server->GetPort());
	Browser.Send(Request("/callback?code=7"));
	ASSERT_TRUE(Browser.WaitClosed());
	EXPECT_EQ(Browser.Received, CallbackAnswer);
	EXPECT_EQ(ToStd(Harness.LastQuery.FindRef(TEXT("code"))), "7");
}

TEST(KolvexLoopbackServer, AnswersAHeadThatArrivesOverSeveralPolls)
{
	FServerHarness Harness;
	FRawClient Browser(Harness.Server->GetPort());
	// Cut in the middle of "HTTP/1.1", so the server has to keep the first piece and join the next
	// to it.
	Browser.Send("GET /callback?code=1 HT");
	RunPolls();
	Browser.Send("TP/1.1\r\nHost: 127.0.0.1\r\n");
	RunPolls();
	// The last header line is complete, but the blank line is still missing, so there must be no
	// answer yet.
	EXPECT_FALSE(Browser.Pump());
	EXPECT_TRUE(Browser.Received.empty());
	EXPECT_EQ(Harness.Calls, 0);

	Browser.Send("\r\n");
	ASSERT_TRUE(Browser.WaitClosed());
	EXPECT_EQ(Browser.Received, CallbackAnswer);
	EXPECT_EQ(Harness.Calls, 1);
}

TEST(KolvexLoopbackServer, DropsAnIdleClientAtItsDeadlineAndGoesOnListening)
{
	FServerHarness Harness;
	FRawClient Idle(Harness.Server->GetPort());
	// Lets the server accept the client, so that its time starts to run before the clock is moved.
	RunPolls();
	StandinTime::AddOffsetSeconds(9.5);
	RunPolls();
	EXPECT_FALSE(Idle.Pump()) << "dropped before its 10 s were up";

	// The polls and the 9.5 s came to about 9.6 s; another 0.6 s takes the client past its 10 s.
	StandinTime::AddOffsetSeconds(0.6);
	ASSERT_TRUE(Idle.WaitClosed());
	EXPECT_TRUE(Idle.Received.empty());
	EXPECT_TRUE(Harness.Server->IsListening());
	EXPECT_EQ(Harness.Calls, 0);

	FRawClient Browser(Harness.Server->GetPort());
	Browser.Send(Request("/callback?code=1"));
	ASSERT_TRUE(Browser.WaitClosed());
	EXPECT_EQ(Browser.Received, CallbackAnswer);
}

TEST(KolvexLoopbackServer, DropsSixteenKibibytesWithoutAHeadEndUnanswered)
{
	FServerHarness Harness;
	FRawClient Flood(Harness.Server->GetPort());
	// 16384 is 16 × 1024, exactly the cap: reaching it without the end of a head is enough to be
	// dropped.
	Flood.Send(std::string(16384, 'A'));
	ASSERT_TRUE(Flood.WaitClosed());
	EXPECT_TRUE(Flood.Received.empty());
	EXPECT_TRUE(Harness.Server->IsListening());

	// One byte short of the cap the connection waits; a head end in the receive that passes the cap still counts.
	FRawClient Long(Harness.Server->GetPort());
	Long.Send(std::string(16383, 'A'));
	RunPolls();
	EXPECT_FALSE(Long.Pump());
	// 16383 + 4 = 16387 bytes is over the cap, yet the end of the head is looked for first, so the
	// client gets a 404 instead of being dropped.
	Long.Send("\r\n\r\n");
	ASSERT_TRUE(Long.WaitClosed());
	EXPECT_EQ(Long.Received, NotFoundAnswer);
	EXPECT_EQ(Harness.Calls, 0);
	EXPECT_TRUE(Harness.Server->IsListening());
}

TEST(KolvexLoopbackServer, AClientThatResetsItsConnectionDisturbsNoOther)
{
	FServerHarness Harness;
	const int32 Port = Harness.Server->GetPort();

	FRawClient Partial(Port);
	Partial.Send("GET /callback?co");
	FRawClient Impatient(Port);
	Impatient.Send(Request("/favicon.ico"));
	// Lets the server take in both clients before they reset: one with half a request, one whose
	// request is complete.
	RunPolls();
	Partial.Reset();
	Impatient.Reset();
	RunPolls();
	EXPECT_TRUE(Harness.Server->IsListening());

	FRawClient Browser(Port);
	Browser.Send(Request("/callback?code=ok"));
	ASSERT_TRUE(Browser.WaitClosed());
	EXPECT_EQ(Browser.Received, CallbackAnswer);
	EXPECT_EQ(Harness.Calls, 1);
	EXPECT_EQ(ToStd(Harness.LastQuery.FindRef(TEXT("code"))), "ok");
}

TEST(KolvexLoopbackServer, ClosesOtherClientsUnansweredWhenTheCallbackArrives)
{
	FServerHarness Harness;
	const int32 Port = Harness.Server->GetPort();
	FRawClient Waiting(Port);
	// No blank line follows, so this client is still waiting for its answer when the callback
	// arrives.
	Waiting.Send("GET /favicon.ico HTTP/1.1\r\n");
	RunPolls();

	FRawClient Browser(Port);
	Browser.Send(Request("/callback?code=1"));
	ASSERT_TRUE(Browser.WaitClosed());
	EXPECT_EQ(Browser.Received, CallbackAnswer);
	ASSERT_TRUE(Waiting.WaitClosed());
	EXPECT_TRUE(Waiting.Received.empty());
}

TEST(KolvexLoopbackServer, TheHandlerMayDestroyTheServerAndAStoppedServerStartsAgain)
{
	TUniquePtr<FKolvexLoopbackServer> Server = MakeUnique<FKolvexLoopbackServer>();
	int32 Calls = 0;
	// The handler destroys the server in the middle of the server's own call, so the server must
	// not touch its members once the handler has returned. The page must still reach the browser
	// in full.
	ASSERT_TRUE(Server->Start([&Server, &Calls](const TMap<FString, FString>&) { ++Calls; Server.Reset(); }));
	FRawClient Browser(Server->GetPort());
	Browser.Send(Request("/callback"));
	ASSERT_TRUE(Browser.WaitClosed());
	EXPECT_EQ(Browser.Received, CallbackAnswer);
	EXPECT_EQ(Calls, 1);
	EXPECT_FALSE(Server.IsValid());

	FKolvexLoopbackServer Reused;
	// Stop before any Start must do no harm and must not prevent a later Start.
	Reused.Stop();
	int32 FirstCalls = 0;
	ASSERT_TRUE(Reused.Start([&FirstCalls](const TMap<FString, FString>&) { ++FirstCalls; }));
	Reused.Stop();
	EXPECT_FALSE(Reused.IsListening());
	int32 SecondCalls = 0;
	ASSERT_TRUE(Reused.Start([&SecondCalls](const TMap<FString, FString>&) { ++SecondCalls; }));
	FRawClient Again(Reused.GetPort());
	Again.Send(Request("/callback?code=2"));
	ASSERT_TRUE(Again.WaitClosed());
	EXPECT_EQ(Again.Received, CallbackAnswer);
	// The second Start replaces the handler; the one from the stopped run must not be called.
	EXPECT_EQ(FirstCalls, 0);
	EXPECT_EQ(SecondCalls, 1);
}
