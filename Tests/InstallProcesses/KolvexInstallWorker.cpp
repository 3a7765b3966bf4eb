// A second process for the tests that need one: it runs one install into a project (stopping itself dead at a chosen
// step, or going slowly beside another process), or it holds locks until told to let go.
//
//   KolvexInstallWorker install <project> <resource> <stop-at> <wait-for> <pause-ms> [option]... <source>=<dest>...
//       Replaces every destination that exists. <stop-at> -1 runs to the end; K ends the process with _exit just
//       before step K of the run; "Kh" does so when step K is a copy after writing half of the file (a copy cut short).
//       <wait-for> "-" starts at once, else it writes <wait-for>.<resource> and starts once <wait-for> exists.
//       Options: --host=<dir> installs for that open project (default: <project>); --switch=<file>=<major.minor>
//       switches the engine of a new project's file after the record; --plugins=<a,b> names plugins to enable.
//       Prints "steps=<N> applied=<K>" (K: the step after the journal's last save before the record, from which on a
//       stop must complete the run) and the run's error on stdout.
//   KolvexInstallWorker hold <ready-file> <release-file> <lock>...
//       Takes every lock, writes <ready-file>, and holds them until <release-file> exists.
//
// Exit codes: 0 done, 1 the install failed, 2 bad arguments, 3 a lock was taken, 77 stopped at the step.

#include "CoreMinimal.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/FileHelper.h"
#include "Install/KolvexInstallExecutor.h"
#include "Common/KolvexFileLock.h"
#include "Standin/StandinProcess.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
	constexpr int StoppedExitCode = 77;

	std::atomic<int> StepCount(0);
	std::atomic<int> AppliedFrom(-1);
	int StopAt = -1;
	bool bStopHalfWay = false;
	float PauseSeconds = 0.0f;

	void OnStep(const TCHAR* Step, const FString& To, const FString& From)
	{
		const int Index = StepCount.fetch_add(1);
		if (FCString::Strcmp(Step, TEXT("journal")) == 0)
		{
			AppliedFrom = Index + 1;
		}
		if (Index == StopAt)
		{
			if (bStopHalfWay && !From.IsEmpty())
			{
				// The copy had written half of the file when the process died.
				TArray<uint8> Bytes;
				FFileHelper::LoadFileToArray(Bytes, *From);
				Bytes.SetNum(Bytes.Num() / 2);
				FFileHelper::SaveArrayToFile(Bytes, *To);
			}
			// As a crash or a killed editor: no clean-up, no destructors, nothing flushed.
			_exit(StoppedExitCode);
		}
		if (PauseSeconds > 0.0f)
		{
			FPlatformProcess::Sleep(PauseSeconds);
		}
	}

	FString Arg(char* Text)
	{
		return FString(UTF8_TO_TCHAR(Text));
	}

	void WaitForFile(const FString& Path)
	{
		while (!IFileManager::Get().FileExists(*Path))
		{
			FPlatformProcess::Sleep(0.005f);
		}
	}

	int RunInstall(int ArgC, char** ArgV)
	{
		if (ArgC < 8)
		{
			return 2;
		}
		FKolvexInstallPlan Plan;
		Plan.ProjectDir = Arg(ArgV[2]);
		FKolvexInstallOrigin Origin;
		Origin.ResourceId = Arg(ArgV[3]);
		Origin.Version = TEXT("1.0");
		Origin.Title = TEXT("Title of ") + Origin.ResourceId;
		StopAt = std::atoi(ArgV[4]);
		bStopHalfWay = std::string(ArgV[4]).back() == 'h';
		FKolvexInstallHost Host{ Plan.ProjectDir, FString() };
		FKolvexInstallFollowUp FollowUp;
		const FString WaitFor = Arg(ArgV[5]);
		PauseSeconds = static_cast<float>(std::atoi(ArgV[6])) / 1000.0f;
		FKolvexConflictChoices Choices;
		for (int Index = 7; Index < ArgC; ++Index)
		{
			const FString Item = Arg(ArgV[Index]);
			if (Item.StartsWith(TEXT("--host=")))
			{
				Host.ProjectDir = Item.RightChop(7);
				continue;
			}
			if (Item.StartsWith(TEXT("--switch=")))
			{
				Item.RightChop(9).Split(TEXT("="), &FollowUp.ProjectFile, &FollowUp.EngineAssociation, ESearchCase::CaseSensitive, ESearchDir::FromEnd);
				continue;
			}
			if (Item.StartsWith(TEXT("--plugins=")))
			{
				Item.RightChop(10).ParseIntoArray(FollowUp.PluginsToEnable, TEXT(","));
				continue;
			}
			FString Source;
			FString Dest;
			if (!Item.Split(TEXT("="), &Source, &Dest))
			{
				return 2;
			}
			Plan.Items.Add({Source, Dest});
			Choices.Add(Dest, EKolvexConflictChoice::Replace);
		}
		if (WaitFor != TEXT("-"))
		{
			// Tells the test this process is up, so two workers leave the starting line together.
			if (!FFileHelper::SaveStringToFile(TEXT("ready"), *(WaitFor + TEXT(".") + Origin.ResourceId)))
			{
				return 2;
			}
			WaitForFile(WaitFor);
		}
		KolvexInstall::SetInstallStepHook(&OnStep);
		const FKolvexExecuteResult Result = KolvexInstall::Execute(Plan, Choices, Origin, FKolvexInstallProgress(), FKolvexStopFlag(), Host, FollowUp);
		KolvexInstall::SetInstallStepHook(nullptr);
		std::printf("steps=%d applied=%d\n%s\n", StepCount.load(), AppliedFrom.load(), TCHAR_TO_UTF8(*Result.Error));
		std::fflush(stdout);
		return Result.bOk ? 0 : 1;
	}

	int HoldLocks(int ArgC, char** ArgV)
	{
		if (ArgC < 5)
		{
			return 2;
		}
		TArray<TUniquePtr<FKolvexFileLock>> Locks;
		for (int Index = 4; Index < ArgC; ++Index)
		{
			TUniquePtr<FKolvexFileLock> Lock = FKolvexFileLock::Acquire(Arg(ArgV[Index]), 0.0);
			if (!Lock.IsValid())
			{
				return 3;
			}
			Locks.Add(MoveTemp(Lock));
		}
		if (!FFileHelper::SaveStringToFile(TEXT("ready"), *Arg(ArgV[2])))
		{
			return 2;
		}
		WaitForFile(Arg(ArgV[3]));
		return 0;
	}
}

int main(int ArgC, char** ArgV)
{
	StandinProcess::Initialize(ArgC, ArgV);
	int ExitCode = 2;
	const std::string Command = ArgC > 1 ? ArgV[1] : "";
	if (Command == "install")
	{
		ExitCode = RunInstall(ArgC, ArgV);
	}
	else if (Command == "hold")
	{
		ExitCode = HoldLocks(ArgC, ArgV);
	}
	StandinProcess::Shutdown();
	return ExitCode;
}
