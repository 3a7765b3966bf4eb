// The downloads panel under the store page: a row per download with its speed, phase and buttons.

#include "UI/KolvexDownloadsPanel.h"

#include "EditorStyleSet.h"
#include "Download/KolvexDownloadManager.h"
#include "Common/KolvexText.h"
#include "UI/KolvexController.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Notifications/SProgressBar.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/STableRow.h"

// Slate's declarative layout (SNew chains, their arguments and slots) reads best as laid out by hand, which a
// formatter cannot keep; the file is left out of the format check.
// clang-format off

namespace KolvexDownloadsPanelDetail
{
	/** The refresh period of the list, in seconds. */
	constexpr float RefreshPeriod = 0.5f;

	/** The shortest window a speed is measured over: one range may arrive between two refreshes. */
	constexpr double SpeedWindowSeconds = 2.0;

	constexpr double BytesPerMebibyte = 1048576.0;

	/** The job belongs to the signed-in account: ids equal ignoring case, two empty ids counting as equal. */
	bool IsOwnJob(const FKolvexDownloadJob& Job, const FString& AccountId)
	{
		return Job.AccountId.Equals(AccountId, ESearchCase::IgnoreCase);
	}

	/** The progress bar's fraction, or none for the marquee of a phase whose length is unknown. */
	TOptional<float> GetRowFraction(const SKolvexDownloadsPanel::FRow& Row)
	{
		switch (Row.Item.Phase)
		{
		case EKolvexInstallPhase::None:
			return Row.Job.Size >= 1 ? static_cast<float>(static_cast<double>(Row.Job.Received) / static_cast<double>(Row.Job.Size)) : 0.0f;
		case EKolvexInstallPhase::ReadyToInstall:
			return 1.0f;
		case EKolvexInstallPhase::Installing:
			if (Row.Item.Total >= 1)
			{
				return FMath::Clamp(static_cast<float>(Row.Item.Done) / static_cast<float>(Row.Item.Total), 0.0f, 1.0f);
			}
			return TOptional<float>();
		default:
			return TOptional<float>();
		}
	}

	/** The measured speed: one decimal in MB/s from 1 MiB/s up, whole KB/s below; the same in both languages. */
	FText GetSpeedText(double BytesPerSecond)
	{
		if (BytesPerSecond >= BytesPerMebibyte)
		{
			return FText::AsCultureInvariant(FString::Printf(TEXT("%.1f MB/s"), BytesPerSecond / BytesPerMebibyte));
		}
		return FText::AsCultureInvariant(FString::Printf(TEXT("%.0f KB/s"), BytesPerSecond / 1024.0));
	}

	/** The status column: the download's own state before its install phase begins, the phase afterwards. */
	FText GetRowStatusText(const SKolvexDownloadsPanel::FRow& Row)
	{
		if (Row.Item.Phase != EKolvexInstallPhase::None)
		{
			return GetInstallPhaseLabel(Row.Item, KolvexText::IsChinese());
		}
		switch (Row.Job.State)
		{
		case EKolvexDownloadState::Queued:
			return KolvexText::Get(TEXT("Waiting"), TEXT("排队中"));
		case EKolvexDownloadState::Downloading:
			return GetSpeedText(Row.BytesPerSecond);
		case EKolvexDownloadState::Paused:
			// A job paused by repeated network failures says why, so the user knows Continue is worth a try.
			return Row.Job.Error.IsEmpty() ? KolvexText::Get(TEXT("Paused"), TEXT("已暂停")) : KolvexText::ErrorText(Row.Job.Error);
		case EKolvexDownloadState::Completed:
			return KolvexText::Get(TEXT("Downloaded"), TEXT("已下载"));
		case EKolvexDownloadState::Failed:
			return KolvexText::ErrorText(Row.Job.Error);
		default:
			return FText::GetEmpty();
		}
	}

	EVisibility VisibleWhen(bool bVisible)
	{
		return bVisible ? EVisibility::Visible : EVisibility::Collapsed;
	}

	bool CanPause(EKolvexDownloadState State)
	{
		return State == EKolvexDownloadState::Queued || State == EKolvexDownloadState::Downloading;
	}

	bool CanResume(EKolvexDownloadState State)
	{
		return State == EKolvexDownloadState::Paused || State == EKolvexDownloadState::Failed;
	}

	bool CanCancel(EKolvexDownloadState State)
	{
		return CanPause(State) || CanResume(State);
	}

	/**
	 * One of a row's buttons: shown while its action applies to the row's job as the row holds it now, collapsed
	 * otherwise, and calling the action on that job.
	 */
	TSharedRef<SWidget> MakeRowButton(const TCHAR* English, const TCHAR* Chinese, const TSharedRef<SKolvexDownloadsPanel::FRow>& Row,
		bool (*AppliesTo)(EKolvexDownloadState), const SKolvexDownloadsPanel::FWeakController& WeakController,
		void (FKolvexDownloadManager::*Action)(const FGuid&))
	{
		return SNew(SButton)
			.Text_Lambda([English, Chinese]() { return KolvexText::Get(English, Chinese); })
			.Visibility_Lambda([Row, AppliesTo]() { return VisibleWhen(AppliesTo(Row->Job.State)); })
			.OnClicked(FOnClicked::CreateStatic(&SKolvexDownloadsPanel::OnRowActionClicked, WeakController, Row->Job.Id, Action));
	}
}

FKolvexSpeedSample SampleDownloadSpeed(const FKolvexSpeedSample& Sample, double Now, int64 Bytes)
{
	FKolvexSpeedSample Next;
	Next.Time = Now;
	Next.Bytes = Bytes;
	if (Sample.Time < 0.0)
	{
		return Next;
	}
	const double Elapsed = Now - Sample.Time;
	if (Elapsed < KolvexDownloadsPanelDetail::SpeedWindowSeconds)
	{
		return Sample;
	}
	const double Speed = static_cast<double>(Bytes - Sample.Bytes) / Elapsed;
	Next.BytesPerSecond = Speed > 0.0 ? Speed : 0.0;
	return Next;
}

FText GetInstallPhaseLabel(const FKolvexItemState& Item, bool bChinese)
{
	switch (Item.Phase)
	{
	case EKolvexInstallPhase::Extracting:
		return KolvexText::Choose(TEXT("Extracting..."), TEXT("解压中…"), bChinese);
	case EKolvexInstallPhase::Checking:
		return KolvexText::Choose(TEXT("Checking..."), TEXT("检查资产…"), bChinese);
	case EKolvexInstallPhase::ReadyToInstall:
		return KolvexText::Choose(TEXT("Ready to install"), TEXT("等待确认"), bChinese);
	case EKolvexInstallPhase::WaitingToInstall:
		return KolvexText::Choose(TEXT("Waiting to install"), TEXT("排队安装中"), bChinese);
	case EKolvexInstallPhase::Installing:
		if (Item.Total < 1)
		{
			return KolvexText::Choose(TEXT("Installing..."), TEXT("正在安装…"), bChinese);
		}
		return FText::Format(FTextFormat(KolvexText::Choose(TEXT("Installing ({0}/{1})"), TEXT("正在安装 ({0}/{1})"), bChinese)), Item.Done, Item.Total);
	case EKolvexInstallPhase::Importing:
		return KolvexText::Choose(TEXT("Importing..."), TEXT("正在导入…"), bChinese);
	case EKolvexInstallPhase::WaitingForOtherInstall:
		return KolvexText::Choose(TEXT("Waiting for another install into this project"), TEXT("等待本工程的另一项安装结束"), bChinese);
	default:
		return FText::GetEmpty();
	}
}

FText GetLimitedSpeedLabel(bool bChinese)
{
	return KolvexText::Choose(TEXT("Limited speed"), TEXT("受限下载"), bChinese);
}

void SKolvexDownloadsPanel::Construct(const FArguments& InArgs)
{
	Controller = InArgs._Controller;

	ChildSlot
	[
		SAssignNew(ListView, SListView<FRowPtr>)
		.ListItemsSource(&Rows)
		.SelectionMode(ESelectionMode::None)
		.OnGenerateRow(this, &SKolvexDownloadsPanel::OnGenerateRow)
	];

	RegisterActiveTimer(KolvexDownloadsPanelDetail::RefreshPeriod, FWidgetActiveTimerDelegate::CreateSP(this, &SKolvexDownloadsPanel::RefreshRows));
}

EActiveTimerReturnType SKolvexDownloadsPanel::RefreshRows(double CurrentTime, float DeltaTime)
{
	const FControllerPtr Pinned = Controller.Pin();
	if (!Pinned.IsValid())
	{
		return EActiveTimerReturnType::Stop;
	}

	// A job keeps its row object across refreshes, so the list keeps the row's widgets (an open tooltip, a button
	// being pressed) and they show the fields written here.
	TMap<FGuid, FRowPtr> Previous;
	for (const FRowPtr& Row : Rows)
	{
		Previous.Add(Row->Job.Id, Row);
	}
	Rows.Reset();
	const TArray<FKolvexDownloadJob> Jobs = Pinned->Downloads.IsValid() ? Pinned->Downloads->Snapshot() : TArray<FKolvexDownloadJob>();
	for (const FKolvexDownloadJob& Job : Jobs)
	{
		if (!KolvexDownloadsPanelDetail::IsOwnJob(Job, Pinned->AccountId) && Job.DeviceId.IsEmpty())
		{
			continue;
		}
		if (Job.State == EKolvexDownloadState::Cancelled)
		{
			continue;
		}

		FRowPtr Row = Previous.FindRef(Job.Id);
		if (!Row.IsValid())
		{
			Row = MakeShared<FRow>();
		}
		Row->Job = Job;
		Row->Item = Pinned->GetItemState(Job.Id);
		FKolvexSpeedSample& Sample = Samples.FindOrAdd(Job.Id);
		Sample = SampleDownloadSpeed(Sample, CurrentTime, Job.Received);
		Row->BytesPerSecond = Sample.BytesPerSecond;
		Row->bLimited = Job.IsLimited(Pinned->bMember);
		Rows.Add(Row);
	}

	if (ListView.IsValid())
	{
		ListView->RequestListRefresh();
	}
	return EActiveTimerReturnType::Continue;
}

TSharedRef<ITableRow> SKolvexDownloadsPanel::OnGenerateRow(FRowPtr Item, const TSharedRef<STableViewBase>& OwnerTable)
{
	using namespace KolvexDownloadsPanelDetail;

	// The list makes a row's widgets once for its job; every refresh rewrites the row, so each widget reads it when drawn.
	const TSharedRef<FRow> Row = Item.IsValid() ? Item.ToSharedRef() : MakeShared<FRow>();
	const FWeakController WeakController = Controller;

	return SNew(STableRow<FRowPtr>, OwnerTable)
		.Padding(FMargin(4.0f, 2.0f, 4.0f, 2.0f))
		[
			SNew(SHorizontalBox)

			+ SHorizontalBox::Slot()
			.FillWidth(0.35f)
			.VAlign(VAlign_Center)
			[
				SNew(SVerticalBox)

				+ SVerticalBox::Slot()
				.AutoHeight()
				[
					SNew(STextBlock)
					.Text_Lambda([Row]() { return FText::AsCultureInvariant(Row->Job.Title.IsEmpty() ? Row->Job.Slug : Row->Job.Title); })
				]

				+ SVerticalBox::Slot()
				.AutoHeight()
				[
					SNew(STextBlock)
					.Text_Lambda([]() { return GetLimitedSpeedLabel(KolvexText::IsChinese()); })
					.Font(FEditorStyle::GetFontStyle(TEXT("SmallFont")))
					.ColorAndOpacity(FSlateColor::UseSubduedForeground())
					.ToolTipText_Lambda([]()
					{
						return KolvexText::Get(
							TEXT("Free downloads run at a limited speed. Add your own cloud accelerator key for full speed."),
							TEXT("免费下载会限速，配置你自己的云加速密钥即可高速下载。"));
					})
					.Visibility_Lambda([Row]() { return VisibleWhen(Row->bLimited); })
				]
			]

			+ SHorizontalBox::Slot()
			.FillWidth(0.3f)
			.VAlign(VAlign_Center)
			.Padding(8.0f, 0.0f)
			[
				SNew(SProgressBar)
				.Percent_Lambda([Row]() { return GetRowFraction(*Row); })
			]

			+ SHorizontalBox::Slot()
			.FillWidth(0.2f)
			.VAlign(VAlign_Center)
			[
				SNew(STextBlock)
				.Text_Lambda([Row]() { return GetRowStatusText(*Row); })
			]

			+ SHorizontalBox::Slot()
			.AutoWidth()
			[
				MakeRowButton(TEXT("Pause"), TEXT("暂停"), Row, &CanPause, WeakController, &FKolvexDownloadManager::Pause)
			]

			+ SHorizontalBox::Slot()
			.AutoWidth()
			[
				MakeRowButton(TEXT("Continue"), TEXT("继续"), Row, &CanResume, WeakController, &FKolvexDownloadManager::Resume)
			]

			+ SHorizontalBox::Slot()
			.AutoWidth()
			[
				MakeRowButton(TEXT("Cancel"), TEXT("取消"), Row, &CanCancel, WeakController, &FKolvexDownloadManager::Cancel)
			]
		];
}

FReply SKolvexDownloadsPanel::OnRowActionClicked(FWeakController WeakController, FGuid JobId, void (FKolvexDownloadManager::*Action)(const FGuid&))
{
	const FControllerPtr Pinned = WeakController.Pin();
	if (Pinned.IsValid() && Pinned->Downloads.IsValid())
	{
		(Pinned->Downloads.Get()->*Action)(JobId);
	}
	return FReply::Handled();
}
// clang-format on
