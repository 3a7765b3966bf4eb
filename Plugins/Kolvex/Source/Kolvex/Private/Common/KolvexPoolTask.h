#pragma once

#include "CoreMinimal.h"
#include "Async/Async.h"
#include "Async/Future.h"
#include "Templates/Atomic.h"
#include "Templates/SharedPointer.h"

/**
 * Background work that its owner waits for at shut-down, made so that the wait never depends on the thread pool. The
 * editor destroys the pool before the plugin's modules shut down: work that no worker has started by then never runs
 * and its future is never ready, while work under way finishes first. So work on the pool belongs to whoever claims it
 * first: the worker as it starts it, or the owner's shut-down, which then knows the work will never run on the pool.
 *
 * Moves like a future, never copies. The owner's calls are for the game thread.
 */
class FKolvexPoolTask
{
public:
	/** No work: not valid. */
	FKolvexPoolTask() = default;

	/** Hands Work to the thread pool. A worker runs it unless TakeBackOrWait has claimed it first. */
	template<typename FunctionType>
	static FKolvexPoolTask Start(FunctionType&& Work)
	{
		const TSharedRef<TAtomic<bool>, ESPMode::ThreadSafe> Claimed = MakeShared<TAtomic<bool>, ESPMode::ThreadSafe>(false);
		TFuture<void> Done = Async(EAsyncExecution::ThreadPool, [Claimed, Work = Forward<FunctionType>(Work)]() mutable
			{
				if (!Claimed->Exchange(true))
				{
					Work();
				}
			});
		return FKolvexPoolTask(MoveTemp(Done), Claimed);
	}

	/**
	 * Work that runs elsewhere than on the thread pool (a task-graph worker) and always comes to an end: nobody takes
	 * it back, its owner only waits for it.
	 */
	static FKolvexPoolTask Adopt(TFuture<void> InDone);

	bool IsValid() const;

	/** The work is done, or was taken back and its pool task has since come and gone. */
	bool IsReady() const;

	/** Waits until the work is done. Relies on the thread pool: the owner's shut-down calls TakeBackOrWait instead. */
	void Wait() const;

	/**
	 * For the owner's shut-down: takes the work back when no worker has started it, so it never runs (true), or else
	 * waits until it is done (false), which work under way always is, also while the pool is destroyed. False for no
	 * work.
	 */
	bool TakeBackOrWait();

private:
	FKolvexPoolTask(TFuture<void> InDone, TSharedPtr<TAtomic<bool>, ESPMode::ThreadSafe> InClaimed);

	TFuture<void> Done;

	/** Raised by whoever claims the work first; null for adopted work. */
	TSharedPtr<TAtomic<bool>, ESPMode::ThreadSafe> Claimed;
};
