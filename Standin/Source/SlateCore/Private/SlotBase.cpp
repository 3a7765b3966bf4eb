#include "SlotBase.h"

FSlotBase::FSlotBase()
	: Widget(SNullWidget::NullWidget)
{
}

void FSlotBase::AttachWidget(const TSharedRef<SWidget>& InWidget)
{
	Widget = InWidget;
	if (Owner != nullptr && Owner->DoesSharedInstanceExist())
	{
		Widget->AssignParentWidget(Owner->AsShared());
	}
}

void FSlotBase::AttachToOwner(SWidget* InOwner)
{
	Owner = InOwner;
	if (Owner != nullptr && Owner->DoesSharedInstanceExist())
	{
		Widget->AssignParentWidget(Owner->AsShared());
	}
}

void FSlotBase::DetachWidget()
{
	Widget = SNullWidget::NullWidget;
}
