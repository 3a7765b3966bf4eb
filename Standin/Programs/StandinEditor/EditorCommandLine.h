#pragma once

#include "CoreMinimal.h"

/** What the stand-in editor was asked to do, read from its arguments. */
struct FEditorCommandLine
{
	/** The project file as given (the first argument not starting with "-"); "" when none was given. */
	FString ProjectFile;

	/** The -ExecCmds commands in order, blanks around them removed, empty ones dropped. */
	TArray<FString> ExecCommands;

	/** -abslog=<file>, or "". */
	FString AbsoluteLogFile;

	/** -TestExit, with or without a value. */
	bool bTestExit = false;

	/** Switches the stand-in does not know (logged and ignored). */
	TArray<FString> UnknownSwitches;

	/**
	 * Reads the arguments after the program name. Switches are "-Name" or "-Name=Value", names ignoring case, a value
	 * in double quotes unwrapped; -ExecCmds is split at "," and ";".
	 */
	static FEditorCommandLine Parse(const TArray<FString>& Arguments);

	/** Whether any command starts with "Automation" (ignoring case). */
	bool HasAutomationCommand() const;
};
