#include "Widgets/Input/SCheckBox.h"

#include "WidgetInnerText.h"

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
	return StandinSlateFirstInnerText(*this);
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
