#pragma once

#include "CoreTypes.h"
#include "Templates/Function.h"

/**
 * The process's worker threads: the shared pool (GThreadPool), the small task-graph set, and one-off threads of
 * EAsyncExecution::Thread. Started and stopped by StandinProcess.
 */
namespace StandinThreadPools
{
	/** Creates GThreadPool and the task-graph workers. */
	void Start();

	/** Stops accepting work, runs what is queued, joins every worker. Idempotent. */
	void Shutdown();

	/** Runs Work on a task-graph worker, never inline; abandoned (destroyed) after shut-down. */
	void DispatchToTaskGraph(TUniqueFunction<void()>&& Work);

	/** Runs Work on GThreadPool, never inline; abandoned (destroyed) after shut-down. */
	void DispatchToThreadPool(TUniqueFunction<void()>&& Work);

	/** Runs Work on a thread of its own, joined at shut-down; abandoned after shut-down. */
	void DispatchToOwnThread(TUniqueFunction<void()>&& Work);
}
