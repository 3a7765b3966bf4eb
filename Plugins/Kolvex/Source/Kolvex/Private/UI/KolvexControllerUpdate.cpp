// The controller's update check (the version answer, its cache and the state it gives) and the self-update (the
// release download, its application on a background worker and the outcome).

#include "UI/KolvexController.h"

#include "Async/Async.h"
#include "Download/KolvexDownloadManager.h"
#include "HAL/FileManager.h"
#include "HttpModule.h"
#include "Service/KolvexApiClient.h"
#include "Common/KolvexText.h"
#include "Misc/FileHelper.h"
#include "UI/KolvexBridgeRules.h"

namespace KolvexControllerUpdatePrivate
{
	/** The chosen language's text with "{0}" replaced by Value. */
	FText FormatUpdateText(const TCHAR* English, const TCHAR* Chinese, const FString& Value)
	{
		return FText::AsCultureInvariant(KolvexText::Get(English, Chinese).ToString().Replace(TEXT("{0}"), *Value));
	}
}

void FKolvexController::CheckForUpdates(bool bForce, TFunction<void(EKolvexUpdateState)> Callback)
{
	FDateTime CheckedAt;
	FKolvexUpdateInfo Cached;
	bool bCached = false;
	if (UnsavedCheck.IsSet())
	{
		// The file still holds an older answer (or none) until the worker replaces it with this one.
		CheckedAt = UnsavedCheck->CheckedAt;
		Cached = UnsavedCheck->Info;
		bCached = true;
	}
	else
	{
		bCached = !Config.UpdateCheckFile.IsEmpty() && KolvexSelfUpdate::LoadCheckCache(Config.UpdateCheckFile, CheckedAt, Cached);
	}
	if (bCached && !bForce && !KolvexSelfUpdate::IsCheckDue(&CheckedAt, FDateTime::UtcNow()))
	{
		ApplyUpdateInfo(Cached);
		if (Callback)
		{
			Callback(UpdateState);
		}
		return;
	}

	if (Callback)
	{
		PendingUpdateCallbacks.Add(MoveTemp(Callback));
	}
	if (bCheckInFlight)
	{
		return;
	}
	// Set before sending: a request refused at its start completes inside the call.
	bCheckInFlight = true;
	const FWeakController WeakThis = AsShared();
	ApiClient->GetVersion(GetEngineVersionString()).Next([WeakThis](FKolvexApiResult Result)
		{
			if (const TSharedPtr<FKolvexController, ESPMode::ThreadSafe> This = WeakThis.Pin())
			{
				This->HandleVersionReply(Result);
			}
		});
}

bool FKolvexController::CanInstallUpdate() const
{
	return (UpdateState == EKolvexUpdateState::Available || UpdateState == EKolvexUpdateState::Required)
		&& !Release.Url.IsEmpty() && !Config.PluginBaseDir.IsEmpty() && !Config.UpdateDir.IsEmpty();
}

void FKolvexController::HandleVersionReply(const FKolvexApiResult& Result)
{
	bCheckInFlight = false;
	// A callback that starts a new check joins a new list.
	const TArray<TFunction<void(EKolvexUpdateState)>> Callbacks = MoveTemp(PendingUpdateCallbacks);
	PendingUpdateCallbacks.Reset();

	if (Result.Status != EKolvexApiStatus::Ok || !Result.Json.IsValid())
	{
		// The earlier state and the cache stay: the next call asks again.
		for (const TFunction<void(EKolvexUpdateState)>& Callback : Callbacks)
		{
			Callback(EKolvexUpdateState::Unknown);
		}
		return;
	}

	const FDateTime CheckedAt = FDateTime::UtcNow();
	// A missing member leaves its field empty.
	FKolvexUpdateInfo Info;
	Result.Json->TryGetStringField(TEXT("latest"), Info.Latest);
	Result.Json->TryGetStringField(TEXT("minimum"), Info.Minimum);
	Result.Json->TryGetStringField(TEXT("downloadUrl"), Info.DownloadUrl);
	FKolvexRelease Picked;
	if (KolvexSelfUpdate::PickRelease(Result.Json, GetEngineVersionString(), KolvexSelfUpdate::GetPlatformName(), Picked))
	{
		Info.ReleaseVersion = Picked.Version;
		Info.ReleaseUrl = Picked.Url;
		Info.ReleaseSha256 = Picked.Sha256;
	}
	if (!Config.UpdateCheckFile.IsEmpty())
	{
		QueueCheckCacheSave(CheckedAt, Info);
	}
	ApplyUpdateInfo(Info);

	for (const TFunction<void(EKolvexUpdateState)>& Callback : Callbacks)
	{
		Callback(UpdateState);
	}
}

void FKolvexController::QueueCheckCacheSave(const FDateTime& CheckedAt, const FKolvexUpdateInfo& Info)
{
	// The save waits for the disk and for the other editors that share the file, which the game thread must not.
	const uint64 Serial = UnsavedCheck.IsSet() ? UnsavedCheck->Serial + 1 : 1;
	UnsavedCheck = FKolvexUnsavedCheck{ CheckedAt, Info, Serial };
	const FWeakController WeakThis = AsShared();
	const FString Path = Config.UpdateCheckFile;
	CacheSaves->Save(Path, [WeakThis, Path, CheckedAt, Info, Serial]()
		{
			KolvexSelfUpdate::SaveCheckCache(Path, CheckedAt, Info);
			// Saved or not, the file decides again from here on, as it does after any save.
			AsyncTask(ENamedThreads::GameThread, [WeakThis, Serial]()
				{
					const TSharedPtr<FKolvexController, ESPMode::ThreadSafe> This = WeakThis.Pin();
					if (This.IsValid() && This->UnsavedCheck.IsSet() && This->UnsavedCheck->Serial == Serial)
					{
						This->UnsavedCheck.Reset();
					}
				});
		});
}

void FKolvexController::FlushSaves()
{
	CacheSaves->Flush();
	Downloads->FlushSaves();
}

void FKolvexController::ApplyUpdateInfo(const FKolvexUpdateInfo& Info)
{
	LatestVersion = Info.Latest;
	// After a self-update the running plugin still reports the old version until the editor restarts; judged against
	// it, any answer would offer the version just installed again.
	if (bSelfUpdateInstalled)
	{
		return;
	}

	UpdateState = KolvexSelfUpdate::GetUpdateState(Config.PluginVersion, Info);
	// A release names a file in the update folder, so a version that could leave it is dropped with the release.
	if (Info.ReleaseVersion.Equals(Info.Latest, ESearchCase::IgnoreCase) && KolvexSelfUpdate::IsValidReleaseVersion(Info.ReleaseVersion))
	{
		Release.Version = Info.ReleaseVersion;
		Release.Url = Info.ReleaseUrl;
		Release.Sha256 = Info.ReleaseSha256;
	}
	else
	{
		Release = FKolvexRelease();
	}
	UpdatePageUrl = KolvexBridgeRules::IsAllowedExternalUrl(Info.DownloadUrl, Config.SiteBaseUrl) ? Info.DownloadUrl : FString();

	using KolvexControllerUpdatePrivate::FormatUpdateText;
	switch (UpdateState)
	{
	case EKolvexUpdateState::Available:
		UpdateMessage = FormatUpdateText(TEXT("Kolvex {0} is available."), TEXT("Kolvex {0} 已发布。"), Info.Latest);
		break;
	case EKolvexUpdateState::Required:
		UpdateMessage = FormatUpdateText(TEXT("This version of Kolvex is no longer supported. Update to {0} to download again."),
			TEXT("当前 Kolvex 版本已停止支持，请更新到 {0} 后再下载。"), Info.Latest);
		break;
	default:
		UpdateMessage = FText::GetEmpty();
		UpdatePageUrl.Empty();
		break;
	}
}

void FKolvexController::InstallUpdate()
{
	if (bUpdateInFlight)
	{
		return;
	}
	if (!CanInstallUpdate())
	{
		if (!UpdatePageUrl.IsEmpty())
		{
			OpenExternal(UpdatePageUrl);
		}
		return;
	}

	bUpdateInFlight = true;
	const FString ArchivePath = Config.UpdateDir / FString::Printf(TEXT("Kolvex-%s.zip"), *Release.Version);
	// A plain GET: the release host gets none of the service's headers, and the HTTP module ends a stalled transfer.
	const TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = FHttpModule::Get().CreateRequest();
	Request->SetVerb(TEXT("GET"));
	Request->SetURL(Release.Url);
	Request->OnProcessRequestComplete().BindThreadSafeSP(AsShared(), &FKolvexController::OnUpdateDownloaded, Release, ArchivePath);
	Request->ProcessRequest();
}

void FKolvexController::OnUpdateDownloaded(FHttpRequestPtr Request, FHttpResponsePtr Response, bool bSucceeded, FKolvexRelease DownloadedRelease, FString ArchivePath)
{
	const bool bSaved = bSucceeded && Response.IsValid() && Response->GetResponseCode() == 200
		&& FFileHelper::SaveArrayToFile(Response->GetContent(), *ArchivePath);
	if (!bSaved)
	{
		FKolvexSelfUpdateResult Failed;
		Failed.Error = TEXT("network");
		OnSelfUpdateFinished(Failed, DownloadedRelease);
		return;
	}

	// The worker's end joins the background tasks, so the destructor waits for it: closing the editor mid-way must
	// neither cut an application off nor let it write into folders that are already gone.
	BackgroundTasks.RemoveAll([](const FKolvexPoolTask& Task)
		{
			return !Task.IsValid() || Task.IsReady();
		});
	const TSharedRef<TPromise<void>, ESPMode::ThreadSafe> Finished = MakeShared<TPromise<void>, ESPMode::ThreadSafe>();
	BackgroundTasks.Add(FKolvexPoolTask::Adopt(Finished->GetFuture()));

	const FWeakController WeakThis = AsShared();
	const FString EngineVersion = GetEngineVersionString();
	const FString PluginBaseDir = Config.PluginBaseDir;
	const FString RunsDir = Config.UpdateDir / TEXT("runs");
	AsyncTask(ENamedThreads::AnyBackgroundThreadNormalTask, [WeakThis, DownloadedRelease, ArchivePath, EngineVersion, PluginBaseDir, RunsDir, Finished]()
		{
			ApplySelfUpdateWorker(WeakThis, DownloadedRelease, ArchivePath, EngineVersion, PluginBaseDir, RunsDir);
			Finished->SetValue();
		});
}

void FKolvexController::ApplySelfUpdateWorker(FWeakController WeakThis, FKolvexRelease AppliedRelease, FString ArchivePath,
	FString EngineVersion, FString PluginBaseDir, FString RunsDir)
{
	const FKolvexSelfUpdateResult Result = KolvexSelfUpdate::Apply(ArchivePath, AppliedRelease, EngineVersion,
		KolvexSelfUpdate::GetPlatformName(), PluginBaseDir, RunsDir);
	IFileManager::Get().Delete(*ArchivePath, false, true, true);

	AsyncTask(ENamedThreads::GameThread, [WeakThis, Result, AppliedRelease]()
		{
			if (const TSharedPtr<FKolvexController, ESPMode::ThreadSafe> This = WeakThis.Pin())
			{
				This->OnSelfUpdateFinished(Result, AppliedRelease);
			}
		});
}

void FKolvexController::OnSelfUpdateFinished(const FKolvexSelfUpdateResult& Result, const FKolvexRelease& AppliedRelease)
{
	bUpdateInFlight = false;

	if (!Result.Error.IsEmpty())
	{
		const bool bRollbackFailed = Result.Error.Equals(TEXT("update_rollback_failed"), ESearchCase::IgnoreCase);
		const TFunction<void(const FText&)> Notify = OnNotify;
		if (Notify)
		{
			Notify(bRollbackFailed ? KolvexText::UpdateRollbackFailed(Result.BackupDir) : KolvexText::ErrorText(Result.Error));
		}
		// The user has to finish by hand: the page offers the release as a download.
		const bool bOpenPage = bRollbackFailed || Result.Error.Equals(TEXT("update_not_writable"), ESearchCase::IgnoreCase)
			|| Result.Error.Equals(TEXT("update_mismatch"), ESearchCase::IgnoreCase);
		if (bOpenPage && !UpdatePageUrl.IsEmpty())
		{
			OpenExternal(UpdatePageUrl);
		}
		return;
	}

	bSelfUpdateInstalled = true;
	UpdateState = EKolvexUpdateState::UpToDate;
	Release = FKolvexRelease();
	UpdateMessage = KolvexControllerUpdatePrivate::FormatUpdateText(TEXT("Kolvex {0} is installed. Restart the editor to use it."),
		TEXT("Kolvex {0} 已安装，重启编辑器后生效。"), AppliedRelease.Version);
	UpdatePageUrl.Empty();
	const TFunction<void(const FString&)> SelfUpdated = OnSelfUpdated;
	if (SelfUpdated)
	{
		SelfUpdated(AppliedRelease.Version);
	}
}
