#pragma once

#include "CoreMinimal.h"
#include "Styling/ISlateStyle.h"

/** The process's style sets by name. Game thread. */
class SLATECORE_API FSlateStyleRegistry
{
public:
	/** Registers a style set by its name; a second set of a taken name is refused with a warning. */
	static void RegisterSlateStyle(const ISlateStyle& InSlateStyle);

	/** Removes the style set registered under its name, if it is this one. */
	static void UnRegisterSlateStyle(const ISlateStyle& InSlateStyle);

	/** The style set of that name, or null. */
	static const ISlateStyle* FindSlateStyle(const FName& InSlateStyleName);
};
