#include "FakeServiceTestSupport.h"

#include "HttpServerModule.h"
#include "HttpServerRequest.h"
#include "IHttpRouter.h"
#include "Tests/KolvexFakeServer.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
	/** The fake's first draw after srand(Seed), computed here the same way the fake draws. */
	uint32 FirstDrawnPort(unsigned Seed)
	{
		std::srand(Seed);
		return 20000 + static_cast<uint32>(FMath::Min(20000, static_cast<int32>((std::rand() & 0x7FFF) * 0.61040074)));
	}

	/** Holds a loopback port with a plain listening socket for the test's duration, when it can. */
	class FHeldPort
	{
	public:
		explicit FHeldPort(uint32 Port)
			: Descriptor(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
		{
			// Reusing the address lets the hold succeed over a connection of an earlier test still in TIME_WAIT,
			// while a listening socket still refuses every other bind to the port.
			const int Enable = 1;
			setsockopt(Descriptor, SOL_SOCKET, SO_REUSEADDR, &Enable, sizeof(Enable));
			sockaddr_in Address = {};
			Address.sin_family = AF_INET;
			Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			Address.sin_port = htons(static_cast<uint16>(Port));
			bHeld = bind(Descriptor, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) == 0 && listen(Descriptor, 1) == 0;
		}

		~FHeldPort()
		{
			close(Descriptor);
		}

		/** Whether this socket really holds the port (another process may have it for a moment). */
		bool IsHeld() const
		{
			return bHeld;
		}

	private:
		int Descriptor;
		bool bHeld = false;
	};

	FHttpServerRequest RequestWithHeaders(const TMap<FString, TArray<FString>>& Headers)
	{
		FHttpServerRequest Request;
		Request.Headers = Headers;
		return Request;
	}
}

TEST(FakeServerCore, PayloadIsTheSeededSequenceAndItsHash)
{
	const FKolvexFakeServer Fake;
	ASSERT_EQ(Fake.Payload.Num(), 3150049);
	const uint8 FirstBytes[] = { 157, 42, 16, 187, 243, 67, 152, 47 };
	for (int32 Index = 0; Index < 8; ++Index)
	{
		EXPECT_EQ(Fake.Payload[Index], FirstBytes[Index]) << "byte " << Index;
	}
	// The digest of the whole sequence, computed independently from the generator's definition.
	EXPECT_EQ(ToStd(Fake.PayloadSha256), "bf307d31e9c8cd84d4060ff48464d8532d29d64f6f2d15da2dd2a49fface1273");
}

TEST(FakeServerCore, KnobsCountersAndRecordsStartAtTheirDefaults)
{
	const FKolvexFakeServer Fake;
	EXPECT_EQ(Fake.MaxBytesPerRequest, 1048576);
	EXPECT_EQ(Fake.UsesPerTicket, 1000);
	EXPECT_TRUE(Fake.TicketSha256.IsEmpty());
	EXPECT_FALSE(Fake.bPremium);
	EXPECT_EQ(ToStd(Fake.LatestVersion), "1.0.0");
	EXPECT_EQ(ToStd(Fake.MinimumVersion), "1.0.0");
	EXPECT_EQ(Fake.FeedbackStatus, 201);
	EXPECT_EQ(Fake.NextId, 1);
	EXPECT_EQ(Fake.RouteHandles.Num(), 8);
	for (const FHttpRouteHandle& Handle : Fake.RouteHandles)
	{
		EXPECT_TRUE(Handle.IsValid());
	}
	ASSERT_TRUE(Fake.Alive.IsValid());
	EXPECT_TRUE(*Fake.Alive);
	EXPECT_GE(Fake.Port, 20000u);
	EXPECT_LE(Fake.Port, 40000u);
	EXPECT_EQ(ToStd(Fake.BaseUrl()), "http://127.0.0.1:" + std::to_string(Fake.Port));
}

TEST(FakeServerCore, SeveralFakesAtOnceEachServeTheirOwnPortAndData)
{
	FKolvexFakeServer First;
	FKolvexFakeServer Second;
	FKolvexFakeServer Third;
	EXPECT_NE(First.Port, Second.Port);
	EXPECT_NE(First.Port, Third.Port);
	EXPECT_NE(Second.Port, Third.Port);

	ASSERT_EQ(SignIn(First).Code, 200);
	const FTestHeaders Bearer = { { TEXT("Authorization"), TEXT("Bearer at-3") } };
	EXPECT_EQ(SendToFake(TEXT("GET"), First.BaseUrl() + TEXT("/api/plugin/me"), Bearer).Code, 200);
	// The other fakes never issued at-3: tokens are not shared.
	EXPECT_EQ(SendToFake(TEXT("GET"), Second.BaseUrl() + TEXT("/api/plugin/me"), Bearer).Code, 401);
	EXPECT_EQ(SendToFake(TEXT("GET"), Third.BaseUrl() + TEXT("/api/plugin/me"), Bearer).Code, 401);
	EXPECT_EQ(First.MeRequests, 1);
	EXPECT_EQ(Second.MeRequests, 1);
	EXPECT_EQ(Third.MeRequests, 1);
}

TEST(FakeServerCore, APortUsedByAnEarlierFakeIsNeverDrawnAgain)
{
	const unsigned Seed = 4242;
	uint32 GonePort = 0;
	{
		std::srand(Seed);
		FKolvexFakeServer Earlier;
		GonePort = Earlier.Port;
	}
	std::srand(Seed);
	FKolvexFakeServer Alive;
	std::srand(Seed);
	FKolvexFakeServer AliveToo;

	EXPECT_NE(Alive.Port, GonePort);
	EXPECT_NE(AliveToo.Port, GonePort);
	EXPECT_NE(AliveToo.Port, Alive.Port);
	// Each new fake answers with its own routes, not with the destroyed one's "gone" handlers.
	EXPECT_EQ(SendToFake(TEXT("GET"), Alive.BaseUrl() + TEXT("/api/plugin/me")).Code, 401);
	EXPECT_EQ(SendToFake(TEXT("GET"), AliveToo.BaseUrl() + TEXT("/api/plugin/me")).Code, 401);
	EXPECT_EQ(Alive.MeRequests, 1);
	EXPECT_EQ(AliveToo.MeRequests, 1);
	EXPECT_EQ(SendToFake(TEXT("GET"), FString::Printf(TEXT("http://127.0.0.1:%u/api/plugin/me"), GonePort)).Code, 410);
}

TEST(FakeServerCore, APortThatCannotBeBoundIsSkipped)
{
	// A port another process holds only for a moment proves nothing: pick a seed whose first port this test holds.
	unsigned Seed = 777;
	TUniquePtr<FHeldPort> Holder;
	for (; Seed < 877; ++Seed)
	{
		Holder = MakeUnique<FHeldPort>(FirstDrawnPort(Seed));
		if (Holder->IsHeld())
		{
			break;
		}
	}
	ASSERT_TRUE(Holder->IsHeld());
	const uint32 Blocked = FirstDrawnPort(Seed);

	std::srand(Seed);
	FKolvexFakeServer Fake;
	EXPECT_NE(Fake.Port, Blocked);
	EXPECT_NE(Fake.Port, 0u);
	EXPECT_EQ(SendToFake(TEXT("GET"), Fake.BaseUrl() + TEXT("/api/plugin/version")).Code, 200);
}

// The HTTP server hands out the router it already keeps for a port: a fake must not land on the port of another
// server of this process and share its router.
TEST(FakeServerCore, APortAnotherServerOfThisProcessListensOnIsSkipped)
{
	unsigned Seed = 1313;
	TSharedPtr<IHttpRouter> Other;
	for (; Seed < 1413 && !Other.IsValid(); ++Seed)
	{
		Other = FHttpServerModule::Get().GetHttpRouter(FirstDrawnPort(Seed));
	}
	ASSERT_TRUE(Other.IsValid());
	--Seed;
	const uint32 Taken = FirstDrawnPort(Seed);

	std::srand(Seed);
	FKolvexFakeServer Fake;
	EXPECT_NE(Fake.Port, Taken);
	EXPECT_NE(Fake.Port, 0u);
	EXPECT_EQ(SendToFake(TEXT("GET"), Fake.BaseUrl() + TEXT("/api/plugin/version")).Code, 200);
	// The other server's port does not serve the fake's routes.
	EXPECT_NE(SendToFake(TEXT("GET"), FString::Printf(TEXT("http://127.0.0.1:%u/api/plugin/version"), Taken)).Code, 200);
	EXPECT_EQ(Fake.VersionRequests, 1);
}

TEST(FakeServerCore, EveryRouteAnswersGoneAfterTheFakeIsDestroyed)
{
	FString Base;
	{
		FKolvexFakeServer Fake;
		Base = Fake.BaseUrl();
	}
	const struct
	{
		const TCHAR* Verb;
		const TCHAR* Path;
	} Routes[] = {
		{ TEXT("POST"), TEXT("/api/plugin/oauth/token") },
		{ TEXT("POST"), TEXT("/api/plugin/oauth/revoke") },
		{ TEXT("GET"), TEXT("/api/plugin/me") },
		{ TEXT("GET"), TEXT("/api/plugin/version") },
		{ TEXT("POST"), TEXT("/api/plugin/feedback") },
		{ TEXT("GET"), TEXT("/files/release") },
		{ TEXT("POST"), TEXT("/api/plugin/resources/any-slug/install-ticket") },
		{ TEXT("GET"), TEXT("/d/tk-1") },
	};
	for (const auto& Route : Routes)
	{
		const FString Verb = Route.Verb;
		const FFakeAnswer Answer = SendToFake(Verb, Base + Route.Path, FTestHeaders(), Verb == TEXT("POST") ? TEXT("{}") : TEXT(""));
		EXPECT_EQ(Answer.Code, 410) << ToStd(Route.Path);
		EXPECT_EQ(ToStd(Answer.Text), "{\"error\":\"gone\"}") << ToStd(Route.Path);
		EXPECT_EQ(ToStd(Answer.ContentType), "application/json") << ToStd(Route.Path);
	}
}

TEST(FakeServerCore, ParseFormSplitsDecodesAndKeepsTheLastValue)
{
	const struct
	{
		const TCHAR* Text;
		TArray<TPair<FString, FString>> Expected;
	} Cases[] = {
		{ TEXT("a=1&&b=x+y%2Bz&c"), { { TEXT("a"), TEXT("1") }, { TEXT("b"), TEXT("x y+z") }, { TEXT("c"), TEXT("") } } },
		{ TEXT("k=1&k=2"), { { TEXT("k"), TEXT("2") } } },
		{ TEXT("a+b%20c=d=e"), { { TEXT("a+b c"), TEXT("d=e") } } },
		{ TEXT("redirect_uri=http%3A%2F%2F127.0.0.1%3A5%2Fcallback"), { { TEXT("redirect_uri"), TEXT("http://127.0.0.1:5/callback") } } },
		{ TEXT("name=%E4%B8%AD"), { { TEXT("name"), FString(TEXT("中")) } } },
		{ TEXT(""), {} },
		{ TEXT("&&&"), {} },
	};
	for (const auto& Case : Cases)
	{
		const TMap<FString, FString> Fields = KolvexTest::ParseForm(Case.Text);
		EXPECT_EQ(Fields.Num(), Case.Expected.Num()) << ToStd(Case.Text);
		for (const TPair<FString, FString>& Pair : Case.Expected)
		{
			const FString* Value = Fields.Find(Pair.Key);
			ASSERT_NE(Value, nullptr) << ToStd(Case.Text) << " lacks " << ToStd(Pair.Key);
			EXPECT_TRUE(Value->Equals(Pair.Value, ESearchCase::CaseSensitive))
				<< ToStd(Case.Text) << ": " << ToStd(*Value) << " instead of " << ToStd(Pair.Value);
		}
	}
}

TEST(FakeServerCore, GetHeaderIgnoresCaseAndPassesOverHeadersWithoutValue)
{
	TMap<FString, TArray<FString>> Headers;
	Headers.Add(TEXT("authorization"), TArray<FString>{ TEXT("Bearer one"), TEXT("Bearer two") });
	Headers.Add(TEXT("X-Empty"), TArray<FString>());
	const FHttpServerRequest Request = RequestWithHeaders(Headers);
	EXPECT_EQ(ToStd(KolvexTest::GetHeader(Request, TEXT("Authorization"))), "Bearer one");
	EXPECT_EQ(ToStd(KolvexTest::GetHeader(Request, TEXT("AUTHORIZATION"))), "Bearer one");
	EXPECT_EQ(ToStd(KolvexTest::GetHeader(Request, TEXT("X-Empty"))), "");
	EXPECT_EQ(ToStd(KolvexTest::GetHeader(Request, TEXT("Range"))), "");
}

TEST(FakeServerCore, BodyToStringDecodesUtf8)
{
	FHttpServerRequest Request;
	EXPECT_TRUE(KolvexTest::BodyToString(Request).IsEmpty());
	const char Utf8[] = "caf\xC3\xA9 \xE4\xB8\xAD";
	Request.Body.Append(reinterpret_cast<const uint8*>(Utf8), sizeof(Utf8) - 1);
	EXPECT_TRUE(KolvexTest::BodyToString(Request).Equals(FString(TEXT("café 中")), ESearchCase::CaseSensitive));
}
