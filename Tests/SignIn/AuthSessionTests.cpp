#include "CoreMinimal.h"
#include "Service/KolvexAuthConfig.h"
#include "Service/KolvexAuthSession.h"
#include "Service/KolvexMemorySecretStore.h"
#include "KolvexScriptedService.h"
#include "Platform/KolvexCrypto.h"
#include "Standin/StandinTime.h"
#include "Tests/KolvexFakeServer.h"

#include <gtest/gtest.h>

using namespace KolvexTestUtil;

namespace
{
	/**
	 * A session under test with an in-memory store and a URL opener that records every address it is asked to open.
	 * The browser is played by the test: Browse (set by each fixture) turns an authorize address into the callback
	 * address the browser would follow, or "" for a browser that goes nowhere.
	 */
	struct FSessionHarness
	{
		// The lambdas given to the session capture this, so a harness must stay where it was
		// built; don't copy or move one. Store is set in the initialiser list because the body
		// already hands it to the session.
		explicit FSessionHarness(const FString& SiteBaseUrl)
			: Store(MakeShared<FKolvexMemorySecretStore>())
		{
			FKolvexAuthConfig Config;
			Config.SiteBaseUrl = SiteBaseUrl;
			Config.ClientId = TEXT("kolvex");
			// The time-out tests are built around this value: they step to 299 s and 301 s, so
			// changing it means changing them too.
			Config.LoginTimeoutSeconds = 300.0f;
			Session = MakeShared<FKolvexAuthSession>(Config, Store,
				[this](const FString& Url)
				{
					OpenedUrls.Add(Url);
					// Browse may be unset, and calling an empty TFunction is an error, hence the
					// test before the call. An unset Browse counts as a browser that goes nowhere.
					const FString Callback = Browse ? Browse(Url) : FString();
					// Recorded even when empty, so that Callbacks[i] belongs to OpenedUrls[i].
					Callbacks.Add(Callback);
					if (bFollowRedirect && !Callback.IsEmpty())
					{
						KolvexTest::BrowseTo(Callback);
					}
				});
			// Counted rather than flagged, so that a test can tell one sign-out event from two.
			Session->OnSignedOut.AddLambda([this]() { ++SignedOutCount; });
		}

		// Token starts empty, and the tests read an empty result as nothing stored.
		FString Stored() const
		{
			FString Token;
			Store->Load(Token);
			return Token;
		}

		TSharedPtr<FKolvexMemorySecretStore> Store;
		TSharedPtr<FKolvexAuthSession> Session;
		TFunction<FString(const FString&)> Browse;
		// Set to false, the callback is recorded but not followed, so a test can deliver it later,
		// or deliver several in an order it chooses.
		bool bFollowRedirect = true;
		TArray<FString> OpenedUrls;
		TArray<FString> Callbacks;
		int32 SignedOutCount = 0;
	};

	// A base class, not a member, because FSessionHarness needs the address of the fake in its
	// constructor. Bases are built in the order they are listed and members come after them, so
	// Fake exists in time. It is also destroyed after the session harness.
	struct FFakeHolder
	{
		TSharedPtr<FKolvexFakeServer> Fake = MakeShared<FKolvexFakeServer>();
	};

	/** The session against the fake service, whose Authorize plays the user's browser. */
	struct FFakeHarness : FFakeHolder, FSessionHarness
	{
		FFakeHarness()
			: FSessionHarness(Fake->BaseUrl())
		{
			// Set after the session is built, which is early enough because the opener runs when a
			// sign-in starts.
			Browse = [this](const FString& Url) { return Fake->Authorize(Url); };
		}

		/** Signs in through the whole flow; true when the session says so. */
		bool SignIn()
		{
			// WaitFor has to come first: Get on a future that is not ready blocks the thread, and
			// the frames that would complete it could no longer run.
			const TFuture<bool> Result = Session->StartLogin();
			return WaitFor(Result) && Result.Get();
		}
	};

	// Listed first among the bases for the same reason as FFakeHolder: Service must exist before
	// its address is read, and must outlive the session that talks to it.
	struct FScriptedHolder
	{
		TUniquePtr<FKolvexScriptedService> Service = MakeUnique<FKolvexScriptedService>();
	};

	/** The session against the scripted service; the browser comes back with whatever query the test chooses. */
	struct FScriptedHarness : FScriptedHolder, FSessionHarness
	{
		// Browse stays unset here, so a sign-in remains open until the test sends a callback
		// itself.
		FScriptedHarness()
			: FSessionHarness(Service->BaseUrl())
		{
		}

		/** The callback address for the latest authorize address with Query after "?". */
		FString CallbackWith(const FString& Query) const
		{
			// Takes the address from the request because the port is part of it and is not known
			// beforehand. StartLogin must have opened an address first, as Last needs a non-empty
			// array.
			return QueryParameter(OpenedUrls.Last(), TEXT("redirect_uri")) + TEXT("?") + Query;
		}

		/** The state of the latest authorize address. */
		FString SentState() const
		{
			return QueryParameter(OpenedUrls.Last(), TEXT("state"));
		}
	};
}

TEST(KolvexAuthSession, SignsInThroughTheBrowserAndTheLoopbackCallback)
{
	FFakeHarness Harness;
	const TFuture<bool> Result = Harness.Session->StartLogin();

	// The authorize page is opened once, before StartLogin returns, with the whole PKCE query.
	ASSERT_EQ(Harness.OpenedUrls.Num(), 1);
	const FString& Authorize = Harness.OpenedUrls[0];
	// Stops right after the encoded colon, since the port that follows differs from run to run.
	// The next check picks up behind the port.
	const FString Prefix = Harness.Fake->BaseUrl() + TEXT("/oauth/plugin/authorize/?response_type=code&client_id=kolvex&redirect_uri=http%3A%2F%2F127.0.0.1%3A");
	EXPECT_TRUE(Authorize.StartsWith(Prefix, ESearchCase::CaseSensitive)) << ToStd(Authorize);
	EXPECT_TRUE(Authorize.Contains(TEXT("%2Fcallback&code_challenge="), ESearchCase::CaseSensitive)) << ToStd(Authorize);
	EXPECT_TRUE(Authorize.Contains(TEXT("&code_challenge_method=S256&state="), ESearchCase::CaseSensitive)) << ToStd(Authorize);
	// A SHA-256 hash has 32 bytes, or 256 bits; at 6 bits a character, base64url without padding
	// needs 43 characters.
	EXPECT_EQ(QueryParameter(Authorize, TEXT("code_challenge")).Len(), 43);
	EXPECT_EQ(QueryParameter(Authorize, TEXT("state")).Len(), 22);
	ASSERT_FALSE(Harness.Callbacks[0].IsEmpty()) << "the fake refused the authorize address";

	ASSERT_TRUE(WaitFor(Result));
	EXPECT_TRUE(Result.Get());
	EXPECT_TRUE(Harness.Fake->AuthCodes.FindRef(TEXT("code-1")).bUsed);
	// The fake's names carry rising numbers: this sign-in uses code-1 and ends with at-3 and rt-4.
	// The refresh test below goes on from there with at-5 and rt-6.
	EXPECT_EQ(ToStd(Harness.Stored()), "rt-4");
	EXPECT_TRUE(Harness.Session->HasSavedSession());

	// The access token of the exchange serves at once, without a request.
	const TFuture<FString> Token = Harness.Session->GetAccessToken();
	ASSERT_TRUE(Token.IsReady());
	EXPECT_EQ(ToStd(Token.Get()), "at-3");
	EXPECT_EQ(Harness.Fake->RefreshGrants, 0);
	EXPECT_EQ(Harness.SignedOutCount, 0);
}

TEST(KolvexAuthSession, ExchangesTheCodeWithVerifierRedirectAndTheTokenHeaders)
{
	FScriptedHarness Harness;
	Harness.Service->Script(FKolvexScriptedService::TokenRoute, 200, FKolvexScriptedService::TokenAnswer(TEXT("at-1"), TEXT("rt-1")));
	const TFuture<bool> Result = Harness.Session->StartLogin();
	ASSERT_EQ(Harness.OpenedUrls.Num(), 1);
	// The code holds an escaped slash, so the session has to decode it from the callback and
	// encode it again for the form body.
	KolvexTest::BrowseTo(Harness.CallbackWith(TEXT("code=c%2F1&state=") + Harness.SentState()));
	ASSERT_TRUE(WaitFor(Result));
	EXPECT_TRUE(Result.Get());

	const TArray<FKolvexScriptedRequest> Exchanges = Harness.Service->RequestsTo(FKolvexScriptedService::TokenRoute);
	ASSERT_EQ(Exchanges.Num(), 1);
	const FKolvexScriptedRequest& Exchange = Exchanges[0];
	// The 40 characters are exactly the grant type (29), the ampersand (1) and "code=c%2F1" (10),
	// which fixes both the order of the fields and the escaping.
	EXPECT_EQ(ToStd(Exchange.Body.Left(40)), "grant_type=authorization_code&code=c%2F1");
	EXPECT_EQ(ToStd(Exchange.FormField(TEXT("code"))), "c/1");
	// OAuth requires the same redirect address in the exchange as in the authorize request, port
	// included.
	EXPECT_EQ(ToStd(Exchange.FormField(TEXT("redirect_uri"))), ToStd(QueryParameter(Harness.OpenedUrls[0], TEXT("redirect_uri"))));
	EXPECT_EQ(ToStd(Exchange.FormField(TEXT("client_id"))), "kolvex");
	const FString Verifier = Exchange.FormField(TEXT("code_verifier"));
	EXPECT_EQ(Verifier.Len(), 43);
	// Hashing the verifier that was sent must give the challenge in the authorize address; a
	// verifier from another sign-in would have the right length but fail here.
	EXPECT_EQ(ToStd(KolvexCrypto::PkceChallenge(Verifier)), ToStd(QueryParameter(Harness.OpenedUrls[0], TEXT("code_challenge"))));
	EXPECT_EQ(ToStd(Exchange.Headers.FindRef(TEXT("Content-Type"))), "application/x-www-form-urlencoded");
	EXPECT_EQ(ToStd(Exchange.Headers.FindRef(TEXT("Accept"))), "application/json");
	// The client is identified by client_id in the body alone, so no credentials header may
	// appear.
	EXPECT_FALSE(Exchange.Headers.Contains(TEXT("Authorization")));
	EXPECT_EQ(ToStd(Harness.Stored()), "rt-1");
}

TEST(KolvexAuthSession, RefusedCallbacksEndTheSignInWithoutATokenRequest)
{
	struct FCase
	{
		const char* Name;
		// A function rather than a string, because the state is not known until StartLogin has
		// opened its address.
		TFunction<FString(const FString& State)> Query;
		bool bSignedIn;
	};
	// The control comes first: it shows that the set-up can succeed, so the refusals below it mean
	// something. An error parameter refuses the callback by being there, even with an empty value
	// or next to a valid code and state.
	const FCase Cases[] =
	{
		{ "valid callback (control)", [](const FString& State) { return TEXT("code=c1&state=") + State; }, true },
		{ "state in another case", [](const FString& State) { return TEXT("code=c1&state=") + State.ToUpper(); }, true },
		{ "forged state", [](const FString&) { return FString(TEXT("code=c1&state=forged")); }, false },
		{ "no state", [](const FString&) { return FString(TEXT("code=c1")); }, false },
		{ "empty code", [](const FString& State) { return TEXT("code=&state=") + State; }, false },
		{ "no code", [](const FString& State) { return TEXT("state=") + State; }, false },
		{ "error parameter", [](const FString& State) { return TEXT("code=c1&state=") + State + TEXT("&error=access_denied"); }, false },
		{ "empty error parameter", [](const FString& State) { return TEXT("error=&code=c1&state=") + State; }, false },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FScriptedHarness Harness;
		// Scripted for the refused cases too. An exchange sent by mistake would then succeed and
		// leave a saved session, which the checks below would catch.
		Harness.Service->Script(FKolvexScriptedService::TokenRoute, 200, FKolvexScriptedService::TokenAnswer(TEXT("at-1"), TEXT("rt-1")));
		const TFuture<bool> Result = Harness.Session->StartLogin();
		ASSERT_EQ(Harness.OpenedUrls.Num(), 1);
		KolvexTest::BrowseTo(Harness.CallbackWith(Case.Query(Harness.SentState())));

		ASSERT_TRUE(WaitFor(Result));
		EXPECT_EQ(Result.Get(), Case.bSignedIn);
		// Settles before counting, as a count of zero taken right after the result could miss a
		// request still on its way.
		Settle(Harness.Service->ProbeUrl());
		EXPECT_EQ(Harness.Service->RequestsTo(FKolvexScriptedService::TokenRoute).Num(), Case.bSignedIn ? 1 : 0);
		EXPECT_EQ(Harness.Session->HasSavedSession(), Case.bSignedIn);
	}
}

TEST(KolvexAuthSession, ACodeExchangeAnsweredAfterTheTimeOutStoresNothing)
{
	FScriptedHarness Harness;
	// A held answer stays at the service until ReleaseHeld, which lets the test put the time-out
	// between request and reply.
	Harness.Service->ScriptHeld(FKolvexScriptedService::TokenRoute, 200, FKolvexScriptedService::TokenAnswer(TEXT("at-late"), TEXT("rt-late")));
	const TFuture<bool> Result = Harness.Session->StartLogin();
	ASSERT_EQ(Harness.OpenedUrls.Num(), 1);
	KolvexTest::BrowseTo(Harness.CallbackWith(TEXT("code=c1&state=") + Harness.SentState()));
	// The clock may move only once the exchange has reached the service; otherwise the sign-in
	// could time out before the code was sent, and the late answer would never be tested.
	ASSERT_TRUE(WaitUntil([&Harness]() { return Harness.Service->NumHeld() == 1; }));
	EXPECT_FALSE(Result.IsReady());

	// The time-out counts from the start of the sign-in and covers the exchange.
	StandinTime::AddOffsetSeconds(301.0);
	// 301 s is past the 300 s limit, so the sign-in fails although its callback was valid and its
	// exchange is still open.
	ASSERT_TRUE(WaitFor(Result));
	EXPECT_FALSE(Result.Get());

	// The count of 1 proves that the late answer was still waiting and is now sent; without it the
	// checks below could pass for want of any answer.
	EXPECT_EQ(Harness.Service->ReleaseHeld(), 1);
	StandinFrame::RunOneFrame();
	Settle(Harness.Service->ProbeUrl());
	EXPECT_FALSE(Harness.Session->HasSavedSession());
	// Ready at once and empty means that neither token of the late answer was kept: at-late would
	// be returned here, and rt-late would start a refresh.
	const TFuture<FString> Token = Harness.Session->GetAccessToken();
	ASSERT_TRUE(Token.IsReady());
	EXPECT_TRUE(Token.Get().IsEmpty());
}

TEST(KolvexAuthSession, ASignInWithoutAnAnswerEndsAtTheTimeOutAndClosesTheListener)
{
	FScriptedHarness Harness;
	const TFuture<bool> Result = Harness.Session->StartLogin();
	StandinFrame::RunOneFrame();
	EXPECT_FALSE(Result.IsReady());
	// One second short of the limit. The frame that follows gives the session its chance to end
	// too early.
	StandinTime::AddOffsetSeconds(299.0);
	StandinFrame::RunOneFrame();
	EXPECT_FALSE(Result.IsReady());
	// Offsets add up: 299 + 2 = 301 s, now past the limit.
	StandinTime::AddOffsetSeconds(2.0);
	ASSERT_TRUE(WaitFor(Result));
	EXPECT_FALSE(Result.Get());

	// A browser that comes back now finds nobody listening, and nothing is exchanged.
	KolvexTest::BrowseTo(Harness.CallbackWith(TEXT("code=c1&state=") + Harness.SentState()));
	Settle(Harness.Service->ProbeUrl());
	EXPECT_EQ(Harness.Service->RequestsTo(FKolvexScriptedService::TokenRoute).Num(), 0);
}

TEST(KolvexAuthSession, ASecondSignInEndsTheFirst)
{
	FFakeHarness Harness;
	// Keeps both sign-ins open, with their callbacks recorded for use further down.
	Harness.bFollowRedirect = false;
	const TFuture<bool> First = Harness.Session->StartLogin();
	const TFuture<bool> Second = Harness.Session->StartLogin();
	// No frame has run since the second StartLogin, so that call itself must have answered the
	// first future.
	ASSERT_TRUE(First.IsReady());
	EXPECT_FALSE(First.Get());
	EXPECT_FALSE(Second.IsReady());

	ASSERT_EQ(Harness.OpenedUrls.Num(), 2);
	// Fresh values for each sign-in mean that the callback of one cannot complete the other.
	EXPECT_NE(ToStd(QueryParameter(Harness.OpenedUrls[0], TEXT("state"))), ToStd(QueryParameter(Harness.OpenedUrls[1], TEXT("state"))));
	EXPECT_NE(ToStd(QueryParameter(Harness.OpenedUrls[0], TEXT("code_challenge"))), ToStd(QueryParameter(Harness.OpenedUrls[1], TEXT("code_challenge"))));

	// The first browser comes back too late: its listener is closed and its code is never exchanged.
	KolvexTest::BrowseTo(Harness.Callbacks[0]);
	Settle(Harness.Fake->BaseUrl() + TEXT("/api/plugin/version"));
	EXPECT_FALSE(Second.IsReady());

	// The second sign-in must have survived the stray callback and still complete with its own
	// code.
	KolvexTest::BrowseTo(Harness.Callbacks[1]);
	ASSERT_TRUE(WaitFor(Second));
	EXPECT_TRUE(Second.Get());
	EXPECT_FALSE(Harness.Fake->AuthCodes.FindRef(TEXT("code-1")).bUsed);
	EXPECT_TRUE(Harness.Fake->AuthCodes.FindRef(TEXT("code-2")).bUsed);
	// Asks the fake whether it knows the stored token instead of naming a number.
	EXPECT_TRUE(Harness.Fake->RefreshTokens.Contains(Harness.Stored()));
}

TEST(KolvexAuthSession, TwoWaitersShareOneRefreshAndTheRotatedTokenIsStored)
{
	FFakeHarness Harness;
	ASSERT_TRUE(Harness.SignIn());
	ASSERT_EQ(ToStd(Harness.Stored()), "rt-4");

	// Drops the access token while the refresh token stays stored, so the next call has to ask the
	// service.
	Harness.Session->DropAccessToken();
	const TFuture<FString> First = Harness.Session->GetAccessToken();
	const TFuture<FString> Second = Harness.Session->GetAccessToken();
	// Still pending, so the second call above was made while the first one's refresh was under
	// way; this is what makes the two share it.
	EXPECT_FALSE(First.IsReady());
	ASSERT_TRUE(WaitFor(First));
	ASSERT_TRUE(WaitFor(Second));

	EXPECT_EQ(ToStd(First.Get()), "at-5");
	EXPECT_EQ(ToStd(Second.Get()), "at-5");
	EXPECT_EQ(Harness.Fake->RefreshGrants, 1);
	// The fake replaces rt-4 when it is used. Had each waiter sent its own refresh, the second
	// would have presented a token that was already spent.
	EXPECT_FALSE(Harness.Fake->bRefreshReuseSeen);
	EXPECT_TRUE(Harness.Fake->RotatedRefreshTokens.Contains(TEXT("rt-4")));
	EXPECT_EQ(ToStd(Harness.Stored()), "rt-6");

	// The refreshed token serves at once until it expires (900 s less a minute); then one more refresh.
	const TFuture<FString> Cached = Harness.Session->GetAccessToken();
	ASSERT_TRUE(Cached.IsReady());
	EXPECT_EQ(ToStd(Cached.Get()), "at-5");
	// The token serves for 900 - 60 = 840 s, so 841 s is just past it and the next call must
	// refresh with rt-6.
	StandinTime::AddOffsetSeconds(841.0);
	const TFuture<FString> Renewed = Harness.Session->GetAccessToken();
	ASSERT_TRUE(WaitFor(Renewed));
	EXPECT_EQ(ToStd(Renewed.Get()), "at-7");
	EXPECT_EQ(Harness.Fake->RefreshGrants, 2);
	EXPECT_EQ(ToStd(Harness.Stored()), "rt-8");
	EXPECT_EQ(Harness.SignedOutCount, 0);
}

TEST(KolvexAuthSession, ARefusedRefreshSignsOutOnceWhileOtherFailuresKeepTheStoredToken)
{
	struct FCase
	{
		const char* Name;
		int32 Status;
		const TCHAR* Body;
		// True when the answer means that the refresh token itself is no longer accepted, false
		// when the service merely failed to give a usable reply.
		bool bSignsOut;
	};
	// A 200 is not enough: both tokens and a numeric expiry must be there. If one is missing or
	// empty, or the expiry is text, the whole answer counts as a failure and the old refresh token
	// stays.
	const FCase Cases[] =
	{
		{ "400 invalid_grant", 400, TEXT("{\"error\":\"invalid_grant\"}"), true },
		{ "401", 401, TEXT("{}"), true },
		{ "503", 503, TEXT("{\"error\":\"server\"}"), false },
		{ "429", 429, TEXT("{}"), false },
		{ "500 with an HTML page", 500, TEXT("<html></html>"), false },
		{ "200 without a refresh token", 200, TEXT("{\"access_token\":\"at-x\",\"expires_in\":900}"), false },
		{ "200 with an empty access token", 200, TEXT("{\"access_token\":\"\",\"refresh_token\":\"rt-x\",\"expires_in\":900}"), false },
		{ "200 with a text expiry", 200, TEXT("{\"access_token\":\"at-x\",\"refresh_token\":\"rt-x\",\"expires_in\":\"soon\"}"), false },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FScriptedHarness Harness;
		// Saved after the session was built, so the session has to look in the store when it is
		// asked for a token.
		Harness.Store->Save(TEXT("rt-old"));
		Harness.Service->Script(FKolvexScriptedService::TokenRoute, Case.Status, Case.Body);

		const TFuture<FString> First = Harness.Session->GetAccessToken();
		const TFuture<FString> Second = Harness.Session->GetAccessToken();
		ASSERT_TRUE(WaitFor(First));
		ASSERT_TRUE(WaitFor(Second));
		EXPECT_TRUE(First.Get().IsEmpty());
		EXPECT_TRUE(Second.Get().IsEmpty());

		const TArray<FKolvexScriptedRequest> Refreshes = Harness.Service->RequestsTo(FKolvexScriptedService::TokenRoute);
		// One request for two callers: the second joined the refresh of the first, and the failure
		// reaches both.
		ASSERT_EQ(Refreshes.Num(), 1);
		EXPECT_EQ(ToStd(Refreshes[0].Body), "grant_type=refresh_token&refresh_token=rt-old&client_id=kolvex");
		// At most one event, although two callers were waiting.
		EXPECT_EQ(Harness.SignedOutCount, Case.bSignsOut ? 1 : 0);
		EXPECT_EQ(ToStd(Harness.Stored()), Case.bSignsOut ? "" : "rt-old");

		// Signed out: nothing more is asked. Otherwise the next caller tries again.
		const TFuture<FString> Next = Harness.Session->GetAccessToken();
		// After a sign-out there is no token to refresh with, so the answer needs no request and
		// is ready at once.
		if (Case.bSignsOut)
		{
			ASSERT_TRUE(Next.IsReady());
			EXPECT_TRUE(Next.Get().IsEmpty());
		}
		ASSERT_TRUE(WaitFor(Next));
		// After a failure that keeps the token, the second request shows that the session tries
		// again. What it is answered does not matter here, just that it was sent.
		EXPECT_EQ(Harness.Service->RequestsTo(FKolvexScriptedService::TokenRoute).Num(), Case.bSignsOut ? 1 : 2);
	}
}

TEST(KolvexAuthSession, AnUnreachableServiceGivesEmptyTokensAndForgetsNothing)
{
	// Uses the bare harness, with no service behind it: port 1 on the loopback address is expected
	// to refuse the connection.
	FSessionHarness Harness(TEXT("http://127.0.0.1:1"));
	Harness.Store->Save(TEXT("rt-kept"));
	const TFuture<FString> Token = Harness.Session->GetAccessToken();
	ASSERT_TRUE(WaitFor(Token));
	EXPECT_TRUE(Token.Get().IsEmpty());
	// A failed connection says nothing about the token, so it is treated like a 503: an empty
	// result, with the stored token kept.
	EXPECT_EQ(ToStd(Harness.Stored()), "rt-kept");
	EXPECT_EQ(Harness.SignedOutCount, 0);
}

TEST(KolvexAuthSession, ASignOutDuringARefreshLeavesNothingStored)
{
	// Both ways of signing out must beat a refresh already under way; they differ in the revoke
	// request and in the event.
	for (const bool bLogout : { true, false })
	{
		SCOPED_TRACE(bLogout ? "Logout" : "SignOutLocally");
		FScriptedHarness Harness;
		Harness.Store->Save(TEXT("rt-old"));
		Harness.Service->ScriptHeld(FKolvexScriptedService::TokenRoute, 200, FKolvexScriptedService::TokenAnswer(TEXT("at-new"), TEXT("rt-new")));
		Harness.Service->Script(FKolvexScriptedService::RevokeRoute, 200, TEXT("{}"));

		const TFuture<FString> Waiter = Harness.Session->GetAccessToken();
		// Makes sure that the refresh has been sent, so that the sign-out really falls between
		// request and answer.
		ASSERT_TRUE(WaitUntil([&Harness]() { return Harness.Service->NumHeld() == 1; }));

		if (bLogout)
		{
			const TFuture<void> LoggedOut = Harness.Session->Logout();
			// The store is emptied before the revoke request is answered, so a slow service cannot
			// delay the local sign-out.
			EXPECT_FALSE(Harness.Session->HasSavedSession());
			ASSERT_TRUE(WaitFor(LoggedOut));
			const TArray<FKolvexScriptedRequest> Revokes = Harness.Service->RequestsTo(FKolvexScriptedService::RevokeRoute);
			ASSERT_EQ(Revokes.Num(), 1);
			// The revoked token is rt-old, because rt-new is still held back at the service and
			// the session cannot know it.
			EXPECT_EQ(ToStd(Revokes[0].Body), "token=rt-old&token_type_hint=refresh_token&client_id=kolvex");
		}
		else
		{
			Harness.Session->SignOutLocally();
		}
		// Answered by the sign-out itself, since the refresh answer has not been released yet.
		ASSERT_TRUE(Waiter.IsReady());
		EXPECT_TRUE(Waiter.Get().IsEmpty());

		// The refresh answer, rotated tokens and all, arrives after the sign-out.
		EXPECT_EQ(Harness.Service->ReleaseHeld(), 1);
		StandinFrame::RunOneFrame();
		Settle(Harness.Service->ProbeUrl());
		// Storing rt-new now would silently sign the user in again.
		EXPECT_EQ(ToStd(Harness.Stored()), "");
		const TFuture<FString> After = Harness.Session->GetAccessToken();
		ASSERT_TRUE(After.IsReady());
		EXPECT_TRUE(After.Get().IsEmpty());
		// Logout is asked for by the caller and raises no event; SignOutLocally reports once that
		// a held session has gone.
		EXPECT_EQ(Harness.SignedOutCount, bLogout ? 0 : 1);
	}
}

TEST(KolvexAuthSession, LogoutRevokesTheStoredTokenAndFiresNothing)
{
	FFakeHarness Harness;
	ASSERT_TRUE(Harness.SignIn());
	const TFuture<void> LoggedOut = Harness.Session->Logout();
	EXPECT_FALSE(Harness.Session->HasSavedSession());
	ASSERT_TRUE(WaitFor(LoggedOut));
	EXPECT_EQ(Harness.Fake->RevokeRequests, 1);
	EXPECT_FALSE(Harness.Fake->RefreshTokens.Contains(TEXT("rt-4")));
	EXPECT_EQ(Harness.SignedOutCount, 0);

	const TFuture<FString> Token = Harness.Session->GetAccessToken();
	ASSERT_TRUE(Token.IsReady());
	EXPECT_TRUE(Token.Get().IsEmpty());

	// Nothing stored: ready at once, nothing sent.
	const TFuture<void> Again = Harness.Session->Logout();
	// With no token there is nothing to revoke, so a repeated Logout can be called freely.
	EXPECT_TRUE(Again.IsReady());
	Settle(Harness.Fake->BaseUrl() + TEXT("/api/plugin/version"));
	EXPECT_EQ(Harness.Fake->RevokeRequests, 1);
}

TEST(KolvexAuthSession, SignOutLocallyFiresOnlyWhenSomethingWasHeld)
{
	FFakeHarness Harness;
	// Nothing has been stored yet, so this call changes nothing and raises no event.
	Harness.Session->SignOutLocally();
	EXPECT_EQ(Harness.SignedOutCount, 0);

	ASSERT_TRUE(Harness.SignIn());
	Harness.Session->SignOutLocally();
	EXPECT_EQ(Harness.SignedOutCount, 1);
	EXPECT_FALSE(Harness.Session->HasSavedSession());
	// The call before it already emptied the session, so the count stays at 1.
	Harness.Session->SignOutLocally();
	EXPECT_EQ(Harness.SignedOutCount, 1);
}

TEST(KolvexAuthSession, TheSignInPageIsOpenedOnlyForWebAddresses)
{
	for (const TCHAR* const Site : { TEXT("file:///tmp/page"), TEXT("javascript:alert(1)//"), TEXT(""), TEXT("ftp://brinmar.example") })
	{
		SCOPED_TRACE(ToStd(Site));
		FSessionHarness Harness(Site);
		const TFuture<bool> Result = Harness.Session->StartLogin();
		// Refused inside StartLogin, before the opener is called, so no frame is needed for the
		// answer.
		ASSERT_TRUE(Result.IsReady());
		EXPECT_FALSE(Result.Get());
		EXPECT_EQ(Harness.OpenedUrls.Num(), 0);
	}

	// A web address outside the URL policy still gets its page, but no code leaves the machine for it.
	FSessionHarness Harness(TEXT("http://brinmar.invalid"));
	// Returns a callback with the right state, so the sign-in gets past the browser step and fails
	// at the exchange.
	Harness.Browse = [](const FString& Url)
	{
		return QueryParameter(Url, TEXT("redirect_uri")) + TEXT("?code=c1&state=") + QueryParameter(Url, TEXT("state"));
	};
	const TFuture<bool> Result = Harness.Session->StartLogin();
	ASSERT_EQ(Harness.OpenedUrls.Num(), 1);
	EXPECT_TRUE(Harness.OpenedUrls[0].StartsWith(TEXT("http://brinmar.invalid/oauth/plugin/authorize/?"), ESearchCase::CaseSensitive));
	ASSERT_TRUE(WaitFor(Result));
	EXPECT_FALSE(Result.Get());
	EXPECT_FALSE(Harness.Session->HasSavedSession());
}

TEST(KolvexAuthSession, DestroyingTheSessionAnswersEveryoneAtOnce)
{
	FScriptedHarness Harness;
	Harness.Store->Save(TEXT("rt-old"));
	Harness.Service->ScriptHeld(FKolvexScriptedService::TokenRoute, 200, FKolvexScriptedService::TokenAnswer(TEXT("at-new"), TEXT("rt-new")));
	// This sign-in gets no callback, so the one held request below is the refresh, and two
	// different futures are pending when the session goes.
	const TFuture<bool> Login = Harness.Session->StartLogin();
	const TFuture<FString> Token = Harness.Session->GetAccessToken();
	ASSERT_TRUE(WaitUntil([&Harness]() { return Harness.Service->NumHeld() == 1; }));

	// Must release the last reference, or the session would live on and leave both futures open.
	Harness.Session.Reset();
	ASSERT_TRUE(Login.IsReady());
	EXPECT_FALSE(Login.Get());
	ASSERT_TRUE(Token.IsReady());
	EXPECT_TRUE(Token.Get().IsEmpty());

	// The answer that comes later finds nobody and changes nothing.
	Harness.Service->ReleaseHeld();
	StandinFrame::RunOneFrame();
	Settle(Harness.Service->ProbeUrl());
	// Destroying a session is not a sign-out: the stored token is still there for the next
	// session.
	EXPECT_EQ(ToStd(Harness.Stored()), "rt-old");
}

TEST(KolvexAuthSession, ShortLifetimesAreHalvedAndLongOnesRenewAMinuteEarly)
{
	// expires_in, the last second the token still serves, the first second a refresh is due.
	const struct
	{
		// The values sit about a second either side of the switch. 100 s is halved to 50, so 49
		// serves and 51 renews; taking off a minute would leave just 40. For 120 s both rules give
		// 60. For 121 s a minute less gives 61, so 60 serves and 62 renews.
		int32 ExpiresIn;
		double LastServed;
		double FirstRenewed;
	} Cases[] = {
		{ 100, 49.0, 51.0 },
		{ 120, 59.0, 61.0 },
		{ 121, 60.0, 62.0 },
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.ExpiresIn);
		FScriptedHarness Harness;
		Harness.Store->Save(TEXT("rt-1"));
		// Two answers for the same route are used in the order they were scripted, so at-A comes
		// from the first refresh and at-B from the second.
		Harness.Service->Script(FKolvexScriptedService::TokenRoute, 200,
			FKolvexScriptedService::TokenAnswer(TEXT("at-A"), TEXT("rt-2"), Case.ExpiresIn));
		Harness.Service->Script(FKolvexScriptedService::TokenRoute, 200,
			FKolvexScriptedService::TokenAnswer(TEXT("at-B"), TEXT("rt-3"), Case.ExpiresIn));

		const TFuture<FString> First = Harness.Session->GetAccessToken();
		ASSERT_TRUE(WaitFor(First));
		ASSERT_EQ(ToStd(First.Get()), "at-A");

		StandinTime::AddOffsetSeconds(Case.LastServed);
		const TFuture<FString> Served = Harness.Session->GetAccessToken();
		ASSERT_TRUE(Served.IsReady());
		EXPECT_EQ(ToStd(Served.Get()), "at-A");

		// Offsets add up, so only the difference is added: for 100 s, 49 + 2 = 51.
		StandinTime::AddOffsetSeconds(Case.FirstRenewed - Case.LastServed);
		const TFuture<FString> Renewed = Harness.Session->GetAccessToken();
		ASSERT_TRUE(WaitFor(Renewed));
		EXPECT_EQ(ToStd(Renewed.Get()), "at-B");
		// One request for at-A and one for at-B; the call in between was served without any.
		EXPECT_EQ(Harness.Service->RequestsTo(FKolvexScriptedService::TokenRoute).Num(), 2);
	}
}
