// The store tab: the store page in the embedded browser, the update notice, the status row and the downloads panel.

#include "UI/KolvexTab.h"

#include "EditorStyleSet.h"
#include "Framework/Notifications/NotificationManager.h"
#include "GenericPlatform/GenericPlatformHttp.h"
#include "IWebBrowserWindow.h"
#include "KolvexLog.h"
#include "Service/KolvexPlatform.h"
#include "Common/KolvexText.h"
#include "Misc/EngineVersion.h"
#include "Misc/MessageDialog.h"
#include "SWebBrowser.h"
#include "Styling/CoreStyle.h"
#include "UI/KolvexBridge.h"
#include "UI/KolvexBridgeRules.h"
#include "UI/KolvexDownloadsPanel.h"
#include "UI/KolvexReportDialog.h"
#include "UObject/UObjectGlobals.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SExpandableArea.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "Widgets/Notifications/SProgressBar.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SOverlay.h"
#include "Widgets/Text/STextBlock.h"

// Slate's declarative layout (SNew chains, their arguments and slots) reads best as laid out by hand, which a
// formatter cannot keep; the file is left out of the format check.
// clang-format off

namespace KolvexTabPrivate
{
	typedef TSharedPtr<FKolvexController, ESPMode::ThreadSafe> FControllerPtr;

	/**
	 * Which tab set each live controller's page-event hook, by the tab's mark. The controller's hook is a plain
	 * callable that cannot be asked who set it, and a tab closed after a newer tab took the hook must leave the newer
	 * page's hook alone. Game thread only.
	 */
	TMap<const FKolvexController*, uint64>& GetPageEventOwners()
	{
		static TMap<const FKolvexController*, uint64> Owners;
		return Owners;
	}

	/** A mark no other tab of this editor run has had. */
	uint64 MakeTabPageEventMark()
	{
		static uint64 LastMark = 0;
		return ++LastMark;
	}

	bool IsUpdateDue(const FKolvexController& Controller)
	{
		return Controller.UpdateState == EKolvexUpdateState::Available || Controller.UpdateState == EKolvexUpdateState::Required;
	}

	/** The chosen language's text with "{0}" replaced by Value as it stands. */
	FText FormatTabText(const TCHAR* English, const TCHAR* Chinese, const FString& Value)
	{
		return FText::Format(KolvexText::Get(English, Chinese), FText::AsCultureInvariant(Value));
	}
}

void SKolvexTab::Construct(const FArguments& InArgs)
{
	using namespace KolvexTabPrivate;

	Controller = InArgs._Controller;
	const FControllerPtr PinnedController = InArgs._Controller;

	Bridge.Reset(NewObject<UKolvexBridge>(GetTransientPackage()));
	Bridge->Controller = Controller;

	// The browser may be held elsewhere for a moment longer than the tab: its handlers hold the tab weakly.
	const TWeakPtr<SKolvexTab> WeakTab = SharedThis(this);
	SAssignNew(Browser, SWebBrowser)
		.InitialURL(GetPortalUrl())
		.ShowControls(false)
		.ShowAddressBar(false)
		.SupportsTransparency(false)
		.OnLoadCompleted_Lambda([WeakTab]()
		{
			if (const TSharedPtr<SKolvexTab> Tab = WeakTab.Pin())
			{
				Tab->bPageFailed = false;
			}
		})
		.OnLoadError_Lambda([WeakTab]()
		{
			if (const TSharedPtr<SKolvexTab> Tab = WeakTab.Pin())
			{
				Tab->bPageFailed = true;
			}
		})
		.OnBeforeNavigation(this, &SKolvexTab::OnBeforeNavigation)
		.OnBeforePopup(this, &SKolvexTab::OnBeforePopup);
	Browser->BindUObject(TEXT("kolvex"), Bridge.Get(), true);

	if (PinnedController.IsValid())
	{
		PinnedController->CheckForUpdates(false);

		// Events go to whichever page this tab shows, and stop once the tab is gone.
		PinnedController->OnPageEvent = [WeakTab](const FString& Name, const FString& Json)
		{
			if (const TSharedPtr<SKolvexTab> Tab = WeakTab.Pin())
			{
				Tab->DispatchPageEvent(Name, Json);
			}
		};
		PageEventOwner = MakeTabPageEventMark();
		GetPageEventOwners().Add(PinnedController.Get(), PageEventOwner);
	}

	ChildSlot
	[
		BuildRows(PinnedController)
	];
}

SKolvexTab::~SKolvexTab()
{
	using namespace KolvexTabPrivate;

	TMap<const FKolvexController*, uint64>& Owners = GetPageEventOwners();
	if (const FControllerPtr PinnedController = Controller.Pin())
	{
		const uint64* Owner = Owners.Find(PinnedController.Get());
		if (PageEventOwner != 0 && Owner != nullptr && *Owner == PageEventOwner)
		{
			PinnedController->OnPageEvent = TFunction<void(const FString&, const FString&)>();
		}
	}
	// Also forgets a mark on a controller that went before the tab.
	for (TMap<const FKolvexController*, uint64>::TIterator It = Owners.CreateIterator(); It; ++It)
	{
		if (It.Value() == PageEventOwner)
		{
			It.RemoveCurrent();
		}
	}
}

TSharedRef<SWidget> SKolvexTab::BuildRows(const FControllerPtr& PinnedController)
{
	return SNew(SVerticalBox)
		+ SVerticalBox::Slot()
		.AutoHeight()
		[
			MakeTopBarRow()
		]
		+ SVerticalBox::Slot()
		.AutoHeight()
		[
			MakeUpdateNoticeRow()
		]
		+ SVerticalBox::Slot()
		.AutoHeight()
		[
			MakeStatusRow()
		]
		+ SVerticalBox::Slot()
		.FillHeight(1.0f)
		[
			MakePageRow()
		]
		+ SVerticalBox::Slot()
		.AutoHeight()
		[
			MakeDownloadsRow(PinnedController)
		];
}

TSharedRef<SWidget> SKolvexTab::MakeTopBarRow()
{
	return SNew(SBorder)
		.BorderImage(FEditorStyle::GetBrush(TEXT("ToolPanel.GroupBorder")))
		.Padding(FMargin(8.0f, 4.0f))
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot()
			.FillWidth(1.0f)
			[
				SNullWidget::NullWidget
			]
			+ SHorizontalBox::Slot()
			.AutoWidth()
			.Padding(0.0f, 0.0f, 6.0f, 0.0f)
			[
				SNew(SOverlay)
				+ SOverlay::Slot()
				[
					SNew(SButton)
					.Text(this, &SKolvexTab::GetCheckButtonText)
					.ToolTipText(this, &SKolvexTab::GetCheckButtonToolTip)
					.IsEnabled(this, &SKolvexTab::IsUpdateIdle)
					.OnClicked(this, &SKolvexTab::OnCheckForUpdatesClicked)
				]
				+ SOverlay::Slot()
				.HAlign(HAlign_Right)
				.VAlign(VAlign_Top)
				.Padding(0.0f, 2.0f, 3.0f, 0.0f)
				[
					MakeUpdateDot(Controller)
				]
			]
			+ SHorizontalBox::Slot()
			.AutoWidth()
			[
				SNew(SButton)
				.Text(KolvexText::Get(TEXT("Report a problem"), TEXT("报告问题")))
				.ToolTipText(KolvexText::Get(TEXT("Tell us what went wrong; we read every report."), TEXT("告诉我们遇到的问题，每条反馈我们都会看。")))
				.OnClicked(this, &SKolvexTab::OnReportClicked)
			]
		];
}

TSharedRef<SWidget> SKolvexTab::MakeUpdateNoticeRow()
{
	return SNew(SBorder)
		.BorderImage(FEditorStyle::GetBrush(TEXT("ToolPanel.GroupBorder")))
		.Padding(FMargin(8.0f))
		.Visibility(this, &SKolvexTab::GetUpdateNoticeVisibility)
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot()
			.FillWidth(1.0f)
			.VAlign(VAlign_Center)
			[
				SNew(STextBlock)
				.AutoWrapText(true)
				.Text(this, &SKolvexTab::GetUpdateNoticeText)
			]
			+ SHorizontalBox::Slot()
			.AutoWidth()
			[
				SNew(SButton)
				.Text(this, &SKolvexTab::GetUpdateButtonText)
				.Visibility(this, &SKolvexTab::GetUpdateButtonVisibility)
				.IsEnabled(this, &SKolvexTab::IsUpdateIdle)
				.OnClicked(this, &SKolvexTab::OnUpdateClicked)
			]
		];
}

TSharedRef<SWidget> SKolvexTab::MakeStatusRow()
{
	return SNew(SBorder)
		.BorderImage(FEditorStyle::GetBrush(TEXT("ToolPanel.GroupBorder")))
		.Padding(FMargin(10.0f, 6.0f))
		.Visibility(this, &SKolvexTab::GetStatusRowVisibility)
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot()
			.FillWidth(1.0f)
			.VAlign(VAlign_Center)
			.Padding(0.0f, 0.0f, 12.0f, 0.0f)
			[
				SNew(STextBlock)
				.AutoWrapText(true)
				.Text(this, &SKolvexTab::GetStatusText)
			]
			+ SHorizontalBox::Slot()
			.AutoWidth()
			.VAlign(VAlign_Center)
			[
				SNew(SBox)
				.WidthOverride(180.0f)
				[
					SNew(SProgressBar)
					.Percent(this, &SKolvexTab::GetStatusPercent)
				]
			]
		];
}

TSharedRef<SWidget> SKolvexTab::MakePageRow()
{
	return SNew(SOverlay)
		+ SOverlay::Slot()
		[
			Browser.ToSharedRef()
		]
		+ SOverlay::Slot()
		.HAlign(HAlign_Center)
		.VAlign(VAlign_Center)
		[
			SNew(SBorder)
			.BorderImage(FEditorStyle::GetBrush(TEXT("ToolPanel.GroupBorder")))
			.Padding(FMargin(24.0f))
			.Visibility(this, &SKolvexTab::GetPageErrorVisibility)
			[
				SNew(SVerticalBox)
				+ SVerticalBox::Slot()
				[
					SNew(STextBlock)
					.Text(KolvexText::Get(TEXT("The BRINMAR page could not be loaded. Downloads below keep working."), TEXT("无法加载 BRINMAR 页面，下方的下载不受影响。")))
				]
				+ SVerticalBox::Slot()
				.AutoHeight()
				.HAlign(HAlign_Center)
				.Padding(0.0f, 12.0f, 0.0f, 0.0f)
				[
					SNew(SButton)
					.Text(KolvexText::Get(TEXT("Retry"), TEXT("重试")))
					.OnClicked(this, &SKolvexTab::OnRetryClicked)
				]
			]
		];
}

TSharedRef<SWidget> SKolvexTab::MakeDownloadsRow(const FControllerPtr& PinnedController)
{
	return SNew(SExpandableArea)
		.AreaTitle(KolvexText::Get(TEXT("Downloads"), TEXT("下载")))
		.InitiallyCollapsed(false)
		.BodyContent()
		[
			SNew(SBox)
			.MaxDesiredHeight(220.0f)
			[
				SNew(SKolvexDownloadsPanel)
				.Controller(PinnedController)
			]
		];
}

FText SKolvexTab::GetCheckButtonText() const
{
	const KolvexTabPrivate::FControllerPtr PinnedController = Controller.Pin();
	return PinnedController.IsValid() && PinnedController->bUpdateInFlight
		? KolvexText::Get(TEXT("Updating..."), TEXT("正在更新…"))
		: KolvexText::Get(TEXT("Check for updates"), TEXT("检查更新"));
}

FText SKolvexTab::GetCheckButtonToolTip() const
{
	const KolvexTabPrivate::FControllerPtr PinnedController = Controller.Pin();
	if (PinnedController.IsValid() && KolvexTabPrivate::IsUpdateDue(*PinnedController) && !PinnedController->LatestVersion.IsEmpty())
	{
		return KolvexTabPrivate::FormatTabText(TEXT("Kolvex {0} is available. Click to update."), TEXT("发现 Kolvex 新版本 {0}，点击更新。"),
			PinnedController->LatestVersion);
	}
	return KolvexText::Get(TEXT("Check whether a newer version of Kolvex is available."), TEXT("检查是否有新版本的 Kolvex 插件。"));
}

bool SKolvexTab::IsUpdateIdle() const
{
	const KolvexTabPrivate::FControllerPtr PinnedController = Controller.Pin();
	return PinnedController.IsValid() && !PinnedController->bUpdateInFlight;
}

EVisibility SKolvexTab::GetUpdateNoticeVisibility() const
{
	const KolvexTabPrivate::FControllerPtr PinnedController = Controller.Pin();
	return PinnedController.IsValid() && !PinnedController->UpdateMessage.IsEmpty() ? EVisibility::Visible : EVisibility::Collapsed;
}

FText SKolvexTab::GetUpdateNoticeText() const
{
	const KolvexTabPrivate::FControllerPtr PinnedController = Controller.Pin();
	return PinnedController.IsValid() ? PinnedController->UpdateMessage : FText::GetEmpty();
}

FText SKolvexTab::GetUpdateButtonText() const
{
	const KolvexTabPrivate::FControllerPtr PinnedController = Controller.Pin();
	if (PinnedController.IsValid() && PinnedController->bUpdateInFlight)
	{
		return KolvexText::Get(TEXT("Updating..."), TEXT("正在更新…"));
	}
	if (PinnedController.IsValid() && PinnedController->CanInstallUpdate())
	{
		return KolvexText::Get(TEXT("Update now"), TEXT("立即更新"));
	}
	return KolvexText::Get(TEXT("Download"), TEXT("下载新版"));
}

EVisibility SKolvexTab::GetUpdateButtonVisibility() const
{
	const KolvexTabPrivate::FControllerPtr PinnedController = Controller.Pin();
	return PinnedController.IsValid() && (PinnedController->CanInstallUpdate() || !PinnedController->UpdatePageUrl.IsEmpty())
		? EVisibility::Visible
		: EVisibility::Collapsed;
}

EVisibility SKolvexTab::GetStatusRowVisibility() const
{
	const KolvexTabPrivate::FControllerPtr PinnedController = Controller.Pin();
	return PinnedController.IsValid() && PinnedController->GetCurrentItemState().Phase != EKolvexInstallPhase::None
		? EVisibility::Visible
		: EVisibility::Collapsed;
}

EVisibility SKolvexTab::GetPageErrorVisibility() const
{
	return bPageFailed ? EVisibility::Visible : EVisibility::Collapsed;
}

FString SKolvexTab::GetPortalUrl() const
{
	const KolvexTabPrivate::FControllerPtr PinnedController = Controller.Pin();
	if (!PinnedController.IsValid())
	{
		return TEXT("about:blank");
	}

	const FString& PortalBaseUrl = PinnedController->Config.PortalBaseUrl;
	const FEngineVersion& Engine = FEngineVersion::Current();
	return PortalBaseUrl
		+ (PortalBaseUrl.Contains(TEXT("?")) ? TEXT("&") : TEXT("?"))
		+ TEXT("lang=") + (KolvexText::IsChinese() ? TEXT("zh") : TEXT("en"))
		+ FString::Printf(TEXT("&engine=%d.%d&plugin="), static_cast<int32>(Engine.GetMajor()), static_cast<int32>(Engine.GetMinor()))
		+ FGenericPlatformHttp::UrlEncode(PinnedController->Config.PluginVersion);
}

bool SKolvexTab::OnBeforeNavigation(const FString& Url, const FWebNavigationRequest& Request)
{
	const KolvexTabPrivate::FControllerPtr PinnedController = Controller.Pin();
	if (PinnedController.IsValid() && KolvexBridgeRules::IsAllowedInPageUrl(Url, PinnedController->Config.PortalBaseUrl))
	{
		return false;
	}
	// The page leaves the store's origin: the link opens outside and the store page stays. A frame inside the page
	// gets nothing, so an embedded advert cannot open windows.
	if (Request.bIsMainFrame)
	{
		OpenInSystemBrowser(Url);
	}
	return true;
}

bool SKolvexTab::OnBeforePopup(FString Url, FString Frame)
{
	OpenInSystemBrowser(Url);
	return true;
}

void SKolvexTab::OpenInSystemBrowser(const FString& Url) const
{
	// Other schemes (javascript:, file:, custom protocol handlers) would run something on this machine.
	if (Url.StartsWith(TEXT("https://"), ESearchCase::IgnoreCase) || Url.StartsWith(TEXT("http://"), ESearchCase::IgnoreCase))
	{
		// The page chose the address, and the system browser would read a blank or quote in it as more arguments.
		if (!KolvexPlatform::LaunchUrl(Url))
		{
			UE_LOG(LogKolvex, Warning, TEXT("The store page asked to open an address with blanks, quotes or control characters; it was not opened."));
		}
	}
}

void SKolvexTab::DispatchPageEvent(const FString& Name, const FString& Json)
{
	// Both go in as they come: the name is one of the controller's fixed event names and the data the condensed JSON
	// writer's output, whose string escaping keeps the script's own quotes intact.
	if (Browser.IsValid())
	{
		Browser->ExecuteJavascript(FString::Printf(TEXT("window.dispatchEvent(new CustomEvent('kolvex',{detail:{type:'%s',data:%s}}));"), *Name, *Json));
	}
}

void SKolvexTab::ShowToast(const FText& Message) const
{
	FNotificationInfo Info(Message);
	Info.ExpireDuration = 5.0f;
	FSlateNotificationManager::Get().AddNotification(Info);
}

void SKolvexTab::OnUpdateCheckFinished(EKolvexUpdateState State)
{
	using namespace KolvexTabPrivate;

	const FControllerPtr PinnedController = Controller.Pin();
	if (!PinnedController.IsValid())
	{
		return;
	}

	switch (State)
	{
	case EKolvexUpdateState::Unknown:
		ShowToast(KolvexText::Get(TEXT("Could not reach BRINMAR to check for updates. Try again later."), TEXT("无法连接 BRINMAR 检查更新，请稍后再试。")));
		break;
	case EKolvexUpdateState::UpToDate:
		ShowToast(FormatTabText(TEXT("Kolvex is up to date ({0})."), TEXT("Kolvex 已是最新版本（{0}）。"), PinnedController->Config.PluginVersion));
		break;
	case EKolvexUpdateState::Available:
	case EKolvexUpdateState::Required:
	{
		const FText Question = PinnedController->CanInstallUpdate()
			? FormatTabText(TEXT("Kolvex {0} is available. Update now? (Your downloads continue after the editor restarts.)"),
				TEXT("发现 Kolvex 新版本 {0}，现在更新吗？（重启编辑器后下载会继续。）"), PinnedController->LatestVersion)
			: FormatTabText(TEXT("Kolvex {0} is available. Open the download page?"), TEXT("发现 Kolvex 新版本 {0}，打开下载页面吗？"),
				PinnedController->LatestVersion);
		if (FMessageDialog::Open(EAppMsgType::YesNo, Question) == EAppReturnType::Yes)
		{
			// InstallUpdate opens the download page itself when nothing can be installed.
			PinnedController->InstallUpdate();
		}
		break;
	}
	}
}

FReply SKolvexTab::OnCheckForUpdatesClicked()
{
	if (const KolvexTabPrivate::FControllerPtr PinnedController = Controller.Pin())
	{
		// The answer may come after the tab was closed: it then finds no tab and is dropped.
		const TWeakPtr<SKolvexTab> WeakTab = SharedThis(this);
		PinnedController->CheckForUpdates(true, [WeakTab](EKolvexUpdateState State)
		{
			if (const TSharedPtr<SKolvexTab> Tab = WeakTab.Pin())
			{
				Tab->OnUpdateCheckFinished(State);
			}
		});
	}
	return FReply::Handled();
}

FReply SKolvexTab::OnReportClicked()
{
	if (const KolvexTabPrivate::FControllerPtr PinnedController = Controller.Pin())
	{
		KolvexReportDialog::Open(PinnedController.ToSharedRef());
	}
	return FReply::Handled();
}

FReply SKolvexTab::OnUpdateClicked()
{
	if (const KolvexTabPrivate::FControllerPtr PinnedController = Controller.Pin())
	{
		PinnedController->InstallUpdate();
	}
	return FReply::Handled();
}

FReply SKolvexTab::OnRetryClicked()
{
	// The error box goes at once; the address is made afresh so a changed language takes effect.
	bPageFailed = false;
	if (Browser.IsValid())
	{
		Browser->LoadURL(GetPortalUrl());
	}
	return FReply::Handled();
}

FText SKolvexTab::GetStatusText() const
{
	const KolvexTabPrivate::FControllerPtr PinnedController = Controller.Pin();
	return PinnedController.IsValid() ? MakeItemStatusText(PinnedController->GetCurrentItemState()) : FText::GetEmpty();
}

TOptional<float> SKolvexTab::GetStatusPercent() const
{
	const KolvexTabPrivate::FControllerPtr PinnedController = Controller.Pin();
	if (!PinnedController.IsValid())
	{
		return 0.0f;
	}

	const FKolvexItemState State = PinnedController->GetCurrentItemState();
	switch (State.Phase)
	{
	case EKolvexInstallPhase::Installing:
		if (State.Total >= 1)
		{
			return FMath::Clamp(static_cast<float>(State.Done) / static_cast<float>(State.Total), 0.0f, 1.0f);
		}
		return TOptional<float>();
	case EKolvexInstallPhase::ReadyToInstall:
		return 1.0f;
	default:
		return TOptional<float>();
	}
}

FText MakeItemStatusText(const FKolvexItemState& State)
{
	const FText Name = FText::AsCultureInvariant(State.Name);
	switch (State.Phase)
	{
	case EKolvexInstallPhase::Extracting:
		return FText::Format(KolvexText::Get(TEXT("Extracting {0}..."), TEXT("正在解压「{0}」…")), Name);
	case EKolvexInstallPhase::Checking:
		return FText::Format(KolvexText::Get(TEXT("Checking {0}..."), TEXT("正在检查「{0}」…")), Name);
	case EKolvexInstallPhase::ReadyToInstall:
		return FText::Format(KolvexText::Get(TEXT("{0} is ready — confirm in the install dialog."), TEXT("「{0}」已准备就绪，请在安装弹窗确认。")), Name);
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
		return FText::GetEmpty();
	}
}

TSharedRef<SWidget> MakeUpdateDot(TWeakPtr<FKolvexController, ESPMode::ThreadSafe> Controller)
{
	return SNew(STextBlock)
		.Text(FText::AsCultureInvariant(FString(TEXT("\u25CF"))))
		.Font(FCoreStyle::GetDefaultFontStyle(TEXT("Bold"), 8))
		.ColorAndOpacity(FLinearColor(0.92f, 0.22f, 0.22f, 1.0f))
		// Shown without taking clicks, so a click on the dot still reaches the button below it.
		.Visibility_Lambda([Controller]()
		{
			const TSharedPtr<FKolvexController, ESPMode::ThreadSafe> Pinned = Controller.Pin();
			return Pinned.IsValid() && KolvexTabPrivate::IsUpdateDue(*Pinned) && !Pinned->bUpdateInFlight
				? EVisibility::HitTestInvisible
				: EVisibility::Collapsed;
		});
}
// clang-format on
