#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Stats/Stats.h"
#include "Templates/Function.h"
#include "Templates/RefCounting.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

/**
 * Where task-graph work runs. GameThread (with or without the local-queue bit) means the game thread's queue, run in
 * step 1 of a later frame; every other value means a task-graph worker thread.
 */
namespace ENamedThreads
{
	enum Type : int32
	{
		UnusedAnchor = -1,
		RHIThread = 0,
		AudioThread = 1,
		GameThread = 2,
		ActualRenderingThread = 3,
		AnyThread = 0xff,

		MainQueue = 0x000,
		LocalQueue = 0x100,
		NumQueues = 2,
		ThreadIndexMask = 0xff,
		QueueIndexMask = 0x100,
		QueueIndexShift = 8,

		NormalTaskPriority = 0x000,
		HighTaskPriority = 0x200,
		NumTaskPriorities = 2,
		TaskPriorityMask = 0x200,
		TaskPriorityShift = 9,

		NormalThreadPriority = 0x000,
		HighThreadPriority = 0x400,
		BackgroundThreadPriority = 0x800,
		NumThreadPriorities = 3,
		ThreadPriorityMask = 0xC00,
		ThreadPriorityShift = 10,

		GameThread_Local = GameThread | LocalQueue,
		AnyHiPriThreadNormalTask = AnyThread | HighThreadPriority | NormalTaskPriority,
		AnyHiPriThreadHiPriTask = AnyThread | HighThreadPriority | HighTaskPriority,
		AnyNormalThreadNormalTask = AnyThread | NormalThreadPriority | NormalTaskPriority,
		AnyNormalThreadHiPriTask = AnyThread | NormalThreadPriority | HighTaskPriority,
		AnyBackgroundThreadNormalTask = AnyThread | BackgroundThreadPriority | NormalTaskPriority,
		AnyBackgroundHiPriTask = AnyThread | BackgroundThreadPriority | HighTaskPriority,
	};

	/** The thread part of a value, without queue and priority bits. */
	FORCEINLINE Type GetThreadIndex(Type ThreadAndIndex)
	{
		return (Type)(ThreadAndIndex & ThreadIndexMask);
	}
}

/**
 * Completion of one task-graph task. Reference counted (FGraphEventRef); any thread may test or wait on it.
 */
class CORE_API FGraphEvent
{
public:
	FGraphEvent() = default;
	FGraphEvent(const FGraphEvent&) = delete;
	FGraphEvent& operator=(const FGraphEvent&) = delete;

	/** Whether the task has finished. Any thread. */
	bool IsComplete() const
	{
		return bComplete.load(std::memory_order_acquire);
	}

	/**
	 * Blocks until the task has finished. A game-thread task waited for on the game thread never finishes (it runs
	 * only in a later frame), so that wait is a programmer error and asserts.
	 */
	void Wait(ENamedThreads::Type CurrentThreadIfKnown = ENamedThreads::AnyThread);

	uint32 AddRef() const
	{
		return (uint32)(ReferenceCount.fetch_add(1) + 1);
	}

	uint32 Release() const
	{
		const int32 Remaining = ReferenceCount.fetch_sub(1) - 1;
		if (Remaining == 0)
		{
			delete this;
		}
		return (uint32)Remaining;
	}

	uint32 GetRefCount() const
	{
		return (uint32)ReferenceCount.load();
	}

	/** Stand-in internals: marks the event complete and runs (or dispatches) what waited for it. */
	void DispatchSubsequents();

	/** Stand-in internals: runs Function when this event completes; false (and nothing kept) when already complete. */
	bool AddSubsequent(TUniqueFunction<void()>&& Function);

	/** Stand-in internals: which thread the task is for, so Wait can refuse a wait that cannot end. */
	void SetTargetThread(ENamedThreads::Type Thread)
	{
		TargetThread = Thread;
	}

private:
	mutable std::atomic<int32> ReferenceCount{0};
	std::atomic<bool> bComplete{false};
	ENamedThreads::Type TargetThread = ENamedThreads::AnyThread;
	std::mutex Mutex;
	std::condition_variable Condition;
	std::vector<TUniqueFunction<void()>> Subsequents;
};

typedef TRefCountPtr<FGraphEvent> FGraphEventRef;
typedef TArray<FGraphEventRef> FGraphEventArray;

/** Tasks made of a function, dispatched by the named-thread rules above. */
class CORE_API FFunctionGraphTask
{
public:
	/**
	 * Runs InFunction on InDesiredThread once every prerequisite has completed (at once when there are none); never
	 * inline. Returns the event that completes after the function has run. Any thread.
	 */
	static FGraphEventRef CreateAndDispatchWhenReady(TUniqueFunction<void()> InFunction, TStatId InStatId = TStatId(), const FGraphEventArray* InPrerequisites = nullptr, ENamedThreads::Type InDesiredThread = ENamedThreads::AnyThread);

	/** The same with one prerequisite. */
	static FGraphEventRef CreateAndDispatchWhenReady(TUniqueFunction<void()> InFunction, TStatId InStatId, const FGraphEventRef& InPrerequisite, ENamedThreads::Type InDesiredThread = ENamedThreads::AnyThread);
};
