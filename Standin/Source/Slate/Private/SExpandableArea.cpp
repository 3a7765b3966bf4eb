#include "Widgets/Layout/SExpandableArea.h"

#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"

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
