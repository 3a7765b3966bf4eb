#pragma once

#include "Widgets/SWidget.h"

/** The one shared empty widget ("SNullWidget"): shows nothing; tree walks skip it. */
class SLATECORE_API SNullWidget
{
public:
	static TSharedRef<SWidget> NullWidget;
};
