#include "AutomationRunner.h"

#include "Containers/Array.h"
#include "Containers/StringConv.h"
#include "CoreGlobals.h"
#include "Logging/LogMacros.h"
#include "Misc/AutomationTest.h"
#include "Misc/CommandLine.h"
#include "Misc/Parse.h"
#include "Standin/StandinAutomation.h"
#include "Standin/StandinFrame.h"
#include "Standin/StandinLog.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

DEFINE_LOG_CATEGORY_STATIC(LogAutomationController, Log, All);

namespace
{
	/** The per-check limit when -StandinWatchdog= is not given. */
	constexpr double DefaultWatchdogSeconds = 300.0;

	/** Writes one plain line to standard output at once (the closing line and the listing are read by tools). */
	void WriteStdoutLine(const FString& Line)
	{
		FTCHARToUTF8 Utf8(*Line);
		fwrite(Utf8.Get(), 1, Utf8.Length(), stdout);
		fputc('\n', stdout);
		fflush(stdout);
	}

	FString MakeClosingLine(int32 Passed, int32 Failed)
	{
		return FString::Printf(TEXT("%d passed, %d failed"), Passed, Failed);
	}

	void WriteClosingLine(int32 Passed, int32 Failed)
	{
		const FString Line = MakeClosingLine(Passed, Failed);
		UE_LOG(LogAutomationController, Display, TEXT("%s"), *Line);
		WriteStdoutLine(Line);
	}

	FString JoinNames(const TArray<FString>& Names)
	{
		FString Joined;
		for (const FString& Name : Names)
		{
			if (!Joined.IsEmpty())
			{
				Joined += TEXT(", ");
			}
			Joined += Name;
		}
		return Joined;
	}

	/**
	 * A thread of its own that ends the process when a check (or the shut-down after the run) takes longer than the
	 * limit. The usual cause is a game thread blocked for good, which nothing on that thread could undo, so it does
	 * not try to go on: it reports what it knows and exits with status 1.
	 */
	class FRunnerWatchdog
	{
	public:
		~FRunnerWatchdog()
		{
			Stop();
		}

		/** Sets the limit; 0 or less turns the watchdog off. Game thread, before the first check. */
		void Configure(double InLimitSeconds)
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			LimitSeconds = InLimitSeconds;
			if (LimitSeconds > 0.0 && !Thread.joinable())
			{
				Thread = std::thread([this]() { ThreadMain(); });
			}
		}

		/** Starts the clock for one check. NotRunAfter are the selected checks behind it. */
		void BeginCheck(const FString& Name, const TArray<FString>& NotRunAfter, int32 Passed, int32 Failed)
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			Arm(Name, false);
			NotRun = NotRunAfter;
			PassedSoFar = Passed;
			FailedSoFar = Failed;
		}

		/** Stops the clock of the current check. */
		void EndCheck()
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			bArmed = false;
		}

		/** Bounds the shut-down that follows the run (module shut-down, joining the workers). */
		void BeginShutdown()
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			Arm(FString(), true);
		}

		/** Ends the thread; called at process exit. */
		void Stop()
		{
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				bStop = true;
			}
			WakeUp.notify_all();
			if (Thread.joinable())
			{
				Thread.join();
			}
		}

	private:
		void Arm(const FString& Name, bool bInShutdown)
		{
			if (LimitSeconds <= 0.0)
			{
				return;
			}
			CheckName = Name;
			bShutdownPhase = bInShutdown;
			bArmed = true;
			ArmedAt = std::chrono::steady_clock::now();
			Deadline = ArmedAt + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(LimitSeconds));
			WakeUp.notify_all();
		}

		void ThreadMain()
		{
			std::unique_lock<std::mutex> Lock(Mutex);
			while (!bStop)
			{
				if (!bArmed)
				{
					WakeUp.wait(Lock);
					continue;
				}
				const std::chrono::steady_clock::time_point WaitUntil = Deadline;
				WakeUp.wait_until(Lock, WaitUntil);
				if (!bStop && bArmed && Deadline == WaitUntil && std::chrono::steady_clock::now() >= WaitUntil)
				{
					Expire();
				}
			}
		}

		/** Reports and ends the process. Called with the mutex held; never returns. */
		void Expire()
		{
			const int32 LimitWhole = (int32)LimitSeconds;
			if (bShutdownPhase)
			{
				UE_LOG(LogAutomationController, Error, TEXT("watchdog: shut-down did not finish within %d s"), LimitWhole);
			}
			else
			{
				const double Elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - ArmedAt).count();
				UE_LOG(LogAutomationController, Error, TEXT("watchdog: %s did not finish within %d s"), *CheckName, LimitWhole);
				UE_LOG(LogAutomationController, Display, TEXT("Test Completed. Result={Failed} Name={%s} Duration={%.3f}"), *CheckName, Elapsed);
				if (NotRun.Num() > 0)
				{
					UE_LOG(LogAutomationController, Display, TEXT("Not run: %s"), *JoinNames(NotRun));
				}
				WriteClosingLine(PassedSoFar, FailedSoFar + 1);
			}
			fflush(stdout);
			fflush(stderr);
			_exit(1);
		}

		std::mutex Mutex;
		std::condition_variable WakeUp;
		std::thread Thread;
		double LimitSeconds = 0.0;
		bool bStop = false;
		bool bArmed = false;
		bool bShutdownPhase = false;
		std::chrono::steady_clock::time_point ArmedAt;
		std::chrono::steady_clock::time_point Deadline;
		FString CheckName;
		TArray<FString> NotRun;
		int32 PassedSoFar = 0;
		int32 FailedSoFar = 0;
	};

	struct FSelectedCheck
	{
		FString DisplayName;
		FString Command;
	};

	/** A check that has been reported, watched for entries added through its pointer after its end. */
	struct FFinishedCheck
	{
		FAutomationTestBase* Instance = nullptr;
		FString DisplayName;
		int32 ReportedEntries = 0;
	};

	struct FRunnerState
	{
		bool bRequested = false;
		bool bRunRequested = false;
		bool bFinished = false;
		TArray<FSelectedCheck> Selected;
		int32 NextIndex = 0;
		bool bCheckRunning = false;
		FSelectedCheck Current;
		FAutomationTestBase* CurrentInstance = nullptr;
		int32 Passed = 0;
		int32 Failed = 0;
		int32 StepHandle = INDEX_NONE;
		int32 FatalListenerHandle = INDEX_NONE;
		TArray<FFinishedCheck> Finished;
		FRunnerWatchdog Watchdog;

		/** The running check's name for the fatal handler, which may run on any thread. */
		std::mutex CurrentNameMutex;
		FString CurrentName;
	};

	FRunnerState& State()
	{
		static FRunnerState RunnerState;
		return RunnerState;
	}

	void SetCurrentName(const FString& Name)
	{
		FRunnerState& Runner = State();
		std::lock_guard<std::mutex> Lock(Runner.CurrentNameMutex);
		Runner.CurrentName = Name;
	}

	void OnFatalError(const FString& Message)
	{
		FRunnerState& Runner = State();
		FString Name;
		{
			std::lock_guard<std::mutex> Lock(Runner.CurrentNameMutex);
			Name = Runner.CurrentName;
		}
		if (Name.IsEmpty())
		{
			return;
		}
		const FString Line = FString::Printf(TEXT("Fatal error while running %s: %s"), *Name, *Message);
		FTCHARToUTF8 Utf8(*Line);
		fwrite(Utf8.Get(), 1, Utf8.Length(), stderr);
		fputc('\n', stderr);
		fflush(stderr);
		UE_LOG(LogAutomationController, Error, TEXT("%s"), *Line);
	}

	void ReportEntry(const FString& DisplayName, const FAutomationExecutionEntry& Entry, const TCHAR* Prefix)
	{
		switch (Entry.Event.Type)
		{
		case EAutomationEventType::Error:
			UE_LOG(LogAutomationController, Error, TEXT("%s: %s%s"), *DisplayName, Prefix, *Entry.Event.Message);
			break;
		case EAutomationEventType::Warning:
			UE_LOG(LogAutomationController, Warning, TEXT("%s: %s%s"), *DisplayName, Prefix, *Entry.Event.Message);
			break;
		default:
			UE_LOG(LogAutomationController, Display, TEXT("%s: %s%s"), *DisplayName, Prefix, *Entry.Event.Message);
			break;
		}
	}

	/** Entries added through a finished check's pointer after its end never change its result, but are shown. */
	void ReportLateEntries()
	{
		for (FFinishedCheck& Check : State().Finished)
		{
			FAutomationTestExecutionInfo Info;
			Check.Instance->GetExecutionInfo(Info);
			const TArray<FAutomationExecutionEntry>& Entries = Info.GetEntries();
			for (int32 Index = Check.ReportedEntries; Index < Entries.Num(); ++Index)
			{
				ReportEntry(Check.DisplayName, Entries[Index], TEXT("(after the check ended) "));
			}
			Check.ReportedEntries = FMath::Max(Check.ReportedEntries, Entries.Num());
		}
	}

	void ReportResult(const FString& DisplayName, bool bSuccess, double Duration)
	{
		UE_LOG(LogAutomationController, Display, TEXT("Test Completed. Result={%s} Name={%s} Duration={%.3f}"),
			bSuccess ? TEXT("Passed") : TEXT("Failed"), *DisplayName, Duration);
		if (bSuccess)
		{
			++State().Passed;
		}
		else
		{
			++State().Failed;
		}
	}

	/** Ends the current check and writes its entries and result (no check is current while they are written). */
	void StopCurrentCheck(const TCHAR* ExtraError)
	{
		FRunnerState& Runner = State();
		FAutomationTestExecutionInfo Info;
		bool bSuccess = FAutomationTestFramework::Get().StopTest(Info);
		Runner.Watchdog.EndCheck();
		SetCurrentName(FString());
		Runner.bCheckRunning = false;

		for (const FAutomationExecutionEntry& Entry : Info.GetEntries())
		{
			ReportEntry(Runner.Current.DisplayName, Entry, TEXT(""));
		}
		if (ExtraError != nullptr)
		{
			UE_LOG(LogAutomationController, Error, TEXT("%s: %s"), *Runner.Current.DisplayName, ExtraError);
			bSuccess = false;
		}
		ReportResult(Runner.Current.DisplayName, bSuccess, Info.Duration);

		FFinishedCheck Finished;
		Finished.Instance = Runner.CurrentInstance;
		Finished.DisplayName = Runner.Current.DisplayName;
		Finished.ReportedEntries = Info.GetEntries().Num();
		Runner.Finished.Add(Finished);
		Runner.CurrentInstance = nullptr;
	}

	TArray<FString> NamesNotStarted()
	{
		FRunnerState& Runner = State();
		TArray<FString> Names;
		for (int32 Index = Runner.NextIndex; Index < Runner.Selected.Num(); ++Index)
		{
			Names.Add(Runner.Selected[Index].DisplayName);
		}
		return Names;
	}

	void StartNextCheck()
	{
		FRunnerState& Runner = State();
		FAutomationTestFramework& Framework = FAutomationTestFramework::Get();

		Runner.Current = Runner.Selected[Runner.NextIndex];
		++Runner.NextIndex;

		UE_LOG(LogAutomationController, Display, TEXT("Test Started. Name={%s}"), *Runner.Current.DisplayName);
		Runner.Watchdog.BeginCheck(Runner.Current.DisplayName, NamesNotStarted(), Runner.Passed, Runner.Failed);
		SetCurrentName(Runner.Current.DisplayName);

		if (!Framework.StartTestByName(Runner.Current.Command, 0))
		{
			// The check went away (its module was unloaded) between selection and start.
			Runner.Watchdog.EndCheck();
			SetCurrentName(FString());
			UE_LOG(LogAutomationController, Error, TEXT("%s: the check could not be started"), *Runner.Current.DisplayName);
			ReportResult(Runner.Current.DisplayName, false, 0.0);
			return;
		}
		Runner.bCheckRunning = true;
		Runner.CurrentInstance = Framework.GetCurrentTest();

		// A check that queued nothing ends in the frame in which it started.
		if (StandinAutomation::IsLatentQueueEmpty())
		{
			StopCurrentCheck(nullptr);
		}
	}

	/** The frame's last step: ends the current check once its latent commands are done, then starts the next. */
	void RunBookkeeping()
	{
		FRunnerState& Runner = State();
		if (Runner.bCheckRunning)
		{
			if (!StandinAutomation::IsLatentQueueEmpty())
			{
				return;
			}
			StopCurrentCheck(nullptr);
		}
		ReportLateEntries();
		// Commands queued after the last check ended (a late callback) must finish before another check starts.
		if (Runner.NextIndex < Runner.Selected.Num() && StandinAutomation::IsLatentQueueEmpty())
		{
			StartNextCheck();
		}
	}

	/** The registered name equals the filter, or begins with it followed by ".", ignoring case. */
	bool MatchesFilter(const FString& DisplayName, const FString& Filter)
	{
		if (DisplayName.Len() == Filter.Len())
		{
			return DisplayName.Equals(Filter, ESearchCase::IgnoreCase);
		}
		return DisplayName.Len() > Filter.Len()
			&& DisplayName[Filter.Len()] == TEXT('.')
			&& DisplayName.StartsWith(Filter, ESearchCase::IgnoreCase);
	}

	void BeginRunIfNeeded()
	{
		FRunnerState& Runner = State();
		if (Runner.bRunRequested)
		{
			return;
		}
		Runner.bRunRequested = true;
		GIsAutomationTesting = true;

		double WatchdogSeconds = DefaultWatchdogSeconds;
		FString WatchdogText;
		if (FParse::Value(FCommandLine::Get(), TEXT("StandinWatchdog="), WatchdogText))
		{
			WatchdogSeconds = FCString::Atod(*WatchdogText);
		}
		Runner.Watchdog.Configure(WatchdogSeconds);
		Runner.StepHandle = StandinFrame::AddStep(EStandinFrameStep::RunBookkeeping, []() { RunBookkeeping(); });
		Runner.FatalListenerHandle = StandinLog::AddFatalListener([](const FString& Message) { OnFatalError(Message); });
	}

	void RunTests(const FString& FilterText)
	{
		FRunnerState& Runner = State();
		BeginRunIfNeeded();

		TArray<FString> Filters;
		FilterText.ParseIntoArray(Filters, TEXT("+"), true);
		for (FString& Filter : Filters)
		{
			Filter.TrimStartAndEndInline();
		}
		Filters.RemoveAll([](const FString& Filter) { return Filter.IsEmpty(); });

		TArray<FAutomationTestInfo> Infos;
		FAutomationTestFramework::Get().GetValidTestNames(Infos);

		// Checks of an earlier command that have not started yet join this command's, so the whole selection runs
		// in the order of the registered names, whatever the order of the filters or of the commands.
		TArray<FSelectedCheck> Matches;
		for (int32 Index = Runner.NextIndex; Index < Runner.Selected.Num(); ++Index)
		{
			Matches.Add(Runner.Selected[Index]);
		}
		const int32 AlreadyPending = Matches.Num();
		Runner.Selected.SetNum(Runner.NextIndex);
		for (const FAutomationTestInfo& Info : Infos)
		{
			const bool bMatches = Filters.ContainsByPredicate([&Info](const FString& Filter)
			{
				return MatchesFilter(Info.GetDisplayName(), Filter);
			});
			const auto IsThisCheck = [&Info](const FSelectedCheck& Check)
			{
				return Check.DisplayName.Equals(Info.GetDisplayName(), ESearchCase::CaseSensitive);
			};
			const bool bAlreadySelected = Runner.Selected.ContainsByPredicate(IsThisCheck) || Matches.ContainsByPredicate(IsThisCheck);
			if (bMatches && !bAlreadySelected)
			{
				FSelectedCheck Check;
				Check.DisplayName = Info.GetDisplayName();
				Check.Command = Info.GetTestParameter().IsEmpty()
					? Info.GetTestName()
					: Info.GetTestName() + TEXT(" ") + Info.GetTestParameter();
				Matches.Add(Check);
			}
		}
		Matches.Sort([](const FSelectedCheck& A, const FSelectedCheck& B)
		{
			const int32 Order = A.DisplayName.Compare(B.DisplayName, ESearchCase::IgnoreCase);
			return Order != 0 ? Order < 0 : A.DisplayName.Compare(B.DisplayName, ESearchCase::CaseSensitive) < 0;
		});

		const int32 Found = Matches.Num() - AlreadyPending;
		if (Found == 0)
		{
			UE_LOG(LogAutomationController, Warning, TEXT("No automation check matches '%s'"), *FilterText);
		}
		else
		{
			UE_LOG(LogAutomationController, Display, TEXT("Found %d automation checks for '%s'"), Found, *FilterText);
		}
		Runner.Selected.Append(Matches);
	}

	void ListTests()
	{
		TArray<FAutomationTestInfo> Infos;
		FAutomationTestFramework::Get().GetValidTestNames(Infos);
		for (const FAutomationTestInfo& Info : Infos)
		{
			const FString Line = FString::Printf(TEXT("Check: %s (%s, %s:%d)"), *Info.GetDisplayName(), *Info.GetTestName(),
				*Info.GetSourceFile(), Info.GetSourceFileLine());
			UE_LOG(LogAutomationController, Display, TEXT("%s"), *Line);
			WriteStdoutLine(Line);
		}
		UE_LOG(LogAutomationController, Display, TEXT("%d automation checks registered"), Infos.Num());
	}

	/** Splits off the first blank-separated word of Text; Text keeps the trimmed rest. */
	FString TakeWord(FString& Text)
	{
		Text.TrimStartAndEndInline();
		int32 Index = 0;
		while (Index < Text.Len() && Text[Index] != TEXT(' ') && Text[Index] != TEXT('\t'))
		{
			++Index;
		}
		const FString Word = Text.Left(Index);
		Text = Text.Mid(Index);
		Text.TrimStartAndEndInline();
		return Word;
	}
}

bool StandinAutomationRunner::ExecCommand(const FString& Command)
{
	check(IsInGameThread());
	FString Rest = Command;
	if (!TakeWord(Rest).Equals(TEXT("Automation"), ESearchCase::IgnoreCase))
	{
		return false;
	}
	const FString Verb = TakeWord(Rest);
	FRunnerState& Runner = State();
	if (Verb.Equals(TEXT("RunTests"), ESearchCase::IgnoreCase) || Verb.Equals(TEXT("RunTest"), ESearchCase::IgnoreCase))
	{
		Runner.bRequested = true;
		RunTests(Rest);
		return true;
	}
	if (Verb.Equals(TEXT("List"), ESearchCase::IgnoreCase))
	{
		Runner.bRequested = true;
		ListTests();
		return true;
	}
	return false;
}

bool StandinAutomationRunner::IsBusy()
{
	const FRunnerState& Runner = State();
	return !Runner.bFinished && (Runner.bCheckRunning || Runner.NextIndex < Runner.Selected.Num());
}

bool StandinAutomationRunner::WasRequested()
{
	return State().bRequested;
}

int32 StandinAutomationRunner::Finish()
{
	check(IsInGameThread());
	FRunnerState& Runner = State();
	if (!Runner.bRequested || Runner.bFinished)
	{
		return 0;
	}
	Runner.bFinished = true;

	if (Runner.StepHandle != INDEX_NONE)
	{
		StandinFrame::RemoveStep(Runner.StepHandle);
		Runner.StepHandle = INDEX_NONE;
	}

	int32 ExitStatus = 0;
	if (Runner.bRunRequested)
	{
		// Shut down before the run was done (SIGINT, SIGTERM): what was cut short did not pass.
		if (Runner.bCheckRunning)
		{
			StopCurrentCheck(TEXT("the editor shut down before the check finished"));
		}
		const TArray<FString> NotRun = NamesNotStarted();
		if (NotRun.Num() > 0)
		{
			UE_LOG(LogAutomationController, Warning, TEXT("Not run: %s"), *JoinNames(NotRun));
		}
		ReportLateEntries();
		WriteClosingLine(Runner.Passed, Runner.Failed);

		if (Runner.Failed > 0 || NotRun.Num() > 0)
		{
			ExitStatus = 1;
		}
		else if (Runner.Passed == 0)
		{
			ExitStatus = 2;
		}
		GIsAutomationTesting = false;
	}

	if (Runner.FatalListenerHandle != INDEX_NONE)
	{
		StandinLog::RemoveFatalListener(Runner.FatalListenerHandle);
		Runner.FatalListenerHandle = INDEX_NONE;
	}
	Runner.Watchdog.BeginShutdown();
	return ExitStatus;
}
