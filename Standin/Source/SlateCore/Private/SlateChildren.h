#pragma once

#include "CoreMinimal.h"
#include "Widgets/SNullWidget.h"
#include "Widgets/SWidget.h"

/** Appends Child unless it is the shared empty widget, which tree walks leave out. */
inline void StandinSlateAddChildIfReal(const TSharedRef<SWidget>& Child, TArray<TSharedRef<SWidget>>& OutChildren)
{
	if (Child != SNullWidget::NullWidget)
	{
		OutChildren.Add(Child);
	}
}
