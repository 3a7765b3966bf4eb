#pragma once

#include "CoreMinimal.h"
#include "Fonts/SlateFontInfo.h"

/** The engine's core style: only its default fonts are modelled. */
class SLATECORE_API FCoreStyle
{
public:
	/** The default font in the given typeface ("Regular", "Bold", ...) and size. */
	static FSlateFontInfo GetDefaultFontStyle(const FName TypefaceName, const int32 Size);
};
