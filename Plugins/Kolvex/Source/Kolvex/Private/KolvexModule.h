#pragma once

#include "CoreMinimal.h"
#include "Install/KolvexInstallRecovery.h"
#include "KolvexLog.h"
#include "Misc/Guid.h"
#include "Modules/ModuleInterface.h"
#include "Widgets/Notifications/SNotificationList.h"

class FKolvexController;
class FSlateStyleSet;
class FSpawnTabArgs;
class SDockTab;
class SWindow;
struct FKolvexControllerConfig;
struct FKolvexInstallResult;
struct FKolvexItemState;

/** Name of the plugin's style set; every icon of the plugin refers to it. */
extern const FName KolvexStyle;

/** Id of the store tab: its spawner, the menus that open it and its unregistration. */
extern const FName KolvexTabId;

/**
 * The text of a job's progress notification for its install phase, in the current language: extracting, checking,
 * waiting, installing (with the step counts when the total is known), importing, or waiting for another editor's
 * install into this project. Empty for a phase that shows no notification (none, ready to install). Game thread.
 */
FText MakeJobProgressText(const FKolvexItemState& State);

/**
 * The Kolvex editor module. Start-up registers the style set, the settings section, the store tab's spawner and the
 * menu entries, builds the controller and binds its hooks to the notifications and questions below; shut-down takes
 * all of it back, in the reverse order, and releases the controller. Everything runs on the game thread.
 */
class FKolvexModule : public IModuleInterface
{
public:
	//~ Begin IModuleInterface
	virtual void StartupModule() override;
	virtual void ShutdownModule() override;
	//~ End IModuleInterface

	/** One toast that expires by itself after 8 s, shown with State's icon. Dropped while Slate is down. */
	void ShowToast(const FText& Text, SNotificationItem::ECompletionState State);

	/**
	 * Creates, updates or ends the job's progress notification: a phase with a text shows it (one notification per
	 * job, its text changing with the phase); a phase without one fades it out. While Slate is down only the job's
	 * entry is forgotten.
	 */
	void UpdateJobNotification(const FGuid& JobId, const FKolvexItemState& State);

	/**
	 * Announces a successful install and asks the follow-up question: open a newly made project in a new editor, or
	 * restart for plugins that load only at start. A cancelled or failed install shows nothing here.
	 */
	void HandleInstallFinished(const FKolvexInstallResult& Result);

	/** Asks whether Count unfinished downloads shall continue; calls Answer exactly once with the user's choice. */
	void HandleOfferResume(int32 Count, TFunction<void(bool)> Answer);

	/** Offers a restart after the plugin updated itself to Version. */
	void HandleSelfUpdated(const FString& Version);

	/**
	 * Tells the user in one notification what start-up's install recovery did (KolvexInstall::MakeRecoveryNotice);
	 * nothing when it has nothing to tell. Dropped while Slate is down.
	 */
	void ShowInstallRecovery(const FKolvexInstallRecovery& Recovery);

	/**
	 * The editor's main window exists: the start-up notice kept since StartupModule goes out now, once. The main
	 * frame's later creations (the editor can make it again) show nothing.
	 */
	void HandleMainFrameCreated(TSharedPtr<SWindow> RootWindow, bool bIsNewProjectWindow);

	/** Fades out every job notification still on screen and forgets them all. */
	void ExpireJobNotifications();

private:
	/** Creates and registers the style set with the icon brush. */
	void RegisterStyle();

	/** The controller's configuration from the settings and the plugin descriptor. */
	FKolvexControllerConfig MakeControllerConfig() const;

	/** Points the five hooks the module answers to this module's handlers. */
	void BindControllerHooks(const TSharedRef<FKolvexController, ESPMode::ThreadSafe>& InController);

	/** The tab spawner: a nomad tab holding the store tab. */
	TSharedRef<SDockTab> SpawnTab(const FSpawnTabArgs& Args);

	/** Adds the toolbar button and the Window menu entry, owned by this module. */
	void RegisterMenus();

	/** Asks FMessageDialog a Yes/No question; true for Yes. */
	static bool AskYesNo(const FText& Question);

	/** The plugin's style set, registered while the module runs. */
	TSharedPtr<FSlateStyleSet> StyleSet;

	/** The one controller, held from start-up to shut-down. */
	TSharedPtr<FKolvexController, ESPMode::ThreadSafe> Controller;

	/** The progress notification of every job that shows one. */
	TMap<FGuid, TSharedPtr<SNotificationItem>> JobNotifications;

	/** The binding to the engine-loop-initialised event. */
	FDelegateHandle EngineReadyHandle;

	/** The binding to the engine's pre-exit event, which stops the controller's work. */
	FDelegateHandle PreExitHandle;

	/** The store tab this module spawned, while it is open; shut-down closes it. */
	TWeakPtr<SDockTab> StoreTab;

	/** The binding to the main frame's creation, which shows the start-up notice. */
	FDelegateHandle MainFrameHandle;

	/**
	 * What start-up's install recovery did, kept until the main window exists to show it. Without a main window (the
	 * automation checks, a commandlet) it is never shown: the recovery's log lines are its only account then.
	 */
	TOptional<FKolvexInstallRecovery> PendingRecovery;

	friend class FKolvexModuleTestAccess;
};
