#pragma once

#include "CoreMinimal.h"

class FAutomationTestBase;

/**
 * The two kinds of latent step the sample checks queue: a piece of the check run once at its turn, and a wait for a
 * condition with a time-out that reports "timed out waiting for <description>" and lets the check go on.
 */
namespace AutomationSamples
{
	/** Queues Step; it runs once, in the frame in which the framework reaches it. Game thread. */
	void RunLatent(TFunction<void()> Step);

	/**
	 * Queues a wait: done when Condition holds (asked before the clock, at every update), or when TimeoutSeconds have
	 * passed since its first update, in which case it records the time-out error on Check. Game thread.
	 */
	void WaitUntil(FAutomationTestBase* Check, const FString& Description, TFunction<bool()> Condition, double TimeoutSeconds);
}
