#include "Async/Future.h"

#include "CoreGlobals.h"
#include "Logging/LogMacros.h"

#include <chrono>

DEFINE_LOG_CATEGORY_STATIC(LogStandinFuture, Log, All);

namespace
{
	// A game-thread wait this long is almost always a wait for something only the game thread can produce.
	constexpr std::chrono::seconds LongGameThreadWait(5);
}

void UE4Future_Private::WarnAbandonedPromise()
{
	UE_LOG(LogStandinFuture, Warning, TEXT("A promise was destroyed without a value; its future will never be ready."));
}

void FFutureState::Wait() const
{
	std::unique_lock<std::mutex> Lock(Mutex);
	if (bComplete.load(std::memory_order_acquire))
	{
		return;
	}
	if (IsInGameThread())
	{
		if (!Condition.wait_for(Lock, LongGameThreadWait, [this]() { return bComplete.load(std::memory_order_acquire); }))
		{
			UE_LOG(LogStandinFuture, Warning, TEXT("The game thread has waited on a future for more than %d seconds; a value that only the game thread can produce never arrives while it waits."),
				(int32)LongGameThreadWait.count());
		}
	}
	Condition.wait(Lock, [this]() { return bComplete.load(std::memory_order_acquire); });
}

bool FFutureState::WaitFor(const FTimespan& Duration) const
{
	std::unique_lock<std::mutex> Lock(Mutex);
	const int64 Ticks = Duration.GetTicks() > 0 ? Duration.GetTicks() : 0;
	return Condition.wait_for(Lock, std::chrono::nanoseconds(Ticks * ETimespan::NanosecondsPerTick),
		[this]() { return bComplete.load(std::memory_order_acquire); });
}

void FFutureState::SetContinuation(TUniqueFunction<void()>&& InContinuation)
{
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		if (!bComplete.load(std::memory_order_acquire))
		{
			checkf(!Continuation, TEXT("a future can have only one continuation"));
			Continuation = MoveTemp(InContinuation);
			return;
		}
	}
	// Already fulfilled: the continuation runs here, before Then returns.
	if (InContinuation)
	{
		InContinuation();
	}
}

void FFutureState::ClaimResult()
{
	checkf(!bResultClaimed, TEXT("a promise may be fulfilled only once"));
	bResultClaimed = true;
}

void FFutureState::MarkComplete()
{
	TUniqueFunction<void()> LocalCallback;
	TUniqueFunction<void()> LocalContinuation;
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		LocalCallback = MoveTemp(CompletionCallback);
		LocalContinuation = MoveTemp(Continuation);
		bComplete.store(true, std::memory_order_release);
	}
	Condition.notify_all();
	if (LocalCallback)
	{
		LocalCallback();
	}
	if (LocalContinuation)
	{
		LocalContinuation();
	}
}
