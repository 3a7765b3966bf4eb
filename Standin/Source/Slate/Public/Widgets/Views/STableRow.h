#pragma once

#include "CoreMinimal.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/SWidget.h"
#include "Widgets/Views/STableViewBase.h"

/** A row of a list view, as the list sees it. */
class ITableRow
{
public:
	virtual ~ITableRow() = default;

	/** The row as a widget. */
	virtual TSharedRef<SWidget> AsWidget() = 0;
};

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
