#pragma once

#include "CoreMinimal.h"
#include "Standin/StandinReflection.h"

namespace StandinObjectPrivate
{
	/** Overlays Object from the open project's layered ini files for Info's config category (nothing without one). */
	void LoadConfig(UObject* Object, const StandinReflection::FClassInfo& Info);
}
