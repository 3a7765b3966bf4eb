#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"

/**
 * Stand-in hook: the launch record and the record/launch switch behind FPlatformProcess::LaunchURL and CreateProc.
 * Launches are recorded (nothing starts) unless the environment variable STANDIN_REAL_LAUNCH is "1" or the
 * interactive stand-in editor switches real launching on. Any thread.
 */
namespace StandinLaunch
{
	enum class EKind : uint8
	{
		Url,
		Process,
	};

	/** One recorded LaunchURL or CreateProc call. */
	struct FRecord
	{
		EKind Kind = EKind::Url;
		/** The URL, or the program's path. */
		FString Target;
		/** Parms as given. */
		FString Parms;
		/**
		 * For a URL: the command line Windows would run, the default browser's open command with the address (and
		 * Parms after a blank) pasted in place of "%1", unquoted: see BrowserOpenCommand.
		 */
		FString CommandLine;
		/**
		 * For a process: Parms split into arguments by the Windows rules. For a URL: the browser's arguments, that is
		 * CommandLine after the quoted program, split by the same rules.
		 */
		TArray<FString> Arguments;
		/** For a process: the working folder given, or "". */
		FString WorkingDirectory;
		/** For a process: whether it was to be detached. */
		bool bDetached = false;
		/** For a process: the handle CreateProc returned (a negative number: no process stands behind it). */
		int32 Handle = 0;
		/** For a process: whether CloseProc released that handle. */
		bool bClosed = false;
	};

	/** Whether launches are recorded instead of started. */
	CORE_API bool IsRecording();

	/** Records (true) or really launches (false) from now on. */
	CORE_API void SetRecording(bool bRecord);

	/** The calls recorded so far, oldest first. */
	CORE_API TArray<FRecord> GetRecords();

	/** Forgets the recorded calls. */
	CORE_API void ClearRecords();

	/**
	 * The open command the stand-in takes as the default browser's, as Windows keeps it for the http handler: the
	 * program's path in double quotes, a blank and %1 (C:\Program Files\Browser\browser.exe quoted, then %1). The
	 * engine's LaunchURL of a web address pastes the address (and Parms after a blank) over "%1" as it is, unquoted,
	 * and starts that command line.
	 */
	CORE_API const TCHAR* BrowserOpenCommand();

	/** Splits a command-line text into arguments by the Windows rules (what CreateProc does with Parms). */
	CORE_API TArray<FString> SplitCommandLine(const FString& Parms);
}
