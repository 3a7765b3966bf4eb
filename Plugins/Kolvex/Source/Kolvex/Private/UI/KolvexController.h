#pragma once

#include "CoreMinimal.h"
#include "Async/Future.h"
#include "Dom/JsonObject.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"
#include "Service/KolvexApiResult.h"
#include "Download/KolvexDownloadJob.h"
#include "Package/KolvexEditorEnvironment.h"
#include "Archive/KolvexExtractResult.h"
#include "Service/KolvexInstallTicket.h"
#include "Package/KolvexPackageReport.h"
#include "Package/KolvexProjectPlugin.h"
#include "Maintenance/KolvexSelfUpdate.h"
#include "Misc/EngineVersion.h"
#include "Misc/Guid.h"
#include "Common/KolvexPoolTask.h"
#include "Common/KolvexSaveQueue.h"
#include "Common/KolvexStopFlag.h"
#include "Misc/Optional.h"
#include "UI/KolvexControllerConfig.h"
#include "UI/KolvexControllerTasks.h"
#include "UI/KolvexInstallChoices.h"
#include "UI/KolvexInstallQueue.h"

class FKolvexApiClient;
class FKolvexAuthSession;
class FKolvexDownloadManager;

/** A version answer handed to the cache file's writer and not written yet. */
struct FKolvexUnsavedCheck
{
	FDateTime CheckedAt;
	FKolvexUpdateInfo Info;
	/** Which save it is, so the report of an older one does not end a newer one's wait. */
	uint64 Serial = 0;
};

/**
 * The one object between the editor front end and the service and content pipeline. It owns the sign-in session, the
 * REST client and the download manager, keeps the account, the install phase of every download job, the queue of
 * confirmed installs, the update state and the futures of its background work, and talks back to the front end only
 * through its hooks.
 *
 * Made only by Create, as a thread-safe shared object: every callback it hands out holds it weakly and does nothing
 * once it is gone. Every method and field is for the game thread. Workers never hold the controller: they carry
 * copies of what they need and of StopFlag, and what they post back pins the weak pointer first, so the destructor
 * may wait for them on the game thread.
 *
 * Hooks are plain fields that a host may set, empty or replace at any time, also from inside a hook call; the
 * controller calls each through a local copy and only when it is set.
 */
class FKolvexController : public TSharedFromThis<FKolvexController, ESPMode::ThreadSafe>
{
public:
	typedef TWeakPtr<FKolvexController, ESPMode::ThreadSafe> FWeakController;

	/** Makes a new controller and wires it: session, REST client, download manager, events. Sends and loads nothing. */
	static TSharedRef<FKolvexController, ESPMode::ThreadSafe> Create(const FKolvexControllerConfig& InConfig);

	/**
	 * Raises the stop flag, drops the queued installs without a word, takes back the install and the background
	 * deletions that no worker has started (the editor's exit may have destroyed the thread pool, and they would never
	 * run) and waits for those under way, makes the cache save still queued, then releases the members in the reverse
	 * of their order (the download manager makes its own record saves). Never relies on the thread pool. Game thread.
	 */
	~FKolvexController();

	FKolvexController(const FKolvexController&) = delete;
	FKolvexController& operator=(const FKolvexController&) = delete;

	// Configuration, hooks and lifetime.

	/**
	 * Once the engine loop is ready: starts the update check, then either offers to resume at once (no saved
	 * sign-in) or fetches the account and offers only when that yields one.
	 */
	void OnEngineReady();

	/**
	 * The editor begins to exit: raises the stop flag, so the work under way stops (a running install rolls back)
	 * before the engine destroys the thread pool, which lets that work finish and waits for it. Game thread.
	 */
	void StopForExit();

	/** The configured engine version override when set, else "<major>.<minor>" of the running engine. */
	FString GetEngineVersionString() const;

	/**
	 * Deletes Path with everything in it on the thread pool, unless it holds a link (KolvexFileLinks): a staging folder
	 * has waited for the user's answer or outlived its editor by then, time enough for a link to appear in it. Its
	 * future is kept until shut-down. Empty: nothing.
	 */
	void DeleteFolderInBackground(const FString& Path);

	// Account and page requests.

	/** The cached access token or one obtained with the stored sign-in; "" when signed out. */
	TFuture<FString> GetAccessToken();

	/** The project's name, engine, plugin version and install records as condensed JSON text; no folder paths. */
	FString GetProjectInfo() const;

	/**
	 * Answers an install request at once: "invalid_slug", "not_logged_in", "plugin_outdated", "already_queued" or
	 * "queued" (the download is queued then). DeviceId is a well-formed device key or "".
	 */
	FString RequestInstall(const FString& Slug, const FString& DeviceId);

	/**
	 * Signs in through the browser, then fetches the account; true only when both succeeded. The "account" event and,
	 * after a successful fetch, the resume offer come before the future is ready.
	 */
	TFuture<bool> Login();

	/** Signs out at once ("account" goes out before this returns); the future waits for the service's revoke answer. */
	TFuture<void> Logout();

	/** Opens Url with the configured opener when the outside-link rule allows it; whether it was opened. */
	bool OpenExternal(const FString& Url);

	/** Sets the account state, tells the download manager and sends "account". */
	void SetAccount(const FString& InAccountId, bool bInMember);

	/** GET /api/plugin/me; true when it yielded an account, which is then set. */
	TFuture<bool> FetchAccount();

	/** The stored sign-in was dropped without the user asking: the account state empties. */
	void OnSessionExpired();

	/** Loads the job records and, when some may be resumed and the hook is set, asks the host. */
	void OfferResume();

	/**
	 * Deletes, in the background, every staging folder that no editor works with: one whose job's lock (the job whose
	 * id starts with the folder's name) is free or gone. Staging folders live in the user's shared data folder, so a
	 * folder of another editor's running job stays.
	 */
	void RemoveStagingLeftovers();

	/** The host's answer to the resume offer: a yes resumes the paused jobs of this account or with a device key. */
	void ResumeUnfinished(bool bYes);

	/**
	 * The download manager's ticket provider: an install ticket from the REST client while it exists, else a ready
	 * failure "not_logged_in". Holds the client weakly, never the controller.
	 */
	static TFuture<FKolvexTicketResult> RequestTicket(const TWeakPtr<FKolvexApiClient>& WeakApiClient, const FString& Slug, const FString& DeviceId);

	/** Writes Data condensed and hands (Name, text) to OnPageEvent when it is set. */
	void EmitPageEvent(const FString& Name, const TSharedRef<FJsonObject>& Data);

	// Install phases (the post-download pipeline and install queue).

	/** Stores State under Id and tells OnItemStateChanged; a None phase clears instead. */
	void SetItemState(const FGuid& Id, const FKolvexItemState& State);

	/** Forgets Id's state and tells OnItemStateChanged with the empty state, also when there was none. */
	void ClearItemState(const FGuid& Id);

	/** A copy of Id's state, or the empty state. */
	FKolvexItemState GetItemState(const FGuid& Id) const;

	/** The one item to show: the state whose phase matters most, the first met among equals. */
	FKolvexItemState GetCurrentItemState() const;

	// Update check and self-update.

	/**
	 * Updates the update state from the check cache when it is fresh (Callback runs before this returns), else from
	 * one shared version request. Callback may be empty.
	 */
	void CheckForUpdates(bool bForce, TFunction<void(EKolvexUpdateState)> Callback = TFunction<void(EKolvexUpdateState)>());

	/** An update is due and a release, the plugin folder and the work folder are known. */
	bool CanInstallUpdate() const;

	/**
	 * Waits until the update check's cache and the download records asked for so far are written. They are written by
	 * workers after the change they record, so whoever reads those files after an action (a test) waits here first.
	 * Blocks the game thread: never needed by the controller's own work.
	 */
	void FlushSaves();

	/** Downloads and applies the picked release, or opens the update page when none can be installed. */
	void InstallUpdate();

	// Problem reports.

	/** Sends a problem report; the future yields "" when the service accepted it, else an error code. */
	TFuture<FString> SendProblemReport(const FString& Message, const FString& Email, bool bDiagnostics);

	/** The diagnostics object of a problem report (reads the end of the editor log on this thread). */
	TSharedRef<FJsonObject> BuildDiagnostics() const;

	/** The outcome code of a feedback request: "" for Ok, else its error code or "server"; logs a warning then. */
	static FString GetReportResultCode(const FKolvexApiResult& Result);

	// Hooks, in this order. Empty ones are skipped, except GetEnvironment and GetPluginInventory, which must stay set.
	// EnablePlugins may be empty too: then no plugin is enabled after an install.

	/** A page event: name and condensed JSON data. */
	TFunction<void(const FString& Name, const FString& Json)> OnPageEvent;

	/** Answers for the install dialog; Done must be called once. Empty: the dialog opens. */
	TFunction<void(const FKolvexPackageReport& Report, const FKolvexDownloadJob& Job, TFunction<void(const FKolvexInstallChoices&)> Done)> OnConfirmInstall;

	/** A message for the user. */
	TFunction<void(const FText& Message)> OnNotify;

	/** A self-update was installed; takes effect at the next editor start. */
	TFunction<void(const FString& Version)> OnSelfUpdated;

	/** An install or import ended (also cancelled). */
	TFunction<void(const FKolvexInstallResult& Result)> OnInstallFinished;

	/** A job's install phase changed; the empty state when it has none any more. */
	TFunction<void(const FGuid& JobId, const FKolvexItemState& State)> OnItemStateChanged;

	/** Count unfinished downloads may be resumed; Answer takes the user's yes or no. */
	TFunction<void(int32 Count, TFunction<void(bool)> Answer)> OnOfferResume;

	/** The running editor as the package check sees it. Default: the editor with the configured project. */
	TFunction<FKolvexEditorEnvironment()> GetEnvironment;

	/** The plugins the editor knows. Default: the plugin manager's list. */
	TFunction<TArray<FKolvexProjectPlugin>()> GetPluginInventory;

	/** Enables plugins in the open project. Default: through the project manager. */
	TFunction<bool(const TArray<FString>& Names, FString& OutProjectFileBackup, FString& OutError)> EnablePlugins;

	// Fields, in this order: the destructor's release order follows it.

	/** The configuration copied at construction (the opener is filled in when none was given). */
	FKolvexControllerConfig Config;

	TSharedPtr<FKolvexAuthSession> Session;
	TSharedPtr<FKolvexApiClient> ApiClient;

	/** Shared thread-safe: its verification task releases a weak reference on a worker. */
	TSharedPtr<FKolvexDownloadManager, ESPMode::ThreadSafe> Downloads;

	/** The signed-in account's id; empty when none. */
	FString AccountId;

	/** The account's membership is active. */
	bool bMember = false;

	EKolvexUpdateState UpdateState = EKolvexUpdateState::Unknown;

	/** The text shown for the update state. */
	FText UpdateMessage;

	/** The download page of the last version answer, when the outside-link rule allows it. */
	FString UpdatePageUrl;

	/** A version request is running. */
	bool bCheckInFlight = false;

	/** Callers waiting for that request. */
	TArray<TFunction<void(EKolvexUpdateState)>> PendingUpdateCallbacks;

	/** The release picked for this editor. */
	FKolvexRelease Release;

	/** The latest plugin version of the last answer. */
	FString LatestVersion;

	/** A self-update is downloading or applying. */
	bool bUpdateInFlight = false;

	/** A self-update was installed in this editor run. */
	bool bSelfUpdateInstalled = false;

	/** Raised when the editor begins to exit or once the destructor has begun; every worker holds a copy. */
	FKolvexStopFlag StopFlag;

	/** The install phase of each job between its download and the end of its install. */
	TMap<FGuid, FKolvexItemState> ItemStates;

	/** Confirmed installs waiting for their turn, first in first out. */
	TArray<FKolvexPendingInstall> PendingInstalls;

	/** An install or source-media import is being carried out. */
	bool bInstallRunning = false;

	/** The running install worker or post-import clean-up. */
	FKolvexPoolTask CurrentInstall;

	/** Folder deletions (and a self-update's application) still kept for shut-down. */
	TArray<FKolvexPoolTask> BackgroundTasks;

	/** Writes the update check's cache file off the game thread, the newest answer winning. */
	TSharedRef<FKolvexSaveQueue, ESPMode::ThreadSafe> CacheSaves = MakeShared<FKolvexSaveQueue, ESPMode::ThreadSafe>();

	/**
	 * The newest answer handed to CacheSaves until its save is done: CheckForUpdates reads it in place of the file it
	 * is about to replace, so a check right after an answer is not sent again.
	 */
	TOptional<FKolvexUnsavedCheck> UnsavedCheck;

private:
	/** All hooks empty but the three providers; nothing is made or bound yet. */
	explicit FKolvexController(const FKolvexControllerConfig& InConfig);

	/** Makes the session, the REST client and the download manager, and binds their events to this controller. */
	void Initialize();

	/**
	 * Reads a /me answer into the account state; false, changing nothing, when it names no account or arrives after
	 * the sign-in is gone.
	 */
	static bool HandleAccountReply(const FWeakController& WeakThis, const FKolvexApiResult& Result);

	// Download manager events.
	void OnDownloadProgress(FGuid Id, int64 Received, int64 Size);
	void OnDownloadFailed(FGuid Id, const FString& Code);
	void OnDownloadCompleted(FGuid Id, const FString& FilePath);

	// Post-download pipeline. Workers are static: they never hold the controller.
	static void PrepareOffThread(const FKolvexPrepareTask& Task);
	void SetCheckingPhase(const FGuid& Id, const FString& Name);
	void OnPackagePrepared(const FGuid& Id, const FString& StageDir, const FKolvexExtractResult& Extract, FKolvexPackageReport Report);
	void OnInstallChoice(const FGuid& Id, const FString& StageDir, const FKolvexPackageReport& Report, const FKolvexInstallChoices& Choices);
	void RunNextInstall();
	static void InstallOffThread(FKolvexInstallTask Task);
	static void ReportInstallProgress(const FWeakController& WeakThis, const FGuid& Id, const FString& Name,
		const TSharedRef<double, ESPMode::ThreadSafe>& LastPostTime, int32 Done, int32 Total);
	void ApplyInstallProgress(const FGuid& Id, const FString& Name, int32 Done, int32 Total);
	void ApplyInstallLockWait(const FGuid& Id, const FString& Name, bool bWaiting);
	static void CleanUpAfterImport(FKolvexImportCleanUpTask Task);
	void FinishInstall(const FKolvexPendingInstall& Pending, const FKolvexInstallResult& Result);
	void ReportInstallFailed(const FString& Slug, const FString& Code, const FText& Message);

	// Update check and self-update.
	void HandleVersionReply(const FKolvexApiResult& Result);
	void ApplyUpdateInfo(const FKolvexUpdateInfo& Info);
	/** Hands the answer to the cache file's writer; it serves as the cache meanwhile. */
	void QueueCheckCacheSave(const FDateTime& CheckedAt, const FKolvexUpdateInfo& Info);
	void OnUpdateDownloaded(FHttpRequestPtr Request, FHttpResponsePtr Response, bool bSucceeded, FKolvexRelease DownloadedRelease, FString ArchivePath);
	static void ApplySelfUpdateWorker(FWeakController WeakThis, FKolvexRelease AppliedRelease, FString ArchivePath,
		FString EngineVersion, FString PluginBaseDir, FString RunsDir);
	void OnSelfUpdateFinished(const FKolvexSelfUpdateResult& Result, const FKolvexRelease& AppliedRelease);
};

/** The error code of a failed extraction: "archive_unsafe", "archive_too_large", "write_failed", "archive_...". */
FString GetExtractErrorCode(const FKolvexExtractResult& Extract);
