#include "Async/Async.h"

#include "CoreGlobals.h"
#include "Misc/StandinThreadPools.h"
#include "Standin/StandinGameThread.h"

#include <memory>

namespace
{
	bool IsGameThreadTarget(ENamedThreads::Type Thread)
	{
		return ENamedThreads::GetThreadIndex(Thread) == ENamedThreads::GameThread;
	}

	void DispatchToNamedThread(ENamedThreads::Type Thread, TUniqueFunction<void()>&& Work)
	{
		if (IsGameThreadTarget(Thread))
		{
			StandinGameThread::Post(MoveTemp(Work));
		}
		else
		{
			StandinThreadPools::DispatchToTaskGraph(MoveTemp(Work));
		}
	}
}

void UE4Async_Private::Dispatch(EAsyncExecution Execution, TUniqueFunction<void()>&& Work)
{
	switch (Execution)
	{
	case EAsyncExecution::TaskGraphMainThread:
		StandinGameThread::Post(MoveTemp(Work));
		break;
	case EAsyncExecution::TaskGraph:
		StandinThreadPools::DispatchToTaskGraph(MoveTemp(Work));
		break;
	case EAsyncExecution::Thread:
	case EAsyncExecution::ThreadIfForkSafe:
		StandinThreadPools::DispatchToOwnThread(MoveTemp(Work));
		break;
	case EAsyncExecution::ThreadPool:
	case EAsyncExecution::LargeThreadPool:
	default:
		StandinThreadPools::DispatchToThreadPool(MoveTemp(Work));
		break;
	}
}

void AsyncTask(ENamedThreads::Type Thread, TUniqueFunction<void()> Function)
{
	DispatchToNamedThread(Thread, MoveTemp(Function));
}

void FGraphEvent::Wait(ENamedThreads::Type CurrentThreadIfKnown)
{
	if (IsComplete())
	{
		return;
	}
	checkf(!(IsGameThreadTarget(TargetThread) && IsInGameThread()),
		TEXT("waiting on the game thread for a game-thread task, which can only run in a later frame"));
	std::unique_lock<std::mutex> Lock(Mutex);
	Condition.wait(Lock, [this]() { return IsComplete(); });
}

void FGraphEvent::DispatchSubsequents()
{
	std::vector<TUniqueFunction<void()>> ToRun;
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		bComplete.store(true, std::memory_order_release);
		ToRun.swap(Subsequents);
	}
	Condition.notify_all();
	for (TUniqueFunction<void()>& Function : ToRun)
	{
		Function();
	}
}

bool FGraphEvent::AddSubsequent(TUniqueFunction<void()>&& Function)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	if (bComplete.load(std::memory_order_acquire))
	{
		return false;
	}
	Subsequents.push_back(MoveTemp(Function));
	return true;
}

FGraphEventRef FFunctionGraphTask::CreateAndDispatchWhenReady(TUniqueFunction<void()> InFunction, TStatId InStatId, const FGraphEventArray* InPrerequisites, ENamedThreads::Type InDesiredThread)
{
	FGraphEventRef Event(new FGraphEvent);
	Event->SetTargetThread(InDesiredThread);

	// The task holds its event so the event completes even when every caller dropped its reference.
	auto Task = std::make_shared<TUniqueFunction<void()>>(
		[Function = MoveTemp(InFunction), Event]() mutable
		{
			Function();
			Function = nullptr;
			Event->DispatchSubsequents();
		});

	// One count per prerequisite plus one released below, so the task starts once, after the last of them.
	const int32 PrerequisiteCount = InPrerequisites ? InPrerequisites->Num() : 0;
	auto Remaining = std::make_shared<std::atomic<int32>>(PrerequisiteCount + 1);
	auto Release = [Task, Remaining, InDesiredThread]()
	{
		if (Remaining->fetch_sub(1) == 1)
		{
			DispatchToNamedThread(InDesiredThread, MoveTemp(*Task));
		}
	};
	for (int32 Index = 0; Index < PrerequisiteCount; ++Index)
	{
		const FGraphEventRef& Prerequisite = (*InPrerequisites)[Index];
		if (!Prerequisite.IsValid() || !Prerequisite->AddSubsequent(TUniqueFunction<void()>(Release)))
		{
			Release();
		}
	}
	Release();
	return Event;
}

FGraphEventRef FFunctionGraphTask::CreateAndDispatchWhenReady(TUniqueFunction<void()> InFunction, TStatId InStatId, const FGraphEventRef& InPrerequisite, ENamedThreads::Type InDesiredThread)
{
	FGraphEventArray Prerequisites;
	Prerequisites.Add(InPrerequisite);
	return CreateAndDispatchWhenReady(MoveTemp(InFunction), InStatId, &Prerequisites, InDesiredThread);
}
