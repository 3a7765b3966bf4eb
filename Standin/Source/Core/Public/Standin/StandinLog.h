#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Logging/LogVerbosity.h"
#include "Templates/Function.h"

/**
 * Stand-in hook: where log lines go, and who hears them. The engine decides this in its launch code; the stand-in
 * editor and the test programs call these instead. Plugin code never does.
 *
 * Every line is written whole (one write per line, never interleaved), at once, from any thread, in the form
 * "[YYYY.MM.DD-HH.MM.SS:mmm][fff]Category: Verbosity: Message" (no "Verbosity: " for Log lines, no "Category: " for
 * lines without one; local time; frame counter modulo 1000), UTF-8, ending with LINE_TERMINATOR in the file. Every
 * line also goes to standard error (standard output once SetEchoToStdout(true)).
 */
namespace StandinLog
{
	/**
	 * Opens AbsolutePath for the log (creating missing folders) and empties it. When another process holds the file
	 * (an advisory flock), "<name>_2.<ext>", "<name>_3.<ext>" ... are tried instead, as the engine does for a log in
	 * use. Returns false, keeping the previous file, when none can be opened. Any thread.
	 */
	CORE_API bool SetLogFile(const FString& AbsolutePath);

	/** The path of the log file being written; "" when there is none. */
	CORE_API FString GetLogFile();

	/** Stops writing to the log file (releasing its lock); lines go to the echo stream only. */
	CORE_API void CloseLogFile();

	/** Echoes lines to standard output (the stand-in editor) instead of standard error (the default). */
	CORE_API void SetEchoToStdout(bool bToStdout);

	/**
	 * Calls Listener for every line written, after it is written, on the thread that logged it (so possibly on
	 * several threads at once). Category is "" for lines without one. A listener may log and may add or remove
	 * listeners, itself included. Returns a handle for RemoveListener.
	 */
	CORE_API int32 AddListener(TFunction<void(const TCHAR* Category, ELogVerbosity::Type Verbosity, const FString& Message)> Listener);

	/**
	 * Removes a listener. Once this returns the listener is not called again, and calls in progress on other threads
	 * have finished (a call further up this thread's own stack, when a listener removes itself, is not waited for).
	 */
	CORE_API void RemoveListener(int32 Handle);

	/**
	 * Calls Listener with the message of a fatal error (failed assertion, Fatal log line) after the message is
	 * written and flushed, just before the process aborts. Returns a handle for RemoveFatalListener.
	 */
	CORE_API int32 AddFatalListener(TFunction<void(const FString& Message)> Listener);
	CORE_API void RemoveFatalListener(int32 Handle);

	/** Makes every line written so far visible to readers of the file and the echo stream. */
	CORE_API void Flush();
}
