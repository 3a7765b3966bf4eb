// The controller's way from a finished download to the installed package: extraction and the package check on the
// thread pool, the user's confirmation, the queue of confirmed installs (one at a time), the install worker or the
// source-media import, clean-up and the final reports. Workers never hold the controller: they carry copies and the
// stop flag, and what they post back to the game thread pins the weak controller first.

#include "UI/KolvexController.h"

#include "Async/Async.h"
#include "Dom/JsonObject.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Archive/KolvexArchiveExtractor.h"
#include "Download/KolvexDownloadManager.h"
#include "Install/KolvexInstallOrigin.h"
#include "KolvexLog.h"
#include "Install/KolvexSourceImport.h"
#include "Platform/KolvexFileLinks.h"
#include "Common/KolvexText.h"
#include "UI/KolvexInstallDialog.h"
#include "UI/KolvexInstallFailureNotice.h"

namespace KolvexControllerInstallPrivate
{
	/** Progress posts of one install come at most this often, the first and the last step excepted. */
	const double ProgressPostInterval = 0.1;

	/** What the user sees for a job: its title, or its slug when it has none. */
	FString JobDisplayName(const FKolvexDownloadJob& Job)
	{
		return Job.Title.IsEmpty() ? Job.Slug : Job.Title;
	}

	/**
	 * The job's own folder under the staging root: the first 8 of the id's 32 upper-case hexadecimal digits. Short on
	 * purpose, as the staging root's "s" is: Windows paths stop at 260 characters, and a package's own deep paths are
	 * extracted below this folder.
	 */
	FString JobStageDir(const FString& StagingRoot, const FGuid& Id)
	{
		return StagingRoot + TEXT("/") + Id.ToString().Left(8);
	}

	/** A package of loose source media only is imported through the editor, not copied. */
	bool IsSourceMediaOnly(const FKolvexPackageReport& Report)
	{
		return Report.Plan.Contents == static_cast<uint8>(EKolvexPackageContent::SourceMedia);
	}

	/**
	 * Deletes the staging folder and, when asked, the archive: the clean-up that follows an install or an import. The
	 * folder has waited for the user's answer and served the install since it was made, so it goes only without a link.
	 */
	void DeleteStageAndArchive(const FString& StageDir, const FString& Archive, bool bDeleteArchive)
	{
		KolvexFileLinks::DeleteTreeUnlessLinked(StageDir);
		if (bDeleteArchive)
		{
			IFileManager::Get().Delete(*Archive, false, true, true);
		}
	}
}

FString GetExtractErrorCode(const FKolvexExtractResult& Extract)
{
	switch (Extract.Error)
	{
	case EKolvexExtractError::UnsafePath:
	case EKolvexExtractError::Link:
		return TEXT("archive_unsafe");
	case EKolvexExtractError::TooLarge:
		return TEXT("archive_too_large");
	case EKolvexExtractError::WriteFailed:
		return TEXT("write_failed");
	default:
		break;
	}
	switch (Extract.ArchiveStatus)
	{
	case EKolvexArchiveStatus::Unrecognized:
		return TEXT("archive_unrecognized");
	case EKolvexArchiveStatus::Encrypted:
		return TEXT("archive_encrypted");
	default:
		return TEXT("archive_corrupt");
	}
}

void FKolvexController::OnDownloadProgress(FGuid Id, int64 Received, int64 Size)
{
	const FKolvexDownloadJob* Job = Downloads->FindJob(Id);
	const TSharedRef<FJsonObject> Data = MakeShared<FJsonObject>();
	Data->SetStringField(TEXT("slug"), Job ? Job->Slug : FString());
	Data->SetNumberField(TEXT("received"), static_cast<double>(Received));
	Data->SetNumberField(TEXT("size"), static_cast<double>(Size));
	EmitPageEvent(TEXT("download"), Data);
}

void FKolvexController::OnDownloadFailed(FGuid Id, const FString& Code)
{
	// The store tab must learn at once that only an update helps, before the user reads the failure.
	if (Code.Equals(TEXT("plugin_outdated"), ESearchCase::IgnoreCase))
	{
		CheckForUpdates(true);
	}
	const FKolvexDownloadJob* Job = Downloads->FindJob(Id);
	ReportInstallFailed(Job ? Job->Slug : FString(), Code, KolvexText::ErrorText(Code));
}

void FKolvexController::ReportInstallFailed(const FString& Slug, const FString& Code, const FText& Message)
{
	const TSharedRef<FJsonObject> Data = MakeShared<FJsonObject>();
	Data->SetStringField(TEXT("slug"), Slug);
	Data->SetStringField(TEXT("code"), Code);
	EmitPageEvent(TEXT("installFailed"), Data);

	const TFunction<void(const FText&)> Notify = OnNotify;
	if (Notify)
	{
		Notify(Message);
	}
}

void FKolvexController::OnDownloadCompleted(FGuid Id, const FString& FilePath)
{
	const FKolvexDownloadJob* Job = Downloads->FindJob(Id);
	if (!Job)
	{
		return;
	}
	FKolvexPrepareTask Task;
	Task.Controller = AsShared();
	Task.StopFlag = StopFlag;
	Task.Id = Id;
	Task.Slug = Job->Slug;
	Task.FilePath = FilePath;
	Task.StageDir = KolvexControllerInstallPrivate::JobStageDir(Config.StagingRoot, Id);
	Task.ProjectDir = Config.ProjectDir;
	Task.Name = KolvexControllerInstallPrivate::JobDisplayName(*Job);
	Task.Size = Job->Size;

	// The providers look at the running editor, which only the game thread may do; the worker gets copies.
	const TFunction<FKolvexEditorEnvironment()> Environment = GetEnvironment;
	const TFunction<TArray<FKolvexProjectPlugin>()> Inventory = GetPluginInventory;
	Task.Environment = Environment();
	Task.Plugins = Inventory();

	SetItemState(Id, FKolvexItemState{ EKolvexInstallPhase::Extracting, Task.Name, 0, 0 });

	// Preparations of several jobs may overlap, each in its own staging folder, so their futures are not kept: a
	// preparation still running at shut-down sees the stop flag after its current step and posts nothing.
	Async(EAsyncExecution::ThreadPool, [Task = MoveTemp(Task)]()
		{
			PrepareOffThread(Task);
		});
}

void FKolvexController::PrepareOffThread(const FKolvexPrepareTask& Task)
{
	if (Task.StopFlag.IsRaised())
	{
		return;
	}

	// Leftovers of an earlier attempt go first: extraction needs a folder that does not exist yet. They are not this
	// attempt's, so a folder holding a link stays, and the extraction then refuses it.
	const double T0 = FPlatformTime::Seconds();
	KolvexFileLinks::DeleteTreeUnlessLinked(Task.StageDir);
	if (Task.StopFlag.IsRaised())
	{
		return;
	}

	const FKolvexExtractResult Extract = FKolvexArchiveExtractor::Extract({ Task.FilePath }, Task.StageDir, Task.Size);
	const double T1 = FPlatformTime::Seconds();
	if (Task.StopFlag.IsRaised())
	{
		return;
	}

	const FWeakController WeakThis = Task.Controller;
	const FGuid Id = Task.Id;
	FKolvexPackageReport Report;
	if (Extract.Error == EKolvexExtractError::None)
	{
		AsyncTask(ENamedThreads::GameThread, [WeakThis, Id, Name = Task.Name]()
			{
				if (const TSharedPtr<FKolvexController, ESPMode::ThreadSafe> This = WeakThis.Pin())
				{
					This->SetCheckingPhase(Id, Name);
				}
			});
		// The engine's module manager is asked on the game thread afterwards, so modules are not checked here.
		Report = KolvexDetect::CheckPackage(Extract.Root, Task.ProjectDir, Task.Environment, Task.Plugins, false,
			Task.StopFlag);
	}
	const double T2 = FPlatformTime::Seconds();
	UE_LOG(LogKolvex, Display, TEXT("Prepared %s off-thread: extract=%.0fms prepare=%.0fms items=%d problems=%d"), *Task.Slug,
		(T1 - T0) * 1000.0, (T2 - T1) * 1000.0, Report.Plan.Items.Num(), Report.Plan.Problems.Num());
	if (Task.StopFlag.IsRaised())
	{
		return;
	}

	AsyncTask(ENamedThreads::GameThread, [WeakThis, Id, StageDir = Task.StageDir, Extract, Report = MoveTemp(Report)]()
		{
			if (const TSharedPtr<FKolvexController, ESPMode::ThreadSafe> This = WeakThis.Pin())
			{
				This->OnPackagePrepared(Id, StageDir, Extract, Report);
			}
		});
}

void FKolvexController::SetCheckingPhase(const FGuid& Id, const FString& Name)
{
	const FKolvexItemState* State = ItemStates.Find(Id);
	if (State && State->Phase == EKolvexInstallPhase::Extracting)
	{
		SetItemState(Id, FKolvexItemState{ EKolvexInstallPhase::Checking, Name, 0, 0 });
	}
}

void FKolvexController::OnPackagePrepared(const FGuid& Id, const FString& StageDir, const FKolvexExtractResult& Extract, FKolvexPackageReport Report)
{
	const FKolvexDownloadJob* Found = Downloads->FindJob(Id);
	if (!Found)
	{
		ClearItemState(Id);
		DeleteFolderInBackground(StageDir);
		Downloads->ReleaseStaging(Id);
		return;
	}
	// A copy: the hooks called below may change the download manager's table, which moves or frees its jobs.
	const FKolvexDownloadJob Job = *Found;
	const FString Slug = Job.Slug;
	const FString Name = KolvexControllerInstallPrivate::JobDisplayName(Job);

	if (Extract.Error != EKolvexExtractError::None)
	{
		ClearItemState(Id);
		DeleteFolderInBackground(StageDir);
		Downloads->ReleaseStaging(Id);
		const FString Code = GetExtractErrorCode(Extract);
		ReportInstallFailed(Slug, Code, KolvexText::ErrorText(Code));
		return;
	}

	Report.Dependencies.DropAvailableModules();

	if (Report.Plan.Problems.Num() > 0)
	{
		ClearItemState(Id);
		DeleteFolderInBackground(StageDir);
		Downloads->ReleaseStaging(Id);
		const FString Code = TEXT("install_problems");
		ReportInstallFailed(Slug, Code,
			KolvexInstallFailureNotice::MakeListNotice(KolvexText::ErrorText(Code), Report.Plan.Problems));
		return;
	}

	SetItemState(Id, FKolvexItemState{ EKolvexInstallPhase::ReadyToInstall, Name, 0, 0 });

	const FWeakController WeakThis = AsShared();
	// Only the first answer counts. A host that calls the completion again would queue the same staging folder a
	// second time, and that copy would fail for a package that did install; copies of the completion share the flag.
	const TSharedRef<bool, ESPMode::ThreadSafe> bAnswered = MakeShared<bool, ESPMode::ThreadSafe>(false);
	TFunction<void(const FKolvexInstallChoices&)> Done = [WeakThis, Id, StageDir, Report, bAnswered](const FKolvexInstallChoices& Choices)
	{
		if (*bAnswered)
		{
			UE_LOG(LogKolvex, Warning, TEXT("The install confirmation of %s was answered again; only the first answer counts"),
				*Report.Plan.PackageDir);
			return;
		}
		*bAnswered = true;
		if (const TSharedPtr<FKolvexController, ESPMode::ThreadSafe> This = WeakThis.Pin())
		{
			This->OnInstallChoice(Id, StageDir, Report, Choices);
		}
	};

	// The answer may come inside this call (a host that answers at once) or much later; either way nothing after it
	// may assume the item still waits for its confirmation.
	const TFunction<void(const FKolvexPackageReport&, const FKolvexDownloadJob&, TFunction<void(const FKolvexInstallChoices&)>)> Confirm = OnConfirmInstall;
	if (Confirm)
	{
		Confirm(Report, Job, MoveTemp(Done));
	}
	else
	{
		KolvexInstallDialog::Open(Report, FText::FromString(Name), MoveTemp(Done));
	}
}

void FKolvexController::OnInstallChoice(const FGuid& Id, const FString& StageDir, const FKolvexPackageReport& Report, const FKolvexInstallChoices& Choices)
{
	if (Choices.bCancelled)
	{
		// The job and its archive stay, so the user may install it again later; the page hears nothing.
		ClearItemState(Id);
		DeleteFolderInBackground(StageDir);
		Downloads->ReleaseStaging(Id);
		FKolvexInstallResult Cancelled;
		Cancelled.bCancelled = true;
		const TFunction<void(const FKolvexInstallResult&)> Finished = OnInstallFinished;
		if (Finished)
		{
			Finished(Cancelled);
		}
		return;
	}

	const FKolvexDownloadJob* Job = Downloads->FindJob(Id);
	FKolvexPendingInstall Pending;
	Pending.Id = Id;
	Pending.StageDir = StageDir;
	Pending.Job = Job ? *Job : FKolvexDownloadJob();
	Pending.Report = Report;
	Pending.Choices = Choices;
	const FString Name = KolvexControllerInstallPrivate::JobDisplayName(Pending.Job);
	PendingInstalls.Add(MoveTemp(Pending));

	SetItemState(Id, FKolvexItemState{ EKolvexInstallPhase::WaitingToInstall, Name, 0, 0 });
	RunNextInstall();
}

void FKolvexController::RunNextInstall()
{
	if (bInstallRunning || PendingInstalls.Num() == 0)
	{
		return;
	}
	FKolvexPendingInstall Pending = MoveTemp(PendingInstalls[0]);
	PendingInstalls.RemoveAt(0);
	bInstallRunning = true;

	const FString Name = KolvexControllerInstallPrivate::JobDisplayName(Pending.Job);
	const FWeakController WeakThis = AsShared();

	if (!KolvexControllerInstallPrivate::IsSourceMediaOnly(Pending.Report))
	{
		SetItemState(Pending.Id, FKolvexItemState{ EKolvexInstallPhase::Installing, Name, 0, 0 });

		// Copies of the callback share one last-post time; only the install worker calls it.
		const FGuid Id = Pending.Id;
		const TSharedRef<double, ESPMode::ThreadSafe> LastPostTime = MakeShared<double, ESPMode::ThreadSafe>(0.0);
		FKolvexInstallTask Task;
		Task.Controller = WeakThis;
		Task.StopFlag = StopFlag;
		Task.Pending = MoveTemp(Pending);
		Task.Engine = FEngineVersion::Current();
		Task.Progress = [WeakThis, Id, Name, LastPostTime](int32 Done, int32 Total)
		{
			ReportInstallProgress(WeakThis, Id, Name, LastPostTime, Done, Total);
		};
		// Posted in order with the progress: the end of a wait reaches the game thread before the first step.
		Task.LockWait = [WeakThis, Id, Name](bool bWaiting)
		{
			AsyncTask(ENamedThreads::GameThread, [WeakThis, Id, Name, bWaiting]()
				{
					if (const TSharedPtr<FKolvexController, ESPMode::ThreadSafe> This = WeakThis.Pin())
					{
						This->ApplyInstallLockWait(Id, Name, bWaiting);
					}
				});
		};
		Task.bKeepArchive = Config.bKeepArchives;
		Task.UserDataDir = Config.UserDataDir;
		CurrentInstall = FKolvexPoolTask::Start([Task = MoveTemp(Task)]()
			{
				InstallOffThread(Task);
			});
		return;
	}

	// The engine's asset import must run on the game thread; the slug names the import folder under /Game.
	SetItemState(Pending.Id, FKolvexItemState{ EKolvexInstallPhase::Importing, Name, 0, Pending.Report.Plan.SourceMedia.Num() });
	FKolvexImportCleanUpTask Task;
	Task.Controller = WeakThis;
	Task.StopFlag = StopFlag;
	// A failed import keeps the archive, so the user can try again.
	Task.Result = KolvexInstallDialog::MakeImportResult(
		KolvexInstall::ImportSourceMedia(Pending.Report.Plan.SourceMedia, Pending.Job.Slug));
	Task.bDeleteArchive = Task.Result.bOk && !Config.bKeepArchives && !Pending.Job.File.IsEmpty();
	Task.Pending = MoveTemp(Pending);
	CurrentInstall = FKolvexPoolTask::Start([Task = MoveTemp(Task)]()
		{
			CleanUpAfterImport(Task);
		});
}

void FKolvexController::InstallOffThread(FKolvexInstallTask Task)
{
	const double T0 = FPlatformTime::Seconds();
	FKolvexPendingInstall& Pending = Task.Pending;
	const FKolvexInstallOrigin Origin{ Pending.Job.Slug, Pending.Job.Version, KolvexControllerInstallPrivate::JobDisplayName(Pending.Job) };
	FKolvexInstallResult Result = KolvexInstallDialog::InstallWithChoices(Pending.Report, Pending.Choices, Origin,
		Task.Engine, Task.Progress, Task.StopFlag, Task.UserDataDir, Task.LockWait);
	const double T1 = FPlatformTime::Seconds();

	// After a shut-down the staging folder stays: nothing may be deleted while the editor is going away.
	if (!Task.StopFlag.IsRaised())
	{
		const FString& Archive = Pending.Job.File;
		KolvexControllerInstallPrivate::DeleteStageAndArchive(Pending.StageDir, Archive,
			Result.bOk && !Task.bKeepArchive && !Archive.IsEmpty());
	}
	const double T2 = FPlatformTime::Seconds();
	UE_LOG(LogKolvex, Display, TEXT("Installed %s off-thread: ok=%d files=%d copy=%.0fms cleanup=%.0fms"), *Pending.Job.Slug,
		Result.bOk ? 1 : 0, Result.Execute.Files.Num(), (T1 - T0) * 1000.0, (T2 - T1) * 1000.0);

	const FWeakController WeakThis = Task.Controller;
	AsyncTask(ENamedThreads::GameThread, [WeakThis, Pending = MoveTemp(Pending), Result = MoveTemp(Result), T2]()
		{
			if (const TSharedPtr<FKolvexController, ESPMode::ThreadSafe> This = WeakThis.Pin())
			{
				UE_LOG(LogKolvex, Display, TEXT("FinishInstall %s on GameThread: dispatchDelay=%.0fms"), *Pending.Job.Slug,
					(FPlatformTime::Seconds() - T2) * 1000.0);
				This->FinishInstall(Pending, Result);
			}
		});
}

void FKolvexController::ReportInstallProgress(const FWeakController& WeakThis, const FGuid& Id, const FString& Name,
	const TSharedRef<double, ESPMode::ThreadSafe>& LastPostTime, int32 Done, int32 Total)
{
	const double Now = FPlatformTime::Seconds();
	if (Done >= 1 && Done < Total && Now - *LastPostTime < KolvexControllerInstallPrivate::ProgressPostInterval)
	{
		return;
	}
	*LastPostTime = Now;
	AsyncTask(ENamedThreads::GameThread, [WeakThis, Id, Name, Done, Total]()
		{
			if (const TSharedPtr<FKolvexController, ESPMode::ThreadSafe> This = WeakThis.Pin())
			{
				This->ApplyInstallProgress(Id, Name, Done, Total);
			}
		});
}

void FKolvexController::ApplyInstallProgress(const FGuid& Id, const FString& Name, int32 Done, int32 Total)
{
	const FKolvexItemState* State = ItemStates.Find(Id);
	if (State && State->Phase == EKolvexInstallPhase::Installing)
	{
		SetItemState(Id, FKolvexItemState{ EKolvexInstallPhase::Installing, Name, Done, Total });
	}
}

void FKolvexController::ApplyInstallLockWait(const FGuid& Id, const FString& Name, bool bWaiting)
{
	// Only the install that is still running changes phase: a late post for a finished one finds no entry.
	const FKolvexItemState* State = ItemStates.Find(Id);
	const EKolvexInstallPhase From = bWaiting ? EKolvexInstallPhase::Installing : EKolvexInstallPhase::WaitingForOtherInstall;
	if (State && State->Phase == From)
	{
		SetItemState(Id, FKolvexItemState{ bWaiting ? EKolvexInstallPhase::WaitingForOtherInstall : EKolvexInstallPhase::Installing, Name, 0, 0 });
	}
}

void FKolvexController::CleanUpAfterImport(FKolvexImportCleanUpTask Task)
{
	if (!Task.StopFlag.IsRaised())
	{
		KolvexControllerInstallPrivate::DeleteStageAndArchive(Task.Pending.StageDir, Task.Pending.Job.File, Task.bDeleteArchive);
	}
	const FWeakController WeakThis = Task.Controller;
	AsyncTask(ENamedThreads::GameThread, [WeakThis, Pending = MoveTemp(Task.Pending), Result = MoveTemp(Task.Result)]()
		{
			if (const TSharedPtr<FKolvexController, ESPMode::ThreadSafe> This = WeakThis.Pin())
			{
				This->FinishInstall(Pending, Result);
			}
		});
}

void FKolvexController::FinishInstall(const FKolvexPendingInstall& Pending, const FKolvexInstallResult& Result)
{
	// The worker is done with the staging folder (deleted, or kept after a shut-down that ends this editor anyway).
	Downloads->ReleaseStaging(Pending.Id);
	FKolvexInstallResult Final = Result;
	if (Final.bOk)
	{
		if (!KolvexControllerInstallPrivate::IsSourceMediaOnly(Pending.Report))
		{
			const FKolvexEnablePlugins Enable = EnablePlugins;
			KolvexInstallDialog::EnablePluginsAfterInstall(Pending.Report, Pending.Choices, Enable, Final);
		}
		if (!Config.bKeepArchives)
		{
			Downloads->Remove(Pending.Id);
		}
	}

	ClearItemState(Pending.Id);
	bInstallRunning = false;

	if (Final.bOk)
	{
		const TSharedRef<FJsonObject> Data = MakeShared<FJsonObject>();
		Data->SetStringField(TEXT("slug"), Pending.Job.Slug);
		EmitPageEvent(TEXT("installed"), Data);
	}
	else if (!Final.bCancelled)
	{
		// The executor's reason is the only account of what went wrong (and of where a kept backup is): the user
		// reads it under the message, while the page still gets only the code.
		ReportInstallFailed(Pending.Job.Slug, Final.Code,
			KolvexInstallFailureNotice::MakeExecuteNotice(KolvexText::ErrorText(Final.Code), Final.Execute));
	}

	const TFunction<void(const FKolvexInstallResult&)> Finished = OnInstallFinished;
	if (Finished)
	{
		Finished(Final);
	}
	RunNextInstall();
}
