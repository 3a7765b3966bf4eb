#include "Widgets/Layout/SScrollBox.h"

void SScrollBox::Construct(const FArguments& InArgs)
{
	AddSlotsInternal(InArgs.Slots);
}

SScrollBox::FSlot& SScrollBox::AddSlot()
{
	return AddNewSlotInternal<FSlot>();
}
