// One timed FKolvexArchiveExtractor::Extract for Tools/bench/extract/run.sh:
//   KolvexExtractBench <archive> <destination folder (must not exist)>
// Prints one line: error=<n> files=<n> bytes=<n> seconds=<wall time of the call> baseline_kib=<resident set right
// before the call> peak_kib=<highest resident set of the process afterwards>. Exits 1 when the extraction failed.

#include "CoreMinimal.h"
#include "HAL/PlatformTime.h"
#include "KolvexArchiveExtractor.h"
#include "Standin/StandinProcess.h"

#include <cstdio>
#include <cstring>

namespace
{
	/** A "VmRSS:" or "VmHWM:" figure of /proc/self/status in KiB, or -1. */
	long long ReadStatusKiB(const char* Key)
	{
		FILE* File = std::fopen("/proc/self/status", "r");
		if (File == nullptr)
		{
			return -1;
		}
		char Line[256];
		long long Value = -1;
		const size_t KeyLength = std::strlen(Key);
		while (std::fgets(Line, sizeof(Line), File) != nullptr)
		{
			if (std::strncmp(Line, Key, KeyLength) == 0)
			{
				std::sscanf(Line + KeyLength, "%lld", &Value);
				break;
			}
		}
		std::fclose(File);
		return Value;
	}
}

int main(int ArgC, char** ArgV)
{
	if (ArgC != 3)
	{
		std::fprintf(stderr, "usage: %s <archive> <destination>\n", ArgV[0]);
		return 2;
	}
	StandinProcess::Initialize(ArgC, ArgV);

	const FString Archive = UTF8_TO_TCHAR(ArgV[1]);
	const FString Destination = UTF8_TO_TCHAR(ArgV[2]);

	const long long BaselineKiB = ReadStatusKiB("VmRSS:");
	const double Start = FPlatformTime::Seconds();
	const FKolvexExtractResult Result = FKolvexArchiveExtractor::Extract({Archive}, Destination, 0);
	const double Seconds = FPlatformTime::Seconds() - Start;
	const long long PeakKiB = ReadStatusKiB("VmHWM:");

	std::printf("error=%d files=%d bytes=%lld seconds=%.3f baseline_kib=%lld peak_kib=%lld\n", int(Result.Error),
		Result.FileCount, (long long)Result.TotalBytes, Seconds, BaselineKiB, PeakKiB);
	if (Result.Error != EKolvexExtractError::None)
	{
		std::fprintf(stderr, "extraction failed: %s\n", TCHAR_TO_UTF8(*Result.Detail));
	}
	StandinProcess::Shutdown();
	return Result.Error == EKolvexExtractError::None ? 0 : 1;
}
