#pragma once

#include "CoreTypes.h"

/**
 * The process's command line without the program name, as one text: arguments joined by blanks, a value holding a
 * blank quoted after its "=". Set once at start by StandinProcess::Initialize; tests may replace it.
 */
struct CORE_API FCommandLine
{
	/** The current command line; never null. The text stays valid until the next Set. */
	static const TCHAR* Get();

	/** Replaces the command line; returns true. */
	static bool Set(const TCHAR* NewCommandLine);
};
