#include "CoreMinimal.h"
#include "ExtractionTestSupport.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFilemanager.h"
#include "HAL/PlatformProcess.h"
#include "Service/KolvexMemorySecretStore.h"
#include "KolvexScriptedService.h"
#include "Maintenance/KolvexSelfUpdate.h"
#include "KolvexTestSupport.h"
#include "Misc/FileHelper.h"
#include "Tests/KolvexFakeServer.h"
#include "UI/KolvexController.h"
#include "Windows/WindowsHWrapper.h"

#include <gtest/gtest.h>

#include <thread>

using KolvexTestUtil::FTempFolder;
using KolvexTestUtil::ToStd;

namespace
{
	typedef TSharedPtr<FKolvexController, ESPMode::ThreadSafe> FControllerPtr;

	/** A controller for site SiteBaseUrl, plugin 1.0.0 for engine 5.8, with every folder in Temp; opened pages are recorded. */
	FControllerPtr MakeUpdateController(const FTempFolder& Temp, const FString& SiteBaseUrl, const TSharedRef<TArray<FString>>& Opened)
	{
		FKolvexControllerConfig Config;
		Config.SiteBaseUrl = SiteBaseUrl;
		Config.PortalBaseUrl = SiteBaseUrl + TEXT("/kolvex/");
		Config.ProjectDir = Temp.Path("project");
		Config.DownloadDir = Temp.Path("downloads");
		Config.StagingRoot = Temp.Path("s");
		Config.PluginVersion = TEXT("1.0.0");
		Config.UpdateCheckFile = Temp.Path("update.json");
		Config.EngineVersionOverride = TEXT("5.8");
		Config.PluginBaseDir = Temp.Path("plugin/Kolvex");
		Config.UpdateDir = Temp.Path("update");
		Config.SecretStore = MakeShared<FKolvexMemorySecretStore>();
		Config.OpenUrl = [Opened](const FString& Url) { Opened->Add(Url); };
		return FKolvexController::Create(Config);
	}

	const char* const RequiredAnswer = "{\"latest\":\"1.2.0\",\"minimum\":\"1.1.0\",\"downloadUrl\":\"https://brinmar.example/unreal-plugin/\",\"files\":[]}";
}

// Callers while a request runs share it; a fresh cache still answers at once; a failed answer changes nothing.
TEST(KolvexSelfUpdateController, CallersShareOneRequestAndAFailureChangesNothing)
{
	const FTempFolder Temp("kolvex-update-check");
	FKolvexScriptedService Service;
	const TSharedRef<TArray<FString>> Opened = MakeShared<TArray<FString>>();
	const FControllerPtr Controller = MakeUpdateController(Temp, Service.BaseUrl(), Opened);

	Service.ScriptHeld(FKolvexScriptedService::VersionRoute, 200, RequiredAnswer);
	TArray<EKolvexUpdateState> Answers;
	Controller->CheckForUpdates(false, [&Answers](EKolvexUpdateState State) { Answers.Add(State); });
	Controller->CheckForUpdates(false, [&Answers](EKolvexUpdateState State) { Answers.Add(State); });
	ASSERT_TRUE(KolvexTestUtil::WaitUntil([&Service]() { return Service.NumHeld() == 1; }));

	// Meanwhile another editor wrote a fresh answer: it is used at once, and no second request goes out.
	FKolvexUpdateInfo Fresh;
	Fresh.Latest = TEXT("1.1.0");
	ASSERT_TRUE(KolvexSelfUpdate::SaveCheckCache(Temp.Path("update.json"), FDateTime::UtcNow(), Fresh));
	bool bCachedAnswer = false;
	Controller->CheckForUpdates(false, [&bCachedAnswer](EKolvexUpdateState State) { bCachedAnswer = State == EKolvexUpdateState::Available; });
	EXPECT_TRUE(bCachedAnswer);

	EXPECT_EQ(Service.ReleaseHeld(), 1);
	ASSERT_TRUE(KolvexTestUtil::WaitUntil([&Answers]() { return Answers.Num() == 2; }));
	EXPECT_EQ(Answers[0], EKolvexUpdateState::Required);
	EXPECT_EQ(Answers[1], EKolvexUpdateState::Required);
	EXPECT_EQ(Service.RequestsTo(FKolvexScriptedService::VersionRoute).Num(), 1);
	EXPECT_EQ(ToStd(Controller->UpdatePageUrl), "https://brinmar.example/unreal-plugin/");

	Controller->FlushSaves();
	const std::string CacheBefore = Temp.Read("update.json");
	Service.Script(FKolvexScriptedService::VersionRoute, 500, TEXT("{\"error\":\"server\"}"));
	bool bFailed = false;
	Controller->CheckForUpdates(true, [&bFailed](EKolvexUpdateState State) { bFailed = State == EKolvexUpdateState::Unknown; });
	ASSERT_TRUE(KolvexTestUtil::WaitUntil([&bFailed]() { return bFailed; }));
	EXPECT_EQ(Controller->UpdateState, EKolvexUpdateState::Required);
	EXPECT_FALSE(Controller->UpdateMessage.IsEmpty());
	EXPECT_EQ(Temp.Read("update.json"), CacheBefore);
}

// A cached release whose version could leave the update folder is dropped; the state, message and page still apply.
TEST(KolvexSelfUpdateController, CachedReleaseWithAPathForAVersionIsDropped)
{
	const FTempFolder Temp("kolvex-update-check");
	const TSharedRef<TArray<FString>> Opened = MakeShared<TArray<FString>>();
	const FControllerPtr Controller = MakeUpdateController(Temp, TEXT("https://brinmar.example"), Opened);
	FKolvexUpdateInfo Cached;
	Cached.Latest = TEXT("../../x");
	Cached.Minimum = TEXT("2.0");
	Cached.DownloadUrl = TEXT("https://brinmar.example/unreal-plugin/");
	Cached.ReleaseVersion = TEXT("../../x");
	Cached.ReleaseUrl = TEXT("https://brinmar.example/r.zip");
	Cached.ReleaseSha256 = FString::ChrN(64, TEXT('a'));
	ASSERT_TRUE(KolvexSelfUpdate::SaveCheckCache(Temp.Path("update.json"), FDateTime::UtcNow(), Cached));

	Controller->CheckForUpdates(false);
	EXPECT_EQ(Controller->UpdateState, EKolvexUpdateState::Required);
	EXPECT_EQ(ToStd(Controller->LatestVersion), "../../x");
	EXPECT_EQ(ToStd(Controller->UpdatePageUrl), "https://brinmar.example/unreal-plugin/");
	EXPECT_TRUE(Controller->Release.Url.IsEmpty());
	EXPECT_FALSE(Controller->CanInstallUpdate());

	// With nothing to install the page opens instead, and nothing is written.
	Controller->InstallUpdate();
	ASSERT_EQ(Opened->Num(), 1);
	EXPECT_FALSE(Controller->bUpdateInFlight);
	EXPECT_FALSE(Temp.Exists("update"));
}

namespace
{
	/** The fake service offering release 1.1.0 (the committed fixture) to a controller whose plugin is 1.0.0. */
	struct FInstallHarness
	{
		FTempFolder Temp{"kolvex-self-update"};
		TSharedRef<FKolvexFakeServer> Server = MakeShared<FKolvexFakeServer>();
		TSharedRef<TArray<FString>> Opened = MakeShared<TArray<FString>>();
		FControllerPtr Controller;
		TSharedRef<TArray<FString>> Hooks = MakeShared<TArray<FString>>();

		FInstallHarness()
		{
			FFileHelper::LoadFileToArray(Server->ReleaseZip, TEXT(KOLVEX_ARCHIVE_FIXTURE_DIR "/plugin-update-1.1.0.zip"));
			Server->LatestVersion = TEXT("1.1.0");
			Temp.Write("plugin/Kolvex/Kolvex.uplugin", "{\"VersionName\": \"1.0.0\"}");
			Controller = MakeUpdateController(Temp, Server->BaseUrl(), Opened);
			const TSharedRef<TArray<FString>> Calls = Hooks;
			Controller->OnSelfUpdated = [Calls](const FString& Version) { Calls->Add(TEXT("updated ") + Version); };
			Controller->OnNotify = [Calls](const FText& Message) { Calls->Add(TEXT("notice ") + Message.ToString()); };
		}

		/** Checks, then starts the update; true once the download has arrived and the application is running. */
		bool StartUpdate()
		{
			Controller->CheckForUpdates(false);
			const FControllerPtr Checked = Controller;
			if (!KolvexTestUtil::WaitUntil([Checked]() { return Checked->CanInstallUpdate(); }))
			{
				return false;
			}
			Controller->InstallUpdate();
			return KolvexTestUtil::WaitUntil([Checked]() { return Checked->BackgroundTasks.Num() > 0; });
		}
	};
}

// Closing the editor mid-application waits for it to finish, and nothing is reported to a host that is gone.
TEST(KolvexSelfUpdateController, DestroyedDuringAnApplicationWaitsForIt)
{
	FInstallHarness Harness;
	ASSERT_TRUE(Harness.StartUpdate());
	Harness.Controller.Reset();

	// The worker ran to its end before the controller was gone: the plugin is replaced and the archive deleted.
	EXPECT_NE(Harness.Temp.Read("plugin/Kolvex/Kolvex.uplugin").find("\"1.1.0\""), std::string::npos);
	EXPECT_FALSE(Harness.Temp.Exists("update/Kolvex-1.1.0.zip"));
	KolvexTestUtil::Settle(Harness.Server->BaseUrl() + TEXT("/api/plugin/version?engine=5.8"));
	EXPECT_EQ(Harness.Hooks->Num(), 0);
}

// After a self-update the old running version no longer decides: a cached answer keeps the installed state.
TEST(KolvexSelfUpdateController, CacheHitAfterASuccessKeepsTheInstalledState)
{
	FInstallHarness Harness;
	ASSERT_TRUE(Harness.StartUpdate());
	const TSharedRef<TArray<FString>> Hooks = Harness.Hooks;
	ASSERT_TRUE(KolvexTestUtil::WaitUntil([Hooks]() { return Hooks->Num() > 0; }));
	ASSERT_EQ(ToStd((*Hooks)[0]), "updated 1.1.0");
	const FString Installed = Harness.Controller->UpdateMessage.ToString();
	EXPECT_EQ(ToStd(Installed), "Kolvex 1.1.0 is installed. Restart the editor to use it.");

	Harness.Controller->CheckForUpdates(false);
	EXPECT_EQ(Harness.Controller->UpdateState, EKolvexUpdateState::UpToDate);
	EXPECT_EQ(ToStd(Harness.Controller->UpdateMessage.ToString()), ToStd(Installed));
	EXPECT_FALSE(Harness.Controller->CanInstallUpdate());
	EXPECT_EQ(Harness.Server->VersionRequests, 1);
}

// A failed update whose rollback cannot put every old file back tells the user where the backup is and opens the page.
TEST(KolvexSelfUpdateController, RollbackThatCannotRepairNamesTheBackupAndOpensThePage)
{
	using namespace KolvexExtractionTest;
	FInstallHarness Harness;
	// The plugin has a file where the release has a folder, and a file held so that the copy-in fails after that.
	Harness.Temp.Write("plugin/Kolvex/Docs", "a file named Docs");
	Harness.Temp.Write("plugin/Kolvex/Zed/held.txt", "old held");
	const FString Release = Harness.Temp.Path("release.zip");
	ASSERT_TRUE(WriteArchive(Release, EFormat::Zip, {
		File(TEXT("Kolvex/Kolvex.uplugin"), TEXT("{\"VersionName\": \"1.1.0\", \"EngineVersion\": \"5.8.0\"}")),
		File(TEXT("Kolvex/Binaries/Win64/UnrealEditor-Kolvex.dll"), TEXT("new module")),
		File(TEXT("Kolvex/Docs/readme.txt"), TEXT("readme")),
		File(TEXT("Kolvex/Zed/held.txt"), TEXT("new held")),
	}));
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Harness.Server->ReleaseZip, *Release));
	const HANDLE Held = CreateFileW(*Harness.Temp.Path("plugin/Kolvex/Zed/held.txt"), GENERIC_READ, FILE_SHARE_READ, nullptr,
		OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
	ASSERT_NE(Held, INVALID_HANDLE_VALUE);

	ASSERT_TRUE(Harness.StartUpdate());
	const TSharedRef<TArray<FString>> Hooks = Harness.Hooks;
	ASSERT_TRUE(KolvexTestUtil::WaitUntil([Hooks]() { return Hooks->Num() > 0; }));
	CloseHandle(Held);

	ASSERT_EQ(Hooks->Num(), 1);
	const FString Notice = (*Hooks)[0];
	const FString Lead = TEXT("notice The update failed and Kolvex could not put all of its old files back. Copy the files of this "
		"backup folder into the plugin folder, then restart the editor:\n");
	ASSERT_TRUE(Notice.StartsWith(Lead, ESearchCase::CaseSensitive)) << ToStd(Notice);
	const FString BackupDir = Notice.RightChop(Lead.Len());
	EXPECT_TRUE(BackupDir.StartsWith(Harness.Temp.Path("update/runs/"))) << ToStd(BackupDir);
	FString Backed;
	EXPECT_TRUE(FFileHelper::LoadFileToString(Backed, *(BackupDir / TEXT("Docs"))));
	EXPECT_EQ(ToStd(Backed), "a file named Docs");
	ASSERT_EQ(Harness.Opened->Num(), 1);
	EXPECT_EQ(ToStd((*Harness.Opened)[0]), ToStd(Harness.Controller->UpdatePageUrl));
	// The offer stays: nothing was installed.
	EXPECT_EQ(Harness.Controller->UpdateState, EKolvexUpdateState::Available);
	EXPECT_FALSE(Harness.Controller->bUpdateInFlight);
}

// The editor's exit as the engine runs it: the thread pool is gone before the plugin shuts down. An answer that came
// after that still reaches the cache when the controller goes, and closing it does not wait for ever.
TEST(KolvexSelfUpdateController, AnswerReachesTheCacheAfterTheEnginesPoolWent)
{
	const FTempFolder Temp("kolvex-update-exit");
	FKolvexScriptedService Service;
	const TSharedRef<TArray<FString>> Opened = MakeShared<TArray<FString>>();
	FControllerPtr Controller = MakeUpdateController(Temp, Service.BaseUrl(), Opened);
	KolvexTestUtil::FEngineExitPool ExitPool;
	ExitPool.DestroyPool();

	Service.Script(FKolvexScriptedService::VersionRoute, 200, RequiredAnswer);
	bool bAnswered = false;
	Controller->CheckForUpdates(false, [&bAnswered](EKolvexUpdateState) { bAnswered = true; });
	ASSERT_TRUE(KolvexTestUtil::WaitUntil([&bAnswered]() { return bAnswered; }));
	KolvexTestUtil::RunOrEndHung("closing the controller after the pool went", 20.0, [&Controller]() { Controller.Reset(); });

	FDateTime CheckedAt;
	FKolvexUpdateInfo Cached;
	ASSERT_TRUE(KolvexSelfUpdate::LoadCheckCache(Temp.Path("update.json"), CheckedAt, Cached));
	EXPECT_EQ(ToStd(Cached.Latest), "1.2.0");
}

// An answer whose save waits (someone reads the cache file) still serves the next check: it is not asked for again,
// and the file holds it once the save is in.
TEST(KolvexSelfUpdateController, AnAnswerNotSavedYetServesTheNextCheck)
{
	const FTempFolder Temp("kolvex-update-unsaved");
	FKolvexScriptedService Service;
	const TSharedRef<TArray<FString>> Opened = MakeShared<TArray<FString>>();
	const FControllerPtr Controller = MakeUpdateController(Temp, Service.BaseUrl(), Opened);
	FKolvexUpdateInfo Old;
	Old.Latest = TEXT("1.0.0");
	ASSERT_TRUE(KolvexSelfUpdate::SaveCheckCache(Temp.Path("update.json"), FDateTime(2020, 1, 1), Old));

	IFileHandle* Reader = FPlatformFileManager::Get().GetPlatformFile().OpenRead(*Temp.Path("update.json"));
	ASSERT_NE(Reader, nullptr);
	std::thread LetGo([Reader]()
		{
			FPlatformProcess::Sleep(1.5f);
			delete Reader;
		});
	Service.Script(FKolvexScriptedService::VersionRoute, 200, RequiredAnswer);
	bool bAnswered = false;
	Controller->CheckForUpdates(false, [&bAnswered](EKolvexUpdateState) { bAnswered = true; });
	ASSERT_TRUE(KolvexTestUtil::WaitUntil([&bAnswered]() { return bAnswered; }));

	FDateTime CheckedAt;
	FKolvexUpdateInfo Cached;
	ASSERT_TRUE(KolvexSelfUpdate::LoadCheckCache(Temp.Path("update.json"), CheckedAt, Cached));
	EXPECT_EQ(ToStd(Cached.Latest), "1.0.0") << "the save did not wait for the reader";
	EKolvexUpdateState Second = EKolvexUpdateState::Unknown;
	Controller->CheckForUpdates(false, [&Second](EKolvexUpdateState State) { Second = State; });
	EXPECT_EQ(Second, EKolvexUpdateState::Required) << "not answered at once";
	EXPECT_EQ(Service.RequestsTo(FKolvexScriptedService::VersionRoute).Num(), 1);

	Controller->FlushSaves();
	LetGo.join();
	ASSERT_TRUE(KolvexSelfUpdate::LoadCheckCache(Temp.Path("update.json"), CheckedAt, Cached));
	EXPECT_EQ(ToStd(Cached.Latest), "1.2.0");
}
