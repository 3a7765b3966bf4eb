#include "Widgets/Input/SEditableTextBox.h"

void SEditableTextBox::Construct(const FArguments& InArgs)
{
	ConstructTextBox(InArgs._Text, InArgs._HintText, InArgs._IsReadOnly, InArgs._OnTextChanged, InArgs._OnTextCommitted);
}

void SEditableTextBox::ConstructTextBox(const TAttribute<FText>& InText, const TAttribute<FText>& InHintText, const TAttribute<bool>& InReadOnly,
	const FOnTextChanged& InOnTextChanged, const FOnTextCommitted& InOnTextCommitted)
{
	Text = InText;
	HintText = InHintText;
	ReadOnly = InReadOnly;
	OnTextChanged = InOnTextChanged;
	OnTextCommitted = InOnTextCommitted;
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
