#include "EditorModelTestSupport.h"

#include "Brushes/SlateImageBrush.h"
#include "EditorStyleSet.h"
#include "Framework/Application/SlateApplication.h"
#include "Standin/StandinSlate.h"
#include "Standin/StandinSlateCore.h"
#include "Styling/CoreStyle.h"
#include "Styling/SlateStyle.h"
#include "Styling/SlateStyleRegistry.h"
#include "Textures/SlateIcon.h"

namespace
{
	class SlateWidgetTest : public FEditorModelTest
	{
	protected:
		virtual void SetUp() override
		{
			FEditorModelTest::SetUp();
			State = MakeShared<FEditorModelTestState>();
			Panel = SNew(STestPanel, State.ToSharedRef())
				.Title(TEXT("panel"))
				.Caption_Lambda([this]() { return FText::FromString(CaptionText); })
				.OnDone_Lambda([this]() { ++DoneCalls; })
				[
					SNew(STextBlock)
					.Text(FText::FromString(TEXT("slotted")))
				];
		}

		virtual void TearDown() override
		{
			Panel.Reset();
			FEditorModelTest::TearDown();
		}

		TSharedRef<SWidget> Find(const FString& Text, const FString& Type = FString()) const
		{
			const TSharedPtr<SWidget> Found = StandinSlateCore::FindWidgetByText(Panel.ToSharedRef(), Text, Type);
			EXPECT_TRUE(Found.IsValid()) << "no widget shows \"" << TCHAR_TO_UTF8(*Text) << "\" in\n" << TCHAR_TO_UTF8(*StandinSlateCore::DumpTree(Panel.ToSharedRef()));
			return Found.IsValid() ? Found.ToSharedRef() : SNullWidget::NullWidget;
		}

		TSharedPtr<FEditorModelTestState> State;
		TSharedPtr<STestPanel> Panel;
		FString CaptionText = TEXT("caption one");
		int32 DoneCalls = 0;
	};
}

TEST_F(SlateWidgetTest, BuildingNeedsNoWindowOrApplicationAndRecordsArguments)
{
	StandinSlate::SetInitialized(false);
	bool bDestroyed = false;
	{
		TSharedRef<STestPanel> Bare = SNew(STestPanel, State.ToSharedRef());
		Bare->DestroyedFlag = &bDestroyed;
		EXPECT_EQ(Bare->GetTypeAsString(), TEXT("STestPanel"));
		EXPECT_EQ(Bare->Title, TEXT("untitled"));
	}
	EXPECT_TRUE(bDestroyed) << "nothing but the caller holds a widget built bare";

	EXPECT_EQ(Panel->Title, TEXT("panel"));
	const TSharedRef<SWidget> Bound = Find(TEXT("first"), TEXT("STextBlock"));
	EXPECT_EQ(Bound->GetToolTipText().ToString(), TEXT("the bound label"));
	const TSharedPtr<SBorder> Border = StandinSlateCore::FindFirst<SBorder>(Panel.ToSharedRef(), TEXT("SBorder"));
	ASSERT_TRUE(Border.IsValid());
	EXPECT_EQ(Border->GetBorderImage()->StyleName, FName(TEXT("ToolPanel.GroupBorder")));
	EXPECT_EQ(Border->GetPadding(), FMargin(8.0f, 4.0f));
	const TSharedRef<SWidget> Radio = Find(TEXT("radio"), TEXT("SCheckBox"));
	EXPECT_EQ(StaticCastSharedRef<SCheckBox>(Radio)->GetStyle()->StyleName, FName(TEXT("RadioButton")));

	// The default slot's child sits in the overlay; the empty widget before it is skipped by the walk.
	const TSharedRef<SWidget> Slotted = Find(TEXT("slotted"));
	ASSERT_TRUE(Slotted->GetParentWidget().IsValid());
	EXPECT_EQ(Slotted->GetParentWidget()->GetTypeAsString(), TEXT("SOverlay"));
	EXPECT_EQ(StandinSlateCore::GetChildren(Slotted->GetParentWidget().ToSharedRef()).Num(), 1);
	EXPECT_TRUE(StandinSlateCore::FindWidgetsOfType(Panel.ToSharedRef(), TEXT("SNullWidget")).Num() == 0);
	EXPECT_TRUE(StandinSlateCore::DumpTree(Panel.ToSharedRef()).Contains(TEXT("SCheckBox \"radio\" [checked] (style RadioButton)")));
}

TEST_F(SlateWidgetTest, EveryAttributeFormIsEvaluatedOnEachRead)
{
	EXPECT_EQ(StaticCastSharedRef<STextBlock>(Find(TEXT("first")))->GetText().ToString(), TEXT("first"));
	Find(TEXT("lambda first"));
	Find(TEXT("static label"));
	Find(TEXT("raw"));
	Find(TEXT("caption one"));

	State->Label = FText::FromString(TEXT("second"));
	State->RawLabel = TEXT("raw two");
	CaptionText = TEXT("caption two");
	Find(TEXT("second"));
	Find(TEXT("lambda second"));
	Find(TEXT("raw two"));
	Find(TEXT("caption two"));

	const TSharedPtr<SProgressBar> Bar = StandinSlateCore::FindFirst<SProgressBar>(Panel.ToSharedRef(), TEXT("SProgressBar"));
	ASSERT_TRUE(Bar.IsValid());
	EXPECT_FALSE(Bar->GetPercent().IsSet());
	State->Progress = 0.4f;
	EXPECT_FLOAT_EQ(Bar->GetPercent().GetValue(), 0.4f);
}

TEST_F(SlateWidgetTest, EveryEventFormRunsItsHandler)
{
	const TCHAR* const Buttons[] = {TEXT("sp"), TEXT("lambda"), TEXT("static"), TEXT("raw"), TEXT("payload"), TEXT("delegate")};
	for (const TCHAR* Button : Buttons)
	{
		FReply Reply = FReply::Unhandled();
		EXPECT_TRUE(StandinSlate::Click(Find(Button, TEXT("SButton")), &Reply)) << TCHAR_TO_UTF8(Button);
		EXPECT_TRUE(Reply.IsEventHandled()) << TCHAR_TO_UTF8(Button);
	}
	EXPECT_EQ(State->Clicks, TArray<FString>({TEXT("sp"), TEXT("lambda"), TEXT("static"), TEXT("raw"), TEXT("payload"), TEXT("delegate")}));
	EXPECT_EQ(DoneCalls, 1) << "the panel's own event, fired by its sp handler";
}

TEST_F(SlateWidgetTest, ActionsAreRefusedOnWidgetsNotShownOrNotEnabled)
{
	struct FCase
	{
		const TCHAR* Name;
		TFunction<void(FEditorModelTestState&)> Arrange;
	};
	const FCase Cases[] = {
		{TEXT("collapsed parent"), [](FEditorModelTestState& S) { S.ActionsVisibility = EVisibility::Collapsed; }},
		{TEXT("hidden parent"), [](FEditorModelTestState& S) { S.ActionsVisibility = EVisibility::Hidden; }},
		{TEXT("disabled parent"), [](FEditorModelTestState& S) { S.bActionsEnabled = false; }},
	};
	const TSharedRef<SWidget> Button = Find(TEXT("sp"), TEXT("SButton"));
	const TSharedRef<SWidget> Radio = Find(TEXT("radio"), TEXT("SCheckBox"));
	for (const FCase& Case : Cases)
	{
		*State = FEditorModelTestState();
		Case.Arrange(*State);
		EXPECT_FALSE(StandinSlate::Click(Button)) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_FALSE(StandinSlate::Toggle(Radio)) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_TRUE(State->Clicks.IsEmpty()) << TCHAR_TO_UTF8(Case.Name);
	}

	// The widget's own state counts as much as its parent's.
	*State = FEditorModelTestState();
	Button->SetVisibility(EVisibility::Collapsed);
	EXPECT_FALSE(StandinSlate::Click(Button));
	Button->SetVisibility(EVisibility::Visible);
	Button->SetEnabled(false);
	EXPECT_FALSE(StandinSlate::Click(Button));
	Button->SetEnabled(true);
	EXPECT_TRUE(StandinSlate::Click(Button));

	// Inside a collapsed expandable area until it is expanded.
	const TSharedRef<SWidget> Hidden = Find(TEXT("hidden"), TEXT("SButton"));
	EXPECT_FALSE(StandinSlate::Click(Hidden));
	ASSERT_TRUE(StandinSlate::SetExpanded(Find(TEXT("more"), TEXT("SExpandableArea")), true));
	EXPECT_TRUE(StandinSlate::Click(Hidden));
	EXPECT_EQ(State->Clicks, TArray<FString>({TEXT("sp"), TEXT("hidden")}));

	// An action of the wrong kind is refused too.
	EXPECT_FALSE(StandinSlate::Click(Radio));
	EXPECT_FALSE(StandinSlate::Toggle(Button));
}

TEST_F(SlateWidgetTest, ToggleGivesTheOppositeOfTheCurrentState)
{
	const TSharedRef<SWidget> Radio = Find(TEXT("radio"), TEXT("SCheckBox"));
	ASSERT_TRUE(StandinSlate::Toggle(Radio));
	State->Checked = ECheckBoxState::Unchecked;
	ASSERT_TRUE(StandinSlate::Toggle(Radio));
	EXPECT_EQ(State->Toggles, TArray<ECheckBoxState>({ECheckBoxState::Unchecked, ECheckBoxState::Checked}));
	EXPECT_EQ(State->Clicks, TArray<FString>({TEXT("toggle 7"), TEXT("toggle 7")})) << "the payload reaches the handler";

	// A box without a bound state keeps its own.
	TSharedRef<SCheckBox> Free = SNew(SCheckBox);
	EXPECT_FALSE(Free->IsChecked());
	ASSERT_TRUE(StandinSlate::Toggle(Free));
	EXPECT_TRUE(Free->IsChecked());
}

TEST_F(SlateWidgetTest, TypingReplacesTheTextUnlessReadOnlyOrUnreachable)
{
	ASSERT_TRUE(StandinSlate::Type(Panel->NameBox.ToSharedRef(), TEXT("me@example.com")));
	EXPECT_EQ(Panel->NameBox->GetText().ToString(), TEXT("me@example.com"));
	EXPECT_EQ(State->TypedTexts, TArray<FString>({TEXT("me@example.com")}));

	EXPECT_FALSE(StandinSlate::Type(Panel->ReadOnlyBox.ToSharedRef(), TEXT("changed")));
	EXPECT_EQ(Panel->ReadOnlyBox->GetText().ToString(), TEXT("preview"));

	Panel->NameBox->SetEnabled(false);
	EXPECT_FALSE(StandinSlate::Type(Panel->NameBox.ToSharedRef(), TEXT("other")));
	Panel->NameBox->SetEnabled(true);
	Panel->NameBox->SetVisibility(EVisibility::Collapsed);
	EXPECT_FALSE(StandinSlate::Type(Panel->NameBox.ToSharedRef(), TEXT("other")));
	EXPECT_EQ(Panel->NameBox->GetText().ToString(), TEXT("me@example.com"));
}

TEST_F(SlateWidgetTest, ListViewRegeneratesItsRowsAtOnceOnRefresh)
{
	EXPECT_EQ(StandinSlateCore::GetChildren(Panel->List.ToSharedRef()).Num(), 0);
	State->Items = {MakeShared<FString>(TEXT("alpha")), MakeShared<FString>(TEXT("beta"))};
	Panel->List->RequestListRefresh();
	ASSERT_EQ(Panel->List->GetRows().Num(), 2);
	const TWeakPtr<SWidget> OldRow = Panel->List->GetRows()[0]->AsWidget();
	const TSharedRef<SWidget> Beta = Find(TEXT("beta"));
	ASSERT_TRUE(Beta->GetParentWidget().IsValid());
	EXPECT_TRUE(StandinSlateCore::IsOfType(Beta->GetParentWidget().ToSharedRef(), TEXT("STableRow")));
	EXPECT_EQ(StaticCastSharedRef<STableRow<TSharedPtr<FString>>>(Beta->GetParentWidget().ToSharedRef())->GetPadding(), FMargin(4.0f, 2.0f));
	EXPECT_EQ(Panel->List->GetSelectionMode(), ESelectionMode::None);

	State->Items = {MakeShared<FString>(TEXT("gamma"))};
	Panel->List->RequestListRefresh();
	EXPECT_FALSE(OldRow.IsValid()) << "the previous rows are dropped";
	const TArray<TSharedRef<SWidget>> Rows = StandinSlateCore::GetChildren(Panel->List.ToSharedRef());
	ASSERT_EQ(Rows.Num(), 1);
	EXPECT_EQ(StandinSlateCore::FindWidgetsOfType(Rows[0], TEXT("STextBlock"))[0]->GetDisplayText().ToString(), TEXT("gamma"));
	EXPECT_EQ(State->RowsGenerated, 3);
}

TEST_F(SlateWidgetTest, ListViewKeepsTheRowOfAnItemThatStays)
{
	const TSharedPtr<FString> Alpha = MakeShared<FString>(TEXT("alpha"));
	const TSharedPtr<FString> Beta = MakeShared<FString>(TEXT("beta"));
	State->Items = {Alpha, Beta};
	Panel->List->RequestListRefresh();
	ASSERT_EQ(Panel->List->GetRows().Num(), 2);
	const TSharedRef<SWidget> AlphaRow = Panel->List->GetRows()[0]->AsWidget();
	const TWeakPtr<SWidget> BetaRow = Panel->List->GetRows()[1]->AsWidget();

	// The same objects in a new order, one gone, an equal string in a new object, and one new item.
	State->Items = {MakeShared<FString>(TEXT("alpha")), MakeShared<FString>(TEXT("gamma")), Alpha};
	Panel->List->RequestListRefresh();
	const TArray<TSharedRef<SWidget>> Rows = StandinSlateCore::GetChildren(Panel->List.ToSharedRef());
	ASSERT_EQ(Rows.Num(), 3);
	EXPECT_EQ(Rows[2], AlphaRow) << "the kept item keeps its row, in its new place";
	EXPECT_NE(Rows[0], AlphaRow) << "an equal value in another object is another item";
	EXPECT_FALSE(BetaRow.IsValid()) << "the row of an item that left is dropped";
	EXPECT_EQ(State->RowsGenerated, 4);
	EXPECT_EQ(AlphaRow->GetParentWidget().Get(), static_cast<SWidget*>(Panel->List.Get()));
}

TEST_F(SlateWidgetTest, StylesResolveThroughTheRegistry)
{
	FSlateStyleSet Style(TEXT("TestStyle"));
	EXPECT_EQ(Style.RootToContentDir(TEXT("Icon"), TEXT(".png")), TEXT("Icon.png")) << "without a content root";
	Style.SetContentRoot(TEXT("/plugins/Test/Resources"));
	Style.Set(TEXT("Test.Icon"), new FSlateImageBrush(Style.RootToContentDir(TEXT("Icon"), TEXT(".png")), FVector2D(20.0f, 20.0f)));
	FSlateStyleRegistry::RegisterSlateStyle(Style);

	const FSlateIcon Icon(TEXT("TestStyle"), TEXT("Test.Icon"));
	ASSERT_NE(Icon.GetIcon(), nullptr);
	const FSlateBrush& Brush = *Icon.GetIcon();
	EXPECT_EQ(Brush.GetResourceName().ToString(), TEXT("/plugins/Test/Resources/Icon.png"));
	EXPECT_EQ(Brush.ImageSize, FVector2D(20.0f, 20.0f));
	EXPECT_EQ(Brush.TintColor, FLinearColor::White);
	EXPECT_EQ(Brush.Tiling, ESlateBrushTileType::NoTile);
	EXPECT_EQ(Brush.ImageType, ESlateBrushImageType::FullColor);

	{
		FEditorModelLogCapture Log;
		FSlateStyleSet Other(TEXT("TestStyle"));
		FSlateStyleRegistry::RegisterSlateStyle(Other);
		EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle(TEXT("TestStyle")), &Style) << "the first registration stays";
		EXPECT_EQ(Log.CountWarningsAndErrors(), 1);
		FSlateStyleRegistry::UnRegisterSlateStyle(Other);
		EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle(TEXT("TestStyle")), &Style) << "another set of the name does not remove it";
	}

	FSlateStyleRegistry::UnRegisterSlateStyle(Style);
	EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle(TEXT("TestStyle")), nullptr);
	EXPECT_EQ(Icon.GetIcon(), nullptr);

	EXPECT_EQ(FEditorStyle::GetFontStyle(TEXT("SmallFont")).StyleName, FName(TEXT("SmallFont")));
	EXPECT_EQ(FCoreStyle::GetDefaultFontStyle(TEXT("Bold"), 12), FSlateFontInfo(TEXT("Bold"), 12));
	FEditorModelLogCapture Log;
	EXPECT_TRUE(FEditorStyle::GetBrush(TEXT("No.Such.Brush"))->StyleName.IsNone()) << "an unknown name gives the default brush";
	EXPECT_EQ(Log.CountWarningsAndErrors(), 1);
}
