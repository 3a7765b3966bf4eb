#pragma once

#include "CoreTypes.h"
#include "Templates/Function.h"

/**
 * Stand-in hook: the game thread's frame loop.
 *
 * One frame runs, in order: the game-thread tasks queued when the frame began (FIFO), the core ticker, then the
 * registered steps by ascending step number (HTTP delivery, HTTP server listeners, Slate, automation, run
 * bookkeeping). Core owns the loop and depends on none of the modules that plug steps into it.
 */
enum class EStandinFrameStep : uint8
{
	Http = 3,
	HttpServer = 4,
	Slate = 5,
	Automation = 6,
	RunBookkeeping = 7,
};

namespace StandinFrame
{
	/** Registers work for one step of every frame; returns a handle for RemoveStep. Game thread or start-up only. */
	CORE_API int32 AddStep(EStandinFrameStep Step, TFunction<void()> Work);

	/** Removes a step; safe while a frame runs (a removed step is not called later in that frame). */
	CORE_API void RemoveStep(int32 Handle);

	/** Runs exactly one frame on the calling thread, which must be the game thread. Does not sleep. */
	CORE_API void RunOneFrame();

	/**
	 * Runs frames (each followed by the frame sleep) until Condition holds or TimeoutSeconds of real time pass.
	 * Returns whether the condition held. For tests that drive futures, tickers and HTTP without the editor.
	 */
	CORE_API bool RunUntil(TFunctionRef<bool()> Condition, double TimeoutSeconds);

	/** Sleeps for the rest of a frame of about 5 ms; returns early when Wake is called. */
	CORE_API void SleepRestOfFrame();

	/**
	 * Wakes the frame-loop sleep at once. Any thread (a posted game-thread task). A finished HTTP request does not
	 * wake it: as in the engine, it waits for the next frame's HTTP step.
	 */
	CORE_API void Wake();

	/**
	 * Lets frames stretch to 10 ms while the game thread is idle (a second without game-thread tasks, ticker calls or
	 * wakes), which halves the wake-ups of an editor nobody uses. Off by default; the interactive stand-in editor
	 * turns it on. Tests and check runs keep frames of about 5 ms.
	 */
	CORE_API void SetIdleFrameStretch(bool bAllow);

	/**
	 * Runs frames at a fixed rate, as the engine's frame limiter does (the editor's 120 frames a second in front, 3 in
	 * the background): each frame lasts 1 / FramesPerSecond seconds, or its work when that takes longer, and a posted
	 * game-thread task no longer ends the sleep early but waits for the next frame. 0 (the default) restores frames of
	 * about 5 ms that a posted task wakes. For benchmarks and tests that time work as the engine schedules it.
	 */
	CORE_API void SetFixedFrameRate(double FramesPerSecond);
}
