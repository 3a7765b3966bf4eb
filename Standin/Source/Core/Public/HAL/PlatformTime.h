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

	/** The same clock in cycles of GetSecondsPerCycle() seconds (microseconds), truncated to 32 bits. */
	static uint32 Cycles();

	/** The same clock in cycles of GetSecondsPerCycle64() seconds (microseconds). */
	static uint64 Cycles64();

	/** Seconds per cycle of Cycles(). */
	static double GetSecondsPerCycle();

	/** Seconds per cycle of Cycles64(). */
	static double GetSecondsPerCycle64();

	/** Milliseconds between two Cycles() readings. */
	static float ToMilliseconds(const uint32 Cycles);

	/** Seconds between two Cycles() readings. */
	static float ToSeconds(const uint32 Cycles);

	/** Seconds between two Cycles64() readings. */
	static double ToSeconds64(const uint64 Cycles);
};
