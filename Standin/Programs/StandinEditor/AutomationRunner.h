#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

/**
 * The stand-in editor's automation front end: runs the commands "Automation RunTests <filters>" (also "RunTest")
 * and "Automation List" given through -ExecCmds, drives the selected checks one after another through the frame
 * loop, reports each check's entries and result in the log, guards each check with a watchdog thread, and writes the
 * closing line. Game thread only, except where a function says otherwise.
 */
namespace StandinAutomationRunner
{
	/**
	 * Runs one command. "Automation List" prints one line per registered check at once; "Automation RunTests"
	 * selects the checks whose registered name equals a filter or begins with it followed by "." (ignoring case;
	 * filters joined by "+") and queues them, in the order of their names, for the frame loop to run. Returns false,
	 * doing nothing, when the command is not an automation command.
	 */
	bool ExecCommand(const FString& Command);

	/** Whether selected checks are still running or waiting to start. */
	bool IsBusy();

	/** Whether any automation command was given (the editor then quits when IsBusy turns false, with -TestExit). */
	bool WasRequested();

	/**
	 * Ends the run: writes the closing line "<P> passed, <F> failed" to standard output (no prefix) and to the log if
	 * checks were requested, and arms the watchdog over the rest of shut-down. Returns the exit status: 0 when at
	 * least one check ran and none failed (or only a listing was asked for), 1 when a check failed, 2 when a run
	 * selected nothing. Call once, at shut-down.
	 */
	int32 Finish();
}
