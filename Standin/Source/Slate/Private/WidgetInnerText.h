#pragma once

#include "CoreMinimal.h"
#include "Widgets/SWidget.h"

/** The first non-empty text shown inside a widget's children, depth first: a button's or check box's label. */
inline FText StandinSlateFirstInnerText(const SWidget& Widget)
{
	TArray<TSharedRef<SWidget>> Children;
	Widget.GetChildWidgets(Children);
	for (const TSharedRef<SWidget>& Child : Children)
	{
		FText Text = Child->GetDisplayText();
		if (Text.IsEmpty())
		{
			Text = StandinSlateFirstInnerText(*Child);
		}
		if (!Text.IsEmpty())
		{
			return Text;
		}
	}
	return FText::GetEmpty();
}
