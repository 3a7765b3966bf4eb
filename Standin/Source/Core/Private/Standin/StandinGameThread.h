#pragma once

#include "CoreTypes.h"
#include "Templates/Function.h"

/** The game thread's task queue behind AsyncTask(ENamedThreads::GameThread, ...). */
namespace StandinGameThread
{
	/** Appends Task (FIFO) and wakes the frame sleep; after shut-down the task is destroyed unrun. Any thread. */
	void Post(TUniqueFunction<void()>&& Task);

	/** Runs the tasks queued before this call, in order; tasks they post wait for the next call. Returns how many ran. */
	int32 RunQueued();

	/** Destroys every queued task unrun; with bStopAccepting later posts are destroyed at once too. */
	void DropAll(bool bStopAccepting);

	/** Accepts posts again (a new StandinProcess::Initialize). */
	void Reopen();
}
