// A check that leaves the thread pool busy when the editor exits, and the module's reports of what became of that work:
// at the engine's pre-exit event the pool still runs (the work under way has not finished, the queued work still
// waits), so a plugin can tell its work to stop there; then the engine destroys the pool before any module shuts down,
// so work that has not started by then never runs, work under way finishes first, and work asked for during a
// module's shut-down is not run either.

#include "SamplePoolAtExit.h"

#include "Async/Async.h"
#include "Async/Future.h"
#include "HAL/PlatformProcess.h"
#include "Misc/AutomationTest.h"
#include "Misc/QueuedThreadPool.h"
#include "Misc/Timespan.h"
#include "SampleLatentSteps.h"

#include <atomic>

DEFINE_LOG_CATEGORY_STATIC(LogSamplePoolAtExit, Log, All);

namespace
{
	/** How long each worker stays busy: long enough that the editor is shutting down before any of them is free. */
	constexpr float BusySeconds = 3.0f;

	struct FPoolAtExit
	{
		int32 Busy = 0;
		std::atomic<int32> Started{0};
		std::atomic<int32> Finished{0};
		TFuture<void> Queued;
	};

	FPoolAtExit* GPoolAtExit = nullptr;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FSamplePoolAtExitTest, "Samples.Exit.PoolWork", EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FSamplePoolAtExitTest::RunTest(const FString& Parameters)
{
	if (!TestNotNull(TEXT("the thread pool"), GThreadPool) || !TestNull(TEXT("an earlier run"), GPoolAtExit))
	{
		return false;
	}
	// Every worker busy, and one more piece of work queued behind them.
	FPoolAtExit* State = new FPoolAtExit;
	GPoolAtExit = State;
	State->Busy = GThreadPool->GetNumThreads();
	for (int32 Index = 0; Index < State->Busy; ++Index)
	{
		Async(EAsyncExecution::ThreadPool, [State]()
			{
				++State->Started;
				FPlatformProcess::Sleep(BusySeconds);
				++State->Finished;
			});
	}
	State->Queued = Async(EAsyncExecution::ThreadPool, []() {});
	AutomationSamples::WaitUntil(this, TEXT("every worker busy"), [State]() { return State->Started.load() == State->Busy; }, 20.0);
	AutomationSamples::RunLatent([this, State]()
		{
			TestFalse(TEXT("the queued work ran while every worker was busy"), State->Queued.IsReady());
		});
	return true;
}

void AutomationSamples::ReportPoolWorkAtPreExit()
{
	const FPoolAtExit* State = GPoolAtExit;
	if (State == nullptr)
	{
		return;
	}
	const bool bBusy = State->Finished.load() < State->Busy;
	UE_LOG(LogSamplePoolAtExit, Display, TEXT("engine pre-exit: pool work under way %s"), bBusy ? TEXT("still running") : TEXT("already finished"));
	UE_LOG(LogSamplePoolAtExit, Display, TEXT("engine pre-exit: pool work queued %s"), State->Queued.IsReady() ? TEXT("already ran") : TEXT("still waiting"));
}

void AutomationSamples::ReportPoolWorkAtShutdown()
{
	FPoolAtExit* State = GPoolAtExit;
	if (State == nullptr)
	{
		return;
	}
	const int32 Finished = State->Finished.load();
	if (Finished == State->Busy)
	{
		UE_LOG(LogSamplePoolAtExit, Display, TEXT("pool work under way at exit: finished before the module shut down"));
	}
	else
	{
		UE_LOG(LogSamplePoolAtExit, Display, TEXT("pool work under way at exit: only %d of %d finished before the module shut down"), Finished, State->Busy);
	}
	UE_LOG(LogSamplePoolAtExit, Display, TEXT("pool work queued at exit: %s"), State->Queued.WaitFor(FTimespan::FromSeconds(0.5)) ? TEXT("ran") : TEXT("not run"));
	TFuture<void> Late = Async(EAsyncExecution::ThreadPool, []() {});
	UE_LOG(LogSamplePoolAtExit, Display, TEXT("pool work asked for at module shut-down: %s"), Late.WaitFor(FTimespan::FromSeconds(0.5)) ? TEXT("ran") : TEXT("not run"));
}
