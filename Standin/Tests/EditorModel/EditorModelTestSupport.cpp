#include "EditorModelTestSupport.h"

#include "EditorStyleSet.h"
#include "Misc/ScopeLock.h"
#include "Standin/StandinDesktopPlatform.h"
#include "Standin/StandinLog.h"
#include "Standin/StandinMessageDialog.h"
#include "Standin/StandinSettings.h"
#include "Standin/StandinSlate.h"
#include "Standin/StandinToolMenus.h"
#include "Standin/StandinUnrealEdMisc.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SOverlay.h"

#include <mutex>

namespace
{
	FText EditorModelStaticLabel(FString Prefix)
	{
		return FText::FromString(Prefix + TEXT(" label"));
	}

	FReply EditorModelStaticClick(FEditorModelTestState* State)
	{
		State->Clicks.Add(TEXT("static"));
		return FReply::Handled();
	}
}

void STestPanel::Construct(const FArguments& InArgs, const TSharedRef<FEditorModelTestState>& InState)
{
	Title = InArgs._Title;
	Caption = InArgs._Caption;
	OnDone = InArgs._OnDone;
	State = InState;
	const TWeakPtr<STestPanel> WeakSelf = SharedThis(this);
	FEditorModelTestState* RawState = &InState.Get();

	ChildSlot
	[
		SNew(SBorder)
		.BorderImage(FEditorStyle::GetBrush(TEXT("ToolPanel.GroupBorder")))
		.Padding(FMargin(8.0f, 4.0f))
		[
			SNew(SVerticalBox)
			+ SVerticalBox::Slot()
			.AutoHeight()
			[
				SNew(STextBlock)
				.Text(this, &STestPanel::GetLabel)
				.ToolTipText(FText::FromString(TEXT("the bound label")))
			]
			+ SVerticalBox::Slot()
			.AutoHeight()
			[
				SNew(STextBlock)
				.Text_Lambda([WeakSelf]()
				{
					const TSharedPtr<STestPanel> Self = WeakSelf.Pin();
					return Self.IsValid() ? FText::FromString(TEXT("lambda ") + Self->State->Label.ToString()) : FText::GetEmpty();
				})
			]
			+ SVerticalBox::Slot()
			.AutoHeight()
			[
				SNew(STextBlock)
				.Text_Static(&EditorModelStaticLabel, FString(TEXT("static")))
			]
			+ SVerticalBox::Slot()
			.AutoHeight()
			[
				SNew(STextBlock)
				.Text_Raw(RawState, &FEditorModelTestState::GetRawLabel)
			]
			+ SVerticalBox::Slot()
			.AutoHeight()
			[
				SNew(STextBlock)
				.Text(Caption)
			]
			+ SVerticalBox::Slot()
			.AutoHeight()
			.Padding(0.0f, 4.0f)
			[
				SNew(SHorizontalBox)
				.Visibility(this, &STestPanel::GetActionsVisibility)
				.IsEnabled(this, &STestPanel::AreActionsEnabled)
				+ SHorizontalBox::Slot()
				.AutoWidth()
				[
					SNew(SButton)
					.Text(FText::FromString(TEXT("sp")))
					.OnClicked(this, &STestPanel::OnSpClicked)
				]
				+ SHorizontalBox::Slot()
				.AutoWidth()
				[
					SNew(SButton)
					.Text(FText::FromString(TEXT("lambda")))
					.OnClicked_Lambda([RawState]()
					{
						RawState->Clicks.Add(TEXT("lambda"));
						return FReply::Handled();
					})
				]
				+ SHorizontalBox::Slot()
				.AutoWidth()
				[
					SNew(SButton)
					.Text(FText::FromString(TEXT("static")))
					.OnClicked_Static(&EditorModelStaticClick, RawState)
				]
				+ SHorizontalBox::Slot()
				.AutoWidth()
				[
					SNew(SButton)
					.Text(FText::FromString(TEXT("raw")))
					.OnClicked_Raw(RawState, &FEditorModelTestState::OnRawClicked)
				]
				+ SHorizontalBox::Slot()
				.AutoWidth()
				[
					SNew(SButton)
					.OnClicked(this, &STestPanel::OnPayloadClicked, FString(TEXT("payload")))
					[
						SNew(STextBlock)
						.Text(FText::FromString(TEXT("payload")))
					]
				]
				+ SHorizontalBox::Slot()
				.FillWidth(0.35f)
				[
					SNew(SButton)
					.Text(FText::FromString(TEXT("delegate")))
					.OnClicked(FOnClicked::CreateSP(this, &STestPanel::OnPayloadClicked, FString(TEXT("delegate"))))
				]
				+ SHorizontalBox::Slot()
				.AutoWidth()
				[
					SNew(SCheckBox)
					.Style(&FEditorStyle::Get().GetWidgetStyle<FCheckBoxStyle>(TEXT("RadioButton")))
					.IsChecked(this, &STestPanel::GetChecked)
					.OnCheckStateChanged(this, &STestPanel::OnCheckChanged, 7)
					[
						SNew(STextBlock)
						.Text(FText::FromString(TEXT("radio")))
					]
				]
			]
			+ SVerticalBox::Slot()
			.AutoHeight()
			[
				SAssignNew(NameBox, SEditableTextBox)
				.OnTextChanged(this, &STestPanel::OnTextChanged)
			]
			+ SVerticalBox::Slot()
			.AutoHeight()
			[
				SNew(SBox)
				.MinDesiredHeight(120.0f)
				.MaxDesiredHeight(220.0f)
				[
					SAssignNew(ReadOnlyBox, SMultiLineEditableTextBox)
					.IsReadOnly(true)
					.AlwaysShowScrollbars(true)
					.Text(FText::FromString(TEXT("preview")))
				]
			]
			+ SVerticalBox::Slot()
			.AutoHeight()
			[
				SNew(SProgressBar)
				.Percent(this, &STestPanel::GetProgress)
			]
			+ SVerticalBox::Slot()
			.AutoHeight()
			[
				SNew(SExpandableArea)
				.AreaTitle(FText::FromString(TEXT("more")))
				.InitiallyCollapsed(true)
				.BodyContent()
				[
					SNew(SButton)
					.Text(FText::FromString(TEXT("hidden")))
					.OnClicked(this, &STestPanel::OnPayloadClicked, FString(TEXT("hidden")))
				]
			]
			+ SVerticalBox::Slot()
			.AutoHeight()
			[
				SNew(SOverlay)
				+ SOverlay::Slot()
				[
					SNullWidget::NullWidget
				]
				+ SOverlay::Slot()
				.HAlign(HAlign_Right)
				.VAlign(VAlign_Top)
				.Padding(0.0f, 2.0f, 3.0f, 0.0f)
				[
					InArgs._Content.Widget
				]
			]
			+ SVerticalBox::Slot()
			.FillHeight(1.0f)
			[
				SAssignNew(List, SListView<TSharedPtr<FString>>)
				.ListItemsSource(&InState->Items)
				.SelectionMode(ESelectionMode::None)
				.OnGenerateRow(this, &STestPanel::OnGenerateRow)
			]
		]
	];
}

STestPanel::~STestPanel()
{
	if (DestroyedFlag != nullptr)
	{
		*DestroyedFlag = true;
	}
}

void STestPanel::StartTimer()
{
	Timer = RegisterActiveTimer(0.5f, FWidgetActiveTimerDelegate::CreateSP(this, &STestPanel::OnTimer));
}

FText STestPanel::GetLabel() const
{
	return State->Label;
}

EVisibility STestPanel::GetActionsVisibility() const
{
	return State->ActionsVisibility;
}

bool STestPanel::AreActionsEnabled() const
{
	return State->bActionsEnabled;
}

ECheckBoxState STestPanel::GetChecked() const
{
	return State->Checked;
}

TOptional<float> STestPanel::GetProgress() const
{
	return State->Progress;
}

FReply STestPanel::OnSpClicked()
{
	State->Clicks.Add(TEXT("sp"));
	OnDone.ExecuteIfBound();
	return FReply::Handled();
}

FReply STestPanel::OnPayloadClicked(FString Which)
{
	State->Clicks.Add(Which);
	return FReply::Handled();
}

void STestPanel::OnCheckChanged(ECheckBoxState NewState, int32 Payload)
{
	State->Toggles.Add(NewState);
	State->Clicks.Add(FString::Printf(TEXT("toggle %d"), Payload));
}

void STestPanel::OnTextChanged(const FText& NewText)
{
	State->TypedTexts.Add(NewText.ToString());
}

TSharedRef<ITableRow> STestPanel::OnGenerateRow(TSharedPtr<FString> Item, const TSharedRef<STableViewBase>& OwnerTable)
{
	++State->RowsGenerated;
	return SNew(STableRow<TSharedPtr<FString>>, OwnerTable)
		.Padding(FMargin(4.0f, 2.0f))
		[
			SNew(STextBlock)
			.Text(FText::FromString(*Item))
		];
}

EActiveTimerReturnType STestPanel::OnTimer(double CurrentTime, float DeltaTime)
{
	TimerCalls.Add(CurrentTime);
	TimerDeltas.Add(DeltaTime);
	return TimerAnswer;
}

void FEditorModelTest::SetUp()
{
	StandinSlate::Reset();
	StandinToolMenus::Reset();
	StandinMessageDialog::Reset();
	StandinDesktopPlatform::Reset();
	StandinSettings::Reset();
	StandinUnrealEdMisc::Reset();
}

void FEditorModelTest::TearDown()
{
	SetUp();
}

struct FEditorModelLogCapture::FState
{
	mutable std::mutex Mutex;
	TArray<FString> Lines;
	int32 WarningsAndErrors = 0;
};

FEditorModelLogCapture::FEditorModelLogCapture()
	: State(MakeShared<FState, ESPMode::ThreadSafe>())
{
	TSharedRef<FState, ESPMode::ThreadSafe> Captured = State;
	Handle = StandinLog::AddListener([Captured](const TCHAR* Category, ELogVerbosity::Type Verbosity, const FString& Message)
	{
		std::lock_guard<std::mutex> Lock(Captured->Mutex);
		Captured->Lines.Add(FString(Category) + TEXT(": ") + Message);
		if (Verbosity <= ELogVerbosity::Warning)
		{
			++Captured->WarningsAndErrors;
		}
	});
}

FEditorModelLogCapture::~FEditorModelLogCapture()
{
	StandinLog::RemoveListener(Handle);
}

TArray<FString> FEditorModelLogCapture::Lines() const
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	return State->Lines;
}

bool FEditorModelLogCapture::Contains(const FString& Text) const
{
	for (const FString& Line : Lines())
	{
		if (Line.Contains(Text, ESearchCase::CaseSensitive))
		{
			return true;
		}
	}
	return false;
}

int32 FEditorModelLogCapture::CountWarningsAndErrors() const
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	return State->WarningsAndErrors;
}
