#pragma once

#include "CoreTypes.h"

#include <cctype>
#include <cwctype>

/**
 * Character classification and ASCII case folding for TCHAR (FChar) and ANSICHAR (FCharAnsi).
 *
 * Wide characters are classified by the C library's wide functions on the UTF-16 code unit, which know non-ASCII
 * letters and spaces only under the C.UTF-8 locale every stand-in process sets at start. A surrogate half is never a
 * letter, digit or space, as on Windows. Case folding touches A-Z and a-z only, as the engine does everywhere.
 * All functions are pure and safe on any thread.
 */
template <typename CharType>
struct TChar
{
	/** Upper-case form of an ASCII letter; every other character is returned as it is. */
	static FORCEINLINE CharType ToUpper(CharType Char)
	{
		return (Char >= CharType('a') && Char <= CharType('z')) ? CharType(Char - ('a' - 'A')) : Char;
	}

	/** Lower-case form of an ASCII letter; every other character is returned as it is. */
	static FORCEINLINE CharType ToLower(CharType Char)
	{
		return (Char >= CharType('A') && Char <= CharType('Z')) ? CharType(Char + ('a' - 'A')) : Char;
	}

	/** Whether Char is an upper-case letter (any script the locale knows). */
	static FORCEINLINE bool IsUpper(CharType Char) { return Classify(Char, &std::iswupper, &std::isupper); }

	/** Whether Char is a lower-case letter (any script the locale knows). */
	static FORCEINLINE bool IsLower(CharType Char) { return Classify(Char, &std::iswlower, &std::islower); }

	/** Whether Char is a letter (any script the locale knows). */
	static FORCEINLINE bool IsAlpha(CharType Char) { return Classify(Char, &std::iswalpha, &std::isalpha); }

	/** Whether Char is a letter or a digit (any script the locale knows). */
	static FORCEINLINE bool IsAlnum(CharType Char) { return Classify(Char, &std::iswalnum, &std::isalnum); }

	/** Whether Char is one of the decimal digits 0-9 (only those). */
	static FORCEINLINE bool IsDigit(CharType Char) { return Char >= CharType('0') && Char <= CharType('9'); }

	/** Whether Char is a hexadecimal digit 0-9, a-f or A-F. */
	static FORCEINLINE bool IsHexDigit(CharType Char)
	{
		return IsDigit(Char) || (Char >= CharType('a') && Char <= CharType('f')) || (Char >= CharType('A') && Char <= CharType('F'));
	}

	/** Whether Char is an octal digit 0-7. */
	static FORCEINLINE bool IsOctDigit(CharType Char) { return Char >= CharType('0') && Char <= CharType('7'); }

	/** Whether Char is printable (any script the locale knows). */
	static FORCEINLINE bool IsPrint(CharType Char) { return Classify(Char, &std::iswprint, &std::isprint); }

	/** Whether Char is punctuation (any script the locale knows). */
	static FORCEINLINE bool IsPunct(CharType Char) { return Classify(Char, &std::iswpunct, &std::ispunct); }

	/** Whether Char is white space: space, tab, CR, LF, VT, FF and the locale's other spaces (U+3000 among them). */
	static FORCEINLINE bool IsWhitespace(CharType Char) { return Classify(Char, &std::iswspace, &std::isspace); }

	/** Whether Char is "_". */
	static FORCEINLINE bool IsUnderscore(CharType Char) { return Char == CharType('_'); }

	/** Whether Char ends a line (LF, VT, FF, CR, NEL, LS, PS). */
	static FORCEINLINE bool IsLinebreak(CharType Char)
	{
		const uint32 Code = Unsigned(Char);
		return (Code >= 0x0A && Code <= 0x0D) || Code == 0x85 || Code == 0x2028 || Code == 0x2029;
	}

	/** The value of a decimal digit character (Char - '0'); meaningful only when IsDigit holds. */
	static FORCEINLINE int32 ConvertCharDigitToInt(CharType Char) { return int32(Char) - int32('0'); }

private:
	static FORCEINLINE uint32 Unsigned(CharType Char)
	{
		return sizeof(CharType) == 1 ? uint32(uint8(Char)) : uint32(Char);
	}

	static FORCEINLINE bool Classify(CharType Char, int (*WideTest)(std::wint_t), int (*NarrowTest)(int))
	{
		if (sizeof(CharType) == 1)
		{
			// Bytes above 127 are parts of UTF-8 sequences, never characters of their own.
			const uint32 Code = Unsigned(Char);
			return Code < 0x80 && NarrowTest(int(Code)) != 0;
		}
		const uint32 Code = Unsigned(Char);
		if (Code >= 0xD800 && Code <= 0xDFFF)
		{
			return false;
		}
		return WideTest(std::wint_t(Code)) != 0;
	}
};

typedef TChar<TCHAR> FChar;
typedef TChar<WIDECHAR> FCharWide;
typedef TChar<ANSICHAR> FCharAnsi;
