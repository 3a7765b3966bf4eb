#include "SampleLatentSteps.h"

#include "HAL/PlatformTime.h"
#include "Misc/AutomationTest.h"

void AutomationSamples::RunLatent(TFunction<void()> Step)
{
	FAutomationTestFramework::Get().EnqueueLatentCommand(MakeShared<FFunctionLatentCommand>([Step = MoveTemp(Step)]()
	{
		Step();
		return true;
	}));
}

void AutomationSamples::WaitUntil(FAutomationTestBase* Check, const FString& Description, TFunction<bool()> Condition, double TimeoutSeconds)
{
	// The deadline is shared by every copy of the function and set at the first update, so the time-out counts from
	// the frame in which the framework reaches the wait.
	TSharedPtr<double> Deadline = MakeShared<double>(0.0);
	FAutomationTestFramework::Get().EnqueueLatentCommand(MakeShared<FFunctionLatentCommand>(
		[Check, Description, Condition = MoveTemp(Condition), TimeoutSeconds, Deadline]()
	{
		if (*Deadline == 0.0)
		{
			*Deadline = FPlatformTime::Seconds() + TimeoutSeconds;
		}
		if (Condition())
		{
			return true;
		}
		if (FPlatformTime::Seconds() > *Deadline)
		{
			Check->AddError(FString(TEXT("timed out waiting for ")) + Description, 0);
			return true;
		}
		return false;
	}));
}
