#pragma once

#include "CoreMinimal.h"
#include "Widgets/SCompoundWidget.h"

/** The base of list views; what a row is told as its owner. */
class SLATE_API STableViewBase : public SCompoundWidget
{
public:
	/** Makes the rows anew from the items source. */
	virtual void RequestListRefresh() = 0;
};
