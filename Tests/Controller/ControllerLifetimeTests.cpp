#include "KolvexControllerHarness.h"
#include "KolvexTestSupport.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Service/KolvexAuthSession.h"
#include "Download/KolvexDownloadManager.h"
#include "Service/KolvexSystemSecretStore.h"
#include "Misc/ScopeExit.h"

TEST(KolvexControllerLifetime, CreateSendsNothingAndLoadsNoRecordUntilOfferResume)
{
	FControllerHarness Harness;
	Harness.Store->Save(TEXT("rt-saved"));
	const FGuid Planted = Harness.PlantJob(TEXT("tree-pack"), TEXT(""), TEXT(""), TEXT("paused"));

	Harness.Controller = Harness.Make();
	FKolvexController& Controller = *Harness.Controller;
	ASSERT_TRUE(Controller.Session.IsValid());
	ASSERT_TRUE(Controller.ApiClient.IsValid());
	ASSERT_TRUE(Controller.Downloads.IsValid());
	Harness.Settle();

	EXPECT_EQ(Harness.Service->GetRequests().Num(), 0);
	EXPECT_EQ(Controller.Downloads->Snapshot().Num(), 0);
	EXPECT_EQ(Harness.Recorder->Events.Num(), 0);
	EXPECT_EQ(Harness.Recorder->Offers.Num(), 0);
	EXPECT_TRUE(Controller.AccountId.IsEmpty());
	EXPECT_EQ(Controller.UpdateState, EKolvexUpdateState::Unknown);
	EXPECT_FALSE(Controller.bSelfUpdateInstalled);
	EXPECT_FALSE(Controller.StopFlag.IsRaised());

	Controller.OfferResume();
	const TArray<FKolvexDownloadJob> Jobs = Controller.Downloads->Snapshot();
	ASSERT_EQ(Jobs.Num(), 1);
	EXPECT_EQ(Jobs[0].Id, Planted);
	EXPECT_EQ(Jobs[0].State, EKolvexDownloadState::Paused);
	EXPECT_EQ(Harness.Recorder->Offers, TArray<int32>({ 1 }));
}

TEST(KolvexControllerLifetime, EngineVersionStringTakesTheOverrideUnchanged)
{
	FControllerHarness Harness;
	const TPair<const TCHAR*, const TCHAR*> Cases[] = {
		{ TEXT(""), TEXT("4.26") },
		{ TEXT("5.3"), TEXT("5.3") },
		{ TEXT(" 4.27-custom "), TEXT(" 4.27-custom ") },
	};
	for (const TPair<const TCHAR*, const TCHAR*>& Case : Cases)
	{
		const FString Override = Case.Key;
		const TSharedRef<FKolvexController, ESPMode::ThreadSafe> Controller = Harness.Make([&Override](FKolvexControllerConfig& Config)
		{
			Config.EngineVersionOverride = Override;
		});
		EXPECT_EQ(ToStd(Controller->GetEngineVersionString()), ToStd(Case.Value)) << ToStd(Override);
	}
}

TEST(KolvexControllerLifetime, BackgroundDeletionsKeepOnlyTheFuturesStillRunning)
{
	FControllerHarness Harness;
	Harness.Controller = Harness.Make();
	FKolvexController& Controller = *Harness.Controller;

	Controller.DeleteFolderInBackground(FString());
	EXPECT_EQ(Controller.BackgroundTasks.Num(), 0);

	for (int32 Index = 0; Index < 11; ++Index)
	{
		Harness.Temp.Write("Doomed" + std::to_string(Index) + "/Sub/file.txt", "x");
	}
	for (int32 Index = 0; Index < 10; ++Index)
	{
		Controller.DeleteFolderInBackground(Harness.Temp.Path("Doomed" + std::to_string(Index)));
	}
	// Each start drops the futures already done, so at most the ten are kept, the newest always.
	ASSERT_GE(Controller.BackgroundTasks.Num(), 1);
	ASSERT_LE(Controller.BackgroundTasks.Num(), 10);
	for (const FKolvexPoolTask& Task : Controller.BackgroundTasks)
	{
		Task.Wait();
	}
	for (int32 Index = 0; Index < 10; ++Index)
	{
		EXPECT_FALSE(Harness.Temp.Exists("Doomed" + std::to_string(Index))) << Index;
	}

	Controller.DeleteFolderInBackground(Harness.Temp.Path("Doomed10"));
	ASSERT_EQ(Controller.BackgroundTasks.Num(), 1);
	Controller.BackgroundTasks[0].Wait();
	EXPECT_FALSE(Harness.Temp.Exists("Doomed10"));
}

// A deletion queued behind busy workers when the controller goes: the destructor takes it back instead of waiting for
// it, whether the pool would still have run it or the editor's exit has destroyed the pool, which abandons it for good.
// The folder stays; the next start removes leftovers.
TEST(KolvexControllerLifetime, ClosingTakesBackADeletionNoWorkerStarted)
{
	for (const bool bPoolGone : { false, true })
	{
		SCOPED_TRACE(bPoolGone ? "the engine destroyed the pool first" : "the pool still runs");
		FControllerHarness Harness;
		KolvexTestUtil::FEngineExitPool ExitPool;
		Harness.Controller = Harness.Make();
		Harness.Temp.Write("Kept/file.txt", "x");

		KolvexTestUtil::OccupyPool(2.0);
		Harness.Controller->DeleteFolderInBackground(Harness.Temp.Path("Kept"));
		ASSERT_EQ(Harness.Controller->BackgroundTasks.Num(), 1);
		EXPECT_FALSE(Harness.Controller->BackgroundTasks[0].IsReady());
		if (bPoolGone)
		{
			ExitPool.DestroyPool();
		}

		const double Start = FPlatformTime::Seconds();
		KolvexTestUtil::RunOrEndHung("closing the controller with a deletion no worker started", 20.0, [&Harness]() { Harness.Controller.Reset(); });
		EXPECT_LT(FPlatformTime::Seconds() - Start, 1.0) << "the destructor waited for the busy workers";
		EXPECT_TRUE(Harness.Temp.Exists("Kept/file.txt"));
	}
}

TEST(KolvexControllerLifetime, HooksEmptiedOrReplacedInsideAHookCallAreHonoured)
{
	FControllerHarness Harness;
	Harness.Controller = Harness.Make();
	FKolvexController* const Controller = Harness.Controller.Get();

	// Each hook empties itself and then still uses what it captured: only a call through a copy keeps that alive.
	const TSharedRef<TArray<FString>> Seen = MakeShared<TArray<FString>>();
	Controller->OnPageEvent = [Controller, Seen](const FString& Name, const FString& Json)
	{
		Controller->OnPageEvent = nullptr;
		Seen->Add(Name + TEXT(" ") + Json);
	};
	Controller->SetAccount(TEXT("acc-1"), true);
	Controller->SetAccount(FString(), false);
	EXPECT_EQ(*Seen, TArray<FString>({ TEXT("account {\"loggedIn\":true,\"member\":true}") }));

	Harness.PlantJob(TEXT("tree-pack"), TEXT(""), TEXT(""), TEXT("paused"));
	const TSharedRef<int32> Offers = MakeShared<int32>(0);
	Controller->OnOfferResume = [Controller, Offers, Seen](int32 Count, TFunction<void(bool)> Answer)
	{
		Controller->OnOfferResume = [Seen](int32, TFunction<void(bool)>) { Seen->Add(TEXT("replacement")); };
		*Offers += Count;
		Answer(false);
	};
	Controller->OfferResume();
	Controller->OfferResume();
	EXPECT_EQ(*Offers, 1);
	EXPECT_EQ(Seen->Last(), TEXT("replacement"));
}

TEST(KolvexControllerLifetime, WithoutAStoreTheSignInIsKeptForTheConfiguredSiteOnly)
{
	FControllerHarness Harness;
	const FString Site = Harness.Service->BaseUrl();
	const FString Target = TEXT("Kolvex/") + Site.Mid(FCString::Strlen(TEXT("http://")));
	FKolvexSystemSecretStore Credential(Target);
	FKolvexSystemSecretStore BuiltIn(TEXT("Kolvex/brinmar.example"));
	Credential.Delete();
	BuiltIn.Delete();
	ON_SCOPE_EXIT
	{
		Credential.Delete();
		BuiltIn.Delete();
	};

	Harness.Service->Script(FKolvexScriptedService::TokenRoute, 200, FKolvexScriptedService::TokenAnswer(TEXT("at-1"), TEXT("rt-site")));
	Harness.Service->Script(FKolvexScriptedService::MeRoute, 200, TEXT("{\"account\":{\"id\":\"acc-1\"}}"));
	Harness.Controller = Harness.Make([](FKolvexControllerConfig& Config) { Config.SecretStore = nullptr; });
	const TFuture<bool> SignedIn = Harness.Controller->Login();
	ASSERT_TRUE(KolvexTestUtil::WaitFor(SignedIn));
	ASSERT_TRUE(SignedIn.Get());

	FString Stored;
	EXPECT_TRUE(Credential.Load(Stored));
	EXPECT_EQ(ToStd(Stored), "rt-site");
	FString Other;
	EXPECT_FALSE(BuiltIn.Load(Other));

	// Another site, the built-in one included, finds no sign-in; the same site does.
	const FString Sites[] = { TEXT("https://brinmar.example"), TEXT("https://other.example"), TEXT("http://127.0.0.1:1") };
	for (const FString& OtherSite : Sites)
	{
		const TSharedRef<FKolvexController, ESPMode::ThreadSafe> Foreign = Harness.Make([&OtherSite](FKolvexControllerConfig& Config)
		{
			Config.SecretStore = nullptr;
			Config.SiteBaseUrl = OtherSite;
		});
		EXPECT_FALSE(Foreign->Session->HasSavedSession()) << ToStd(OtherSite);
	}
	const TSharedRef<FKolvexController, ESPMode::ThreadSafe> Same = Harness.Make([](FKolvexControllerConfig& Config) { Config.SecretStore = nullptr; });
	EXPECT_TRUE(Same->Session->HasSavedSession());
}
