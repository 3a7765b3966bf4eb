#pragma once

#include "CoreMinimal.h"

namespace AutomationSamples
{
	/**
	 * What the module's shut-down reports of the pool work that Samples.Exit.PoolWork left behind: whether the work
	 * under way at exit finished before the modules shut down, whether the work still queued ran, and whether work
	 * asked for during the module's shut-down runs. Nothing when that check did not run.
	 */
	void ReportPoolWorkAtShutdown();

	/**
	 * What the module reports at the engine's pre-exit event of the same work: whether the work under way is still
	 * running and the queued work still waits, as they do while the pool lives. Nothing when that check did not run.
	 */
	void ReportPoolWorkAtPreExit();
}
