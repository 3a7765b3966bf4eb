#pragma once

#include "CoreMinimal.h"
#include "Framework/SlateDelegates.h"
#include "Styling/SlateTypes.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Input/SMultiLineEditableTextBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SExpandableArea.h"
#include "Widgets/Notifications/SProgressBar.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/SListView.h"

#include <gtest/gtest.h>

/** What the test panel shows and what its handlers record; tests change it and read it. */
struct FEditorModelTestState
{
	FText Label = FText::FromString(TEXT("first"));
	FString RawLabel = TEXT("raw");
	bool bActionsEnabled = true;
	EVisibility ActionsVisibility = EVisibility::Visible;
	ECheckBoxState Checked = ECheckBoxState::Checked;
	TOptional<float> Progress;
	TArray<FString> Clicks;
	TArray<ECheckBoxState> Toggles;
	TArray<FString> TypedTexts;
	TArray<TSharedPtr<FString>> Items;
	int32 RowsGenerated = 0;

	FText GetRawLabel() const
	{
		return FText::FromString(RawLabel);
	}

	FReply OnRawClicked()
	{
		Clicks.Add(TEXT("raw"));
		return FReply::Handled();
	}
};

/**
 * A compound widget of the tests' own that uses every argument form the plugin uses: SLATE_ARGUMENT, SLATE_ATTRIBUTE,
 * SLATE_EVENT and the default slot; an extra Construct argument; SharedThis; ".X(this, &T::Get)", _Lambda, _Static
 * and _Raw for attributes and events; the common Visibility, IsEnabled and ToolTipText; panel slots; SAssignNew;
 * SNullWidget; a list view with rows made by SNew(STableRow<...>, OwnerTable); an active timer.
 */
class STestPanel : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(STestPanel)
		: _Title(TEXT("untitled"))
	{
	}
		SLATE_ARGUMENT(FString, Title)
		SLATE_ATTRIBUTE(FText, Caption)
		SLATE_EVENT(FSimpleDelegate, OnDone)
		SLATE_DEFAULT_SLOT(FArguments, Content)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs, const TSharedRef<FEditorModelTestState>& InState);

	virtual ~STestPanel();

	/** Set by the destructor's caller to see the panel die. */
	bool* DestroyedFlag = nullptr;

	FString Title;
	TAttribute<FText> Caption;
	FSimpleDelegate OnDone;
	TSharedPtr<FEditorModelTestState> State;
	TSharedPtr<SListView<TSharedPtr<FString>>> List;
	TSharedPtr<SMultiLineEditableTextBox> ReadOnlyBox;
	TSharedPtr<SEditableTextBox> NameBox;
	TArray<double> TimerCalls;
	TArray<float> TimerDeltas;
	EActiveTimerReturnType TimerAnswer = EActiveTimerReturnType::Continue;
	TSharedPtr<FActiveTimerHandle> Timer;

	/** Registers the panel's 0.5 s timer now (Slate time). */
	void StartTimer();

private:
	FText GetLabel() const;
	EVisibility GetActionsVisibility() const;
	bool AreActionsEnabled() const;
	ECheckBoxState GetChecked() const;
	TOptional<float> GetProgress() const;
	FReply OnSpClicked();
	FReply OnPayloadClicked(FString Which);
	void OnCheckChanged(ECheckBoxState NewState, int32 Payload);
	void OnTextChanged(const FText& NewText);
	TSharedRef<ITableRow> OnGenerateRow(TSharedPtr<FString> Item, const TSharedRef<STableViewBase>& OwnerTable);
	EActiveTimerReturnType OnTimer(double CurrentTime, float DeltaTime);
};

/** Resets every stand-in editor facility before and after each test. */
class FEditorModelTest : public testing::Test
{
protected:
	virtual void SetUp() override;
	virtual void TearDown() override;
};

/** Collects the log lines of one category and verbosity while it lives. */
class FEditorModelLogCapture
{
public:
	FEditorModelLogCapture();
	~FEditorModelLogCapture();

	/** Lines (category, verbosity name, message) in order. */
	TArray<FString> Lines() const;

	/** Whether any captured line contains Text. */
	bool Contains(const FString& Text) const;

	/** The number of warning-or-worse lines. */
	int32 CountWarningsAndErrors() const;

private:
	struct FState;
	TSharedRef<FState, ESPMode::ThreadSafe> State;
	int32 Handle = 0;
};
