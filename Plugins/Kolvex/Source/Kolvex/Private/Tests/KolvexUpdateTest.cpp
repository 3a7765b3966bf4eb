// Automation checks of the update check.

#include "CoreMinimal.h"
#include "Misc/AutomationTest.h"

#if WITH_DEV_AUTOMATION_TESTS

#include "HAL/FileManager.h"
#include "Interfaces/IPluginManager.h"
#include "Download/KolvexDownloadManager.h"
#include "Maintenance/KolvexSelfUpdate.h"
#include "Common/KolvexServiceHost.h"
#include "Misc/EngineVersion.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Tests/KolvexFakeServer.h"
#include "Tests/KolvexTestFixtures.h"
#include "UI/KolvexController.h"

/**
 * The world of one controller check: a fake service, a folder of its own under Saved/KolvexTests (made by whatever
 * writes into it) and the controller, with what the controller's hooks reported. Held by the latent steps, so it ends
 * after the last of them; it releases the controller before deleting the folder, so nothing the controller still runs
 * can write into a deleted sandbox, and the fake service last.
 */
struct FKolvexUpdateTestEnv
{
	TSharedPtr<FKolvexFakeServer> Server;
	FString Root;
	TSharedPtr<FKolvexController, ESPMode::ThreadSafe> Controller;
	FString UpdatedVersion;
	FString Notice;

	FKolvexUpdateTestEnv()
		: Server(MakeShared<FKolvexFakeServer>())
		, Root(KolvexTest::MakeSandboxRoot())
	{
	}

	~FKolvexUpdateTestEnv()
	{
		// The controller's destructor waits for its background work, which writes below Root.
		Controller.Reset();
		IFileManager::Get().DeleteDirectory(*Root, false, true);
		Server.Reset();
	}

	FKolvexUpdateTestEnv(const FKolvexUpdateTestEnv&) = delete;
	FKolvexUpdateTestEnv& operator=(const FKolvexUpdateTestEnv&) = delete;

	/** The configuration both controller checks start from; the in-editor check adds the plugin and update folders. */
	FKolvexControllerConfig MakeConfig() const
	{
		FKolvexControllerConfig Config = KolvexTest::MakeFakeServiceConfig(Server->BaseUrl(), Root);
		Config.UpdateCheckFile = Root / TEXT("update.json");
		return Config;
	}
};

namespace KolvexTest
{
	/** The whole text of the environment's installed descriptor; empty when it is missing. */
	FString ReadInstalledVersion(const FKolvexUpdateTestEnv& Env)
	{
		FString Text;
		FFileHelper::LoadFileToString(Text, *(Env.Root / TEXT("plugin/Kolvex/Kolvex.uplugin")));
		return Text;
	}
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexVersionsTest, "Kolvex.Update.Versions",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexVersionsTest::RunTest(const FString& Parameters)
{
	TestTrue(TEXT("numeric, not text"), KolvexSelfUpdate::CompareVersions(TEXT("1.10.0"), TEXT("1.9.2")) > 0);
	TestEqual(TEXT("missing parts are zero"), KolvexSelfUpdate::CompareVersions(TEXT("1.2"), TEXT("1.2.0")), 0);
	TestTrue(TEXT("older"), KolvexSelfUpdate::CompareVersions(TEXT("1.0.0"), TEXT("1.0.1")) < 0);

	struct FCase
	{
		const TCHAR* Latest;
		const TCHAR* Minimum;
		EKolvexUpdateState State;
		const TCHAR* Description;
	};
	const FCase Cases[] = {
		{ TEXT("1.0.0"), TEXT("1.0.0"), EKolvexUpdateState::UpToDate, TEXT("up to date") },
		{ TEXT("1.1.0"), TEXT("0.9.0"), EKolvexUpdateState::Available, TEXT("an update is offered") },
		{ TEXT("1.2.0"), TEXT("1.1.0"), EKolvexUpdateState::Required, TEXT("below the minimum: required") },
		{ TEXT(""), TEXT(""), EKolvexUpdateState::Unknown, TEXT("no answer: unknown") },
	};
	for (const FCase& Case : Cases)
	{
		FKolvexUpdateInfo Info;
		Info.Latest = Case.Latest;
		Info.Minimum = Case.Minimum;
		TestEqual(Case.Description, static_cast<int32>(KolvexSelfUpdate::GetUpdateState(TEXT("1.0.0"), Info)), static_cast<int32>(Case.State));
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexDailyCheckTest, "Kolvex.Update.Daily",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexDailyCheckTest::RunTest(const FString& Parameters)
{
	const FString CachePath = FPaths::ConvertRelativePathToFull(FPaths::ProjectSavedDir() / TEXT("KolvexTests")
			/ FGuid::NewGuid().ToString(EGuidFormats::Digits)
		+ TEXT(".json"));
	const FDateTime Now = FDateTime::UtcNow();

	FDateTime CheckedAt;
	FKolvexUpdateInfo Info;
	TestFalse(TEXT("nothing cached yet"), KolvexSelfUpdate::LoadCheckCache(CachePath, CheckedAt, Info));
	TestTrue(TEXT("so a check is due"), KolvexSelfUpdate::IsCheckDue(nullptr, Now));

	FKolvexUpdateInfo Saved;
	Saved.Latest = TEXT("1.1.0");
	Saved.Minimum = TEXT("1.0.0");
	Saved.DownloadUrl = FString(TEXT("https://")) + KolvexServiceHost::GetHost() + TEXT("/unreal-plugin/");
	TestTrue(TEXT("saved"), KolvexSelfUpdate::SaveCheckCache(CachePath, Now - FTimespan(12000000000LL), Saved));

	TestTrue(TEXT("loaded"), KolvexSelfUpdate::LoadCheckCache(CachePath, CheckedAt, Info));
	TestEqual(TEXT("the answer is kept"), Info.Latest, FString(TEXT("1.1.0")));
	TestEqual(TEXT("with its link"), Info.DownloadUrl, Saved.DownloadUrl);
	TestFalse(TEXT("checked twenty minutes ago: not again"), KolvexSelfUpdate::IsCheckDue(&CheckedAt, Now));
	CheckedAt = Now - FTimespan(72000000000LL);
	TestTrue(TEXT("over an hour later: due"), KolvexSelfUpdate::IsCheckDue(&CheckedAt, Now));
	CheckedAt = Now + FTimespan(180000000000LL);
	TestTrue(TEXT("a clock that went backwards: due"), KolvexSelfUpdate::IsCheckDue(&CheckedAt, Now));

	IFileManager::Get().Delete(*CachePath, false);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexUpdateControllerTest, "Kolvex.Update.Controller",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexUpdateControllerTest::RunTest(const FString& Parameters)
{
	const TSharedRef<FKolvexUpdateTestEnv> Env = MakeShared<FKolvexUpdateTestEnv>();
	Env->Server->LatestVersion = TEXT("1.2.0");
	Env->Server->MinimumVersion = TEXT("1.1.0");

	FKolvexControllerConfig Config = Env->MakeConfig();
	// Plays the browser: the sign-in page's redirect goes straight back to the loopback callback.
	const TWeakPtr<FKolvexFakeServer> WeakServer = Env->Server;
	Config.OpenUrl = [WeakServer](const FString& Url)
	{
		if (const TSharedPtr<FKolvexFakeServer> Server = WeakServer.Pin())
		{
			KolvexTest::BrowseTo(Server->Authorize(Url));
		}
	};
	Env->Controller = FKolvexController::Create(Config);
	Env->Controller->CheckForUpdates(false, TFunction<void(EKolvexUpdateState)>());

	const TSharedRef<TFuture<bool>> Login = MakeShared<TFuture<bool>>();
	KolvexTest::WaitUntil(
		this, TEXT("version check"), [Env]()
		{
			return Env->Controller->UpdateState != EKolvexUpdateState::Unknown;
		},
		20.0);
	KolvexTest::RunLatent([this, Env, Login]()
		{
			const EKolvexUpdateState State = Env->Controller->UpdateState;
			TestEqual(TEXT("below the minimum"), static_cast<int32>(State), static_cast<int32>(EKolvexUpdateState::Required));
			TestTrue(TEXT("red update badge shown"), State == EKolvexUpdateState::Available || State == EKolvexUpdateState::Required);
			TestFalse(TEXT("the tab says so"), Env->Controller->UpdateMessage.IsEmpty());
			const FEngineVersion& Engine = FEngineVersion::Current();
			const FString PagePrefix = FString::Printf(TEXT("https://%s/unreal-plugin/?engine=%d.%d"), KolvexServiceHost::GetHost(),
				static_cast<int32>(Engine.GetMajor()), static_cast<int32>(Engine.GetMinor()));
			TestTrue(TEXT("with the download page for this engine"), Env->Controller->UpdatePageUrl.StartsWith(PagePrefix, ESearchCase::IgnoreCase));
			Env->Controller->CheckForUpdates(false, TFunction<void(EKolvexUpdateState)>());
			TestEqual(TEXT("one request a day"), Env->Server->VersionRequests, 1);
			*Login = Env->Controller->Login();
		});
	KolvexTest::WaitUntil(
		this, TEXT("login"), [Login]()
		{
			return Login->IsValid() && Login->IsReady();
		},
		20.0);
	KolvexTest::RunLatent([this, Env]()
		{
			TestEqual(TEXT("no downloads until updated"), Env->Controller->RequestInstall(TEXT("tree-pack"), TEXT("")), FString(TEXT("plugin_outdated")));
			TestEqual(TEXT("nothing queued"), Env->Controller->Downloads->Snapshot().Num(), 0);
		});
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexUpdateInEditorTest, "Kolvex.Update.InEditor",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexUpdateInEditorTest::RunTest(const FString& Parameters)
{
	const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("Kolvex"));
	const FString ReleasePath = (Plugin.IsValid() ? Plugin->GetBaseDir() : FString()) / TEXT("Tests/Fixtures/Archives/plugin-update-1.1.0.zip");

	TArray<TSharedRef<FKolvexUpdateTestEnv>> Passes;
	for (const bool bDamaged : { false, true })
	{
		const TSharedRef<FKolvexUpdateTestEnv> Env = MakeShared<FKolvexUpdateTestEnv>();
		FFileHelper::LoadFileToArray(Env->Server->ReleaseZip, *ReleasePath);
		Env->Server->LatestVersion = TEXT("1.1.0");
		if (bDamaged)
		{
			// A well-formed checksum that the archive does not have.
			Env->Server->ReleaseSha256 = FString::ChrN(64, TEXT('0'));
		}
		FFileHelper::SaveStringToFile(TEXT("{\"VersionName\": \"1.0.0\"}"), *(Env->Root / TEXT("plugin/Kolvex/Kolvex.uplugin")));

		FKolvexControllerConfig Config = Env->MakeConfig();
		Config.EngineVersionOverride = TEXT("5.8");
		Config.PluginBaseDir = Env->Root / TEXT("plugin/Kolvex");
		Config.UpdateDir = Env->Root / TEXT("update");
		Config.OpenUrl = [](const FString& Url) {};
		Env->Controller = FKolvexController::Create(Config);

		const TWeakPtr<FKolvexUpdateTestEnv> WeakEnv = Env;
		Env->Controller->OnSelfUpdated = [WeakEnv](const FString& Version)
		{
			if (const TSharedPtr<FKolvexUpdateTestEnv> Pinned = WeakEnv.Pin())
			{
				Pinned->UpdatedVersion = Version;
			}
		};
		Env->Controller->OnNotify = [WeakEnv](const FText& Message)
		{
			if (const TSharedPtr<FKolvexUpdateTestEnv> Pinned = WeakEnv.Pin())
			{
				Pinned->Notice = Message.ToString();
			}
		};
		Env->Controller->CheckForUpdates(false, TFunction<void(EKolvexUpdateState)>());
		Passes.Add(Env);
	}

	for (int32 Index = 0; Index < Passes.Num(); ++Index)
	{
		const TSharedRef<FKolvexUpdateTestEnv> Env = Passes[Index];
		const bool bDamaged = Index == 1;
		KolvexTest::WaitUntil(
			this, TEXT("version check"), [Env]()
			{
				return Env->Controller->UpdateState != EKolvexUpdateState::Unknown;
			},
			20.0);
		KolvexTest::RunLatent([this, Env]()
			{
				const EKolvexUpdateState State = Env->Controller->UpdateState;
				TestEqual(TEXT("an update is offered"), static_cast<int32>(State), static_cast<int32>(EKolvexUpdateState::Available));
				TestTrue(TEXT("red update badge shown when available"), State == EKolvexUpdateState::Available || State == EKolvexUpdateState::Required);
				TestTrue(TEXT("and can be installed from the editor"), Env->Controller->CanInstallUpdate());
				Env->Controller->InstallUpdate();
			});
		KolvexTest::WaitUntil(
			this, TEXT("update finished"), [Env]()
			{
				return !Env->UpdatedVersion.IsEmpty() || !Env->Notice.IsEmpty();
			},
			20.0);
		KolvexTest::RunLatent([this, Env, bDamaged]()
			{
				if (!bDamaged)
				{
					TestEqual(TEXT("updated, and the editor is asked to restart"), Env->UpdatedVersion, FString(TEXT("1.1.0")));
					const EKolvexUpdateState State = Env->Controller->UpdateState;
					TestTrue(TEXT("red update badge cleared after update"), State != EKolvexUpdateState::Available && State != EKolvexUpdateState::Required);
					TestTrue(TEXT("the new version is installed"), KolvexTest::ReadInstalledVersion(*Env).Contains(TEXT("\"1.1.0\""), ESearchCase::IgnoreCase));
				}
				else
				{
					TestTrue(TEXT("a damaged download is refused and said so"), Env->UpdatedVersion.IsEmpty() && !Env->Notice.IsEmpty());
					TestTrue(TEXT("the installed plugin is unchanged"), KolvexTest::ReadInstalledVersion(*Env).Contains(TEXT("\"1.0.0\""), ESearchCase::IgnoreCase));
				}
			});
	}
	return true;
}

#endif // WITH_DEV_AUTOMATION_TESTS
