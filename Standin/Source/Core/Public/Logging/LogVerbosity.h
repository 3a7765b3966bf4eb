#pragma once

#include "CoreTypes.h"

/** How important a log line is; a category writes lines at or above its current level. */
namespace ELogVerbosity
{
	enum Type : uint8
	{
		/** Not used for lines; a category at this level writes nothing. */
		NoLogging = 0,

		/** Written, then the process stops as on a failed assertion. */
		Fatal,

		/** A fault. While an automation check runs, an Error line is an error of that check. */
		Error,

		/** Something went wrong that the program handles. */
		Warning,

		/** Shown to users as well as written to the log. */
		Display,

		/** Written to the log. The default level of most categories. */
		Log,

		/** Detail, dropped at the default level. */
		Verbose,

		/** More detail, dropped at the default level. */
		VeryVerbose,

		All = VeryVerbose,
		NumVerbosity,
		VerbosityMask = 0xf,
		SetColor = 0x40,
		BreakOnLog = 0x80,
	};
}

/** The verbosity's name as log lines show it ("Error", "Display", ...). */
CORE_API const TCHAR* ToString(ELogVerbosity::Type Verbosity);
