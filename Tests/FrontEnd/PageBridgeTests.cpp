#include "KolvexControllerHarness.h"

#include "Dom/JsonObject.h"
#include "Download/KolvexDownloadManager.h"
#include "Common/KolvexJson.h"
#include "Standin/StandinWebBrowser.h"
#include "UI/KolvexBridge.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	const TCHAR* const BridgeAccountAcc1 = TEXT("{\"account\":{\"id\":\"acc-1\"},\"membership\":{\"active\":false}}");

	UKolvexBridge* MakeBridge(const TSharedPtr<FKolvexController, ESPMode::ThreadSafe>& Controller)
	{
		UKolvexBridge* const Bridge = NewObject<UKolvexBridge>();
		Bridge->Controller = Controller;
		return Bridge;
	}

	/** The one answer a response got: its text or bool, as the page would read it; fails the test unless exactly one success. */
	FStandinWebJSAnswer SoleAnswer(const FWebJSResponse& Response)
	{
		const FStandinWebJSAnswer Answer = StandinWebBrowser::GetAnswer(Response);
		EXPECT_TRUE(Answer.bAnswered);
		EXPECT_TRUE(Answer.bSuccess);
		EXPECT_EQ(Answer.AnswerCount, 1);
		return Answer;
	}
}

TEST(KolvexPageBridge, WithoutAControllerEveryFunctionAnswersAtOnce)
{
	// A bridge whose controller was never set, and one whose controller has been released since.
	FControllerHarness Harness;
	Harness.Controller = Harness.Make();
	UKolvexBridge* const NeverSet = MakeBridge(nullptr);
	UKolvexBridge* const Released = MakeBridge(Harness.Controller);
	Harness.Controller.Reset();

	for (UKolvexBridge* const Bridge : { NeverSet, Released })
	{
		const FWebJSResponse Token;
		Bridge->GetAccessToken(Token);
		const FStandinWebJSAnswer TokenAnswer = SoleAnswer(Token);
		EXPECT_EQ(TokenAnswer.Kind, FStandinWebJSAnswer::EKind::Text);
		EXPECT_EQ(ToStd(TokenAnswer.Text), "");

		const FWebJSResponse SignIn;
		Bridge->Login(SignIn);
		const FStandinWebJSAnswer SignInAnswer = SoleAnswer(SignIn);
		EXPECT_EQ(SignInAnswer.Kind, FStandinWebJSAnswer::EKind::Bool);
		EXPECT_FALSE(SignInAnswer.bValue);

		EXPECT_EQ(ToStd(Bridge->GetProjectInfo()), "{}");
		EXPECT_EQ(ToStd(Bridge->Install(TEXT("tree-pack"), TEXT("dev-key-0001"))), "not_logged_in");
		EXPECT_FALSE(Bridge->OpenExternal(TEXT("https://brinmar.example/help")));
		Bridge->Logout();
	}
	EXPECT_EQ(Harness.Recorder->Opened.Num(), 0);
	EXPECT_EQ(Harness.Recorder->Events.Num(), 0);
	Harness.Settle();
	EXPECT_EQ(Harness.Service->GetRequests().Num(), 0);
}

TEST(KolvexPageBridge, WithAControllerItsAnswersReachThePageUnchanged)
{
	FControllerHarness Harness;
	Harness.Service->ScriptHeld(FKolvexScriptedService::TicketRoute, 404, TEXT("{\"error\":\"not_found\"}"));
	Harness.Service->Script(FKolvexScriptedService::TokenRoute, 200, FKolvexScriptedService::TokenAnswer(TEXT("at-1"), TEXT("rt-1")));
	Harness.Service->Script(FKolvexScriptedService::MeRoute, 200, BridgeAccountAcc1);
	Harness.Service->Script(FKolvexScriptedService::RevokeRoute, 200, TEXT("{}"));
	Harness.Controller = Harness.Make();
	UKolvexBridge* const Bridge = MakeBridge(Harness.Controller);

	// Signed out: no token, and a request without a device key is refused.
	const FWebJSResponse SignedOutToken;
	Bridge->GetAccessToken(SignedOutToken);
	ASSERT_TRUE(KolvexTestUtil::WaitUntil([&SignedOutToken]() { return StandinWebBrowser::GetAnswer(SignedOutToken).bAnswered; }));
	EXPECT_EQ(ToStd(SoleAnswer(SignedOutToken).Text), "");
	EXPECT_EQ(ToStd(Bridge->Install(TEXT("tree-pack"), TEXT(""))), "not_logged_in");

	const FString Info = Bridge->GetProjectInfo();
	EXPECT_EQ(ToStd(Info), ToStd(Harness.Controller->GetProjectInfo()));
	EXPECT_TRUE(KolvexJson::Parse(Info).IsValid()) << ToStd(Info);

	// Signing in through the browser resolves true, and the token is then the one the sign-in obtained.
	const FWebJSResponse SignIn;
	Bridge->Login(SignIn);
	ASSERT_TRUE(KolvexTestUtil::WaitUntil([&SignIn]() { return StandinWebBrowser::GetAnswer(SignIn).bAnswered; }));
	const FStandinWebJSAnswer SignInAnswer = SoleAnswer(SignIn);
	EXPECT_EQ(SignInAnswer.Kind, FStandinWebJSAnswer::EKind::Bool);
	EXPECT_TRUE(SignInAnswer.bValue);
	EXPECT_EQ(ToStd(Harness.Controller->AccountId), "acc-1");

	const FWebJSResponse Token;
	Bridge->GetAccessToken(Token);
	ASSERT_TRUE(KolvexTestUtil::WaitUntil([&Token]() { return StandinWebBrowser::GetAnswer(Token).bAnswered; }));
	EXPECT_EQ(ToStd(SoleAnswer(Token).Text), "at-1");

	EXPECT_EQ(ToStd(Bridge->Install(TEXT("tree pack"), TEXT(""))), "invalid_slug");
	EXPECT_EQ(ToStd(Bridge->Install(TEXT("tree-pack"), TEXT(""))), "queued");
	EXPECT_EQ(ToStd(Bridge->Install(TEXT("Tree-Pack"), TEXT("dev.key"))), "already_queued");
	Harness.Controller->UpdateState = EKolvexUpdateState::Required;
	EXPECT_EQ(ToStd(Bridge->Install(TEXT("rock-pack"), TEXT(""))), "plugin_outdated");

	// Outside links: only what the link rule allows is handed to the opener.
	const int32 OpenedBefore = Harness.Recorder->Opened.Num();
	EXPECT_TRUE(Bridge->OpenExternal(TEXT("https://www.brinmar.example/help")));
	EXPECT_FALSE(Bridge->OpenExternal(TEXT("http://brinmar.example/help")));
	EXPECT_FALSE(Bridge->OpenExternal(TEXT("javascript:alert(1)")));
	ASSERT_EQ(Harness.Recorder->Opened.Num(), OpenedBefore + 1);
	EXPECT_EQ(ToStd(Harness.Recorder->Opened.Last()), "https://www.brinmar.example/help");

	// Signing out tells the page through its event at once.
	Bridge->Logout();
	EXPECT_TRUE(Harness.Controller->AccountId.IsEmpty());
	EXPECT_EQ(ToStd(Harness.Recorder->EventsNamed(TEXT("account")).Last()), "{\"loggedIn\":false,\"member\":false}");
	ASSERT_TRUE(KolvexTestUtil::WaitUntil([&Harness]() { return Harness.Service->RequestsTo(FKolvexScriptedService::RevokeRoute).Num() == 1; }));
}

TEST(KolvexPageBridge, DeviceKeysPassOnlyWhenWellFormedInUtf16Units)
{
	// Signed out, so a kept key is what lets the request through and a dropped one leaves it "not_logged_in".
	FControllerHarness Harness;
	Harness.Service->ScriptHeld(FKolvexScriptedService::TicketRoute, 404, TEXT("{\"error\":\"not_found\"}"));
	Harness.Controller = Harness.Make();
	UKolvexBridge* const Bridge = MakeBridge(Harness.Controller);

	struct FCase
	{
		const char* Name;
		FString DeviceId;
		bool bKept;
	};
	FString Unpaired = TEXT("abcdefg");
	Unpaired.AppendChar(TCHAR(0xD800));
	const FCase Cases[] = {
		{ "7 units", TEXT("abcdefg"), false },
		{ "8 units", TEXT("ab_cd-12"), true },
		{ "128 units", FString::ChrN(127, TEXT('k')) + TEXT("-"), true },
		{ "129 units", FString::ChrN(129, TEXT('k')), false },
		{ "a space", TEXT("abcd efgh"), false },
		{ "a dot", TEXT("abcd.efgh"), false },
		{ "accented letters", TEXT("cafébrûlé-Åsa"), true },
		{ "CJK letters", TEXT("设备钥匙设备钥匙"), true },
		{ "digits of another script", TEXT("key-٣٤٥٦٧"), true },
		{ "letters outside the basic plane, 8 units", TEXT("𝐀𝐁𝐂𝐃"), false },
		{ "an emoji after 8 letters", TEXT("abcdefgh😀"), false },
		{ "an unpaired surrogate", Unpaired, false },
		{ "empty", TEXT(""), false },
	};
	int32 Index = 0;
	for (const FCase& Case : Cases)
	{
		const FString Slug = FString::Printf(TEXT("pack-%d"), Index++);
		EXPECT_EQ(ToStd(Bridge->Install(Slug, Case.DeviceId)), Case.bKept ? "queued" : "not_logged_in") << Case.Name;
		EXPECT_EQ(ToStd(UKolvexBridge::FilterDeviceKey(Case.DeviceId)), Case.bKept ? ToStd(Case.DeviceId) : "") << Case.Name;
		const TArray<FKolvexDownloadJob> Jobs = Harness.Controller->Downloads->Snapshot();
		const FKolvexDownloadJob* const Job = Harness.FindJobBySlug(Jobs, Slug);
		ASSERT_EQ(Job != nullptr, Case.bKept) << Case.Name;
		if (Job)
		{
			EXPECT_EQ(ToStd(Job->DeviceId), ToStd(Case.DeviceId)) << Case.Name;
		}
	}

	// The slug is the controller's to check, whatever the key.
	EXPECT_EQ(ToStd(Bridge->Install(TEXT("../etc"), TEXT("ab_cd-12"))), "invalid_slug");
}

TEST(KolvexPageBridge, DeferredAnswersArriveAfterTheBridgeIsGone)
{
	FControllerHarness Harness;
	Harness.Store->Save(TEXT("rt-saved"));
	Harness.Service->ScriptHeld(FKolvexScriptedService::TokenRoute, 200, FKolvexScriptedService::TokenAnswer(TEXT("at-1"), TEXT("rt-2")));
	Harness.Controller = Harness.Make();

	// Asks through a fresh bridge, then leaves of that bridge what the tab's release and the collector would (nothing
	// the continuation could reach), and only then lets the held answer of the service go.
	const auto AskThenForget = [&Harness](TFunctionRef<void(UKolvexBridge&, const FWebJSResponse&)> Ask, const FWebJSResponse& Response)
	{
		UKolvexBridge* Bridge = MakeBridge(Harness.Controller);
		Ask(*Bridge, Response);
		Bridge->Controller.Reset();
		Bridge->MarkPendingKill();
		Bridge = nullptr;
		EXPECT_TRUE(KolvexTestUtil::WaitUntil([&Harness]() { return Harness.Service->NumHeld() == 1; }));
		EXPECT_FALSE(StandinWebBrowser::GetAnswer(Response).bAnswered);
		Harness.Service->ReleaseHeld();
		EXPECT_TRUE(KolvexTestUtil::WaitUntil([&Response]() { return StandinWebBrowser::GetAnswer(Response).bAnswered; }));
		return SoleAnswer(Response);
	};

	const FWebJSResponse Token;
	EXPECT_EQ(ToStd(AskThenForget([](UKolvexBridge& Bridge, const FWebJSResponse& Response) { Bridge.GetAccessToken(Response); }, Token).Text), "at-1");

	// The sign-in completes in the browser; the account fetch is the answer held.
	Harness.Service->Script(FKolvexScriptedService::TokenRoute, 200, FKolvexScriptedService::TokenAnswer(TEXT("at-2"), TEXT("rt-3")));
	Harness.Service->ScriptHeld(FKolvexScriptedService::MeRoute, 200, BridgeAccountAcc1);
	const FWebJSResponse SignIn;
	EXPECT_TRUE(AskThenForget([](UKolvexBridge& Bridge, const FWebJSResponse& Response) { Bridge.Login(Response); }, SignIn).bValue);
}

TEST(KolvexPageBridge, OverlappingTokenRequestsAreAnsweredOnceEach)
{
	FControllerHarness Harness;
	Harness.Store->Save(TEXT("rt-saved"));
	Harness.Service->ScriptHeld(FKolvexScriptedService::TokenRoute, 200, FKolvexScriptedService::TokenAnswer(TEXT("at-1"), TEXT("rt-2")));
	Harness.Controller = Harness.Make();
	UKolvexBridge* const Bridge = MakeBridge(Harness.Controller);

	const FWebJSResponse First;
	const FWebJSResponse Second;
	Bridge->GetAccessToken(First);
	Bridge->GetAccessToken(Second);
	ASSERT_TRUE(KolvexTestUtil::WaitUntil([&Harness]() { return Harness.Service->NumHeld() == 1; }));
	EXPECT_FALSE(StandinWebBrowser::GetAnswer(First).bAnswered);
	EXPECT_FALSE(StandinWebBrowser::GetAnswer(Second).bAnswered);

	Harness.Service->ReleaseHeld();
	ASSERT_TRUE(KolvexTestUtil::WaitUntil([&First, &Second]()
	{
		return StandinWebBrowser::GetAnswer(First).bAnswered && StandinWebBrowser::GetAnswer(Second).bAnswered;
	}));
	Harness.Settle();
	EXPECT_EQ(ToStd(SoleAnswer(First).Text), "at-1");
	EXPECT_EQ(ToStd(SoleAnswer(Second).Text), "at-1");
	EXPECT_EQ(Harness.Service->RequestsTo(FKolvexScriptedService::TokenRoute).Num(), 1);
}

TEST(KolvexPageBridge, APendingAnswerKeepsTheControllerNoLonger)
{
	// The continuation holds the response alone: once the last owner lets the controller go, it goes, even while the
	// service still holds the answer the page waits for.
	struct FCase
	{
		const char* Name;
		TFunction<void(FControllerHarness&)> Script;
		TFunction<void(UKolvexBridge&, const FWebJSResponse&)> Ask;
	};
	const FCase Cases[] = {
		{ "token", [](FControllerHarness& Harness)
			{
				Harness.Store->Save(TEXT("rt-saved"));
				Harness.Service->ScriptHeld(FKolvexScriptedService::TokenRoute, 200, FKolvexScriptedService::TokenAnswer(TEXT("at-1"), TEXT("rt-2")));
			},
			[](UKolvexBridge& Bridge, const FWebJSResponse& Response) { Bridge.GetAccessToken(Response); } },
		{ "sign-in", [](FControllerHarness& Harness)
			{
				Harness.Service->Script(FKolvexScriptedService::TokenRoute, 200, FKolvexScriptedService::TokenAnswer(TEXT("at-1"), TEXT("rt-2")));
				Harness.Service->ScriptHeld(FKolvexScriptedService::MeRoute, 200, BridgeAccountAcc1);
			},
			[](UKolvexBridge& Bridge, const FWebJSResponse& Response) { Bridge.Login(Response); } },
	};
	for (const FCase& Case : Cases)
	{
		FControllerHarness Harness;
		Case.Script(Harness);
		Harness.Controller = Harness.Make();
		UKolvexBridge* const Bridge = MakeBridge(Harness.Controller);
		const FWebJSResponse Response;
		Case.Ask(*Bridge, Response);
		ASSERT_TRUE(KolvexTestUtil::WaitUntil([&Harness]() { return Harness.Service->NumHeld() == 1; })) << Case.Name;

		const TWeakPtr<FKolvexController, ESPMode::ThreadSafe> Weak = Harness.Controller;
		Harness.Controller.Reset();
		EXPECT_FALSE(Weak.IsValid()) << Case.Name;
		Harness.Service->ReleaseHeld();
		Harness.Settle();
		EXPECT_LE(StandinWebBrowser::GetAnswer(Response).AnswerCount, 1) << Case.Name;
	}
}
