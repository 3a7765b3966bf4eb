#include "HAL/PlatformTime.h"

#include "Standin/StandinTime.h"

#include <atomic>
#include <time.h>

namespace
{
	// The engine starts its clock at 2^24 seconds, so a deadline of 0.0 ("not set") is never near the clock.
	constexpr double SecondsOffset = 16777216.0;

	std::atomic<double> GTestOffsetSeconds{0.0};

	double MonotonicSeconds()
	{
		timespec Now;
		clock_gettime(CLOCK_MONOTONIC, &Now);
		return (double)Now.tv_sec + (double)Now.tv_nsec * 1e-9;
	}
}

void StandinTime::AddOffsetSeconds(double Seconds)
{
	double Current = GTestOffsetSeconds.load();
	while (!GTestOffsetSeconds.compare_exchange_weak(Current, Current + Seconds))
	{
	}
}

double StandinTime::GetOffsetSeconds()
{
	return GTestOffsetSeconds.load();
}

double FPlatformTime::Seconds()
{
	return MonotonicSeconds() + SecondsOffset + GTestOffsetSeconds.load(std::memory_order_relaxed);
}
