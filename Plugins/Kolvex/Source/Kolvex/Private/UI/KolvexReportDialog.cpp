// The problem-report window: description, e-mail, diagnostics and sending.

#include "UI/KolvexReportDialog.h"

#include "Async/Async.h"
#include "Dom/JsonObject.h"
#include "EditorStyleSet.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Notifications/NotificationManager.h"
#include "Common/KolvexText.h"
#include "Policies/PrettyJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "UI/KolvexController.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Input/SMultiLineEditableTextBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SExpandableArea.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"

// Slate's declarative layout (SNew chains, their arguments and slots) reads best as laid out by hand, which a
// formatter cannot keep; the file is left out of the format check.
// clang-format off

namespace KolvexReportDialogDetail
{
	/** Fewer characters than this, after trimming, say nothing a reader could act on. */
	constexpr int32 MinDescriptionLength = 5;

	/** How long the thank-you notification stays. */
	constexpr float SentNotificationSeconds = 6.0f;
}

void SKolvexReport::Construct(const FArguments& InArgs)
{
	Controller = InArgs._Controller;
	Window = InArgs._Window;

	ChildSlot
	[
		SNew(SBorder)
		.BorderImage(FEditorStyle::GetBrush(TEXT("ToolPanel.GroupBorder")))
		.Padding(FMargin(16.0f))
		[
			SNew(SVerticalBox)
			+ SVerticalBox::Slot()
			.AutoHeight()
			.Padding(0.0f, 0.0f, 0.0f, 6.0f)
			[
				MakeIntroduction()
			]
			+ SVerticalBox::Slot()
			.AutoHeight()
			[
				MakeDescriptionBox()
			]
			+ SVerticalBox::Slot()
			.AutoHeight()
			.Padding(0.0f, 8.0f, 0.0f, 0.0f)
			[
				MakeContactGroup()
			]
			+ SVerticalBox::Slot()
			.AutoHeight()
			.Padding(0.0f, 10.0f, 0.0f, 0.0f)
			[
				MakeAttachCheckBox()
			]
			+ SVerticalBox::Slot()
			.AutoHeight()
			.Padding(0.0f, 6.0f, 0.0f, 0.0f)
			[
				MakePreviewArea()
			]
			+ SVerticalBox::Slot()
			.AutoHeight()
			.Padding(0.0f, 10.0f, 0.0f, 0.0f)
			[
				MakeStatusLine()
			]
			+ SVerticalBox::Slot()
			.AutoHeight()
			.HAlign(HAlign_Right)
			.Padding(0.0f, 10.0f, 0.0f, 0.0f)
			[
				MakeButtonRow()
			]
		]
	];
}

TSharedRef<SWidget> SKolvexReport::MakeIntroduction() const
{
	return SNew(STextBlock)
		.AutoWrapText(true)
		.Text(KolvexText::Get(
			TEXT("What happened? Which resource, what you clicked, what you expected. We read every report."),
			TEXT("发生了什么？请写下是哪个资源、你点了什么、原本期望的结果。每条反馈我们都会看。")));
}

TSharedRef<SWidget> SKolvexReport::MakeDescriptionBox()
{
	return SNew(SBox)
		.MinDesiredHeight(120.0f)
		[
			SAssignNew(DescriptionBox, SMultiLineEditableTextBox)
			.HintText(KolvexText::Get(TEXT("Describe the problem"), TEXT("请描述遇到的问题")))
			.AutoWrapText(true)
		];
}

TSharedRef<SWidget> SKolvexReport::MakeContactGroup()
{
	// Taken once: the form does not change shape while it is open.
	const bool bSignedIn = Controller.IsValid() && !Controller->AccountId.IsEmpty();
	return SNew(SVerticalBox)
		.Visibility(bSignedIn ? EVisibility::Collapsed : EVisibility::Visible)
		+ SVerticalBox::Slot()
		.AutoHeight()
		[
			SNew(STextBlock)
			.Text(KolvexText::Get(TEXT("Your email, if you would like a reply (optional)"), TEXT("如需回复，请留下邮箱（可不填）")))
		]
		+ SVerticalBox::Slot()
		.AutoHeight()
		.Padding(0.0f, 4.0f, 0.0f, 0.0f)
		[
			SAssignNew(EmailBox, SEditableTextBox)
		];
}

TSharedRef<SWidget> SKolvexReport::MakeAttachCheckBox()
{
	return SNew(SCheckBox)
		.IsChecked(this, &SKolvexReport::GetAttachDiagnosticsState)
		.OnCheckStateChanged(this, &SKolvexReport::OnAttachDiagnosticsChanged)
		[
			SNew(STextBlock)
			.Text(KolvexText::Get(
				TEXT("Attach diagnostics (versions, download states, recent plugin log; no paths, tokens or email addresses)"),
				TEXT("附带诊断信息（版本、下载状态、最近的插件日志；不含路径、令牌和邮箱）")))
		];
}

TSharedRef<SWidget> SKolvexReport::MakePreviewArea() const
{
	// Made once: the preview is not refreshed while the form is open.
	const FString PreviewText = GetDiagnosticsPreview();
	return SNew(SExpandableArea)
		.InitiallyCollapsed(true)
		.AreaTitle(KolvexText::Get(TEXT("See exactly what is sent"), TEXT("查看将发送的诊断内容")))
		.BodyContent()
		[
			SNew(SBox)
			.MaxDesiredHeight(220.0f)
			[
				SNew(SMultiLineEditableTextBox)
				.IsReadOnly(true)
				.AlwaysShowScrollbars(true)
				.Text(FText::AsCultureInvariant(PreviewText))
			]
		];
}

TSharedRef<SWidget> SKolvexReport::MakeStatusLine()
{
	return SNew(STextBlock)
		.Text(this, &SKolvexReport::GetStatusText)
		.AutoWrapText(true)
		.ColorAndOpacity(FSlateColor::UseSubduedForeground());
}

TSharedRef<SWidget> SKolvexReport::MakeButtonRow()
{
	return SNew(SHorizontalBox)
		+ SHorizontalBox::Slot()
		.AutoWidth()
		.Padding(0.0f, 0.0f, 8.0f, 0.0f)
		[
			SNew(SButton)
			.Text(KolvexText::Get(TEXT("Send"), TEXT("发送")))
			.IsEnabled(this, &SKolvexReport::IsSendEnabled)
			.OnClicked(this, &SKolvexReport::OnSendClicked)
		]
		+ SHorizontalBox::Slot()
		.AutoWidth()
		[
			SNew(SButton)
			.Text(KolvexText::Get(TEXT("Cancel"), TEXT("取消")))
			.OnClicked(this, &SKolvexReport::CloseWindow)
		];
}

ECheckBoxState SKolvexReport::GetAttachDiagnosticsState() const
{
	return bAttachDiagnostics ? ECheckBoxState::Checked : ECheckBoxState::Unchecked;
}

void SKolvexReport::OnAttachDiagnosticsChanged(ECheckBoxState NewState)
{
	bAttachDiagnostics = NewState == ECheckBoxState::Checked;
}

FText SKolvexReport::GetStatusText() const
{
	return Status;
}

bool SKolvexReport::IsSendEnabled() const
{
	return !bSending;
}

FReply SKolvexReport::OnSendClicked()
{
	// Enablement is only what the user sees; a second send while one is on its way is refused here as well.
	if (bSending)
	{
		return FReply::Handled();
	}

	const FString Description = DescriptionBox.IsValid() ? DescriptionBox->GetText().ToString().TrimStartAndEnd() : FString();
	if (Description.Len() < KolvexReportDialogDetail::MinDescriptionLength)
	{
		Status = KolvexText::Get(TEXT("Please describe the problem in a few words first."), TEXT("请先用几句话描述问题。"));
		return FReply::Handled();
	}
	if (!Controller.IsValid())
	{
		return FReply::Handled();
	}

	bSending = true;
	Status = KolvexText::Get(TEXT("Sending..."), TEXT("正在发送…"));

	// Sent as typed: the controller trims it and leaves it out when empty (a signed-in user never sees the box).
	const FString Contact = EmailBox.IsValid() ? EmailBox->GetText().ToString() : FString();

	const TWeakPtr<SKolvexReport> WeakThis = StaticCastSharedRef<SKolvexReport>(AsShared());
	Controller->SendProblemReport(Description, Contact, bAttachDiagnostics).Next([WeakThis](const FString& Code)
	{
		AsyncTask(ENamedThreads::GameThread, [WeakThis, Code]()
		{
			const TSharedPtr<SKolvexReport> Pinned = WeakThis.Pin();
			if (Pinned.IsValid())
			{
				Pinned->OnSendFinished(Code);
			}
		});
	});
	return FReply::Handled();
}

void SKolvexReport::OnSendFinished(const FString& Code)
{
	bSending = false;
	if (Code.IsEmpty())
	{
		FNotificationInfo Info(KolvexText::Get(TEXT("Thank you. Your report has been sent."), TEXT("已收到你的反馈，谢谢！")));
		Info.ExpireDuration = KolvexReportDialogDetail::SentNotificationSeconds;
		FSlateNotificationManager::Get().AddNotification(Info);
		CloseWindow();
	}
	else if (Code.Equals(TEXT("rate_limited"), ESearchCase::IgnoreCase))
	{
		Status = KolvexText::Get(TEXT("Many reports were sent from here recently. Please try again later."), TEXT("近期发送的反馈较多，请稍后再试。"));
	}
	else
	{
		Status = KolvexText::Get(TEXT("The report could not be sent. Check your connection and try again."), TEXT("反馈发送失败，请检查网络后重试。"));
	}
}

FReply SKolvexReport::CloseWindow()
{
	const TSharedPtr<SWindow> Pinned = Window.Pin();
	if (Pinned.IsValid())
	{
		Pinned->RequestDestroyWindow();
	}
	return FReply::Handled();
}

FString SKolvexReport::GetDiagnosticsPreview() const
{
	if (!Controller.IsValid())
	{
		return FString();
	}
	FString Text;
	const TSharedRef<TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>> Writer = TJsonWriterFactory<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::Create(&Text);
	FJsonSerializer::Serialize(Controller->BuildDiagnostics(), Writer);
	return Text;
}

void KolvexReportDialog::Open(const TSharedRef<FKolvexController, ESPMode::ThreadSafe>& Controller)
{
	const TSharedRef<SWindow> Window = SNew(SWindow)
		.Title(KolvexText::Get(TEXT("Kolvex - Report a problem"), TEXT("Kolvex - 报告问题")))
		.ClientSize(FVector2D(560.0f, 520.0f))
		.SupportsMaximize(false)
		.SupportsMinimize(false);

	Window->SetContent(SNew(SKolvexReport)
		.Controller(Controller)
		.Window(Window));

	FSlateApplication::Get().AddWindow(Window, true);
}
// clang-format on
