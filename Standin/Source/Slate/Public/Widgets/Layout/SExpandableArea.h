#pragma once

#include "CoreMinimal.h"
#include "Widgets/SCompoundWidget.h"

/** A titled area whose body can be expanded and collapsed. A collapsed body counts as not shown. */
class SLATE_API SExpandableArea : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SExpandableArea)
		: _InitiallyCollapsed(false)
	{
	}
		SLATE_ATTRIBUTE(FText, AreaTitle)
		SLATE_ARGUMENT(bool, InitiallyCollapsed)
		SLATE_ATTRIBUTE(FMargin, Padding)
		SLATE_NAMED_SLOT(FArguments, HeaderContent)
		SLATE_NAMED_SLOT(FArguments, BodyContent)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	bool IsExpanded() const
	{
		return bExpanded;
	}

	void SetExpanded(bool bInExpanded)
	{
		bExpanded = bInExpanded;
	}

	//~ Begin SWidget
	virtual FText GetDisplayText() const override;
	virtual FString GetDumpDetails() const override;
	//~ End SWidget

private:
	TAttribute<FText> AreaTitle;
	bool bExpanded = true;
};
