// Sample checks that show the check runner's behaviour from the outside: a latent wait that passes, an expectation
// that fails with its exact message, a wait that times out while the steps behind it still run, an error line in
// the log, a check that blocks the game thread for good (the watchdog's case) and a fatal assertion.

#include "CoreMinimal.h"
#include "Async/Async.h"
#include "Async/Future.h"
#include "Logging/LogMacros.h"
#include "Misc/AutomationTest.h"
#include "SampleLatentSteps.h"

DEFINE_LOG_CATEGORY_STATIC(LogAutomationSamples, Log, All);

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FSampleWaitPassesTest, "Samples.Latent.WaitPasses", EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FSampleWaitPassesTest::RunTest(const FString& Parameters)
{
	// A game-thread task is always queued, so it cannot have run yet; the wait sees it on a later frame.
	TSharedPtr<bool> bTaskRan = MakeShared<bool>(false);
	AsyncTask(ENamedThreads::GameThread, [bTaskRan]()
	{
		*bTaskRan = true;
	});
	TestFalse(TEXT("task ran inside RunTest"), *bTaskRan);

	AutomationSamples::WaitUntil(this, TEXT("the game-thread task"), [bTaskRan]() { return *bTaskRan; }, 20.0);
	AutomationSamples::RunLatent([this, bTaskRan]()
	{
		TestTrue(TEXT("task ran before the step behind the wait"), *bTaskRan);
		AddInfo(TEXT("the wait passed"));
	});
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FSampleFailingEqualTest, "Samples.Expect.FailingEqual", EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FSampleFailingEqualTest::RunTest(const FString& Parameters)
{
	const int32 Answer = 41;
	TestEqual(TEXT("answer"), Answer, 42);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FSampleWaitTimesOutTest, "Samples.Latent.WaitTimesOut", EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FSampleWaitTimesOutTest::RunTest(const FString& Parameters)
{
	AutomationSamples::WaitUntil(this, TEXT("a signal that never comes"), []() { return false; }, 0.5);
	AutomationSamples::RunLatent([this]()
	{
		AddInfo(TEXT("the step behind the timed-out wait ran"));
	});
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FSampleErrorLineTest, "Samples.Log.ErrorLine", EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FSampleErrorLineTest::RunTest(const FString& Parameters)
{
	UE_LOG(LogAutomationSamples, Warning, TEXT("a warning line only warns"));
	UE_LOG(LogAutomationSamples, Error, TEXT("an error line fails the check"));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FSampleWatchdogHangTest, "Samples.Watchdog.Hang", EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FSampleWatchdogHangTest::RunTest(const FString& Parameters)
{
	// The classic way to hang an editor: waiting on the game thread for a value nobody will ever set.
	AutomationSamples::RunLatent([]()
	{
		TSharedPtr<TPromise<void>> Never = MakeShared<TPromise<void>>();
		TFuture<void> Future = Never->GetFuture();
		Future.Wait();
	});
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FSampleWatchdogNextTest, "Samples.Watchdog.NotReached", EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FSampleWatchdogNextTest::RunTest(const FString& Parameters)
{
	return TestTrue(TEXT("reached"), true);
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FSampleFatalTest, "Samples.Fatal.Assertion", EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FSampleFatalTest::RunTest(const FString& Parameters)
{
	const bool bBroken = Parameters.IsEmpty();
	checkf(!bBroken, TEXT("the sample's invariant does not hold"));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FSampleLateEntryTest, "Samples.Late.EntryAfterEnd", EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FSampleLateEntryTest::RunTest(const FString& Parameters)
{
	// Queues no latent step, so the check ends in this frame; the task reports through the check pointer on the
	// next frame, after the result was written.
	AsyncTask(ENamedThreads::GameThread, [this]()
	{
		AddError(TEXT("a late error"));
	});
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FSampleLateNextTest, "Samples.Late.NextCheck", EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FSampleLateNextTest::RunTest(const FString& Parameters)
{
	AutomationSamples::RunLatent([this]()
	{
		TestTrue(TEXT("next check ran"), true);
	});
	return true;
}
