#include "Widgets/Input/SButton.h"

#include "WidgetInnerText.h"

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
	return StandinSlateFirstInnerText(*this);
}

FReply SButton::StandinExecuteClick()
{
	// The handler may close the window holding this button, or drop the last reference to it.
	const TSharedRef<SWidget> KeepAlive = AsShared();
	const FOnClicked Handler = OnClicked;
	return Handler.IsBound() ? Handler.Execute() : FReply::Unhandled();
}
