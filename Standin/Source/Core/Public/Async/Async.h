#pragma once

#include "CoreTypes.h"
#include "Async/Future.h"
#include "Async/TaskGraphInterfaces.h"
#include "GenericPlatform/GenericPlatformAffinity.h"
#include "Misc/IQueuedWork.h"
#include "Misc/QueuedThreadPool.h"
#include "Templates/Function.h"

#include <type_traits>

/** Where Async runs its callable. Every value but TaskGraphMainThread means a worker thread. */
enum class EAsyncExecution
{
	/** A task-graph worker (a small set of its own, not the thread pool). */
	TaskGraph,
	/** The game thread's queue, run in step 1 of a later frame. */
	TaskGraphMainThread,
	/** A thread of its own. */
	Thread,
	/** A thread of its own (the stand-in never forks). */
	ThreadIfForkSafe,
	/** A worker of GThreadPool. */
	ThreadPool,
	/** A worker of GThreadPool (the stand-in has no separate large pool). */
	LargeThreadPool,
};

namespace UE4Async_Private
{
	/** Sends Work where Execution says; never runs it inline. After shut-down the work is destroyed unrun. */
	CORE_API void Dispatch(EAsyncExecution Execution, TUniqueFunction<void()>&& Work);

	template <typename ResultType, typename FunctionType>
	void SetPromise(TPromise<ResultType>& Promise, FunctionType& Function)
	{
		if constexpr (std::is_void<ResultType>::value)
		{
			Function();
			Promise.SetValue();
		}
		else
		{
			Promise.SetValue(Function());
		}
	}

	template <typename CallableType>
	using TAsyncResult = decltype(std::declval<CallableType>()());
}

/** Queued work that runs a function and fulfils a promise with its result; deletes itself. */
template <typename ResultType>
class TAsyncQueuedWork final : public IQueuedWork
{
public:
	TAsyncQueuedWork(TUniqueFunction<ResultType()>&& InFunction, TPromise<ResultType>&& InPromise)
		: Function(MoveTemp(InFunction))
		, Promise(MoveTemp(InPromise))
	{
	}

	virtual void DoThreadedWork() override
	{
		UE4Async_Private::SetPromise(Promise, Function);
		delete this;
	}

	virtual void Abandon() override
	{
		delete this;
	}

private:
	TUniqueFunction<ResultType()> Function;
	TPromise<ResultType> Promise;
};

/**
 * Runs Callable asynchronously and returns a future of its result. Never inline, started in submission order;
 * discarding the future never waits. CompletionCallback, when given, runs on the worker after the value is set.
 */
template <typename CallableType>
auto Async(EAsyncExecution Execution, CallableType&& Callable, TUniqueFunction<void()> CompletionCallback = nullptr)
	-> TFuture<UE4Async_Private::TAsyncResult<CallableType>>
{
	typedef UE4Async_Private::TAsyncResult<CallableType> FResultType;
	TUniqueFunction<FResultType()> Function(Forward<CallableType>(Callable));
	TPromise<FResultType> Promise(MoveTemp(CompletionCallback));
	TFuture<FResultType> Future = Promise.GetFuture();
	UE4Async_Private::Dispatch(Execution,
		[Function = MoveTemp(Function), Promise = MoveTemp(Promise)]() mutable
		{
			UE4Async_Private::SetPromise(Promise, Function);
		});
	return Future;
}

/** Runs Callable on a worker of ThreadPool and returns a future of its result. */
template <typename CallableType>
auto AsyncPool(FQueuedThreadPool& ThreadPool, CallableType&& Callable, TUniqueFunction<void()> CompletionCallback = nullptr)
	-> TFuture<UE4Async_Private::TAsyncResult<CallableType>>
{
	typedef UE4Async_Private::TAsyncResult<CallableType> FResultType;
	TUniqueFunction<FResultType()> Function(Forward<CallableType>(Callable));
	TPromise<FResultType> Promise(MoveTemp(CompletionCallback));
	TFuture<FResultType> Future = Promise.GetFuture();
	ThreadPool.AddQueuedWork(new TAsyncQueuedWork<FResultType>(MoveTemp(Function), MoveTemp(Promise)));
	return Future;
}

/** Runs Callable on a thread of its own and returns a future of its result. */
template <typename CallableType>
auto AsyncThread(CallableType&& Callable, uint32 StackSize = 0, EThreadPriority ThreadPri = TPri_Normal, TUniqueFunction<void()> CompletionCallback = nullptr)
	-> TFuture<UE4Async_Private::TAsyncResult<CallableType>>
{
	return Async(EAsyncExecution::Thread, Forward<CallableType>(Callable), MoveTemp(CompletionCallback));
}

/**
 * Runs Function on the named thread. ENamedThreads::GameThread appends it to the game thread's queue, run first in,
 * first out in step 1 of a later frame: always queued, never inline, also when posted from the game thread. Any other
 * value runs it on a task-graph worker. After shut-down the function is destroyed unrun. Any thread.
 */
CORE_API void AsyncTask(ENamedThreads::Type Thread, TUniqueFunction<void()> Function);
