#include "KolvexControllerHarness.h"

#include "HAL/FileManager.h"
#include "Service/KolvexApiClient.h"
#include "Service/KolvexAuthSession.h"
#include "Download/KolvexDownloadManager.h"
#include "Install/KolvexInstallRecords.h"
#include "Misc/App.h"
#include "Misc/ScopeExit.h"
#include "Standin/StandinLaunch.h"

TEST(KolvexControllerRequests, InstallRequestsAreCheckedInOrder)
{
	FControllerHarness Harness;
	Harness.Service->ScriptHeld(FKolvexScriptedService::TicketRoute, 404, TEXT("{\"error\":\"not_found\"}"));
	Harness.Controller = Harness.Make();
	FKolvexController& Controller = *Harness.Controller;
	const FString Longest = FString::ChrN(128, TEXT('a'));

	struct FCase
	{
		FString Slug;
		FString DeviceId;
		bool bSignedIn;
		bool bOutdated;
		const char* Answer;
	};
	const FCase Cases[] = {
		{ TEXT("tree pack"), TEXT(""), true, false, "invalid_slug" },
		{ Longest + TEXT("a"), TEXT(""), true, false, "invalid_slug" },
		{ TEXT("tree pack"), TEXT(""), false, true, "invalid_slug" },
		{ TEXT("tree-pack"), TEXT(""), false, false, "not_logged_in" },
		{ TEXT("tree-pack"), TEXT(""), false, true, "not_logged_in" },
		{ TEXT("tree-pack"), TEXT("dev-key-0001"), true, true, "plugin_outdated" },
		{ TEXT("tree-pack"), TEXT("dev-key-0001"), false, false, "queued" },
		{ Longest, TEXT(""), true, false, "queued" },
		{ Longest, TEXT(""), true, false, "already_queued" },
	};
	for (const FCase& Case : Cases)
	{
		Controller.SetAccount(Case.bSignedIn ? TEXT("acc-1") : TEXT(""), false);
		Controller.UpdateState = Case.bOutdated ? EKolvexUpdateState::Required : EKolvexUpdateState::Available;
		EXPECT_EQ(ToStd(Controller.RequestInstall(Case.Slug, Case.DeviceId)), Case.Answer) << ToStd(Case.Slug) << " " << ToStd(Case.DeviceId);
	}

	const TArray<FKolvexDownloadJob> Jobs = Controller.Downloads->Snapshot();
	ASSERT_EQ(Jobs.Num(), 2);
	EXPECT_EQ(ToStd(Jobs[0].Slug), "tree-pack");
	EXPECT_EQ(ToStd(Jobs[0].DeviceId), "dev-key-0001");
	EXPECT_EQ(Jobs[0].State, EKolvexDownloadState::Downloading);
	EXPECT_EQ(ToStd(Jobs[1].AccountId), "acc-1");
}

TEST(KolvexControllerRequests, OnlyAJobStillUnderWayBlocksTheSameSlug)
{
	FControllerHarness Harness;
	Harness.Service->ScriptHeld(FKolvexScriptedService::TicketRoute, 404, TEXT("{\"error\":\"not_found\"}"));
	Harness.PlantJob(TEXT("paused-pack"), TEXT("acc-1"), TEXT(""), TEXT("paused"));
	Harness.PlantJob(TEXT("failed-pack"), TEXT("acc-1"), TEXT(""), TEXT("failed"));
	Harness.PlantJob(TEXT("cancelled-pack"), TEXT("acc-1"), TEXT(""), TEXT("cancelled"));
	Harness.PlantJob(TEXT("done-pack"), TEXT("acc-1"), TEXT(""), TEXT("completed"));
	const FGuid Installing = Harness.PlantJob(TEXT("busy-pack"), TEXT("acc-1"), TEXT(""), TEXT("completed"));
	Harness.PlantJob(TEXT("other-pack"), TEXT("acc-2"), TEXT(""), TEXT("paused"));
	Harness.PlantJob(TEXT("device-pack"), TEXT("acc-2"), TEXT("dev-key-0001"), TEXT("paused"));
	Harness.PlantJob(TEXT("nobody-pack"), TEXT(""), TEXT(""), TEXT("paused"));
	Harness.Controller = Harness.Make();
	FKolvexController& Controller = *Harness.Controller;
	Controller.OfferResume();
	Controller.SetAccount(TEXT("acc-1"), false);
	ASSERT_EQ(Controller.Downloads->Snapshot().Num(), 8);

	// The job of "busy-pack" is past its download, between extraction and the end of its install.
	FKolvexItemState Busy;
	Busy.Phase = EKolvexInstallPhase::ReadyToInstall;
	Busy.Name = TEXT("busy-pack");
	Controller.ItemStates.Add(Installing, Busy);

	struct FCase
	{
		const TCHAR* Slug;
		const TCHAR* DeviceId;
		const char* Answer;
	};
	const FCase Cases[] = {
		{ TEXT("live-pack"), TEXT(""), "queued" },
		{ TEXT("LIVE-Pack"), TEXT(""), "already_queued" },
		{ TEXT("PAUSED-PACK"), TEXT(""), "already_queued" },
		{ TEXT("failed-pack"), TEXT(""), "queued" },
		{ TEXT("cancelled-pack"), TEXT(""), "queued" },
		{ TEXT("done-pack"), TEXT(""), "queued" },
		{ TEXT("busy-pack"), TEXT(""), "already_queued" },
		{ TEXT("other-pack"), TEXT(""), "queued" },
		{ TEXT("device-pack"), TEXT(""), "queued" },
		{ TEXT("device-pack"), TEXT("DEV-KEY-0001"), "already_queued" },
		{ TEXT("nobody-pack"), TEXT("dev-key-0002"), "queued" },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(ToStd(Controller.RequestInstall(Case.Slug, Case.DeviceId)), Case.Answer) << ToStd(Case.Slug) << " " << ToStd(Case.DeviceId);
	}
	const TArray<FKolvexDownloadJob> Jobs = Controller.Downloads->Snapshot();
	const FKolvexDownloadJob* Live = Harness.FindJobBySlug(Jobs, TEXT("live-pack"));
	ASSERT_NE(Live, nullptr);
	EXPECT_EQ(Live->State, EKolvexDownloadState::Downloading);
	EXPECT_EQ(Jobs.Num(), 8 + 7);
}

TEST(KolvexControllerRequests, ProjectInformationListsTheInstallRecordsWithoutFolders)
{
	FControllerHarness Harness;
	const FString SavedName = FApp::GetProjectName();
	FApp::SetProjectName(TEXT("Orchard"));
	ON_SCOPE_EXIT
	{
		FApp::SetProjectName(*SavedName);
	};
	// The page learns the engine it runs in, not the version the update check may be told to use.
	Harness.Controller = Harness.Make([](FKolvexControllerConfig& Config) { Config.EngineVersionOverride = TEXT("5.1"); });

	EXPECT_EQ(ToStd(Harness.Controller->GetProjectInfo()),
		"{\"name\":\"Orchard\",\"engine\":\"4.26\",\"pluginVersion\":\"1.2.3\",\"installed\":[]}");

	FKolvexInstallRecord First;
	First.ResourceId = TEXT("tree-pack");
	First.Version = TEXT("2.0");
	First.InstalledAt = FDateTime(2026, 3, 4, 5, 6, 7, 89);
	First.Files = { TEXT("Content/Trees/Oak.uasset") };
	First.BackupDir = Harness.ProjectDir / TEXT("Saved/Kolvex/Backups/2026.03.04-05.06.07-ABCDEF");
	FKolvexInstallRecord Second;
	Second.ResourceId = TEXT("rock-pack");
	Second.Version = TEXT("");
	Second.InstalledAt = FDateTime(2026, 12, 31, 23, 59, 59, 0);
	ASSERT_TRUE(IFileManager::Get().MakeDirectory(*(Harness.ProjectDir / TEXT("Saved/Kolvex")), true));
	ASSERT_TRUE(KolvexInstall::AppendInstallRecord(Harness.ProjectDir, First));
	ASSERT_TRUE(KolvexInstall::AppendInstallRecord(Harness.ProjectDir, Second));

	const FString Info = Harness.Controller->GetProjectInfo();
	EXPECT_EQ(ToStd(Info),
		"{\"name\":\"Orchard\",\"engine\":\"4.26\",\"pluginVersion\":\"1.2.3\",\"installed\":["
		"{\"resourceId\":\"tree-pack\",\"version\":\"2.0\",\"installedAt\":\"2026-03-04T05:06:07.089Z\"},"
		"{\"resourceId\":\"rock-pack\",\"version\":\"\",\"installedAt\":\"2026-12-31T23:59:59.000Z\"}]}");
	EXPECT_FALSE(Info.Contains(Harness.Temp.Path()));
}

TEST(KolvexControllerRequests, TicketsFailNotLoggedInOnceTheApiClientIsGone)
{
	TWeakPtr<FKolvexApiClient> Gone;
	{
		FControllerHarness Harness;
		Harness.Controller = Harness.Make();
		Gone = Harness.Controller->ApiClient;
	}
	const TFuture<FKolvexTicketResult> Direct = FKolvexController::RequestTicket(Gone, TEXT("tree-pack"), TEXT(""));
	ASSERT_TRUE(Direct.IsReady());
	EXPECT_FALSE(Direct.Get().bOk);
	EXPECT_EQ(ToStd(Direct.Get().Error), "not_logged_in");
	EXPECT_TRUE(Direct.Get().Ticket.Url.IsEmpty());

	// The download manager's provider holds the client weakly: dropping the controller's reference ends it.
	FControllerHarness Harness;
	Harness.Controller = Harness.Make();
	Harness.Controller->SetAccount(TEXT("acc-1"), false);
	Harness.Controller->ApiClient.Reset();
	EXPECT_EQ(ToStd(Harness.Controller->RequestInstall(TEXT("tree-pack"), TEXT(""))), "queued");
	const TArray<FKolvexDownloadJob> Jobs = Harness.Controller->Downloads->Snapshot();
	ASSERT_EQ(Jobs.Num(), 1);
	EXPECT_EQ(Jobs[0].State, EKolvexDownloadState::Failed);
	EXPECT_EQ(ToStd(Jobs[0].Error), "not_logged_in");
	EXPECT_EQ(Harness.Service->RequestsTo(FKolvexScriptedService::TicketRoute).Num(), 0);
}

TEST(KolvexControllerRequests, OutsideLinksOpenOnlyWhenTheRuleAllowsThem)
{
	FControllerHarness Harness;
	Harness.Controller = Harness.Make([](FKolvexControllerConfig& Config) { Config.SiteBaseUrl = TEXT("https://www.shop.other.example"); });

	const TPair<const TCHAR*, bool> Cases[] = {
		{ TEXT("https://brinmar.example/pricing"), true },
		{ TEXT("https://shop.other.example/p/1"), true },
		{ TEXT("http://brinmar.example/pricing"), false },
		{ TEXT("https://brinmar.example:8443/"), false },
		{ TEXT("https://evil.example/"), false },
		{ TEXT("javascript:alert('https://brinmar.example')"), false },
	};
	TArray<FString> Expected;
	for (const TPair<const TCHAR*, bool>& Case : Cases)
	{
		EXPECT_EQ(Harness.Controller->OpenExternal(Case.Key), Case.Value) << ToStd(Case.Key);
		if (Case.Value)
		{
			Expected.Add(Case.Key);
		}
	}
	EXPECT_EQ(Harness.Recorder->Opened, Expected);

	// Without an opener of the host's the system browser gets the address (the stand-in records the launch).
	StandinLaunch::ClearRecords();
	const TSharedRef<FKolvexController, ESPMode::ThreadSafe> Plain = Harness.Make([](FKolvexControllerConfig& Config) { Config.OpenUrl = nullptr; });
	EXPECT_FALSE(Plain->OpenExternal(TEXT("https://evil.example/")));
	EXPECT_TRUE(Plain->OpenExternal(TEXT("https://www.brinmar.example/help")));
	const TArray<StandinLaunch::FRecord> Launches = StandinLaunch::GetRecords();
	ASSERT_EQ(Launches.Num(), 1);
	EXPECT_EQ(Launches[0].Kind, StandinLaunch::EKind::Url);
	EXPECT_EQ(ToStd(Launches[0].Target), "https://www.brinmar.example/help");
}
