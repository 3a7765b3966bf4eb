#pragma once

#include "CoreTypes.h"

class FEngineVersion;

/** Stand-in hook: GoogleTest programs replace the running editor's version (a major of 0, an older minor). */
namespace StandinEngineVersion
{
	/** FEngineVersion::Current() returns Version from now on. Game thread, outside module calls. */
	CORE_API void SetCurrent(const FEngineVersion& Version);

	/** Back to 4.26.2, changelist 0, "++UE4+Release-4.26". */
	CORE_API void ResetCurrent();
}
