#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

/** Stand-in hooks of the config system, for tests. The plugin never includes this header. */
namespace StandinConfig
{
	/**
	 * Overlays Object from the open project's config files for its registered class: Config/Default<C>.ini, then
	 * Saved/Config/Windows/<C>.ini, section [/Script/<Module>.<Class>]. Does nothing without an open project or for
	 * a class without a config category. Default objects get this once, when they are made.
	 */
	COREUOBJECT_API void ApplyConfig(UObject* Object);
}
