#pragma once

#include "CoreTypes.h"
#include "Misc/Char.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

/** Whether a text search compares letters exactly or folds ASCII case. */
namespace ESearchCase
{
	enum Type
	{
		CaseSensitive,
		IgnoreCase,
	};
}

/** Which end a text search starts from. */
namespace ESearchDir
{
	enum Type
	{
		FromStart,
		FromEnd,
	};
}

/**
 * The C string functions for zero-terminated TCHAR (FCString) and ANSICHAR (FCStringAnsi) text, with the engine's
 * meanings: the "i" forms fold ASCII letters only; the number parsers behave as the C library's do. Pure functions,
 * safe on any thread; pointers must be valid and zero-terminated unless a count is given.
 */
template <typename CharType>
struct TCString
{
	typedef TChar<CharType> FCharTraits;

	/** Number of characters before the terminator. */
	static FORCEINLINE int32 Strlen(const CharType* String)
	{
		int32 Length = 0;
		while (String[Length])
		{
			++Length;
		}
		return Length;
	}

	/** Compares code by code: negative, zero or positive. */
	static FORCEINLINE int32 Strcmp(const CharType* A, const CharType* B)
	{
		return Strncmp(A, B, MAX_int32);
	}

	/** Compares at most Count characters code by code. */
	static int32 Strncmp(const CharType* A, const CharType* B, SIZE_T Count)
	{
		for (; Count > 0; --Count, ++A, ++B)
		{
			const int32 Difference = int32(Unsigned(*A)) - int32(Unsigned(*B));
			if (Difference != 0 || *A == 0)
			{
				return Difference;
			}
		}
		return 0;
	}

	/** Compares ignoring ASCII case: negative, zero or positive. */
	static FORCEINLINE int32 Stricmp(const CharType* A, const CharType* B)
	{
		return Strnicmp(A, B, MAX_int32);
	}

	/** Compares at most Count characters ignoring ASCII case. */
	static int32 Strnicmp(const CharType* A, const CharType* B, SIZE_T Count)
	{
		for (; Count > 0; --Count, ++A, ++B)
		{
			const int32 Difference = int32(Unsigned(FCharTraits::ToLower(*A))) - int32(Unsigned(FCharTraits::ToLower(*B)));
			if (Difference != 0 || *A == 0)
			{
				return Difference;
			}
		}
		return 0;
	}

	/** First occurrence of Find in String (exact), or null. An empty Find matches at the start. */
	static const CharType* Strstr(const CharType* String, const CharType* Find)
	{
		return Search(String, Find, false);
	}
	static CharType* Strstr(CharType* String, const CharType* Find)
	{
		return const_cast<CharType*>(Search(String, Find, false));
	}

	/** First occurrence of Find in String ignoring ASCII case, or null. */
	static const CharType* Stristr(const CharType* String, const CharType* Find)
	{
		return Search(String, Find, true);
	}
	static CharType* Stristr(CharType* String, const CharType* Find)
	{
		return const_cast<CharType*>(Search(String, Find, true));
	}

	/** First occurrence of Char, or null. */
	static const CharType* Strchr(const CharType* String, CharType Char)
	{
		for (;; ++String)
		{
			if (*String == Char)
			{
				return String;
			}
			if (*String == 0)
			{
				return nullptr;
			}
		}
	}

	/** Last occurrence of Char, or null. */
	static const CharType* Strrchr(const CharType* String, CharType Char)
	{
		const CharType* Last = nullptr;
		for (;; ++String)
		{
			if (*String == Char)
			{
				Last = String;
			}
			if (*String == 0)
			{
				return Last;
			}
		}
	}

	/** Copies Src with its terminator into Dest, which must be large enough. Returns Dest. */
	static CharType* Strcpy(CharType* Dest, const CharType* Src)
	{
		CharType* Out = Dest;
		while ((*Out++ = *Src++) != 0)
		{
		}
		return Dest;
	}

	/** Copies at most MaxLen - 1 characters and always terminates Dest (MaxLen counts the terminator). */
	static CharType* Strncpy(CharType* Dest, const CharType* Src, int32 MaxLen)
	{
		if (MaxLen <= 0)
		{
			return Dest;
		}
		int32 Index = 0;
		for (; Index < MaxLen - 1 && Src[Index]; ++Index)
		{
			Dest[Index] = Src[Index];
		}
		Dest[Index] = 0;
		return Dest;
	}

	/** Appends Src to the text in Dest, which must be large enough. Returns Dest. */
	static CharType* Strcat(CharType* Dest, const CharType* Src)
	{
		Strcpy(Dest + Strlen(Dest), Src);
		return Dest;
	}

	/**
	 * Leading white space, one optional sign, then decimal digits up to the first other character. 0 when there
	 * are no digits; values out of range clamp to the limits of int32.
	 */
	static int32 Atoi(const CharType* String)
	{
		const int64 Value = Atoi64(String);
		return Value > MAX_int32 ? MAX_int32 : (Value < MIN_int32 ? MIN_int32 : int32(Value));
	}

	/** As Atoi, for int64. */
	static int64 Atoi64(const CharType* String)
	{
		while (FCharTraits::IsWhitespace(*String))
		{
			++String;
		}
		bool bNegative = false;
		if (*String == CharType('-') || *String == CharType('+'))
		{
			bNegative = *String == CharType('-');
			++String;
		}
		const uint64 Limit = bNegative ? uint64(MAX_int64) + 1 : uint64(MAX_int64);
		uint64 Magnitude = 0;
		for (; FCharTraits::IsDigit(*String); ++String)
		{
			const uint64 Digit = uint64(*String - CharType('0'));
			if (Magnitude > (Limit - Digit) / 10)
			{
				Magnitude = Limit;
				break;
			}
			Magnitude = Magnitude * 10 + Digit;
		}
		if (bNegative)
		{
			return Magnitude == uint64(MAX_int64) + 1 ? MIN_int64 : -int64(Magnitude);
		}
		return int64(Magnitude);
	}

	/** The floating-point number at the start of String, as strtod reads it; 0 when there is none. */
	static float Atof(const CharType* String)
	{
		return float(Atod(String));
	}

	/** The floating-point number at the start of String, as strtod reads it; 0 when there is none. */
	static double Atod(const CharType* String)
	{
		int32 Skipped = 0;
		const std::string Narrow = NarrowNumberPrefix(String, Skipped);
		return std::strtod(Narrow.c_str(), nullptr);
	}

	/** As strtol in Base (0 detects 0x and 0 prefixes), clamped to int32 as the 32-bit long of Windows is. */
	static int32 Strtoi(const CharType* Start, CharType** End, int32 Base)
	{
		const int64 Value = Strtoi64(Start, End, Base);
		return Value > MAX_int32 ? MAX_int32 : (Value < MIN_int32 ? MIN_int32 : int32(Value));
	}

	/** As strtoll. End, when given, receives the first character not read (Start when nothing was read). */
	static int64 Strtoi64(const CharType* Start, CharType** End, int32 Base)
	{
		int32 Skipped = 0;
		const std::string Narrow = NarrowNumberPrefix(Start, Skipped);
		char* NarrowEnd = nullptr;
		const long long Value = std::strtoll(Narrow.c_str(), &NarrowEnd, Base);
		SetEnd(Start, End, Narrow.c_str(), NarrowEnd, Skipped);
		return int64(Value);
	}

	/** As strtoull. */
	static uint64 Strtoui64(const CharType* Start, CharType** End, int32 Base)
	{
		int32 Skipped = 0;
		const std::string Narrow = NarrowNumberPrefix(Start, Skipped);
		char* NarrowEnd = nullptr;
		const unsigned long long Value = std::strtoull(Narrow.c_str(), &NarrowEnd, Base);
		SetEnd(Start, End, Narrow.c_str(), NarrowEnd, Skipped);
		return uint64(Value);
	}

	/**
	 * One optional leading "+" or "-", then only decimal digits with at most one "."; nothing else, not even space.
	 * So "" and a lone sign pass, as in the engine (FString::IsNumeric refuses the empty text itself).
	 */
	static bool IsNumeric(const CharType* String)
	{
		if (*String == CharType('-') || *String == CharType('+'))
		{
			++String;
		}
		bool bHasDot = false;
		for (; *String; ++String)
		{
			if (*String == CharType('.'))
			{
				if (bHasDot)
				{
					return false;
				}
				bHasDot = true;
			}
			else if (!FCharTraits::IsDigit(*String))
			{
				return false;
			}
		}
		return true;
	}

	/** "True", "Yes" and "On" (any case) are true, as is any text whose Atoi is not 0. */
	static bool ToBool(const CharType* String)
	{
		static const CharType TrueWords[3][5] = {
			{ CharType('t'), CharType('r'), CharType('u'), CharType('e'), 0 },
			{ CharType('y'), CharType('e'), CharType('s'), 0, 0 },
			{ CharType('o'), CharType('n'), 0, 0, 0 },
		};
		for (const CharType* Word : TrueWords)
		{
			if (Stricmp(String, Word) == 0)
			{
				return true;
			}
		}
		return Atoi(String) != 0;
	}

private:
	static FORCEINLINE uint32 Unsigned(CharType Char)
	{
		return sizeof(CharType) == 1 ? uint32(uint8(Char)) : uint32(Char);
	}

	static const CharType* Search(const CharType* String, const CharType* Find, bool bIgnoreCase)
	{
		if (*Find == 0)
		{
			return String;
		}
		const int32 FindLength = Strlen(Find);
		for (; *String; ++String)
		{
			const int32 Difference = bIgnoreCase ? Strnicmp(String, Find, FindLength) : Strncmp(String, Find, FindLength);
			if (Difference == 0)
			{
				return String;
			}
		}
		return nullptr;
	}

	// The C library parses narrow text only: skip the white space here (the wide kind included), then hand over the
	// ASCII run that follows; a number never continues past a non-ASCII character.
	static std::string NarrowNumberPrefix(const CharType* String, int32& OutSkipped)
	{
		OutSkipped = 0;
		while (FCharTraits::IsWhitespace(String[OutSkipped]))
		{
			++OutSkipped;
		}
		std::string Narrow;
		for (const CharType* Char = String + OutSkipped; *Char && Unsigned(*Char) < 0x80 && !FCharTraits::IsWhitespace(*Char); ++Char)
		{
			Narrow.push_back(char(*Char));
			if (Narrow.size() >= 512)
			{
				break;
			}
		}
		return Narrow;
	}

	static void SetEnd(const CharType* Start, CharType** End, const char* Narrow, const char* NarrowEnd, int32 Skipped)
	{
		if (End)
		{
			const SIZE_T Consumed = SIZE_T(NarrowEnd - Narrow);
			*End = const_cast<CharType*>(Consumed == 0 ? Start : Start + Skipped + Consumed);
		}
	}
};

typedef TCString<TCHAR> FCString;
typedef TCString<WIDECHAR> FCStringWide;
typedef TCString<ANSICHAR> FCStringAnsi;
