// The module's notifications and questions: job progress, toasts, the install result and the restart prompts.
#include "KolvexModule.h"

#include "Framework/Application/SlateApplication.h"
#include "Framework/Notifications/NotificationManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/MessageDialog.h"
#include "Install/KolvexInstallRecovery.h"
#include "Install/KolvexInstallRecoveryNotice.h"
#include "Common/KolvexText.h"
#include "UI/KolvexInstallChoices.h"
#include "UI/KolvexInstallQueue.h"
#include "UnrealEdMisc.h"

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
	case EKolvexInstallPhase::WaitingForOtherInstall:
		return KolvexText::WaitingForOtherInstall(State.Name);
	default:
		// None and ReadyToInstall show nothing: the install dialog or the result speaks for the job then.
		return FText::GetEmpty();
	}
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

void FKolvexModule::ShowInstallRecovery(const FKolvexInstallRecovery& Recovery)
{
	// One notification however many journals there were; what needs the user (a kept backup) shows as a failure.
	const FKolvexRecoveryNotice Notice = KolvexInstall::MakeRecoveryNotice(Recovery);
	if (Notice.Lines.Num() > 0)
	{
		ShowToast(FText::AsCultureInvariant(FString::Join(Notice.Lines, TEXT("\n"))), Notice.bNeedsAttention ? SNotificationItem::CS_Fail : SNotificationItem::CS_Success);
	}
}

void FKolvexModule::HandleMainFrameCreated(TSharedPtr<SWindow> RootWindow, bool bIsNewProjectWindow)
{
	if (!PendingRecovery.IsSet())
	{
		return;
	}
	const FKolvexInstallRecovery Recovery = MoveTemp(PendingRecovery.GetValue());
	PendingRecovery.Reset();
	ShowInstallRecovery(Recovery);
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
