#pragma once

#include "CoreTypes.h"

/**
 * Stand-in hook: a test offset added to FPlatformTime::Seconds, FDateTime::UtcNow, FDateTime::Now and therefore the
 * core ticker's deadlines, so GoogleTest programs can reach time-outs of seconds or minutes without waiting.
 * The plugin and the automation checks never use it. Any thread.
 */
namespace StandinTime
{
	/** Moves every clock forward by Seconds (negative moves back). */
	CORE_API void AddOffsetSeconds(double Seconds);

	/** The total offset added so far. */
	CORE_API double GetOffsetSeconds();
}
