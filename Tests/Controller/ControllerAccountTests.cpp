#include "KolvexControllerHarness.h"

#include "Service/KolvexAuthSession.h"
#include "Download/KolvexDownloadManager.h"
#include "Maintenance/KolvexSelfUpdate.h"

namespace
{
	const TCHAR* const AccountAcc1 = TEXT("{\"account\":{\"id\":\"acc-1\",\"name\":\"Ada\"},\"membership\":{\"active\":true}}");
}

TEST(KolvexControllerAccount, EngineReadyWithoutSavedSignInOffersAtOnce)
{
	// A yes resumes the paused jobs of nobody's account and those with a device key; a no leaves them paused.
	for (const bool bYes : { true, false })
	{
		FControllerHarness Harness;
		Harness.Service->ScriptHeld(FKolvexScriptedService::TicketRoute, 404, TEXT("{\"error\":\"not_found\"}"));
		const FGuid Mine = Harness.PlantJob(TEXT("tree-pack"), TEXT(""), TEXT(""), TEXT("downloading"));
		const FGuid Device = Harness.PlantJob(TEXT("rock-pack"), TEXT("acc-9"), TEXT("dev-key-0001"), TEXT("paused"));
		const FGuid Foreign = Harness.PlantJob(TEXT("sky-pack"), TEXT("acc-9"), TEXT(""), TEXT("paused"));
		Harness.Controller = Harness.Make();

		Harness.Controller->OnEngineReady();
		ASSERT_EQ(Harness.Recorder->Offers, TArray<int32>({ 2 })) << bYes;
		EXPECT_EQ(Harness.Controller->Downloads->Snapshot().Num(), 3);

		Harness.Recorder->Answer(bYes);
		// Resumed jobs are queued again; which of them holds the one slot depends on the order of the records.
		EXPECT_EQ(Harness.Controller->Downloads->FindJob(Mine)->State == EKolvexDownloadState::Paused, !bYes) << bYes;
		EXPECT_EQ(Harness.Controller->Downloads->FindJob(Device)->State == EKolvexDownloadState::Paused, !bYes) << bYes;
		EXPECT_EQ(Harness.Controller->Downloads->FindJob(Foreign)->State, EKolvexDownloadState::Paused) << bYes;
		EXPECT_EQ(Harness.Service->RequestsTo(FKolvexScriptedService::MeRoute).Num(), 0);
	}
}

TEST(KolvexControllerAccount, EngineReadyChecksForUpdatesBeforeItOffersToResume)
{
	// A fresh cached answer that requires an update is applied at once, so the offer made at once already sees it.
	FControllerHarness Harness;
	const FString CacheFile = Harness.Temp.Path("update-check.json");
	FKolvexUpdateInfo Cached;
	Cached.Latest = TEXT("2.0.0");
	Cached.Minimum = TEXT("2.0.0");
	ASSERT_TRUE(KolvexSelfUpdate::SaveCheckCache(CacheFile, FDateTime::UtcNow(), Cached));
	Harness.PlantJob(TEXT("tree-pack"), TEXT(""), TEXT(""), TEXT("paused"));
	Harness.Controller = Harness.Make([&CacheFile](FKolvexControllerConfig& Config) { Config.UpdateCheckFile = CacheFile; });
	FKolvexController* const Controller = Harness.Controller.Get();
	TArray<EKolvexUpdateState> StatesAtOffer;
	Controller->OnOfferResume = [Controller, &StatesAtOffer](int32, TFunction<void(bool)>)
	{
		StatesAtOffer.Add(Controller->UpdateState);
	};

	Controller->OnEngineReady();
	EXPECT_EQ(StatesAtOffer, TArray<EKolvexUpdateState>({ EKolvexUpdateState::Required }));
	Harness.Settle();
	EXPECT_EQ(Harness.Service->RequestsTo(FKolvexScriptedService::VersionRoute).Num(), 0);

	// Without a cache one version request goes out, also when the account fetch follows.
	FControllerHarness Fresh;
	Fresh.Store->Save(TEXT("rt-saved"));
	Fresh.Service->Script(FKolvexScriptedService::TokenRoute, 200, FKolvexScriptedService::TokenAnswer(TEXT("at-1"), TEXT("rt-2")));
	Fresh.Service->Script(FKolvexScriptedService::MeRoute, 200, AccountAcc1);
	Fresh.PlantJob(TEXT("tree-pack"), TEXT("acc-1"), TEXT(""), TEXT("paused"));
	Fresh.Controller = Fresh.Make();
	Fresh.Controller->OnEngineReady();
	ASSERT_TRUE(KolvexTestUtil::WaitUntil([&Fresh]() { return Fresh.Recorder->Offers.Num() == 1; }));
	ASSERT_TRUE(KolvexTestUtil::WaitUntil([&Fresh]() { return Fresh.Service->RequestsTo(FKolvexScriptedService::VersionRoute).Num() == 1; }));
	Fresh.Settle();
	EXPECT_EQ(Fresh.Service->RequestsTo(FKolvexScriptedService::VersionRoute).Num(), 1);
	EXPECT_EQ(Fresh.Service->RequestsTo(FKolvexScriptedService::MeRoute).Num(), 1);
}

TEST(KolvexControllerAccount, EngineReadyWithSavedSignInOffersOnlyAfterTheAccountCame)
{
	struct FCase
	{
		int32 MeStatus;
		const TCHAR* MeBody;
		bool bOffered;
	};
	const FCase Cases[] = {
		{ 403, TEXT("{\"error\":\"forbidden\"}"), false },
		{ 200, TEXT("{\"account\":{\"id\":\"\"}}"), false },
		{ 200, AccountAcc1, true },
	};
	for (const FCase& Case : Cases)
	{
		FControllerHarness Harness;
		Harness.Store->Save(TEXT("rt-saved"));
		Harness.Service->Script(FKolvexScriptedService::TokenRoute, 200, FKolvexScriptedService::TokenAnswer(TEXT("at-1"), TEXT("rt-2")));
		Harness.Service->Script(FKolvexScriptedService::MeRoute, Case.MeStatus, Case.MeBody);
		Harness.PlantJob(TEXT("tree-pack"), TEXT("acc-1"), TEXT(""), TEXT("paused"));
		Harness.Controller = Harness.Make();

		Harness.Controller->OnEngineReady();
		EXPECT_EQ(Harness.Recorder->Offers.Num(), 0);
		ASSERT_TRUE(KolvexTestUtil::WaitUntil([&Harness]() { return Harness.Service->RequestsTo(FKolvexScriptedService::MeRoute).Num() == 1; }));
		Harness.Settle();

		EXPECT_EQ(Harness.Recorder->Offers, Case.bOffered ? TArray<int32>({ 1 }) : TArray<int32>()) << Case.MeStatus;
		EXPECT_EQ(Harness.Controller->Downloads->Snapshot().Num(), Case.bOffered ? 1 : 0) << Case.MeStatus;
		EXPECT_EQ(ToStd(Harness.Controller->AccountId), Case.bOffered ? "acc-1" : "") << Case.MeStatus;
	}
}

TEST(KolvexControllerAccount, LoginDeliversAccountAndResumeOfferBeforeItsFuture)
{
	FControllerHarness Harness;
	Harness.Service->Script(FKolvexScriptedService::TokenRoute, 200, FKolvexScriptedService::TokenAnswer(TEXT("at-1"), TEXT("rt-1")));
	Harness.Service->Script(FKolvexScriptedService::MeRoute, 200, AccountAcc1);
	Harness.PlantJob(TEXT("tree-pack"), TEXT("acc-1"), TEXT(""), TEXT("paused"));
	Harness.Controller = Harness.Make();

	TFuture<bool> SignedIn;
	TArray<FString> Order;
	Harness.Controller->OnPageEvent = [&SignedIn, &Order](const FString& Name, const FString& Json)
	{
		Order.Add(Name + TEXT(" ") + Json + (SignedIn.IsReady() ? TEXT(" after") : TEXT(" before")));
	};
	Harness.Controller->OnOfferResume = [&SignedIn, &Order](int32 Count, TFunction<void(bool)>)
	{
		Order.Add(FString::Printf(TEXT("offer %d"), Count) + (SignedIn.IsReady() ? TEXT(" after") : TEXT(" before")));
	};

	SignedIn = Harness.Controller->Login();
	ASSERT_EQ(Harness.Recorder->Opened.Num(), 1);
	ASSERT_TRUE(KolvexTestUtil::WaitFor(SignedIn));
	EXPECT_TRUE(SignedIn.Get());
	EXPECT_EQ(Order, TArray<FString>({ TEXT("account {\"loggedIn\":true,\"member\":true} before"), TEXT("offer 1 before") }));
	EXPECT_EQ(ToStd(Harness.Controller->AccountId), "acc-1");
	EXPECT_TRUE(Harness.Controller->bMember);

	// The account fetch went out with the new access token.
	const TArray<FKolvexScriptedRequest> Fetches = Harness.Service->RequestsTo(FKolvexScriptedService::MeRoute);
	ASSERT_EQ(Fetches.Num(), 1);
	EXPECT_EQ(ToStd(Fetches[0].Headers.FindRef(TEXT("Authorization"))), "Bearer at-1");
}

TEST(KolvexControllerAccount, LoginYieldsFalseWithoutAnAccountAndOffersNothing)
{
	struct FCase
	{
		/** Status of the token answer; the sign-in fails unless it is 200. */
		int32 TokenStatus;
		int32 MeStatus;
	};
	const FCase Cases[] = { { 400, 200 }, { 200, 500 } };
	for (const FCase& Case : Cases)
	{
		FControllerHarness Harness;
		Harness.Service->Script(FKolvexScriptedService::TokenRoute, Case.TokenStatus,
			Case.TokenStatus == 200 ? FKolvexScriptedService::TokenAnswer(TEXT("at-1"), TEXT("rt-1")) : FString(TEXT("{\"error\":\"invalid_grant\"}")));
		Harness.Service->Script(FKolvexScriptedService::MeRoute, Case.MeStatus, AccountAcc1);
		Harness.PlantJob(TEXT("tree-pack"), TEXT("acc-1"), TEXT(""), TEXT("paused"));
		Harness.Controller = Harness.Make();

		const TFuture<bool> SignedIn = Harness.Controller->Login();
		ASSERT_TRUE(KolvexTestUtil::WaitFor(SignedIn));
		EXPECT_FALSE(SignedIn.Get()) << Case.TokenStatus << " " << Case.MeStatus;
		EXPECT_EQ(Harness.Service->RequestsTo(FKolvexScriptedService::MeRoute).Num(), Case.TokenStatus == 200 ? 1 : 0);
		EXPECT_EQ(Harness.Recorder->Offers.Num(), 0);
		EXPECT_EQ(Harness.Recorder->EventsNamed(TEXT("account")).Num(), 0);
		EXPECT_EQ(Harness.Controller->Downloads->Snapshot().Num(), 0);
	}
}

TEST(KolvexControllerAccount, LogoutTellsThePageBeforeTheRevokeIsAnswered)
{
	FControllerHarness Harness;
	Harness.Store->Save(TEXT("rt-1"));
	Harness.Service->ScriptHeld(FKolvexScriptedService::RevokeRoute, 200, TEXT("{}"));
	Harness.Controller = Harness.Make();
	Harness.Controller->SetAccount(TEXT("acc-1"), true);

	const TFuture<void> SignedOut = Harness.Controller->Logout();
	EXPECT_EQ(Harness.Recorder->EventsNamed(TEXT("account")),
		TArray<FString>({ TEXT("{\"loggedIn\":true,\"member\":true}"), TEXT("{\"loggedIn\":false,\"member\":false}") }));
	EXPECT_TRUE(Harness.Controller->AccountId.IsEmpty());
	EXPECT_FALSE(Harness.Controller->bMember);

	ASSERT_TRUE(KolvexTestUtil::WaitUntil([&Harness]() { return Harness.Service->NumHeld() == 1; }));
	EXPECT_FALSE(SignedOut.IsReady());
	Harness.Service->ReleaseHeld();
	ASSERT_TRUE(KolvexTestUtil::WaitFor(SignedOut));
	EXPECT_EQ(ToStd(Harness.Service->RequestsTo(FKolvexScriptedService::RevokeRoute)[0].FormField(TEXT("token"))), "rt-1");
	EXPECT_FALSE(Harness.Controller->Session->HasSavedSession());
}

TEST(KolvexControllerAccount, AccountRepliesSetTheAccountOnlyWhenTheyNameOne)
{
	struct FCase
	{
		int32 Status;
		const TCHAR* Body;
		bool bFetched;
		/** The account afterwards. */
		const char* AccountId;
		bool bMember;
	};
	// Each row starts from the account the row before it left.
	const FCase Cases[] = {
		{ 200, AccountAcc1, true, "acc-1", true },
		{ 200, TEXT("{\"account\":{\"id\":\"\"},\"membership\":{\"active\":false}}"), false, "acc-1", true },
		{ 200, TEXT("{\"membership\":{\"active\":false}}"), false, "acc-1", true },
		{ 200, TEXT("{\"account\":\"acc-2\"}"), false, "acc-1", true },
		{ 500, TEXT("{\"account\":{\"id\":\"acc-2\"}}"), false, "acc-1", true },
		{ 200, TEXT("[1,2]"), false, "acc-1", true },
		{ 200, TEXT("{\"account\":{\"id\":\"acc-3\"}}"), true, "acc-3", false },
		{ 200, TEXT("{\"account\":{\"id\":\"acc-4\",\"membership\":{\"active\":true}}}"), true, "acc-4", false },
		{ 200, TEXT("{\"account\":{\"id\":\"acc-5\"},\"membership\":{\"active\":\"yes\"}}"), true, "acc-5", false },
		{ 200, TEXT("{\"account\":{\"id\":\"acc-6\"},\"membership\":{\"active\":true}}"), true, "acc-6", true },
	};

	FControllerHarness Harness;
	Harness.Store->Save(TEXT("rt-1"));
	Harness.Service->Script(FKolvexScriptedService::TokenRoute, 200, FKolvexScriptedService::TokenAnswer(TEXT("at-1"), TEXT("rt-2")));
	Harness.Controller = Harness.Make();
	int32 AccountEvents = 0;
	for (const FCase& Case : Cases)
	{
		Harness.Service->Script(FKolvexScriptedService::MeRoute, Case.Status, Case.Body);
		const TFuture<bool> Fetched = Harness.Controller->FetchAccount();
		ASSERT_TRUE(KolvexTestUtil::WaitFor(Fetched)) << ToStd(Case.Body);
		EXPECT_EQ(Fetched.Get(), Case.bFetched) << ToStd(Case.Body);
		EXPECT_EQ(ToStd(Harness.Controller->AccountId), Case.AccountId) << ToStd(Case.Body);
		EXPECT_EQ(Harness.Controller->bMember, Case.bMember) << ToStd(Case.Body);
		AccountEvents += Case.bFetched ? 1 : 0;
		EXPECT_EQ(Harness.Recorder->EventsNamed(TEXT("account")).Num(), AccountEvents) << ToStd(Case.Body);
	}
	EXPECT_EQ(Harness.Service->RequestsTo(FKolvexScriptedService::TokenRoute).Num(), 1);
}

TEST(KolvexControllerAccount, ARefusedRefreshSignsTheAccountOut)
{
	FControllerHarness Harness;
	Harness.Store->Save(TEXT("rt-1"));
	Harness.Service->Script(FKolvexScriptedService::TokenRoute, 400, TEXT("{\"error\":\"invalid_grant\"}"));
	Harness.Controller = Harness.Make();
	Harness.Controller->SetAccount(TEXT("acc-1"), true);

	const TFuture<FString> Token = Harness.Controller->GetAccessToken();
	ASSERT_TRUE(KolvexTestUtil::WaitFor(Token));
	EXPECT_EQ(ToStd(Token.Get()), "");
	EXPECT_TRUE(Harness.Controller->AccountId.IsEmpty());
	EXPECT_EQ(ToStd(Harness.Recorder->EventsNamed(TEXT("account")).Last()), "{\"loggedIn\":false,\"member\":false}");
}

TEST(KolvexControllerAccount, AnAccountReplyThatArrivesAfterSignOutIsDropped)
{
	// The user signs out while the account fetch of a sign-in, or of the editor start, is still out.
	for (const bool bAtStart : { false, true })
	{
		FControllerHarness Harness;
		if (bAtStart)
		{
			Harness.Store->Save(TEXT("rt-saved"));
		}
		Harness.Service->Script(FKolvexScriptedService::TokenRoute, 200, FKolvexScriptedService::TokenAnswer(TEXT("at-1"), TEXT("rt-1")));
		Harness.Service->ScriptHeld(FKolvexScriptedService::MeRoute, 200, AccountAcc1);
		Harness.Service->Script(FKolvexScriptedService::RevokeRoute, 200, TEXT("{}"));
		Harness.PlantJob(TEXT("tree-pack"), TEXT("acc-1"), TEXT(""), TEXT("paused"));
		Harness.Controller = Harness.Make();

		TFuture<bool> SignedIn;
		if (bAtStart)
		{
			Harness.Controller->OnEngineReady();
		}
		else
		{
			SignedIn = Harness.Controller->Login();
		}
		ASSERT_TRUE(KolvexTestUtil::WaitUntil([&Harness]() { return Harness.Service->NumHeld() == 1; })) << bAtStart;
		const TFuture<void> SignedOut = Harness.Controller->Logout();
		ASSERT_TRUE(KolvexTestUtil::WaitFor(SignedOut)) << bAtStart;
		EXPECT_EQ(Harness.Service->ReleaseHeld(), 1) << bAtStart;
		Harness.Settle();

		if (!bAtStart)
		{
			ASSERT_TRUE(SignedIn.IsReady());
			EXPECT_FALSE(SignedIn.Get());
		}
		EXPECT_TRUE(Harness.Controller->AccountId.IsEmpty()) << bAtStart;
		EXPECT_FALSE(Harness.Controller->bMember) << bAtStart;
		EXPECT_EQ(ToStd(Harness.Recorder->EventsNamed(TEXT("account")).Last()), "{\"loggedIn\":false,\"member\":false}") << bAtStart;
		EXPECT_EQ(Harness.Recorder->Offers.Num(), 0) << bAtStart;
	}
}
