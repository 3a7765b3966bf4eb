#pragma once

#include "CoreMinimal.h"
#include "Widgets/SWidget.h"

/** A row of a list view, as the list sees it. */
class ITableRow
{
public:
	virtual ~ITableRow() = default;

	/** The row as a widget. */
	virtual TSharedRef<SWidget> AsWidget() = 0;
};
