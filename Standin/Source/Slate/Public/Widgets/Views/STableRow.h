#pragma once

#include "CoreMinimal.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/Views/ITableRow.h"
#include "Widgets/Views/STableViewBase.h"

/** One row of a list view, holding its content with padding. */
template <typename ItemType>
class STableRow : public ITableRow, public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(STableRow)
		: _Padding(FMargin(0.0f))
	{
	}
		SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_ATTRIBUTE(FMargin, Padding)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs, const TSharedRef<STableViewBase>& InOwnerTableView)
	{
		OwnerTablePtr = InOwnerTableView;
		Padding = InArgs._Padding;
		ChildSlot[InArgs._Content.Widget];
	}

	//~ Begin ITableRow
	virtual TSharedRef<SWidget> AsWidget() override
	{
		return SharedThis(this);
	}
	//~ End ITableRow

	FMargin GetPadding() const
	{
		return Padding.Get(FMargin());
	}

	TSharedPtr<STableViewBase> GetOwnerTable() const
	{
		return OwnerTablePtr.Pin();
	}

private:
	TWeakPtr<STableViewBase> OwnerTablePtr;
	TAttribute<FMargin> Padding;
};
