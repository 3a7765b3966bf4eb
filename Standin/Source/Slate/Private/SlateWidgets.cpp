#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Input/SMultiLineEditableTextBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SExpandableArea.h"
#include "Widgets/Layout/SScrollBox.h"
#include "Widgets/Notifications/SProgressBar.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

namespace
{
	/** The first non-empty text shown inside a widget's children, depth first. */
	FText SlateWidgetsFirstInnerText(const SWidget& Widget)
	{
		TArray<TSharedRef<SWidget>> Children;
		Widget.GetChildWidgets(Children);
		for (const TSharedRef<SWidget>& Child : Children)
		{
			FText Text = Child->GetDisplayText();
			if (Text.IsEmpty())
			{
				Text = SlateWidgetsFirstInnerText(*Child);
			}
			if (!Text.IsEmpty())
			{
				return Text;
			}
		}
		return FText::GetEmpty();
	}
}

void SBorder::Construct(const FArguments& InArgs)
{
	BorderImage = InArgs._BorderImage;
	Padding = InArgs._Padding;
	ChildSlot.HAlign(InArgs._HAlign).VAlign(InArgs._VAlign).Padding(InArgs._Padding.Get(FMargin()))[InArgs._Content.Widget];
}

void SBorder::SetContent(TSharedRef<SWidget> InContent)
{
	ChildSlot[InContent];
}

const TSharedRef<SWidget>& SBorder::GetContent() const
{
	return ChildSlot.GetWidget();
}

FString SBorder::GetDumpDetails() const
{
	const FSlateBrush* Brush = GetBorderImage();
	return Brush != nullptr && !Brush->StyleName.IsNone() ? FString::Printf(TEXT("(brush %s)"), *Brush->StyleName.ToString()) : FString();
}

void SBox::Construct(const FArguments& InArgs)
{
	Arguments = InArgs;
	// The content lives in the slot alone: the kept arguments must not hold the child a second time.
	Arguments._Content.Widget = SNullWidget::NullWidget;
	ChildSlot.HAlign(InArgs._HAlign).VAlign(InArgs._VAlign).Padding(InArgs._Padding.Get(FMargin()))[InArgs._Content.Widget];
}

void SBox::SetContent(const TSharedRef<SWidget>& InContent)
{
	ChildSlot[InContent];
}

void SScrollBox::Construct(const FArguments& InArgs)
{
	for (const TSharedPtr<FSlot>& Slot : InArgs.Slots)
	{
		AddSlotInternal(Slot.ToSharedRef());
	}
}

SScrollBox::FSlot& SScrollBox::AddSlot()
{
	TSharedRef<FSlot> Slot = MakeShared<FSlot>();
	AddSlotInternal(Slot);
	return *Slot;
}

void SExpandableArea::Construct(const FArguments& InArgs)
{
	AreaTitle = InArgs._AreaTitle;
	bExpanded = !InArgs._InitiallyCollapsed;
	// The body sits in a box that is collapsed with the area, so a collapsed body counts as not shown.
	const TWeakPtr<SWidget> WeakArea = AsShared();
	TSharedRef<SBox> BodyHolder = SNew(SBox)
		.Visibility_Lambda([WeakArea]()
		{
			const TSharedPtr<SWidget> Area = WeakArea.Pin();
			return Area.IsValid() && static_cast<const SExpandableArea*>(Area.Get())->IsExpanded() ? EVisibility::Visible : EVisibility::Collapsed;
		})
		[
			InArgs._BodyContent.Widget
		];
	TSharedRef<SVerticalBox> Holder = SNew(SVerticalBox);
	if (InArgs._HeaderContent.Widget != SNullWidget::NullWidget)
	{
		Holder->AddSlot().AutoHeight()[InArgs._HeaderContent.Widget];
	}
	Holder->AddSlot()[BodyHolder];
	ChildSlot[Holder];
}

FText SExpandableArea::GetDisplayText() const
{
	return AreaTitle.Get(FText::GetEmpty());
}

FString SExpandableArea::GetDumpDetails() const
{
	return bExpanded ? TEXT("[expanded]") : TEXT("[collapsed area]");
}

void STextBlock::Construct(const FArguments& InArgs)
{
	Text = InArgs._Text;
	Font = InArgs._Font;
	ColorAndOpacity = InArgs._ColorAndOpacity;
	AutoWrapText = InArgs._AutoWrapText;
}

const FText& STextBlock::GetText() const
{
	return Text.Get(FText::GetEmpty());
}

void STextBlock::SetText(const TAttribute<FText>& InText)
{
	Text = InText;
}

FText STextBlock::GetDisplayText() const
{
	return GetText();
}

void SButton::Construct(const FArguments& InArgs)
{
	Text = InArgs._Text;
	OnClicked = InArgs._OnClicked;
	ChildSlot.HAlign(InArgs._HAlign).VAlign(InArgs._VAlign)[InArgs._Content.Widget];
}

FText SButton::GetDisplayText() const
{
	if (Text.IsSet())
	{
		return Text.Get();
	}
	return SlateWidgetsFirstInnerText(*this);
}

FReply SButton::StandinExecuteClick()
{
	// The handler may close the window holding this button, or drop the last reference to it.
	const TSharedRef<SWidget> KeepAlive = AsShared();
	const FOnClicked Handler = OnClicked;
	return Handler.IsBound() ? Handler.Execute() : FReply::Unhandled();
}

void SCheckBox::Construct(const FArguments& InArgs)
{
	Style = InArgs._Style;
	IsCheckedAttribute = InArgs._IsChecked;
	OnCheckStateChanged = InArgs._OnCheckStateChanged;
	ChildSlot[InArgs._Content.Widget];
}

ECheckBoxState SCheckBox::GetCheckedState() const
{
	return IsCheckedAttribute.IsSet() ? IsCheckedAttribute.Get() : OwnState;
}

void SCheckBox::StandinToggle()
{
	const TSharedRef<SWidget> KeepAlive = AsShared();
	const ECheckBoxState NewState = GetCheckedState() == ECheckBoxState::Checked ? ECheckBoxState::Unchecked : ECheckBoxState::Checked;
	if (!IsCheckedAttribute.IsBound())
	{
		OwnState = NewState;
	}
	const FOnCheckStateChanged Handler = OnCheckStateChanged;
	Handler.ExecuteIfBound(NewState);
}

FText SCheckBox::GetDisplayText() const
{
	return SlateWidgetsFirstInnerText(*this);
}

FString SCheckBox::GetDumpDetails() const
{
	const ECheckBoxState State = GetCheckedState();
	FString Details = State == ECheckBoxState::Checked ? TEXT("[checked]") : (State == ECheckBoxState::Unchecked ? TEXT("[unchecked]") : TEXT("[undetermined]"));
	if (Style != nullptr && !Style->StyleName.IsNone())
	{
		Details += FString::Printf(TEXT(" (style %s)"), *Style->StyleName.ToString());
	}
	return Details;
}

void SEditableTextBox::Construct(const FArguments& InArgs)
{
	Text = InArgs._Text;
	HintText = InArgs._HintText;
	ReadOnly = InArgs._IsReadOnly;
	OnTextChanged = InArgs._OnTextChanged;
	OnTextCommitted = InArgs._OnTextCommitted;
}

FText SEditableTextBox::GetText() const
{
	return TypedText.IsSet() ? TypedText.GetValue() : Text.Get(FText::GetEmpty());
}

void SEditableTextBox::SetText(const TAttribute<FText>& InNewText)
{
	Text = InNewText;
	TypedText.Reset();
}

void SEditableTextBox::StandinType(const FText& InText)
{
	const TSharedRef<SWidget> KeepAlive = AsShared();
	TypedText = InText;
	const FOnTextChanged Changed = OnTextChanged;
	const FOnTextCommitted Committed = OnTextCommitted;
	Changed.ExecuteIfBound(InText);
	Committed.ExecuteIfBound(InText, ETextCommit::Default);
}

FText SEditableTextBox::GetDisplayText() const
{
	return GetText();
}

void SMultiLineEditableTextBox::Construct(const FArguments& InArgs)
{
	Text = InArgs._Text;
	HintText = InArgs._HintText;
	ReadOnly = InArgs._IsReadOnly;
	OnTextChanged = InArgs._OnTextChanged;
	OnTextCommitted = InArgs._OnTextCommitted;
	AutoWrapText = InArgs._AutoWrapText;
	bAlwaysShowScrollbars = InArgs._AlwaysShowScrollbars;
}

void SProgressBar::Construct(const FArguments& InArgs)
{
	Percent = InArgs._Percent;
}

FString SProgressBar::GetDumpDetails() const
{
	const TOptional<float> Value = GetPercent();
	return Value.IsSet() ? FString::Printf(TEXT("(%.2f)"), Value.GetValue()) : FString(TEXT("(marquee)"));
}
