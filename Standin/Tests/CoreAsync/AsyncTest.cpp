#include "Async/Async.h"
#include "Async/TaskGraphInterfaces.h"
#include "CoreGlobals.h"
#include "CoreMinimal.h"
#include "Misc/QueuedThreadPool.h"
#include "Standin/StandinFrame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
	/** Runs frames until Condition holds; fails the test after 10 s. */
	void RunFramesUntil(TFunctionRef<bool()> Condition)
	{
		ASSERT_TRUE(StandinFrame::RunUntil(Condition, 10.0));
	}

	/** Empties the game-thread queue left by earlier tests. */
	void SettleFrames()
	{
		StandinFrame::RunOneFrame();
		StandinFrame::RunOneFrame();
	}
}

TEST(Async, ThreadPoolRunsWorkOffTheGameThreadAndNeverInline)
{
	ASSERT_NE(GThreadPool, nullptr);
	EXPECT_GE(GThreadPool->GetNumThreads(), 4);

	// A pool job blocked on the caller proves it did not run inline: inline it would deadlock before Async returned.
	std::atomic<bool> bReleased{false};
	TFuture<bool> OnGameThread = Async(EAsyncExecution::ThreadPool, [&bReleased]()
	{
		while (!bReleased.load())
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return IsInGameThread();
	});
	EXPECT_FALSE(OnGameThread.IsReady());
	bReleased = true;
	EXPECT_FALSE(OnGameThread.Get());
	EXPECT_TRUE(IsInGameThread());
}

TEST(Async, PoolRunsJobsInParallel)
{
	// Four jobs that each wait for all four to have started can only finish on four real workers.
	std::atomic<int32> Started{0};
	std::vector<TFuture<bool>> Futures;
	for (int32 Index = 0; Index < 4; ++Index)
	{
		Futures.push_back(Async(EAsyncExecution::ThreadPool, [&Started]()
		{
			++Started;
			const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
			while (Started.load() < 4 && std::chrono::steady_clock::now() < Deadline)
			{
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
			}
			return Started.load() >= 4;
		}));
	}
	for (TFuture<bool>& Future : Futures)
	{
		EXPECT_TRUE(Future.Get());
	}
}

TEST(Async, EveryWorkerExecutionRunsOffTheCallingThread)
{
	const EAsyncExecution Executions[] = { EAsyncExecution::TaskGraph, EAsyncExecution::Thread, EAsyncExecution::ThreadPool, EAsyncExecution::LargeThreadPool };
	for (EAsyncExecution Execution : Executions)
	{
		TFuture<std::thread::id> Future = Async(Execution, []() { return std::this_thread::get_id(); });
		EXPECT_NE(Future.Get(), std::this_thread::get_id()) << (int32)Execution;
	}

	std::atomic<bool> bOnWorker{false};
	std::atomic<bool> bDone{false};
	AsyncTask(ENamedThreads::AnyBackgroundThreadNormalTask, [&]()
	{
		bOnWorker = !IsInGameThread();
		bDone = true;
	});
	RunFramesUntil([&bDone]() { return bDone.load(); });
	EXPECT_TRUE(bOnWorker.load());
}

TEST(Async, GameThreadTasksRunInALaterFrameInOrder)
{
	SettleFrames();
	std::vector<int32> Order;
	std::mutex OrderMutex;
	auto Record = [&](int32 Value)
	{
		std::lock_guard<std::mutex> Lock(OrderMutex);
		Order.push_back(Value);
	};

	AsyncTask(ENamedThreads::GameThread, [&]()
	{
		Record(1);
		// Posted while step 1 runs: waits for the next frame.
		AsyncTask(ENamedThreads::GameThread, [&]() { Record(4); });
	});
	AsyncTask(ENamedThreads::GameThread, [&]() { Record(2); });
	std::thread Poster([&]() { AsyncTask(ENamedThreads::GameThread, [&]() { Record(3); }); });
	Poster.join();

	// Posted from the game thread itself and still not run inline.
	EXPECT_TRUE(Order.empty());

	StandinFrame::RunOneFrame();
	EXPECT_EQ(Order, (std::vector<int32>{ 1, 2, 3 }));
	StandinFrame::RunOneFrame();
	EXPECT_EQ(Order, (std::vector<int32>{ 1, 2, 3, 4 }));
}

TEST(Async, TaskGraphMainThreadResolvesOnTheGameThreadInAFrame)
{
	SettleFrames();
	TFuture<bool> Future = Async(EAsyncExecution::TaskGraphMainThread, []() { return IsInGameThread(); });
	EXPECT_FALSE(Future.IsReady());
	StandinFrame::RunOneFrame();
	ASSERT_TRUE(Future.IsReady());
	EXPECT_TRUE(Future.Get());
}

TEST(Async, GraphTaskWaitsForItsPrerequisite)
{
	std::atomic<bool> bRelease{false};
	std::atomic<bool> bFirstDone{false};
	std::atomic<bool> bSecondSawFirst{false};
	FGraphEventRef First = FFunctionGraphTask::CreateAndDispatchWhenReady([&]()
	{
		while (!bRelease.load())
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		bFirstDone = true;
	}, TStatId(), nullptr, ENamedThreads::AnyThread);
	FGraphEventArray Prerequisites;
	Prerequisites.Add(First);
	FGraphEventRef Second = FFunctionGraphTask::CreateAndDispatchWhenReady([&]() { bSecondSawFirst = bFirstDone.load(); }, TStatId(), &Prerequisites, ENamedThreads::AnyThread);

	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_FALSE(Second->IsComplete());
	bRelease = true;
	Second->Wait();
	EXPECT_TRUE(First->IsComplete());
	EXPECT_TRUE(bSecondSawFirst.load());
}

TEST(Async, FrameSleepsItsRestAndATaskPostedMeanwhileRunsInTheNextFrame)
{
	StandinFrame::RunOneFrame();
	// Without a wake the rest of the frame is slept.
	auto Start = std::chrono::steady_clock::now();
	StandinFrame::SleepRestOfFrame();
	StandinFrame::RunOneFrame();
	StandinFrame::SleepRestOfFrame();
	EXPECT_GE(std::chrono::steady_clock::now() - Start, std::chrono::microseconds(4000));

	// A task posted from another thread during the sleep ends it and runs in the next frame. How fast the wake comes
	// is a matter for measurement on a quiet machine, not for a test on a shared one.
	StandinFrame::RunOneFrame();
	bool bRan = false;
	std::thread Poster([&bRan]() { AsyncTask(ENamedThreads::GameThread, [&bRan]() { bRan = true; }); });
	StandinFrame::SleepRestOfFrame();
	Poster.join();
	StandinFrame::RunOneFrame();
	EXPECT_TRUE(bRan);
}

TEST(Async, FrameStepsRunInStepOrderAndCanBeRemovedDuringAFrame)
{
	std::vector<int32> Order;
	int32 LateHandle = 0;
	const int32 Automation = StandinFrame::AddStep(EStandinFrameStep::Automation, [&]() { Order.push_back(6); });
	LateHandle = StandinFrame::AddStep(EStandinFrameStep::RunBookkeeping, [&]() { Order.push_back(7); });
	const int32 Http = StandinFrame::AddStep(EStandinFrameStep::Http, [&]()
	{
		Order.push_back(3);
		StandinFrame::RemoveStep(LateHandle);
	});
	const uint64 FrameBefore = GFrameCounter;
	StandinFrame::RunOneFrame();
	EXPECT_EQ(Order, (std::vector<int32>{ 3, 6 }));
	EXPECT_EQ(GFrameCounter, FrameBefore + 1);
	StandinFrame::RemoveStep(Automation);
	StandinFrame::RemoveStep(Http);
	StandinFrame::RunOneFrame();
	EXPECT_EQ(Order.size(), 2u);
}

TEST(Async, RunUntilGivesUpAfterItsLimit)
{
	const auto Start = std::chrono::steady_clock::now();
	EXPECT_FALSE(StandinFrame::RunUntil([]() { return false; }, 0.05));
	EXPECT_GE(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(50));
}

TEST(Async, IdleFramesStretchWhenAllowedAndFramesNeverSpin)
{
	auto TimeTenFrames = []()
	{
		const auto Start = std::chrono::steady_clock::now();
		for (int32 Index = 0; Index < 10; ++Index)
		{
			StandinFrame::RunOneFrame();
			StandinFrame::SleepRestOfFrame();
		}
		return std::chrono::steady_clock::now() - Start;
	};

	StandinFrame::SetIdleFrameStretch(true);
	// A second and more without tasks, ticker calls or wakes makes the game thread idle.
	StandinFrame::RunUntil([]() { return false; }, 1.1);
	EXPECT_GE(TimeTenFrames(), std::chrono::milliseconds(95));
	StandinFrame::SetIdleFrameStretch(false);
	EXPECT_GE(TimeTenFrames(), std::chrono::milliseconds(45));
}

TEST(Async, FixedFrameRateSleepsWholeFramesAndAPostedTaskWaitsForTheNextFrame)
{
	// 20 frames a second: frames of 50 ms that a task posted meanwhile does not cut short.
	StandinFrame::SetFixedFrameRate(20.0);
	StandinFrame::RunOneFrame();
	bool bRan = false;
	const auto Start = std::chrono::steady_clock::now();
	std::thread Poster([&bRan]() { AsyncTask(ENamedThreads::GameThread, [&bRan]() { bRan = true; }); });
	Poster.join();
	StandinFrame::SleepRestOfFrame();
	EXPECT_GE(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(40));
	EXPECT_FALSE(bRan);
	StandinFrame::RunOneFrame();
	EXPECT_TRUE(bRan);

	StandinFrame::SetFixedFrameRate(0.0);
}
