#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "UObject/NameTypes.h"

/**
 * Reading switches and values from command-line style text. Names ignore case; a match must start at the beginning of
 * the text or after a character that is not a letter or digit, and quoted parts of the text are never matched.
 */
struct CORE_API FParse
{
	/**
	 * Whether Stream holds the switch "-Param" or "/Param" as a whole word (followed by a blank or the end, so
	 * "-TestExit=..." is not the switch "TestExit").
	 */
	static bool Param(const TCHAR* Stream, const TCHAR* Param);

	/**
	 * Reads the value after Match (which usually ends in "="): a value starting with a double quote runs to the next
	 * quote (quotes dropped); otherwise it runs to the next blank, or to "," or ")" when bShouldStopOnSeparator.
	 * False, and Value untouched, when Match is absent.
	 */
	static bool Value(const TCHAR* Stream, const TCHAR* Match, FString& Value, bool bShouldStopOnSeparator = true);

	/** The same into a buffer of MaxLen characters including the terminator. */
	static bool Value(const TCHAR* Stream, const TCHAR* Match, TCHAR* Value, int32 MaxLen, bool bShouldStopOnSeparator = true);

	static bool Value(const TCHAR* Stream, const TCHAR* Match, FName& Name);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, int32& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, uint32& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, int64& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, uint64& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, float& Value);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, double& Value);

	/**
	 * Reads the next blank-separated token, a quoted token as one (quotes dropped), and advances Str past it.
	 * False at the end of the text.
	 */
	static bool Token(const TCHAR*& Str, FString& Arg, bool bUseEscape);

	/** When Stream starts (after blanks) with the word Match, advances past it and the blanks after it; true then. */
	static bool Command(const TCHAR** Stream, const TCHAR* Match, bool bParseMightTriggerExecution = true);
};
