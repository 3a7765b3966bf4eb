#pragma once

#include "CoreTypes.h"

/**
 * SIGINT and SIGTERM end the stand-in editor's frame loop. They are blocked in every thread and taken by one thread
 * of their own (sigwait), which raises a flag and wakes the frame sleep, so no work happens in a signal handler.
 */
namespace EditorSignals
{
	/** Blocks the two signals in the calling thread; call first in main, before any thread starts, so all inherit it. */
	void BlockInThisThread();

	/** Starts the thread that waits for them. */
	void Start();

	/** Whether SIGINT or SIGTERM arrived. Any thread. */
	bool WasStopRequested();

	/** Ends and joins the waiting thread. */
	void Stop();
}
