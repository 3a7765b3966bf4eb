// One timed FKolvexArchiveExtractor::Extract for Tools/bench/extract/run.sh:
//   KolvexExtractBench <archive> <destination folder (must not exist)>
// Prints one line: error=<n> files=<n> bytes=<n> seconds=<wall time of the call> baseline_kib=<resident set right
// before the call> peak_kib=<highest resident set during the call>. Exits 1 when the extraction failed.

#include "CoreMinimal.h"
#include "BenchMemory.h"
#include "HAL/PlatformTime.h"
#include "Archive/KolvexArchiveExtractor.h"
#include "Misc/Paths.h"
#include "Standin/StandinProcess.h"

#include <cstdio>
#include <unistd.h>

int main(int ArgC, char** ArgV)
{
	if (ArgC != 3)
	{
		std::fprintf(stderr, "usage: %s <archive> <destination>\n", ArgV[0]);
		return 2;
	}
	StandinProcess::Initialize(ArgC, ArgV);

	// The engine resolves relative paths against the executable's folder; a command line means the working folder.
	char WorkingDir[4096];
	const FString Cwd = getcwd(WorkingDir, sizeof(WorkingDir)) != nullptr ? FString(UTF8_TO_TCHAR(WorkingDir)) : FString();
	const FString Archive = FPaths::ConvertRelativePathToFull(Cwd, UTF8_TO_TCHAR(ArgV[1]));
	const FString Destination = FPaths::ConvertRelativePathToFull(Cwd, UTF8_TO_TCHAR(ArgV[2]));

	// Start-up does not count.
	BenchMemory::ResetPeak();
	const long BaselineKiB = BenchMemory::ReadStatusKiB("VmRSS");
	const double Start = FPlatformTime::Seconds();
	const FKolvexExtractResult Result = FKolvexArchiveExtractor::Extract({Archive}, Destination, 0);
	const double Seconds = FPlatformTime::Seconds() - Start;
	const long PeakKiB = BenchMemory::ReadStatusKiB("VmHWM");

	std::printf("error=%d files=%d bytes=%lld seconds=%.3f baseline_kib=%ld peak_kib=%ld\n", int(Result.Error),
		Result.FileCount, (long long)Result.TotalBytes, Seconds, BaselineKiB, PeakKiB);
	if (Result.Error != EKolvexExtractError::None)
	{
		std::fprintf(stderr, "extraction failed: %s\n", TCHAR_TO_UTF8(*Result.Detail));
	}
	StandinProcess::Shutdown();
	return Result.Error == EKolvexExtractError::None ? 0 : 1;
}
