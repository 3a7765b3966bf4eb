#include "Standin/StandinFrame.h"

#include "Containers/Ticker.h"
#include "Containers/TickerActivity.h"
#include "CoreGlobals.h"
#include "HAL/PlatformTime.h"
#include "Misc/AssertionMacros.h"
#include "Standin/StandinGameThread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
	// About 5 ms a frame: brisk enough for the 0.02 s socket poll and transfers that move only when ticked.
	constexpr std::chrono::microseconds FrameLength(5000);

	// An idle interactive editor may stretch frames to the 10 ms the frame loop never exceeds.
	constexpr std::chrono::microseconds IdleFrameLength(10000);
	constexpr std::chrono::seconds IdleAfter(1);

	struct FStep
	{
		int32 Handle = 0;
		EStandinFrameStep Step = EStandinFrameStep::Http;
		TFunction<void()> Work;
		std::atomic<bool> bRemoved{false};
	};

	struct FFrameState
	{
		std::mutex StepsMutex;
		std::vector<std::shared_ptr<FStep>> Steps; // ordered by step, then by registration
		uint64 StepsGeneration = 0; // changes with every addition and removal
		int32 NextHandle = 1;

		// The game thread's copy of Steps, refreshed only when the generation changed.
		std::vector<std::shared_ptr<FStep>> StepsSnapshot;
		uint64 SnapshotGeneration = MAX_uint64;

		std::mutex SleepMutex;
		std::condition_variable SleepCondition;
		bool bWakeRequested = false;

		std::chrono::steady_clock::time_point FrameStart;
		bool bFrameSinceLastSleep = false;
		bool bInFrame = false;
		double LastTickTime = 0.0;

		std::atomic<bool> bIdleStretchAllowed{false};
		// Microseconds of a fixed-rate frame; 0 for the stand-in's own frames.
		std::atomic<int64> FixedFrameMicroseconds{0};
		std::atomic<bool> bWokenSinceLastFrame{false};
		std::chrono::steady_clock::time_point LastActivity;
	};

	FFrameState& GetFrameState()
	{
		static FFrameState* State = new FFrameState;
		return *State;
	}
}

int32 StandinFrame::AddStep(EStandinFrameStep Step, TFunction<void()> Work)
{
	FFrameState& State = GetFrameState();
	std::shared_ptr<FStep> NewStep = std::make_shared<FStep>();
	NewStep->Step = Step;
	NewStep->Work = MoveTemp(Work);
	std::lock_guard<std::mutex> Lock(State.StepsMutex);
	NewStep->Handle = State.NextHandle++;
	++State.StepsGeneration;
	const auto Position = std::upper_bound(State.Steps.begin(), State.Steps.end(), Step,
		[](EStandinFrameStep Value, const std::shared_ptr<FStep>& Element) { return (uint8)Value < (uint8)Element->Step; });
	State.Steps.insert(Position, NewStep);
	return NewStep->Handle;
}

void StandinFrame::RemoveStep(int32 Handle)
{
	FFrameState& State = GetFrameState();
	std::shared_ptr<FStep> Removed;
	{
		std::lock_guard<std::mutex> Lock(State.StepsMutex);
		for (auto It = State.Steps.begin(); It != State.Steps.end(); ++It)
		{
			if ((*It)->Handle == Handle)
			{
				(*It)->bRemoved.store(true);
				Removed = *It;
				State.Steps.erase(It);
				++State.StepsGeneration;
				break;
			}
		}
	}
	// Removed (and with it the step's function) is released here, outside the lock.
}

void StandinFrame::RunOneFrame()
{
	checkf(IsInGameThread(), TEXT("the frame loop runs only on the game thread"));
	FFrameState& State = GetFrameState();
	checkf(!State.bInFrame, TEXT("RunOneFrame is not re-entrant: a frame cannot run inside a frame's work"));
	State.bInFrame = true;
	State.FrameStart = std::chrono::steady_clock::now();
	State.bFrameSinceLastSleep = true;

	const uint64 TickerCallsBefore = StandinTickerActivity::GetCallCount();

	// 1. Game-thread tasks queued before this point, first in, first out.
	const int32 TasksRun = StandinGameThread::RunQueued();

	// 2. The core ticker, with the time since the previous frame's tick.
	const double Now = FPlatformTime::Seconds();
	const float DeltaTime = State.LastTickTime > 0.0 ? (float)(Now - State.LastTickTime) : 0.0f;
	State.LastTickTime = Now;
	FTicker::GetCoreTicker().Tick(DeltaTime);

	// 3 to 7. The registered steps; one removed meanwhile is skipped. The snapshot keeps each step alive while it
	// runs; a step added meanwhile waits for the next frame.
	{
		std::lock_guard<std::mutex> Lock(State.StepsMutex);
		if (State.SnapshotGeneration != State.StepsGeneration)
		{
			State.StepsSnapshot = State.Steps;
			State.SnapshotGeneration = State.StepsGeneration;
		}
	}
	for (const std::shared_ptr<FStep>& Step : State.StepsSnapshot)
	{
		if (!Step->bRemoved.load())
		{
			Step->Work();
		}
	}

	const bool bWoken = State.bWokenSinceLastFrame.exchange(false);
	if (TasksRun > 0 || bWoken || StandinTickerActivity::GetCallCount() != TickerCallsBefore)
	{
		State.LastActivity = State.FrameStart;
	}
	State.bInFrame = false;

	// Atomically: log lines written on other threads read the counter for their stamp.
	__atomic_fetch_add(&GFrameCounter, 1, __ATOMIC_RELAXED);
}

bool StandinFrame::RunUntil(TFunctionRef<bool()> Condition, double TimeoutSeconds)
{
	const auto Start = std::chrono::steady_clock::now();
	const auto Limit = Start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(TimeoutSeconds));
	while (true)
	{
		if (Condition())
		{
			return true;
		}
		if (std::chrono::steady_clock::now() >= Limit)
		{
			return false;
		}
		RunOneFrame();
		if (Condition())
		{
			return true;
		}
		SleepRestOfFrame();
	}
}

void StandinFrame::SleepRestOfFrame()
{
	FFrameState& State = GetFrameState();
	const int64 FixedMicroseconds = State.FixedFrameMicroseconds.load();
	const bool bIdle = State.bIdleStretchAllowed.load() && State.FrameStart - State.LastActivity >= IdleAfter;
	const std::chrono::microseconds Length = FixedMicroseconds > 0 ? std::chrono::microseconds(FixedMicroseconds) : bIdle ? IdleFrameLength : FrameLength;
	// Without a frame since the last sleep, a whole frame's sleep (so a caller looping on sleeps never spins).
	const auto Deadline = State.bFrameSinceLastSleep ? State.FrameStart + Length : std::chrono::steady_clock::now() + Length;
	State.bFrameSinceLastSleep = false;
	std::unique_lock<std::mutex> Lock(State.SleepMutex);
	if (FixedMicroseconds > 0)
	{
		// The engine's frame limiter sleeps its time out; what was posted meanwhile runs in the next frame.
		State.SleepCondition.wait_until(Lock, Deadline, []() { return false; });
	}
	else
	{
		State.SleepCondition.wait_until(Lock, Deadline, [&State]() { return State.bWakeRequested; });
	}
	State.bWakeRequested = false;
}

void StandinFrame::Wake()
{
	FFrameState& State = GetFrameState();
	{
		std::lock_guard<std::mutex> Lock(State.SleepMutex);
		State.bWakeRequested = true;
	}
	State.bWokenSinceLastFrame.store(true);
	State.SleepCondition.notify_one();
}

void StandinFrame::SetIdleFrameStretch(bool bAllow)
{
	GetFrameState().bIdleStretchAllowed.store(bAllow);
}

void StandinFrame::SetFixedFrameRate(double FramesPerSecond)
{
	GetFrameState().FixedFrameMicroseconds.store(FramesPerSecond > 0.0 ? static_cast<int64>(1.0e6 / FramesPerSecond) : 0);
}
