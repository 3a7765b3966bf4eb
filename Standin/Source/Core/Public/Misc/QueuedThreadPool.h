#pragma once

#include "CoreTypes.h"
#include "GenericPlatform/GenericPlatformAffinity.h"
#include "Misc/IQueuedWork.h"

/**
 * A pool of real worker threads that run IQueuedWork in submission order. Any thread may add work.
 */
class CORE_API FQueuedThreadPool
{
public:
	/** Starts InNumQueuedThreads workers; false when already created or no thread could start. */
	virtual bool Create(uint32 InNumQueuedThreads, uint32 StackSize = (32 * 1024), EThreadPriority ThreadPriority = TPri_Normal, const TCHAR* Name = TEXT("UnknownThreadPool")) = 0;

	/** Abandons queued work, lets running work finish and joins the workers. Not from one of this pool's workers. */
	virtual void Destroy() = 0;

	/** Queues work; after Destroy (or the process's shut-down) the work is abandoned at once instead. */
	virtual void AddQueuedWork(IQueuedWork* InQueuedWork) = 0;

	/** Takes back work that has not started; returns whether it was still queued. */
	virtual bool RetractQueuedWork(IQueuedWork* InQueuedWork) = 0;

	/** The number of workers. */
	virtual int32 GetNumThreads() const = 0;

	/** A new, not yet created pool, owned by the caller. */
	static FQueuedThreadPool* Allocate();

	virtual ~FQueuedThreadPool()
	{
	}
};

/** The shared pool behind Async(EAsyncExecution::ThreadPool, ...): at least four workers, created at process start. */
extern CORE_API FQueuedThreadPool* GThreadPool;
