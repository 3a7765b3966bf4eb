// The editor module: start-up and shut-down, the style set, the settings page, the store tab and its menu entries.

#include "KolvexModule.h"

#include "Brushes/SlateImageBrush.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/TabManager.h"
#include "Framework/Notifications/NotificationManager.h"
#include "HAL/PlatformProcess.h"
#include "Interfaces/IPluginManager.h"
#include "ISettingsModule.h"
#include "Service/KolvexPlatform.h"
#include "Maintenance/KolvexSelfUpdate.h"
#include "Package/KolvexInstallRecovery.h"
#include "KolvexSettings.h"
#include "Service/KolvexText.h"
#include "Misc/CoreDelegates.h"
#include "Misc/MessageDialog.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "Styling/SlateStyle.h"
#include "Styling/SlateStyleRegistry.h"
#include "ToolMenus.h"
#include "UI/KolvexController.h"
#include "UI/KolvexControllerConfig.h"
#include "UI/KolvexInstallChoices.h"
#include "UI/KolvexInstallQueue.h"
#include "UI/KolvexTab.h"
#include "UnrealEdMisc.h"
#include "Widgets/Docking/SDockTab.h"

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

FText MakeJobProgressText(const FKolvexItemState& State)
{
	const FText Name = FText::FromString(State.Name);
	switch (State.Phase)
	{
	case EKolvexInstallPhase::Extracting:
		return FText::Format(KolvexText::Get(TEXT("Extracting {0}..."), TEXT("正在解压「{0}」…")), Name);
	case EKolvexInstallPhase::Checking:
		return FText::Format(KolvexText::Get(TEXT("Checking {0}..."), TEXT("正在检查「{0}」…")), Name);
	case EKolvexInstallPhase::WaitingToInstall:
		return FText::Format(KolvexText::Get(TEXT("Waiting to install {0}..."), TEXT("排队安装「{0}」…")), Name);
	case EKolvexInstallPhase::Installing:
		if (State.Total > 0)
		{
			return FText::Format(KolvexText::Get(TEXT("Installing {0} ({1}/{2})..."), TEXT("正在安装「{0}」({1}/{2})…")), Name, State.Done, State.Total);
		}
		return FText::Format(KolvexText::Get(TEXT("Installing {0}..."), TEXT("正在安装「{0}」…")), Name);
	case EKolvexInstallPhase::Importing:
		return FText::Format(KolvexText::Get(TEXT("Importing {0}..."), TEXT("正在导入「{0}」…")), Name);
	default:
		// None and ReadyToInstall show nothing: the install dialog or the result speaks for the job then.
		return FText::GetEmpty();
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
	// undone here, so the project is whole again when the editor starts using it.
	ReportInstallRecovery(KolvexInstall::RecoverInterruptedInstalls(Config.ProjectDir));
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
	const FString DefaultDownloadDir = KolvexPlatform::DefaultDownloadDirectory();
	// The plugin's own data stays in the user's Kolvex folder whatever the download folder setting says.
	const FString DataDir = FPaths::GetPath(DefaultDownloadDir);

	FKolvexControllerConfig Config;
	Config.SiteBaseUrl = Settings->SiteBaseUrl;
	Config.PortalBaseUrl = Settings->PortalBaseUrl;
	Config.ProjectDir = FPaths::ConvertRelativePathToFull(FPaths::ProjectDir());
	Config.DownloadDir = Settings->DownloadDirectory.IsEmpty() ? DefaultDownloadDir : Settings->DownloadDirectory;
	Config.StagingRoot = FPaths::Combine(DataDir, TEXT("s"));
	Config.UpdateCheckFile = FPaths::Combine(DataDir, TEXT("update-check.json"));
	Config.UpdateDir = FPaths::Combine(DataDir, TEXT("Update"));
	Config.bKeepArchives = Settings->bKeepArchives;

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

void FKolvexModule::ShowToast(const FText& Text, SNotificationItem::ECompletionState State)
{
	if (!FSlateApplication::IsInitialized())
	{
		return;
	}
	FNotificationInfo Info(Text);
	Info.FadeInDuration = 0.1f;
	Info.ExpireDuration = 8.0f;
	Info.bUseLargeFont = false;
	const TSharedPtr<SNotificationItem> Item = FSlateNotificationManager::Get().AddNotification(Info);
	if (Item.IsValid())
	{
		Item->SetCompletionState(State);
	}
}

void FKolvexModule::ReportInstallRecovery(const FKolvexInstallRecovery& Recovery)
{
	for (const FKolvexRecoveredInstall& Install : Recovery.Installs)
	{
		if (!Install.bReadable)
		{
			ShowToast(KolvexText::InterruptedInstallUnreadable(Install.JournalPath), SNotificationItem::CS_Fail);
		}
		else if (!Install.bFinished)
		{
			// A kept backup holds the user's only copy of what could not go back: that notice is a failure.
			ShowToast(KolvexText::InterruptedInstallUndone(Install.ResourceId, Install.KeptBackupDir),
				Install.KeptBackupDir.IsEmpty() ? SNotificationItem::CS_Success : SNotificationItem::CS_Fail);
		}
	}
}

void FKolvexModule::UpdateJobNotification(const FGuid& JobId, const FKolvexItemState& State)
{
	if (!FSlateApplication::IsInitialized())
	{
		JobNotifications.Remove(JobId);
		return;
	}

	const FText Text = MakeJobProgressText(State);
	if (Text.IsEmpty())
	{
		TSharedPtr<SNotificationItem> Ended;
		if (JobNotifications.RemoveAndCopyValue(JobId, Ended) && Ended.IsValid())
		{
			Ended->SetCompletionState(SNotificationItem::CS_None);
			Ended->ExpireAndFadeout();
		}
		return;
	}

	const TSharedPtr<SNotificationItem>* Existing = JobNotifications.Find(JobId);
	if (Existing != nullptr && Existing->IsValid())
	{
		(*Existing)->SetText(Text);
		return;
	}

	FNotificationInfo Info(Text);
	Info.FadeInDuration = 0.1f;
	Info.FadeOutDuration = 0.5f;
	Info.ExpireDuration = 0.0f;
	Info.bUseLargeFont = false;
	Info.bFireAndForget = false;
	const TSharedPtr<SNotificationItem> Item = FSlateNotificationManager::Get().AddNotification(Info);
	if (Item.IsValid())
	{
		Item->SetCompletionState(SNotificationItem::CS_Pending);
		JobNotifications.Add(JobId, Item);
	}
}

void FKolvexModule::HandleInstallFinished(const FKolvexInstallResult& Result)
{
	if (!Result.bOk)
	{
		// Failures reach the user through the controller's plain messages.
		return;
	}

	FString Message = KolvexText::Get(TEXT("Installed."), TEXT("安装完成。")).ToString();
	if (Result.MissingPlugins.Num() > 0)
	{
		Message += TEXT("\n");
		Message += KolvexText::Get(TEXT("Also needs (get these yourself): "), TEXT("还需要以下插件（请自行获取）：")).ToString();
		Message += FString::Join(Result.MissingPlugins, TEXT(", "));
	}
	ShowToast(FText::FromString(Message), SNotificationItem::CS_Success);

	if (!Result.NewProjectFile.IsEmpty())
	{
		// A new project opens in an editor of its own; restarting this one would not load it.
		if (AskYesNo(KolvexText::Get(TEXT("The project is ready. Open it with this engine now?"), TEXT("工程已就绪，现在用当前引擎打开吗？"))))
		{
			const FString Parms = FString::Printf(TEXT("\"%s\""), *Result.NewProjectFile);
			FProcHandle Process = FPlatformProcess::CreateProc(FPlatformProcess::ExecutablePath(), *Parms, true, false, false, nullptr, 0, nullptr, nullptr);
			// The new editor is not watched: release the handle now rather than keep one per opened project.
			if (Process.IsValid())
			{
				FPlatformProcess::CloseProc(Process);
			}
		}
		return;
	}

	if (Result.bRestartNeeded)
	{
		FText Question;
		if (Result.EnabledPlugins.Num() > 0)
		{
			Question = FText::Format(
				KolvexText::Get(TEXT("Enabled the engine plugins this resource uses: {0}.\nThey load when the editor restarts. Restart now?"),
					TEXT("已启用该资源需要的引擎插件：{0}。\n需要重启编辑器后才会加载，现在重启吗？")),
				FText::FromString(FString::Join(Result.EnabledPlugins, TEXT(", "))));
		}
		else
		{
			Question = KolvexText::Get(TEXT("New plugins load when the editor restarts. Restart now?"), TEXT("新插件需要重启编辑器后加载，现在重启吗？"));
		}
		if (AskYesNo(Question))
		{
			FUnrealEdMisc::Get().RestartEditor(true);
		}
	}
}

void FKolvexModule::HandleOfferResume(int32 Count, TFunction<void(bool)> Answer)
{
	const bool bContinue = AskYesNo(FText::Format(KolvexText::Get(TEXT("{0} unfinished Kolvex downloads. Continue them?"), TEXT("有 {0} 个未完成的 Kolvex 下载，继续吗？")), Count));
	if (Answer)
	{
		Answer(bContinue);
	}
}

void FKolvexModule::HandleSelfUpdated(const FString& Version)
{
	const FText Question = FText::Format(
		KolvexText::Get(TEXT("Kolvex has been updated to {0}. It loads when the editor restarts. Restart now?"), TEXT("Kolvex 已更新到 {0}，重启编辑器后生效。现在重启吗？")),
		FText::FromString(Version));
	if (AskYesNo(Question))
	{
		FUnrealEdMisc::Get().RestartEditor(true);
	}
}

void FKolvexModule::ExpireJobNotifications()
{
	if (FSlateApplication::IsInitialized())
	{
		for (const TPair<FGuid, TSharedPtr<SNotificationItem>>& Entry : JobNotifications)
		{
			if (Entry.Value.IsValid())
			{
				Entry.Value->SetCompletionState(SNotificationItem::CS_None);
				Entry.Value->ExpireAndFadeout();
			}
		}
	}
	JobNotifications.Empty();
}

bool FKolvexModule::AskYesNo(const FText& Question)
{
	return FMessageDialog::Open(EAppMsgType::YesNo, Question) == EAppReturnType::Yes;
}

#undef LOCTEXT_NAMESPACE

IMPLEMENT_MODULE(FKolvexModule, Kolvex)
