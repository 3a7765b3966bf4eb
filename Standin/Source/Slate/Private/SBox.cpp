#include "Widgets/Layout/SBox.h"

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
