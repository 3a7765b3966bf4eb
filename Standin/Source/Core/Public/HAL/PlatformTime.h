#pragma once

#include "CoreTypes.h"

/**
 * The process clock. Seconds() is CLOCK_MONOTONIC plus the engine's fixed offset of 16,777,216 s (so a "not set"
 * time of 0.0 is never near the clock), plus the stand-in's test offset (Standin/StandinTime.h). Any thread.
 */
struct CORE_API FPlatformTime
{
	/** Monotonic seconds, the same clock on every thread, independent of frames. */
	static double Seconds();
};
