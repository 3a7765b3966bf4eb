#include "Async/Async.h"
#include "Async/Future.h"
#include "CoreMinimal.h"
#include "Standin/StandinLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace
{
	/** Counts Warning lines about abandoned promises while it lives. */
	class FAbandonWarningCounter
	{
	public:
		FAbandonWarningCounter()
		{
			Handle = StandinLog::AddListener([this](const TCHAR* Category, ELogVerbosity::Type Verbosity, const FString& Message)
			{
				if (Verbosity == ELogVerbosity::Warning && Message.Contains(TEXT("promise")))
				{
					++Count;
				}
			});
		}

		~FAbandonWarningCounter()
		{
			StandinLog::RemoveListener(Handle);
		}

		std::atomic<int32> Count{0};

	private:
		int32 Handle = 0;
	};
}

TEST(Future, ContinuationRunsInsideSetValueOnTheFulfillingThread)
{
	TPromise<int32> Promise;
	std::atomic<bool> bInsideSetValue{false};
	std::thread::id ContinuationThread;
	bool bRanInsideSetValue = false;

	TFuture<FString> Chained = Promise.GetFuture().Then([&](TFuture<int32> Ready)
	{
		ContinuationThread = std::this_thread::get_id();
		bRanInsideSetValue = bInsideSetValue.load();
		return FString::Printf(TEXT("value %d"), Ready.Get());
	});
	EXPECT_FALSE(Chained.IsReady());

	std::thread::id FulfillingThread;
	std::thread Worker([&]()
	{
		FulfillingThread = std::this_thread::get_id();
		bInsideSetValue = true;
		Promise.SetValue(42);
		bInsideSetValue = false;
	});
	Worker.join();

	EXPECT_TRUE(bRanInsideSetValue);
	EXPECT_EQ(ContinuationThread, FulfillingThread);
	ASSERT_TRUE(Chained.IsReady());
	EXPECT_TRUE(Chained.Get().Equals(TEXT("value 42"), ESearchCase::CaseSensitive));
}

TEST(Future, ContinuationOnAReadyFutureRunsAtOnceOnTheAttachingThread)
{
	TFuture<int32> Ready = MakeFulfilledPromise<int32>(7).GetFuture();
	ASSERT_TRUE(Ready.IsReady());

	std::thread::id ContinuationThread;
	int32 Seen = 0;
	TFuture<void> Done = Ready.Next([&](int32 Value)
	{
		ContinuationThread = std::this_thread::get_id();
		Seen = Value;
	});

	// Before Next returned, on this thread, and the future it was called on is consumed.
	EXPECT_EQ(Seen, 7);
	EXPECT_EQ(ContinuationThread, std::this_thread::get_id());
	EXPECT_FALSE(Ready.IsValid());
	EXPECT_TRUE(Done.IsReady());
}

TEST(Future, DroppingTheFuturesCancelsNothing)
{
	TPromise<int32> Promise;
	int32 Seen = 0;
	{
		// Both the original future (consumed) and the one Next returns are dropped here.
		Promise.GetFuture().Next([&Seen](int32 Value) { Seen = Value; });
	}
	Promise.SetValue(5);
	EXPECT_EQ(Seen, 5);
}

TEST(Future, VoidPromisesChainThroughThenAndNext)
{
	TPromise<void> Promise;
	TFuture<int32> AfterThen = Promise.GetFuture().Then([](TFuture<void> Ready) { Ready.Get(); return 3; });
	TFuture<void> AfterNext = AfterThen.Next([](int32 Value) { EXPECT_EQ(Value, 3); });
	EXPECT_FALSE(AfterNext.IsReady());
	Promise.SetValue();
	EXPECT_TRUE(AfterNext.IsReady());
	AfterNext.Get();
}

TEST(Future, WaitGetShareAndReset)
{
	TPromise<FString> Promise;
	TFuture<FString> Future = Promise.GetFuture();
	EXPECT_TRUE(Future.IsValid());
	EXPECT_FALSE(Future.WaitFor(FTimespan::FromMilliseconds(20)));

	std::thread Worker([&Promise]()
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		Promise.EmplaceValue(TEXT("done"));
	});
	EXPECT_TRUE(Future.WaitFor(FTimespan::FromSeconds(10)));
	Worker.join();

	TSharedFuture<FString> Shared = Future.Share();
	EXPECT_FALSE(Future.IsValid());
	TSharedFuture<FString> Copy = Shared;
	EXPECT_EQ(&Shared.Get(), &Copy.Get());
	EXPECT_TRUE(Copy.Get().Equals(TEXT("done"), ESearchCase::CaseSensitive));

	Copy.Reset();
	EXPECT_FALSE(Copy.IsValid());
	EXPECT_TRUE(Shared.IsReady());
}

TEST(Future, MoveOnlyValues)
{
	TPromise<TUniquePtr<int32>> Promise;
	int32 Seen = 0;
	TFuture<void> Done = Promise.GetFuture().Then([&Seen](TFuture<TUniquePtr<int32>> Ready) { Seen = *Ready.Get(); });
	Promise.SetValue(MakeUnique<int32>(11));
	EXPECT_EQ(Seen, 11);
	EXPECT_TRUE(Done.IsReady());
}

TEST(Future, PromiseDestroyedWithoutValueWarnsOnceAndLeavesTheFutureUnready)
{
	FAbandonWarningCounter Warnings;
	TFuture<int32> Future;
	bool bContinuationRan = false;
	TFuture<void> Chained;
	{
		TPromise<int32> Promise;
		Future = Promise.GetFuture();
		TPromise<int32> Second;
		Chained = Second.GetFuture().Next([&bContinuationRan](int32) { bContinuationRan = true; });
	}
	EXPECT_FALSE(Future.IsReady());
	EXPECT_FALSE(Future.WaitFor(FTimespan::FromMilliseconds(1)));
	EXPECT_FALSE(Chained.IsReady());
	EXPECT_FALSE(bContinuationRan);
	// One per abandoned promise; the promise Next made inside the chain adds none.
	EXPECT_EQ(Warnings.Count.load(), 2);
}

TEST(Future, FulfilledPromiseNeverWarns)
{
	FAbandonWarningCounter Warnings;
	{
		TPromise<int32> Promise;
		Promise.GetFuture().Next([](int32) {});
		Promise.SetValue(1);
		TPromise<void> Moved;
		TPromise<void> Target(MoveTemp(Moved));
		Target.SetValue();
	}
	EXPECT_EQ(Warnings.Count.load(), 0);
}

TEST(FutureDeathTest, SettingAPromiseTwiceIsFatal)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH(
		{
			TPromise<int32> Promise;
			Promise.SetValue(1);
			Promise.SetValue(2);
		},
		"fulfilled only once");
}
