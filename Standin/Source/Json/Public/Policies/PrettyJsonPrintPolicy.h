#pragma once

#include "CoreMinimal.h"
#include "Policies/JsonPrintPolicy.h"

/** Human-readable layout: CR LF line ends (LINE_TERMINATOR), one tab per level, a blank after each colon. */
template <class CharType>
struct TPrettyJsonPrintPolicy : public TJsonPrintPolicy<CharType>
{
	static inline void WriteLineTerminator(FString& Stream)
	{
		Stream += LINE_TERMINATOR;
	}

	static inline void WriteTabs(FString& Stream, int32 Count)
	{
		for (int32 Index = 0; Index < Count; ++Index)
		{
			Stream.AppendChar(TCHAR('\t'));
		}
	}

	static inline void WriteSpace(FString& Stream)
	{
		Stream.AppendChar(TCHAR(' '));
	}
};
