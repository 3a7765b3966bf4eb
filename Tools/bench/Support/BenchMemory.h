#pragma once

// The benchmarks' memory figures: the process's resident size and its peak, read from /proc/self (Linux).

namespace BenchMemory
{
	/** A field of /proc/self/status in KiB ("VmRSS" for the resident size, "VmHWM" for its peak); -1 when absent. */
	long ReadStatusKiB(const char* Field);

	/**
	 * Resets the peak resident size to the current one (Linux 4.0 and later), so that what ran before (start-up, an
	 * earlier run) does not count in the next VmHWM. False when the kernel refused.
	 */
	bool ResetPeak();
}
