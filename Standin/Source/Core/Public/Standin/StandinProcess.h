#pragma once

#include "CoreTypes.h"

/**
 * Stand-in hook: what every engine process does at start and at exit. Called by the stand-in editor's main() and
 * by the main() of every GoogleTest program; never by plugin code.
 */
namespace StandinProcess
{
	/**
	 * Sets LC_CTYPE to C.UTF-8 (fatal when that fails), ignores SIGPIPE, seeds C rand from time and pid, records the
	 * calling thread as the game thread and stores the command line for FCommandLine.
	 */
	CORE_API void Initialize(int ArgC, char** ArgV);

	/** Drops queued game-thread tasks, stops the thread pools and joins their workers. Idempotent. */
	CORE_API void Shutdown();
}
