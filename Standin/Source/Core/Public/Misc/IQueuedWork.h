#pragma once

#include "CoreTypes.h"

/**
 * One unit of work for a FQueuedThreadPool. The pool calls exactly one of DoThreadedWork (on a worker thread) or
 * Abandon (when the pool is destroyed or refuses work); the work object owns its own lifetime in both.
 */
class IQueuedWork
{
public:
	/** Does the work on a worker thread. */
	virtual void DoThreadedWork() = 0;

	/** Called instead of DoThreadedWork when the work will never run. */
	virtual void Abandon() = 0;

	virtual ~IQueuedWork()
	{
	}
};
