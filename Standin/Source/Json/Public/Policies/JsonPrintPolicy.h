#pragma once

#include "CoreMinimal.h"

#include <type_traits>

/**
 * How a JSON writer lays out its text. The base policy writes characters and strings and no layout at all; the
 * pretty and condensed policies decide line breaks, tabs and spaces. The stand-in's writers write into an FString.
 */
template <class CharType>
struct TJsonPrintPolicy
{
	static_assert(std::is_same<CharType, TCHAR>::value, "The stand-in's JSON writers write TCHAR text.");

	/** Appends one character. */
	static inline void WriteChar(FString& Stream, CharType Char)
	{
		Stream.AppendChar(Char);
	}

	/** Appends a string as it is (no quoting, no escaping). */
	static inline void WriteString(FString& Stream, const FString& String)
	{
		Stream += String;
	}

	/** Ends a line; nothing in this policy. */
	static inline void WriteLineTerminator(FString& Stream)
	{
	}

	/** Indents by Count levels; nothing in this policy. */
	static inline void WriteTabs(FString& Stream, int32 Count)
	{
	}

	/** Writes the blank after a member's colon; nothing in this policy. */
	static inline void WriteSpace(FString& Stream)
	{
	}
};
