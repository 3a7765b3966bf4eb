#include "CoreMinimal.h"
#include "Service/KolvexApiClient.h"
#include "Service/KolvexAuthConfig.h"
#include "Service/KolvexAuthSession.h"
#include "Service/KolvexMemorySecretStore.h"
#include "KolvexScriptedService.h"
#include "Misc/EngineVersion.h"
#include "Standin/StandinEngineVersion.h"
#include "Tests/KolvexFakeServer.h"

#include <gtest/gtest.h>

using namespace KolvexTestUtil;

namespace
{
	/** A client and its session on BaseUrl, with an in-memory store; the browser is played by the fake when there is one. */
	struct FClientHarness
	{
		FClientHarness(const FString& BaseUrl, FKolvexFakeServer* InFake = nullptr)
			: Fake(InFake)
			, Store(MakeShared<FKolvexMemorySecretStore>())
		{
			FKolvexAuthConfig Config;
			Config.SiteBaseUrl = BaseUrl;
			Config.ClientId = TEXT("kolvex");
			Session = MakeShared<FKolvexAuthSession>(Config, Store,
				[this](const FString& Url)
				{
					const FString Callback = Fake != nullptr ? Fake->Authorize(Url) : FString();
					if (!Callback.IsEmpty())
					{
						KolvexTest::BrowseTo(Callback);
					}
				});
			Session->OnSignedOut.AddLambda([this]() { ++SignedOutCount; });
			Client = MakeShared<FKolvexApiClient>(BaseUrl, Session, TEXT("1.2.3"));
		}

		bool SignIn()
		{
			const TFuture<bool> Result = Session->StartLogin();
			return WaitFor(Result) && Result.Get();
		}

		FString Stored() const
		{
			FString Token;
			Store->Load(Token);
			return Token;
		}

		template <typename ResultType>
		ResultType Wait(const TFuture<ResultType>& Future)
		{
			EXPECT_TRUE(WaitFor(Future));
			return Future.IsReady() ? Future.Get() : ResultType();
		}

		FKolvexFakeServer* Fake;
		TSharedPtr<FKolvexMemorySecretStore> Store;
		TSharedPtr<FKolvexAuthSession> Session;
		TSharedPtr<FKolvexApiClient> Client;
		int32 SignedOutCount = 0;
	};

	struct FScriptedClient
	{
		FScriptedClient()
			: Service(MakeUnique<FKolvexScriptedService>())
			, Harness(Service->BaseUrl())
		{
		}

		TUniquePtr<FKolvexScriptedService> Service;
		FClientHarness Harness;
	};

	struct FFakeClient
	{
		FFakeClient()
			: Fake(MakeShared<FKolvexFakeServer>())
			, Harness(Fake->BaseUrl(), Fake.Get())
		{
		}

		TSharedPtr<FKolvexFakeServer> Fake;
		FClientHarness Harness;
	};

	/** The names of Request's headers that the plugin chose, in the order they arrived. */
	TArray<FString> PluginHeaderNames(const FKolvexScriptedRequest& Request)
	{
		const TSet<FString> TransportHeaders = { TEXT("Host"), TEXT("Content-Length") };
		TArray<FString> Names;
		for (const FString& Name : Request.HeaderNames)
		{
			if (!TransportHeaders.Contains(Name))
			{
				Names.Add(Name);
			}
		}
		return Names;
	}

	std::string Joined(const TArray<FString>& Names)
	{
		return ToStd(FString::Join(Names, TEXT(",")));
	}
}

TEST(KolvexApiClientFlow, NoAuthorisedRequestLeavesWithoutAToken)
{
	FScriptedClient Test;
	FClientHarness& Harness = Test.Harness;
	const TFuture<FKolvexApiResult> Futures[] = { Harness.Client->GetMe(), Harness.Client->GetResource(TEXT("a")), Harness.Client->ListResources(TEXT("")) };
	for (const TFuture<FKolvexApiResult>& Future : Futures)
	{
		ASSERT_TRUE(Future.IsReady());
		EXPECT_EQ(Future.Get().Status, EKolvexApiStatus::NotLoggedIn);
		EXPECT_EQ(Future.Get().HttpCode, 401);
		EXPECT_EQ(ToStd(Future.Get().Error), "not_logged_in");
		EXPECT_FALSE(Future.Get().Json.IsValid());
	}
	Settle(Test.Service->ProbeUrl());
	EXPECT_EQ(Test.Service->GetRequests().Num(), 0);
	EXPECT_EQ(Harness.SignedOutCount, 0);
}

TEST(KolvexApiClientFlow, A401IsSentOnceMoreWithARefreshedToken)
{
	FScriptedClient Test;
	FClientHarness& Harness = Test.Harness;
	Harness.Store->Save(TEXT("rt-1"));
	Test.Service->Script(FKolvexScriptedService::TokenRoute, 200, FKolvexScriptedService::TokenAnswer(TEXT("at-A"), TEXT("rt-2")));
	Test.Service->Script(FKolvexScriptedService::TokenRoute, 200, FKolvexScriptedService::TokenAnswer(TEXT("at-B"), TEXT("rt-3")));
	Test.Service->Script(FKolvexScriptedService::MeRoute, 401, TEXT("{\"error\":\"not_logged_in\"}"));
	Test.Service->Script(FKolvexScriptedService::MeRoute, 200, TEXT("{\"account\":{\"id\":\"acct-1\"}}"));

	const FKolvexApiResult Result = Harness.Wait(Harness.Client->GetMe());
	EXPECT_EQ(Result.Status, EKolvexApiStatus::Ok);
	EXPECT_EQ(Result.HttpCode, 200);
	ASSERT_TRUE(Result.Json.IsValid());
	EXPECT_TRUE(Result.Json->HasField(TEXT("account")));

	const TArray<FKolvexScriptedRequest> Calls = Test.Service->RequestsTo(FKolvexScriptedService::MeRoute);
	ASSERT_EQ(Calls.Num(), 2);
	EXPECT_EQ(ToStd(Calls[0].Headers.FindRef(TEXT("Authorization"))), "Bearer at-A");
	EXPECT_EQ(ToStd(Calls[1].Headers.FindRef(TEXT("Authorization"))), "Bearer at-B");
	const TArray<FKolvexScriptedRequest> Refreshes = Test.Service->RequestsTo(FKolvexScriptedService::TokenRoute);
	ASSERT_EQ(Refreshes.Num(), 2);
	EXPECT_EQ(ToStd(Refreshes[1].FormField(TEXT("refresh_token"))), "rt-2");
	EXPECT_EQ(ToStd(Harness.Stored()), "rt-3");
	EXPECT_EQ(Harness.SignedOutCount, 0);
}

TEST(KolvexApiClientFlow, A401AfterAFreshTokenSignsOutLocally)
{
	FScriptedClient Test;
	FClientHarness& Harness = Test.Harness;
	Harness.Store->Save(TEXT("rt-1"));
	Test.Service->Script(FKolvexScriptedService::TokenRoute, 200, FKolvexScriptedService::TokenAnswer(TEXT("at-A"), TEXT("rt-2")));
	Test.Service->Script(FKolvexScriptedService::TokenRoute, 200, FKolvexScriptedService::TokenAnswer(TEXT("at-B"), TEXT("rt-3")));
	Test.Service->Script(FKolvexScriptedService::MeRoute, 401, TEXT("{}"));
	Test.Service->Script(FKolvexScriptedService::MeRoute, 401, TEXT("{}"));

	const FKolvexApiResult Result = Harness.Wait(Harness.Client->GetMe());
	EXPECT_EQ(Result.Status, EKolvexApiStatus::NotLoggedIn);
	EXPECT_EQ(Result.HttpCode, 401);
	EXPECT_EQ(ToStd(Result.Error), "not_logged_in");
	EXPECT_EQ(Test.Service->RequestsTo(FKolvexScriptedService::MeRoute).Num(), 2);
	EXPECT_EQ(Harness.SignedOutCount, 1);
	EXPECT_FALSE(Harness.Session->HasSavedSession());

	// Signed out: the next call goes nowhere.
	const TFuture<FKolvexApiResult> Next = Harness.Client->GetMe();
	ASSERT_TRUE(Next.IsReady());
	EXPECT_EQ(Next.Get().Status, EKolvexApiStatus::NotLoggedIn);
	Settle(Test.Service->ProbeUrl());
	EXPECT_EQ(Test.Service->RequestsTo(FKolvexScriptedService::MeRoute).Num(), 2);
	EXPECT_EQ(Harness.SignedOutCount, 1);
}

TEST(KolvexApiClientFlow, AgainstTheFakeServiceAForgottenAccessTokenIsRenewedAndAForgottenSignInEnds)
{
	FFakeClient Test;
	FClientHarness& Harness = Test.Harness;
	ASSERT_TRUE(Harness.SignIn());

	FKolvexApiResult Me = Harness.Wait(Harness.Client->GetMe());
	EXPECT_EQ(Me.Status, EKolvexApiStatus::Ok);
	EXPECT_EQ(Test.Fake->MeRequests, 1);

	// The service forgets the access token: one 401, one refresh, the call again.
	Test.Fake->AccessTokens.Empty();
	Me = Harness.Wait(Harness.Client->GetMe());
	EXPECT_EQ(Me.Status, EKolvexApiStatus::Ok);
	ASSERT_TRUE(Me.Json.IsValid());
	const TSharedPtr<FJsonObject>* Account = nullptr;
	ASSERT_TRUE(Me.Json->TryGetObjectField(TEXT("account"), Account));
	EXPECT_EQ(ToStd((*Account)->GetStringField(TEXT("id"))), "acct-1");
	EXPECT_EQ(Test.Fake->MeRequests, 3);
	EXPECT_EQ(Test.Fake->RefreshGrants, 1);
	EXPECT_EQ(ToStd(Harness.Stored()), "rt-6");

	// The service forgets the whole sign-in: the refresh is refused, the session signs out, nothing is resent.
	Test.Fake->AccessTokens.Empty();
	Test.Fake->RefreshTokens.Empty();
	Me = Harness.Wait(Harness.Client->GetMe());
	EXPECT_EQ(Me.Status, EKolvexApiStatus::NotLoggedIn);
	EXPECT_EQ(ToStd(Me.Error), "not_logged_in");
	EXPECT_EQ(Test.Fake->MeRequests, 4);
	EXPECT_EQ(Test.Fake->RefreshGrants, 2);
	EXPECT_EQ(Harness.SignedOutCount, 1);
	EXPECT_FALSE(Harness.Session->HasSavedSession());
}

TEST(KolvexApiClientFlow, InstallTicketsFromTheFakeService)
{
	FFakeClient Test;
	FClientHarness& Harness = Test.Harness;

	// Signed out and without a device: sent without a token, refused, not retried.
	FKolvexTicketResult Ticket = Harness.Wait(Harness.Client->RequestInstallTicket(TEXT("some-pack"), TEXT("")));
	EXPECT_FALSE(Ticket.bOk);
	EXPECT_EQ(ToStd(Ticket.Error), "not_logged_in");
	EXPECT_EQ(Test.Fake->TicketRequests, 0);
	EXPECT_EQ(Test.Fake->RefreshGrants, 0);

	// A device key alone is enough for the service.
	Ticket = Harness.Wait(Harness.Client->RequestInstallTicket(TEXT("some-pack"), TEXT("device-key-1")));
	EXPECT_TRUE(Ticket.bOk);
	EXPECT_EQ(ToStd(Ticket.Ticket.Tier), "premium");
	ASSERT_EQ(Test.Fake->DeviceIds.Num(), 1);
	EXPECT_EQ(ToStd(Test.Fake->DeviceIds[0]), "device-key-1");

	ASSERT_TRUE(Harness.SignIn());
	Ticket = Harness.Wait(Harness.Client->RequestInstallTicket(TEXT("some-pack"), TEXT("")));
	ASSERT_TRUE(Ticket.bOk);
	EXPECT_EQ(Ticket.Ticket.Size, 3150049);
	EXPECT_EQ(ToStd(Ticket.Ticket.Tier), "free");
	EXPECT_EQ(ToStd(Ticket.Ticket.Filename), "pack.zip");
	EXPECT_EQ(ToStd(Ticket.Ticket.Title), "Pack");
	EXPECT_EQ(ToStd(Ticket.Ticket.Version), "2026-10-01T00:00:00Z");
	EXPECT_EQ(ToStd(Ticket.Ticket.Sha256), ToStd(Test.Fake->PayloadSha256));
	EXPECT_TRUE(Ticket.Ticket.Url.StartsWith(Test.Fake->BaseUrl() + TEXT("/d/tk-"), ESearchCase::CaseSensitive));
	EXPECT_EQ(Test.Fake->TicketRequests, 2);
	EXPECT_EQ(Test.Fake->DeviceIds.Num(), 1);
}

TEST(KolvexApiClientFlow, ProblemReportsRefusedByTheFakeServiceKeepTheirCode)
{
	FFakeClient Test;
	FClientHarness& Harness = Test.Harness;
	Test.Fake->FeedbackStatus = 429;
	FKolvexApiResult Result = Harness.Wait(Harness.Client->SendFeedback(TEXT("{\"message\":\"hello\"}")));
	EXPECT_EQ(Result.Status, EKolvexApiStatus::ClientError);
	EXPECT_EQ(Result.HttpCode, 429);
	EXPECT_EQ(ToStd(Result.Error), "rate_limited");
	EXPECT_EQ(Test.Fake->FeedbackBodies.Num(), 0);

	Test.Fake->FeedbackStatus = 201;
	Result = Harness.Wait(Harness.Client->SendFeedback(TEXT("{\"message\":\"hello\"}")));
	EXPECT_EQ(Result.Status, EKolvexApiStatus::Ok);
	EXPECT_EQ(Result.HttpCode, 201);
	ASSERT_EQ(Test.Fake->FeedbackBodies.Num(), 1);
	EXPECT_EQ(ToStd(Test.Fake->FeedbackBodies[0]), "{\"message\":\"hello\"}");
}

TEST(KolvexApiClientFlow, SendsThePluginHeadersInTheirOrder)
{
	FScriptedClient Test;
	FClientHarness& Harness = Test.Harness;
	Harness.Store->Save(TEXT("rt-1"));
	Test.Service->Script(FKolvexScriptedService::TokenRoute, 200, FKolvexScriptedService::TokenAnswer(TEXT("at-A"), TEXT("rt-2")));
	Test.Service->Script(FKolvexScriptedService::TicketRoute, 200, TEXT("{\"ticket\":{\"url\":\"https://cdn.example/1\",\"size\":10}}"));

	// Signed in, with a device key: every header, the token after the extras, the content type last. The server
	// hands header names on in lower case, as the engine's does; names are not case-sensitive in HTTP anyway.
	const FKolvexTicketResult Ticket = Harness.Wait(Harness.Client->RequestInstallTicket(TEXT("my pack/1"), TEXT("device-123")));
	EXPECT_TRUE(Ticket.bOk);
	TArray<FKolvexScriptedRequest> Tickets = Test.Service->RequestsTo(FKolvexScriptedService::TicketRoute);
	ASSERT_EQ(Tickets.Num(), 1);
	EXPECT_EQ(Joined(PluginHeaderNames(Tickets[0])), "accept,x-kolvex-version,x-kolvex-engine,x-brinmar-device,authorization,content-type");
	EXPECT_EQ(ToStd(Tickets[0].Headers.FindRef(TEXT("Accept"))), "application/json");
	EXPECT_EQ(ToStd(Tickets[0].Headers.FindRef(TEXT("X-Kolvex-Version"))), "1.2.3");
	EXPECT_EQ(ToStd(Tickets[0].Headers.FindRef(TEXT("X-Kolvex-Engine"))), "4.26");
	EXPECT_EQ(ToStd(Tickets[0].Headers.FindRef(TEXT("X-Brinmar-Device"))), "device-123");
	EXPECT_EQ(ToStd(Tickets[0].Headers.FindRef(TEXT("Authorization"))), "Bearer at-A");
	EXPECT_EQ(ToStd(Tickets[0].Headers.FindRef(TEXT("Content-Type"))), "application/json");
	// The server hands the path on as sent: the slug went out escaped, its "/" included.
	EXPECT_EQ(ToStd(Tickets[0].Path), "/api/plugin/resources/my%20pack%2F1/install-ticket");
	EXPECT_EQ(ToStd(Tickets[0].Body), "{}");

	// A GET that is not authorised: no token even while signed in, no content type.
	const FKolvexApiResult Version = Harness.Wait(Harness.Client->GetVersion(TEXT("4.26")));
	EXPECT_EQ(Version.Status, EKolvexApiStatus::ServerError);
	const TArray<FKolvexScriptedRequest> Versions = Test.Service->RequestsTo(FKolvexScriptedService::VersionRoute);
	ASSERT_EQ(Versions.Num(), 1);
	EXPECT_EQ(Joined(PluginHeaderNames(Versions[0])), "accept,x-kolvex-version");
	EXPECT_EQ(ToStd(Versions[0].Query.FindRef(TEXT("engine"))), "4.26");

	// An extra header named like one of the plugin's replaces its value in its place.
	TMap<FString, FString> Extra;
	Extra.Add(TEXT("X-Extra"), TEXT("1"));
	Extra.Add(TEXT("accept"), TEXT("text/plain"));
	Harness.Wait(Harness.Client->RequestWithHeaders(TEXT("GET"), TEXT("/api/plugin/resources"), FString(), false, Extra));
	const TArray<FKolvexScriptedRequest> Listings = Test.Service->RequestsTo(FKolvexScriptedService::ResourcesRoute);
	ASSERT_EQ(Listings.Num(), 1);
	EXPECT_EQ(Joined(PluginHeaderNames(Listings[0])), "accept,x-kolvex-version,x-extra");
	EXPECT_EQ(ToStd(Listings[0].Headers.FindRef(TEXT("Accept"))), "text/plain");
	EXPECT_EQ(Listings[0].Query.Num(), 0);

	// Signed out, no device key, an editor that reports no major version: only the plugin's own headers.
	Harness.Session->SignOutLocally();
	StandinEngineVersion::SetCurrent(FEngineVersion(0, 0, 0, 0, TEXT("")));
	Test.Service->Script(FKolvexScriptedService::TicketRoute, 403, TEXT("{\"error\":\"membership_required\"}"));
	const FKolvexTicketResult Refused = Harness.Wait(Harness.Client->RequestInstallTicket(TEXT("a"), TEXT("")));
	StandinEngineVersion::ResetCurrent();
	EXPECT_FALSE(Refused.bOk);
	EXPECT_EQ(ToStd(Refused.Error), "membership_required");
	Tickets = Test.Service->RequestsTo(FKolvexScriptedService::TicketRoute);
	ASSERT_EQ(Tickets.Num(), 2);
	EXPECT_EQ(Joined(PluginHeaderNames(Tickets[1])), "accept,x-kolvex-version,content-type");

	// A problem report while signed out: sent without a token, the body as given.
	Harness.Wait(Harness.Client->SendFeedback(TEXT("{\"message\":\"é\"}")));
	const TArray<FKolvexScriptedRequest> Reports = Test.Service->RequestsTo(FKolvexScriptedService::FeedbackRoute);
	ASSERT_EQ(Reports.Num(), 1);
	EXPECT_EQ(Joined(PluginHeaderNames(Reports[0])), "accept,x-kolvex-version,content-type");
	EXPECT_EQ(ToStd(Reports[0].Body), "{\"message\":\"é\"}");
}

TEST(KolvexApiClientFlow, ListsResourcesWithTheQueryAsGiven)
{
	FScriptedClient Test;
	FClientHarness& Harness = Test.Harness;
	Harness.Store->Save(TEXT("rt-1"));
	Test.Service->Script(FKolvexScriptedService::TokenRoute, 200, FKolvexScriptedService::TokenAnswer(TEXT("at-A"), TEXT("rt-2")));
	Test.Service->Script(FKolvexScriptedService::ResourcesRoute, 200, TEXT("{}"));
	Test.Service->Script(FKolvexScriptedService::ResourcesRoute, 200, TEXT("{}"));

	EXPECT_EQ(Harness.Wait(Harness.Client->ListResources(TEXT(""))).Status, EKolvexApiStatus::Ok);
	EXPECT_EQ(Harness.Wait(Harness.Client->ListResources(TEXT("page=2&tag=a%20b"))).Status, EKolvexApiStatus::Ok);
	const TArray<FKolvexScriptedRequest> Listings = Test.Service->RequestsTo(FKolvexScriptedService::ResourcesRoute);
	ASSERT_EQ(Listings.Num(), 2);
	EXPECT_EQ(Listings[0].Query.Num(), 0);
	EXPECT_EQ(ToStd(Listings[1].Query.FindRef(TEXT("page"))), "2");
	EXPECT_EQ(ToStd(Listings[1].Query.FindRef(TEXT("tag"))), "a b");
}

TEST(KolvexApiClientFlow, AnAddressOutsideThePolicyFailsAsANetworkErrorAtOnce)
{
	FClientHarness Harness(TEXT("http://brinmar.invalid"));
	const TFuture<FKolvexApiResult> Version = Harness.Client->GetVersion(TEXT("4.26"));
	ASSERT_TRUE(Version.IsReady());
	EXPECT_EQ(Version.Get().Status, EKolvexApiStatus::Network);
	EXPECT_EQ(Version.Get().HttpCode, 0);
	EXPECT_EQ(ToStd(Version.Get().Error), "network");

	// An authorised call cannot even refresh: not signed in, and nothing forgotten.
	Harness.Store->Save(TEXT("rt-kept"));
	const TFuture<FKolvexApiResult> Me = Harness.Client->GetMe();
	ASSERT_TRUE(Me.IsReady());
	EXPECT_EQ(Me.Get().Status, EKolvexApiStatus::NotLoggedIn);
	EXPECT_EQ(ToStd(Harness.Stored()), "rt-kept");
	EXPECT_EQ(Harness.SignedOutCount, 0);
}
