#pragma once

#include "CoreMinimal.h"

/** Base of the widget styles a style set hands out; remembers the name it was found by. */
struct FSlateWidgetStyle
{
	virtual ~FSlateWidgetStyle() = default;

	/** The style's type ("FCheckBoxStyle"). */
	virtual const FName GetTypeName() const = 0;

	/** The name the style was registered or looked up under; None for a style made directly. */
	FName StyleName;
};
