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

	uint64 MonotonicMicroseconds()
	{
		timespec Now;
		clock_gettime(CLOCK_MONOTONIC, &Now);
		const int64 OffsetMicro = (int64)(GTestOffsetSeconds.load(std::memory_order_relaxed) * 1e6);
		return (uint64)Now.tv_sec * 1000000ull + (uint64)Now.tv_nsec / 1000ull + (uint64)OffsetMicro;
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

uint32 FPlatformTime::Cycles()
{
	return (uint32)MonotonicMicroseconds();
}

uint64 FPlatformTime::Cycles64()
{
	return MonotonicMicroseconds();
}

double FPlatformTime::GetSecondsPerCycle()
{
	return 1e-6;
}

double FPlatformTime::GetSecondsPerCycle64()
{
	return 1e-6;
}

float FPlatformTime::ToMilliseconds(const uint32 Cycles)
{
	return (float)((double)Cycles * 1e-3);
}

float FPlatformTime::ToSeconds(const uint32 Cycles)
{
	return (float)((double)Cycles * 1e-6);
}

double FPlatformTime::ToSeconds64(const uint64 Cycles)
{
	return (double)Cycles * 1e-6;
}
