#include "Widgets/SOverlay.h"

#include "SlateChildren.h"

void SOverlay::Construct(const FArguments& InArgs)
{
	for (const TSharedPtr<FOverlaySlot>& Slot : InArgs.Slots)
	{
		Slot->AttachToOwner(this);
		Children.Add(Slot.ToSharedRef());
	}
}

SOverlay::FOverlaySlot& SOverlay::AddSlot()
{
	TSharedRef<FOverlaySlot> Slot = MakeShared<FOverlaySlot>();
	Slot->AttachToOwner(this);
	Children.Add(Slot);
	return *Slot;
}

void SOverlay::GetChildWidgets(TArray<TSharedRef<SWidget>>& OutChildren) const
{
	for (const TSharedRef<FOverlaySlot>& Slot : Children)
	{
		StandinSlateAddChildIfReal(Slot->GetWidget(), OutChildren);
	}
}
