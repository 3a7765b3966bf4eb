#include "Widgets/SBoxPanel.h"

#include "SlateChildren.h"

void SBoxPanel::GetChildWidgets(TArray<TSharedRef<SWidget>>& OutChildren) const
{
	for (const TSharedRef<FSlotBase>& Slot : Children)
	{
		StandinSlateAddChildIfReal(Slot->GetWidget(), OutChildren);
	}
}

void SBoxPanel::ClearChildren()
{
	Children.Empty();
}

void SBoxPanel::AddSlotInternal(const TSharedRef<FSlotBase>& Slot)
{
	Slot->AttachToOwner(this);
	Children.Add(Slot);
}

void SHorizontalBox::Construct(const FArguments& InArgs)
{
	AddSlotsInternal(InArgs.Slots);
}

SHorizontalBox::FSlot& SHorizontalBox::AddSlot()
{
	return AddNewSlotInternal<FSlot>();
}

void SVerticalBox::Construct(const FArguments& InArgs)
{
	AddSlotsInternal(InArgs.Slots);
}

SVerticalBox::FSlot& SVerticalBox::AddSlot()
{
	return AddNewSlotInternal<FSlot>();
}
