#pragma once

#include "CoreMinimal.h"
#include "Types/SlateEnums.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/Views/STableRow.h"
#include "Widgets/Views/STableViewBase.h"

/**
 * A list of rows, one per item of the items source, in order. As in the engine, the row made for an item is kept while
 * the item stays in the source: a refresh calls OnGenerateRow only for items that have no row yet, drops the rows of
 * items that left and puts the kept rows in the source's order. Items are told apart as the engine's row map tells its
 * keys apart (a shared pointer by the object it points to). Rows are brought up to date at construction and, at once,
 * at every RequestListRefresh (the engine does it at its next tick; the row factory has no side effects, so doing it
 * at once is the same for a reader).
 */
template <typename ItemType>
class SListView : public STableViewBase
{
public:
	DECLARE_DELEGATE_RetVal_TwoParams(TSharedRef<ITableRow>, FOnGenerateRow, ItemType, const TSharedRef<STableViewBase>&);

	SLATE_BEGIN_ARGS(SListView<ItemType>)
		: _ListItemsSource(nullptr)
		, _SelectionMode(ESelectionMode::Multi)
	{
	}
		SLATE_ARGUMENT(const TArray<ItemType>*, ListItemsSource)
		SLATE_ATTRIBUTE(ESelectionMode::Type, SelectionMode)
		SLATE_EVENT(FOnGenerateRow, OnGenerateRow)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs)
	{
		ItemsSource = InArgs._ListItemsSource;
		SelectionMode = InArgs._SelectionMode;
		OnGenerateRow = InArgs._OnGenerateRow;
		RegenerateRows();
	}

	//~ Begin STableViewBase
	virtual void RequestListRefresh() override
	{
		RegenerateRows();
	}
	//~ End STableViewBase

	void SetItemsSource(const TArray<ItemType>* InItemsSource)
	{
		ItemsSource = InItemsSource;
		RegenerateRows();
	}

	ESelectionMode::Type GetSelectionMode() const
	{
		return SelectionMode.Get(ESelectionMode::Multi);
	}

	/** The rows made last, in item order. */
	const TArray<TSharedRef<ITableRow>>& GetRows() const
	{
		return Rows;
	}

	//~ Begin SWidget
	virtual void GetChildWidgets(TArray<TSharedRef<SWidget>>& OutChildren) const override
	{
		for (const TSharedRef<ITableRow>& Row : Rows)
		{
			OutChildren.Add(Row->AsWidget());
		}
	}
	//~ End SWidget

private:
	void RegenerateRows()
	{
		TArray<TSharedRef<ITableRow>> NewRows;
		TMap<ItemType, TSharedRef<ITableRow>> NewRowsByItem;
		if (ItemsSource != nullptr && OnGenerateRow.IsBound())
		{
			const TSharedRef<STableViewBase> Owner = StaticCastSharedRef<STableViewBase>(AsShared());
			for (const ItemType& Item : *ItemsSource)
			{
				const TSharedRef<ITableRow>* const Kept = RowsByItem.Find(Item);
				if (Kept != nullptr)
				{
					NewRows.Add(*Kept);
				}
				else
				{
					TSharedRef<ITableRow> Row = OnGenerateRow.Execute(Item, Owner);
					Row->AsWidget()->AssignParentWidget(Owner);
					NewRows.Add(Row);
				}
				NewRowsByItem.Add(Item, NewRows.Last());
			}
		}
		Rows = MoveTemp(NewRows);
		RowsByItem = MoveTemp(NewRowsByItem);
	}

	const TArray<ItemType>* ItemsSource = nullptr;
	TAttribute<ESelectionMode::Type> SelectionMode;
	FOnGenerateRow OnGenerateRow;
	TArray<TSharedRef<ITableRow>> Rows;
	TMap<ItemType, TSharedRef<ITableRow>> RowsByItem;
};
