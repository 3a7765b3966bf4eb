#include "Widgets/SCompoundWidget.h"

#include "SlateChildren.h"

SCompoundWidget::SCompoundWidget()
{
	ChildSlot.AttachToOwner(this);
}

void SCompoundWidget::GetChildWidgets(TArray<TSharedRef<SWidget>>& OutChildren) const
{
	StandinSlateAddChildIfReal(ChildSlot.GetWidget(), OutChildren);
}
