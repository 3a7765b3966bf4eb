#pragma once

#include "CoreMinimal.h"
#include "Policies/JsonPrintPolicy.h"

/** The most compact layout: no white space at all between tokens. */
template <class CharType>
struct TCondensedJsonPrintPolicy : public TJsonPrintPolicy<CharType>
{
	static inline void WriteLineTerminator(FString& Stream)
	{
	}

	static inline void WriteTabs(FString& Stream, int32 Count)
	{
	}

	static inline void WriteSpace(FString& Stream)
	{
	}
};
