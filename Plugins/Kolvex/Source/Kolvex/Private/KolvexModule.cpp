// The editor module: start-up and shut-down, the style set, the settings page, the store tab and its menu entries.

#include "KolvexModule.h"

#include "Brushes/SlateImageBrush.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/TabManager.h"
#include "Interfaces/IMainFrameModule.h"
#include "Interfaces/IPluginManager.h"
#include "ISettingsModule.h"
#include "Common/KolvexFolders.h"
#include "Maintenance/KolvexSelfUpdate.h"
#include "Install/KolvexInstallRecovery.h"
#include "KolvexSettings.h"
#include "Common/KolvexText.h"
#include "Misc/CoreDelegates.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "Styling/SlateStyle.h"
#include "Styling/SlateStyleRegistry.h"
#include "ToolMenus.h"
#include "UI/KolvexController.h"
#include "UI/KolvexControllerConfig.h"
#include "UI/KolvexTab.h"
#include "Widgets/Docking/SDockTab.h"

// Slate's declarative layout (SNew chains, their arguments and slots) reads best as laid out by hand, which a
// formatter cannot keep; the file is left out of the format check.
// clang-format off

#define LOCTEXT_NAMESPACE "FKolvexModule"

DEFINE_LOG_CATEGORY(LogKolvex);

const FName KolvexStyle(TEXT("KolvexStyle"));
const FName KolvexTabId(TEXT("Kolvex"));

namespace KolvexModulePrivate
{
	/** The settings page's place: Editor > Plugins > Kolvex. */
	const TCHAR* const SettingsContainer = TEXT("Editor");
	const TCHAR* const SettingsCategory = TEXT("Plugins");
	const TCHAR* const SettingsSection = TEXT("Kolvex");

	/** The plugin's name for the plugin manager. */
	const TCHAR* const PluginName = TEXT("Kolvex");

	/** The brush of the plugin's icon in its style set. */
	const TCHAR* const IconBrushName = TEXT("Kolvex.Icon");

	/** Asks the tab manager for the store tab: opens it or brings the open one to the front. */
	void InvokeKolvexTab()
	{
		FGlobalTabmanager::Get()->TryInvokeTab(FTabId(KolvexTabId));
	}
}

void FKolvexModule::StartupModule()
{
	RegisterStyle();

	if (ISettingsModule* SettingsModule = FModuleManager::GetModulePtr<ISettingsModule>(TEXT("Settings")))
	{
		// No handler on the section: edited addresses and folders reach the controller at the next start-up, and
		// the language is read at every text look-up anyway.
		SettingsModule->RegisterSettings(KolvexModulePrivate::SettingsContainer, KolvexModulePrivate::SettingsCategory, KolvexModulePrivate::SettingsSection,
			LOCTEXT("SettingsName", "Kolvex"),
			KolvexText::Get(TEXT("Where Kolvex connects, keeps downloads, and which language it uses."), TEXT("Kolvex 的连接地址、下载目录和界面语言。")),
			GetMutableDefault<UKolvexSettings>());
	}

	const FKolvexControllerConfig Config = MakeControllerConfig();
	// Before anything else looks at the project: an install that an earlier editor left half done is finished or
	// undone here, so the project is whole again when the editor starts using it. The user hears of it once the
	// editor's main window exists: the editor makes that window after the modules that start with it, and a
	// notification added before then is gone before anyone can read it.
	PendingRecovery = KolvexInstall::RecoverInterruptedInstalls(Config.ProjectDir, Config.UserDataDir);
	if (IMainFrameModule* const MainFrame = FModuleManager::LoadModulePtr<IMainFrameModule>(TEXT("MainFrame")))
	{
		if (MainFrame->IsWindowInitialized())
		{
			// Started after the main window was made (enabled or reloaded in a running editor).
			HandleMainFrameCreated(nullptr, false);
		}
		else
		{
			MainFrameHandle = MainFrame->OnMainFrameCreationFinished().AddRaw(this, &FKolvexModule::HandleMainFrameCreated);
		}
	}
	if (!Config.PluginBaseDir.IsEmpty())
	{
		// Files set aside by an earlier self-update were in use then; nothing holds them any more.
		KolvexSelfUpdate::RemoveLeftovers(Config.PluginBaseDir);
	}

	Controller = FKolvexController::Create(Config);
	BindControllerHooks(Controller.ToSharedRef());

	// The controller starts its network work (update check, account, job records) only once the engine is up.
	EngineReadyHandle = FCoreDelegates::OnFEngineLoopInitComplete.AddLambda([this]()
	{
		if (Controller.IsValid())
		{
			Controller->OnEngineReady();
		}
	});

	// The engine destroys the thread pool before any module shuts down, and lets the work under way finish first: an
	// install still running then would complete instead of stopping and rolling back, with the editor waiting for it.
	// So the controller's work is told to stop as the exit begins.
	PreExitHandle = FCoreDelegates::OnPreExit.AddLambda([this]()
	{
		if (Controller.IsValid())
		{
			Controller->StopForExit();
		}
	});

	FGlobalTabmanager::Get()->RegisterNomadTabSpawner(KolvexTabId, FOnSpawnTab::CreateRaw(this, &FKolvexModule::SpawnTab))
		.SetDisplayName(LOCTEXT("TabTitle", "Kolvex"))
		.SetIcon(FSlateIcon(KolvexStyle, KolvexModulePrivate::IconBrushName))
		.SetMenuType(ETabSpawnerMenuType::Hidden);

	UToolMenus::RegisterStartupCallback(FSimpleMulticastDelegate::FDelegate::CreateRaw(this, &FKolvexModule::RegisterMenus));
}

void FKolvexModule::ShutdownModule()
{
	if (EngineReadyHandle.IsValid())
	{
		FCoreDelegates::OnFEngineLoopInitComplete.Remove(EngineReadyHandle);
		EngineReadyHandle.Reset();
	}
	if (PreExitHandle.IsValid())
	{
		FCoreDelegates::OnPreExit.Remove(PreExitHandle);
		PreExitHandle.Reset();
	}

	if (MainFrameHandle.IsValid())
	{
		if (IMainFrameModule* const MainFrame = FModuleManager::GetModulePtr<IMainFrameModule>(TEXT("MainFrame")))
		{
			MainFrame->OnMainFrameCreationFinished().Remove(MainFrameHandle);
		}
		MainFrameHandle.Reset();
	}
	// Never shown (no main window came): the recovery's log lines stay its account.
	PendingRecovery.Reset();

	UToolMenus::UnRegisterStartupCallback(this);
	UToolMenus::UnregisterOwner(this);

	if (Controller.IsValid())
	{
		// The controller can outlive the module (an open report window holds it): none of its hooks may call into
		// this module once it is gone, so every hook the module set is emptied, not only the item-state one.
		Controller->OnNotify = nullptr;
		Controller->OnItemStateChanged = nullptr;
		Controller->OnSelfUpdated = nullptr;
		Controller->OnOfferResume = nullptr;
		Controller->OnInstallFinished = nullptr;
	}

	ExpireJobNotifications();

	if (FSlateApplication::IsInitialized())
	{
		// A tab left open would outlive its controller: disabled buttons and a frozen list, brought back as it is by
		// the next open after a reload. Closed now, the next open spawns a new tab with the new controller.
		if (const TSharedPtr<SDockTab> Tab = StoreTab.Pin())
		{
			Tab->RequestCloseTab();
		}
		FGlobalTabmanager::Get()->UnregisterNomadTabSpawner(KolvexTabId);
	}
	StoreTab.Reset();

	if (ISettingsModule* SettingsModule = FModuleManager::GetModulePtr<ISettingsModule>(TEXT("Settings")))
	{
		SettingsModule->UnregisterSettings(KolvexModulePrivate::SettingsContainer, KolvexModulePrivate::SettingsCategory, KolvexModulePrivate::SettingsSection);
	}

	// The last owner's release stops the controller and waits for its background work.
	Controller.Reset();

	if (StyleSet.IsValid())
	{
		FSlateStyleRegistry::UnRegisterSlateStyle(*StyleSet);
		StyleSet.Reset();
	}
}

void FKolvexModule::RegisterStyle()
{
	StyleSet = MakeShared<FSlateStyleSet>(KolvexStyle);
	const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(KolvexModulePrivate::PluginName);
	if (Plugin.IsValid())
	{
		StyleSet->SetContentRoot(FPaths::Combine(Plugin->GetBaseDir(), TEXT("Resources")));
	}
	StyleSet->Set(KolvexModulePrivate::IconBrushName,
		new FSlateImageBrush(StyleSet->RootToContentDir(TEXT("Kolvex"), TEXT(".png")), FVector2D(20.0f, 20.0f), FLinearColor::White,
			ESlateBrushTileType::NoTile, ESlateBrushImageType::FullColor));
	FSlateStyleRegistry::RegisterSlateStyle(*StyleSet);
}

FKolvexControllerConfig FKolvexModule::MakeControllerConfig() const
{
	const UKolvexSettings* Settings = GetDefault<UKolvexSettings>();
	// The plugin's own data stays in the user's Kolvex folder whatever the download folder setting says.
	const FString DataDir = KolvexFolders::GetUserDataDir();
	const FString DefaultDownloadDir = KolvexFolders::GetDefaultDownloadDir(DataDir);

	FKolvexControllerConfig Config;
	Config.SiteBaseUrl = Settings->SiteBaseUrl;
	Config.PortalBaseUrl = Settings->PortalBaseUrl;
	Config.ProjectDir = FPaths::ConvertRelativePathToFull(FPaths::ProjectDir());
	Config.DownloadDir = Settings->DownloadDirectory.IsEmpty() ? DefaultDownloadDir : Settings->DownloadDirectory;
	// One letter on purpose: Windows paths stop at 260 characters, and a package's own deep paths go below it.
	Config.StagingRoot = FPaths::Combine(DataDir, TEXT("s"));
	Config.UpdateCheckFile = FPaths::Combine(DataDir, TEXT("update-check.json"));
	Config.UpdateDir = FPaths::Combine(DataDir, TEXT("Update"));
	Config.bKeepArchives = Settings->bKeepArchives;
	Config.UserDataDir = DataDir;

	const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(KolvexModulePrivate::PluginName);
	if (Plugin.IsValid())
	{
		Config.PluginVersion = Plugin->GetDescriptor().VersionName;
		Config.PluginBaseDir = FPaths::ConvertRelativePathToFull(Plugin->GetBaseDir());
	}
	return Config;
}

void FKolvexModule::BindControllerHooks(const TSharedRef<FKolvexController, ESPMode::ThreadSafe>& InController)
{
	// The hooks call this module directly: ShutdownModule empties every one of them before the module goes.
	InController->OnNotify = [this](const FText& Message)
	{
		// Every plain message of the controller reports a failure.
		ShowToast(Message, SNotificationItem::CS_Fail);
	};
	InController->OnItemStateChanged = [this](const FGuid& JobId, const FKolvexItemState& State)
	{
		UpdateJobNotification(JobId, State);
	};
	InController->OnSelfUpdated = [this](const FString& Version)
	{
		HandleSelfUpdated(Version);
	};
	InController->OnOfferResume = [this](int32 Count, TFunction<void(bool)> Answer)
	{
		HandleOfferResume(Count, MoveTemp(Answer));
	};
	InController->OnInstallFinished = [this](const FKolvexInstallResult& Result)
	{
		HandleInstallFinished(Result);
	};
}

TSharedRef<SDockTab> FKolvexModule::SpawnTab(const FSpawnTabArgs& Args)
{
	const TSharedRef<SDockTab> Tab = SNew(SDockTab)
		.TabRole(ETabRole::NomadTab)
		[
			SNew(SKolvexTab)
			.Controller(Controller)
		];
	StoreTab = Tab;
	return Tab;
}

void FKolvexModule::RegisterMenus()
{
	FToolMenuOwnerScoped OwnerScope(this);
	const FText ToolTip = KolvexText::Get(TEXT("Browse BRINMAR and install resources into this project."), TEXT("浏览 BRINMAR 并把资源安装到当前工程。"));
	const FSlateIcon Icon(KolvexStyle, KolvexModulePrivate::IconBrushName);
	const FUIAction OpenAction(FExecuteAction::CreateStatic(&KolvexModulePrivate::InvokeKolvexTab));

	UToolMenu* ToolBar = UToolMenus::Get()->ExtendMenu(TEXT("LevelEditor.LevelEditorToolBar"));
	FToolMenuSection& ToolBarSection = ToolBar->FindOrAddSection(TEXT("Settings"));
	ToolBarSection.AddEntry(FToolMenuEntry::InitToolBarButton(TEXT("OpenKolvex"), FToolUIActionChoice(OpenAction), LOCTEXT("OpenButton", "Kolvex"), ToolTip, Icon,
		EUserInterfaceActionType::Button, NAME_None));

	UToolMenu* WindowMenu = UToolMenus::Get()->ExtendMenu(TEXT("LevelEditor.MainMenu.Window"));
	FToolMenuSection& WindowSection = WindowMenu->FindOrAddSection(TEXT("Kolvex"));
	WindowSection.AddMenuEntry(TEXT("OpenKolvexWindow"), LOCTEXT("WindowEntry", "Kolvex"), ToolTip, Icon, FToolUIActionChoice(OpenAction),
		EUserInterfaceActionType::Button, NAME_None);
}

#undef LOCTEXT_NAMESPACE

IMPLEMENT_MODULE(FKolvexModule, Kolvex)
// clang-format on
