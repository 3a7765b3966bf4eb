// One timed install for Tools/bench/install/run.sh:
//   KolvexInstallBench <package folder> <project folder (existing, empty)>
// Plans the package with KolvexInstall::Classify and installs it with KolvexInstall::Execute. Prints one line:
// ok=<0|1> items=<n> files=<n> plan_seconds=<s> execute_seconds=<s> baseline_kib=<resident set before planning>
// peak_kib=<highest resident set until the install ended>. Exits 1 when the plan has problems or the install failed.

#include "CoreMinimal.h"
#include "BenchMemory.h"
#include "HAL/PlatformTime.h"
#include "Install/KolvexInstallExecutor.h"
#include "Package/KolvexInstallPlanner.h"
#include "Misc/Paths.h"
#include "Standin/StandinProcess.h"

#include <cstdio>
#include <unistd.h>

int main(int ArgC, char** ArgV)
{
	if (ArgC != 3)
	{
		std::fprintf(stderr, "usage: %s <package folder> <project folder>\n", ArgV[0]);
		return 2;
	}
	StandinProcess::Initialize(ArgC, ArgV);

	// The engine resolves relative paths against the executable's folder; a command line means the working folder.
	char WorkingDir[4096];
	const FString Cwd = getcwd(WorkingDir, sizeof(WorkingDir)) != nullptr ? FString(UTF8_TO_TCHAR(WorkingDir)) : FString();
	const FString PackageDir = FPaths::ConvertRelativePathToFull(Cwd, UTF8_TO_TCHAR(ArgV[1]));
	const FString ProjectDir = FPaths::ConvertRelativePathToFull(Cwd, UTF8_TO_TCHAR(ArgV[2]));

	// Start-up does not count.
	BenchMemory::ResetPeak();
	const long BaselineKiB = BenchMemory::ReadStatusKiB("VmRSS");
	const double Start = FPlatformTime::Seconds();
	const FKolvexInstallPlan Plan = KolvexInstall::Classify(PackageDir, ProjectDir);
	const double Planned = FPlatformTime::Seconds();
	FKolvexExecuteResult Result;
	if (Plan.Problems.Num() == 0)
	{
		Result = KolvexInstall::Execute(Plan, {}, {TEXT("bench"), TEXT("1")}, nullptr, FKolvexStopFlag());
	}
	const double Executed = FPlatformTime::Seconds();
	const long PeakKiB = BenchMemory::ReadStatusKiB("VmHWM");

	std::printf("ok=%d items=%d files=%d plan_seconds=%.3f execute_seconds=%.3f baseline_kib=%ld peak_kib=%ld\n",
		Result.bOk ? 1 : 0, Plan.Items.Num(), Result.Files.Num(), Planned - Start, Executed - Planned, BaselineKiB, PeakKiB);
	if (Plan.Problems.Num() > 0)
	{
		std::fprintf(stderr, "plan problems: %s\n", TCHAR_TO_UTF8(*FString::Join(Plan.Problems, TEXT("; "))));
	}
	else if (!Result.bOk)
	{
		std::fprintf(stderr, "install failed: %s\n", TCHAR_TO_UTF8(*Result.Error));
	}
	StandinProcess::Shutdown();
	return Result.bOk ? 0 : 1;
}
