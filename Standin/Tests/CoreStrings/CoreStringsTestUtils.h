#pragma once

#include "Containers/StringConv.h"
#include "Containers/UnrealString.h"

#include <ostream>
#include <string>

// Exact comparisons go through UTF-8 std::string: FString's own == ignores case, which would hide case faults.
inline std::string Utf8(const FString& Text)
{
	const FTCHARToUTF8 Converted(*Text);
	return std::string(Converted.Get(), SIZE_T(Converted.Length()));
}

inline std::string Utf8(const TCHAR* Text)
{
	return Utf8(FString(Text));
}

inline void PrintTo(const FString& Text, std::ostream* Out)
{
	*Out << '"' << Utf8(Text) << '"';
}
