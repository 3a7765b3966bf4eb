#pragma once

#include "CoreTypes.h"
#include "Delegates/Delegate.h"

/** Engine-wide events. Bind and broadcast on the game thread. */
class CORE_API FCoreDelegates
{
public:
	/**
	 * Broadcast once when the engine loop has finished starting. The stand-in editor broadcasts it after the plugins'
	 * modules have started, only in interactive use, never while automation checks run. Tests may broadcast it.
	 */
	static FSimpleMulticastDelegate OnFEngineLoopInitComplete;

	/**
	 * Broadcast once when the editor begins to exit, as the engine loop's exit starts: before the user interface
	 * closes, before the thread pool is destroyed and before any module shuts down, so work still under way on the
	 * pool can be told to stop. Also after automation checks.
	 */
	static FSimpleMulticastDelegate OnPreExit;
};
