// Times KolvexCrypto::Sha256File on one file and reports its peak memory above the process's baseline.
// Usage: KolvexSha256Bench <file> [repeats]. Prints one line per run:
//   "seconds=<time in the call> baseline_kib=<resident size before it> peak_kib=<peak resident size> digest=<hex>".
#include "CoreMinimal.h"
#include "BenchMemory.h"
#include "Platform/KolvexCrypto.h"
#include "Standin/StandinProcess.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int ArgC, char** ArgV)
{
	if (ArgC < 2)
	{
		std::fprintf(stderr, "usage: %s <file> [repeats]\n", ArgV[0]);
		return 2;
	}
	StandinProcess::Initialize(ArgC, ArgV);
	const FString Path = UTF8_TO_TCHAR(ArgV[1]);
	const int Repeats = ArgC > 2 ? std::atoi(ArgV[2]) : 1;

	// Warm everything the call touches once on a tiny input, so the baseline holds the libraries and the allocator.
	KolvexCrypto::Sha256Hex(TArray<uint8>());

	int Result = 0;
	for (int Run = 0; Run < Repeats; ++Run)
	{
		if (!BenchMemory::ResetPeak())
		{
			std::fprintf(stderr, "cannot reset the peak resident size\n");
		}
		const long BaselineKiB = BenchMemory::ReadStatusKiB("VmRSS");
		const auto Start = std::chrono::steady_clock::now();
		const FString Digest = KolvexCrypto::Sha256File(Path);
		const auto End = std::chrono::steady_clock::now();
		const long PeakKiB = BenchMemory::ReadStatusKiB("VmHWM");
		const double Seconds = std::chrono::duration<double>(End - Start).count();
		std::printf("seconds=%.3f baseline_kib=%ld peak_kib=%ld digest=%s\n", Seconds, BaselineKiB, PeakKiB, TCHAR_TO_UTF8(*Digest));
		std::fflush(stdout);
		if (Digest.IsEmpty())
		{
			Result = 1;
		}
	}
	StandinProcess::Shutdown();
	return Result;
}
