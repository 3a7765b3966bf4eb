#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Logging/LogVerbosity.h"
#include "UObject/NameTypes.h"

namespace StandinLogPrivate
{
	/** Writes one line to the log file and the echo stream, whole and at once. Any thread. */
	void WriteLine(const TCHAR* Message, ELogVerbosity::Type Verbosity, const FName& Category);

	/** Calls the log listeners for one line (outside the write lock, one listener call at a time). */
	void NotifyListeners(const TCHAR* Message, ELogVerbosity::Type Verbosity, const FName& Category);

	/** Flushes, calls the fatal listeners with Message and aborts the process. */
	[[noreturn]] void FatalExit(const FString& Message);
}
