// The controller's configuration, wiring and lifetime, its account state and the requests of the store page. The
// post-download pipeline, the update check, the self-update and problem reports live in sources of their own.

#include "UI/KolvexController.h"

#include "Async/Async.h"
#include "Dom/JsonValue.h"
#include "HAL/FileManager.h"
#include "Service/KolvexApiClient.h"
#include "Service/KolvexAuthConfig.h"
#include "Service/KolvexAuthSession.h"
#include "Package/KolvexDependencies.h"
#include "Download/KolvexDownloadManager.h"
#include "Platform/KolvexFileLinks.h"
#include "Download/KolvexStaging.h"
#include "Install/KolvexInstallRecords.h"
#include "Common/KolvexJson.h"
#include "Service/KolvexPlatform.h"
#include "Service/KolvexSystemSecretStore.h"
#include "Misc/App.h"
#include "UI/KolvexBridgeRules.h"

namespace KolvexControllerPrivate
{
	/** "<major>.<minor>" of the running engine. */
	FString RunningEngineMajorMinor()
	{
		const FEngineVersion& Engine = FEngineVersion::Current();
		return FString::Printf(TEXT("%d.%d"), static_cast<int32>(Engine.GetMajor()), static_cast<int32>(Engine.GetMinor()));
	}
}

TSharedRef<FKolvexController, ESPMode::ThreadSafe> FKolvexController::Create(const FKolvexControllerConfig& InConfig)
{
	const TSharedRef<FKolvexController, ESPMode::ThreadSafe> Controller = MakeShareable(new FKolvexController(InConfig));
	Controller->Initialize();
	return Controller;
}

FKolvexController::FKolvexController(const FKolvexControllerConfig& InConfig)
	: Config(InConfig)
{
	// The providers are the pipeline's only view of the editor; a host may replace them to run it elsewhere.
	const FString DetectProjectDir = Config.ProjectDir;
	GetEnvironment = [DetectProjectDir]()
	{
		return FKolvexEditorEnvironment::Detect(DetectProjectDir);
	};
	GetPluginInventory = []()
	{
		return KolvexDetect::ListProjectPlugins();
	};
	EnablePlugins = [](const TArray<FString>& Names, FString& OutProjectFileBackup, FString& OutError)
	{
		return KolvexDetect::EnablePlugins(Names, OutProjectFileBackup, OutError);
	};
}

void FKolvexController::Initialize()
{
	FKolvexAuthConfig AuthConfig;
	AuthConfig.SiteBaseUrl = Config.SiteBaseUrl;
	AuthConfig.ClientId = TEXT("kolvex");
	AuthConfig.LoginTimeoutSeconds = 300.0f;

	if (!Config.OpenUrl)
	{
		Config.OpenUrl = [](const FString& Url)
		{
			KolvexPlatform::LaunchUrl(Url);
		};
	}

	// The refresh token is kept per site: a project whose settings name another site must never be handed the
	// sign-in of the built-in one.
	TSharedPtr<IKolvexSecretStore> Store = Config.SecretStore;
	if (!Store.IsValid())
	{
		Store = MakeShared<FKolvexSystemSecretStore>(FKolvexSystemSecretStore::TargetNameForSite(Config.SiteBaseUrl));
	}

	Session = MakeShared<FKolvexAuthSession>(AuthConfig, Store, Config.OpenUrl);
	ApiClient = MakeShared<FKolvexApiClient>(Config.SiteBaseUrl, Session, Config.PluginVersion);

	const TWeakPtr<FKolvexApiClient> WeakApiClient = ApiClient;
	Downloads = MakeShared<FKolvexDownloadManager, ESPMode::ThreadSafe>(Config.DownloadDir,
		[WeakApiClient](const FString& Slug, const FString& DeviceId)
		{
			return RequestTicket(WeakApiClient, Slug, DeviceId);
		});
	Downloads->SetStagingRoot(Config.StagingRoot);

	// Every binding holds the controller weakly and is skipped once it is gone.
	Downloads->OnJobCompleted.AddThreadSafeSP(this, &FKolvexController::OnDownloadCompleted);
	Downloads->OnJobFailed.AddThreadSafeSP(this, &FKolvexController::OnDownloadFailed);
	Downloads->OnJobProgress.AddThreadSafeSP(this, &FKolvexController::OnDownloadProgress);
	Session->OnSignedOut.AddThreadSafeSP(this, &FKolvexController::OnSessionExpired);
}

FKolvexController::~FKolvexController()
{
	StopFlag.Raise();

	// Installs that never started are dropped without a word; the running one sees the stop flag and rolls back.
	PendingInstalls.Empty();
	// The editor destroys the thread pool before the plugin shuts down, and work that no worker had started by then
	// never runs: waiting for it would hang the exit, so it is taken back instead, and only work under way is waited
	// for. An install taken back never touched the project; its staging folder is a leftover that the next start
	// removes, and its download stays finished. A deletion taken back would have found the stop flag raised and left
	// its folder alone anyway; the folder is a leftover too.
	CurrentInstall.TakeBackOrWait();
	for (FKolvexPoolTask& Task : BackgroundTasks)
	{
		Task.TakeBackOrWait();
	}
	// The newest answer still reaches the cache: the next editor start need not ask again. The editor destroys the
	// thread pool before the plugin shuts down, so a save that no worker has started is made here.
	CacheSaves->Drain();
	// The members go in the reverse of their declaration: futures, queue, states, stop flag, update fields, account,
	// download manager, REST client, session, configuration, hooks.
}

void FKolvexController::OnEngineReady()
{
	// Leftovers of editors that died go before any job is offered or started again.
	RemoveStagingLeftovers();

	// The cached answer serves for an hour, so this sends nothing on most starts.
	CheckForUpdates(false);

	if (!Session->HasSavedSession())
	{
		OfferResume();
		return;
	}

	// With a saved sign-in the job records wait for the account: loading them for nobody would offer another
	// account's downloads.
	const FWeakController WeakThis = AsShared();
	FetchAccount().Next([WeakThis](bool bFetched)
		{
			const TSharedPtr<FKolvexController, ESPMode::ThreadSafe> This = WeakThis.Pin();
			if (This.IsValid() && bFetched)
			{
				This->OfferResume();
			}
		});
}

void FKolvexController::StopForExit()
{
	StopFlag.Raise();
}

FString FKolvexController::GetEngineVersionString() const
{
	if (!Config.EngineVersionOverride.IsEmpty())
	{
		return Config.EngineVersionOverride;
	}
	return KolvexControllerPrivate::RunningEngineMajorMinor();
}

void FKolvexController::DeleteFolderInBackground(const FString& Path)
{
	if (Path.IsEmpty())
	{
		return;
	}

	BackgroundTasks.RemoveAll([](const FKolvexPoolTask& Task)
		{
			return !Task.IsValid() || Task.IsReady();
		});

	const FKolvexStopFlag WorkerStopFlag = StopFlag;
	BackgroundTasks.Add(FKolvexPoolTask::Start([WorkerStopFlag, Path]()
		{
			if (WorkerStopFlag.IsRaised())
			{
				return;
			}
			KolvexFileLinks::DeleteTreeUnlessLinked(Path);
		}));
}

TFuture<FString> FKolvexController::GetAccessToken()
{
	return Session->GetAccessToken();
}

FString FKolvexController::GetProjectInfo() const
{
	TArray<TSharedPtr<FJsonValue>> Installed;
	for (const FKolvexInstallRecord& Record : KolvexInstall::LoadInstallRecords(Config.ProjectDir))
	{
		const TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetStringField(TEXT("resourceId"), Record.ResourceId);
		Entry->SetStringField(TEXT("version"), Record.Version);
		Entry->SetStringField(TEXT("installedAt"), Record.InstalledAt.ToIso8601());
		Installed.Add(MakeShared<FJsonValueObject>(Entry));
	}

	// The page learns the engine it runs in, never the override the update check may use.
	const TSharedRef<FJsonObject> Info = MakeShared<FJsonObject>();
	Info->SetStringField(TEXT("name"), FApp::GetProjectName());
	Info->SetStringField(TEXT("engine"), KolvexControllerPrivate::RunningEngineMajorMinor());
	Info->SetStringField(TEXT("pluginVersion"), Config.PluginVersion);
	Info->SetArrayField(TEXT("installed"), Installed);
	return KolvexJson::Write(Info);
}

FString FKolvexController::RequestInstall(const FString& Slug, const FString& DeviceId)
{
	if (!KolvexBridgeRules::IsValidSlug(Slug))
	{
		return TEXT("invalid_slug");
	}
	if (AccountId.IsEmpty() && DeviceId.IsEmpty())
	{
		return TEXT("not_logged_in");
	}
	if (UpdateState == EKolvexUpdateState::Required)
	{
		return TEXT("plugin_outdated");
	}

	// FString comparisons ignore case, and two empty account ids are equal.
	for (const FKolvexDownloadJob& Job : Downloads->Snapshot())
	{
		const bool bSameRequester = Job.AccountId == AccountId || (!DeviceId.IsEmpty() && Job.DeviceId == DeviceId);
		const bool bUnderWay = Job.State == EKolvexDownloadState::Queued || Job.State == EKolvexDownloadState::Downloading
			|| Job.State == EKolvexDownloadState::Paused || ItemStates.Contains(Job.Id);
		if (Job.Slug == Slug && bSameRequester && bUnderWay)
		{
			return TEXT("already_queued");
		}
	}

	Downloads->Enqueue(Slug, DeviceId);
	return TEXT("queued");
}

TFuture<bool> FKolvexController::Login()
{
	const TSharedRef<TPromise<bool>> Promise = MakeShared<TPromise<bool>>();
	TFuture<bool> Result = Promise->GetFuture();

	const FWeakController WeakThis = AsShared();
	Session->StartLogin().Next([WeakThis, Promise](bool bSignedIn)
		{
			const TSharedPtr<FKolvexController, ESPMode::ThreadSafe> This = WeakThis.Pin();
			if (!This.IsValid() || !bSignedIn)
			{
				Promise->SetValue(false);
				return;
			}
			This->FetchAccount().Next([WeakThis, Promise](bool bFetched)
				{
					if (bFetched)
					{
						if (const TSharedPtr<FKolvexController, ESPMode::ThreadSafe> Fetcher = WeakThis.Pin())
						{
							Fetcher->OfferResume();
						}
					}
					Promise->SetValue(bFetched);
				});
		});
	return Result;
}

TFuture<void> FKolvexController::Logout()
{
	SetAccount(FString(), false);
	return Session->Logout();
}

bool FKolvexController::OpenExternal(const FString& Url)
{
	// The opener may be the system browser, which must never be handed an address it could read as more arguments.
	if (!KolvexBridgeRules::IsAllowedExternalUrl(Url, Config.SiteBaseUrl) || !KolvexPlatform::IsLaunchableUrl(Url))
	{
		return false;
	}
	const TFunction<void(const FString&)> Open = Config.OpenUrl;
	if (Open)
	{
		Open(Url);
	}
	return true;
}

void FKolvexController::SetAccount(const FString& InAccountId, bool bInMember)
{
	AccountId = InAccountId;
	bMember = bInMember;
	Downloads->SetAccount(InAccountId, bInMember);

	const TSharedRef<FJsonObject> Data = MakeShared<FJsonObject>();
	Data->SetBoolField(TEXT("loggedIn"), !InAccountId.IsEmpty());
	Data->SetBoolField(TEXT("member"), bInMember);
	EmitPageEvent(TEXT("account"), Data);
}

TFuture<bool> FKolvexController::FetchAccount()
{
	const FWeakController WeakThis = AsShared();
	return ApiClient->GetMe().Next([WeakThis](const FKolvexApiResult& Result)
		{
			return HandleAccountReply(WeakThis, Result);
		});
}

bool FKolvexController::HandleAccountReply(const FWeakController& WeakThis, const FKolvexApiResult& Result)
{
	const TSharedPtr<FKolvexController, ESPMode::ThreadSafe> This = WeakThis.Pin();
	if (!This.IsValid() || Result.Status != EKolvexApiStatus::Ok || !Result.Json.IsValid())
	{
		return false;
	}

	// The session keeps no access token without its stored refresh token, so an answer that finds none was asked
	// for before a sign-out: taking it would sign the user back in on the page and in the download manager.
	if (!This->Session->HasSavedSession())
	{
		return false;
	}

	const TSharedPtr<FJsonObject>* Account = nullptr;
	FString Id;
	if (!Result.Json->TryGetObjectField(TEXT("account"), Account) || Account == nullptr || !Account->IsValid()
		|| !(*Account)->TryGetStringField(TEXT("id"), Id) || Id.IsEmpty())
	{
		return false;
	}

	// The membership stands beside the account, not inside it; anything missing counts as no membership.
	bool bActive = false;
	const TSharedPtr<FJsonObject>* Membership = nullptr;
	if (Result.Json->TryGetObjectField(TEXT("membership"), Membership) && Membership != nullptr && Membership->IsValid())
	{
		if (!(*Membership)->TryGetBoolField(TEXT("active"), bActive))
		{
			bActive = false;
		}
	}

	This->SetAccount(Id, bActive);
	return true;
}

void FKolvexController::OnSessionExpired()
{
	SetAccount(FString(), false);
}

void FKolvexController::OfferResume()
{
	const int32 Count = Downloads->LoadJobs();
	const TFunction<void(int32, TFunction<void(bool)>)> Offer = OnOfferResume;
	if (Count == 0 || !Offer)
	{
		return;
	}

	const FWeakController WeakThis = AsShared();
	Offer(Count, [WeakThis](bool bYes)
		{
			if (const TSharedPtr<FKolvexController, ESPMode::ThreadSafe> This = WeakThis.Pin())
			{
				This->ResumeUnfinished(bYes);
			}
		});
}

void FKolvexController::RemoveStagingLeftovers()
{
	for (const FString& Folder : KolvexStaging::FindUnusedFolders(Config.StagingRoot, Downloads->GetDownloadDir()))
	{
		DeleteFolderInBackground(Folder);
	}
}

void FKolvexController::ResumeUnfinished(bool bYes)
{
	if (!bYes)
	{
		return;
	}
	for (const FKolvexDownloadJob& Job : Downloads->Snapshot())
	{
		const bool bOurs = Job.AccountId == AccountId || !Job.DeviceId.IsEmpty();
		if (bOurs && Job.State == EKolvexDownloadState::Paused)
		{
			Downloads->Resume(Job.Id);
		}
	}
}

TFuture<FKolvexTicketResult> FKolvexController::RequestTicket(const TWeakPtr<FKolvexApiClient>& WeakApiClient, const FString& Slug, const FString& DeviceId)
{
	if (const TSharedPtr<FKolvexApiClient> Client = WeakApiClient.Pin())
	{
		return Client->RequestInstallTicket(Slug, DeviceId);
	}
	FKolvexTicketResult Refused;
	Refused.bOk = false;
	Refused.Error = TEXT("not_logged_in");
	return MakeFulfilledPromise<FKolvexTicketResult>(MoveTemp(Refused)).GetFuture();
}

void FKolvexController::EmitPageEvent(const FString& Name, const TSharedRef<FJsonObject>& Data)
{
	const TFunction<void(const FString&, const FString&)> Send = OnPageEvent;
	if (Send)
	{
		Send(Name, KolvexJson::Write(Data));
	}
}
