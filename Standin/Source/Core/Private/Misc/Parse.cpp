/*
 * Extracts switches, key values, tokens and commands from command-line style text. Param and the
 * Value overloads search the whole stream through FindWord, which ignores ASCII case and skips
 * quoted parts; the Value overloads share ReadValue and differ in how they convert its raw text.
 * Token and Command instead work at the front of the text and move the caller's pointer forward,
 * so repeated calls walk through it.
 */
#include "Misc/Parse.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace
{
	TCHAR FoldAscii(TCHAR Char)
	{
		// Folds only A to Z, so matching does not depend on the locale and other letters must
		// match exactly.
		return (Char >= u'A' && Char <= u'Z') ? (TCHAR)(Char - u'A' + u'a') : Char;
	}

	bool IsAlnumAscii(TCHAR Char)
	{
		return (Char >= u'0' && Char <= u'9') || (Char >= u'A' && Char <= u'Z') || (Char >= u'a' && Char <= u'z');
	}

	bool IsBlank(TCHAR Char)
	{
		return Char == u' ' || Char == u'\t' || Char == u'\r' || Char == u'\n' || Char == u'\v' || Char == u'\f';
	}

	int32 Length(const TCHAR* Text)
	{
		int32 Count = 0;
		while (Text[Count] != 0)
		{
			++Count;
		}
		return Count;
	}

	bool StartsWithIgnoringCase(const TCHAR* Text, const TCHAR* Prefix)
	{
		for (; *Prefix != 0; ++Text, ++Prefix)
		{
			if (*Text == 0 || FoldAscii(*Text) != FoldAscii(*Prefix))
			{
				return false;
			}
		}
		return true;
	}

	/** Finds Find ignoring case, outside quotes, at a word start; from Start on (Start within Stream). */
	const TCHAR* FindWord(const TCHAR* Stream, const TCHAR* Start, const TCHAR* Find)
	{
		if (Stream == nullptr || Find == nullptr || *Find == 0)
		{
			return nullptr;
		}
		bool bInQuotes = false;
		// Scans from Stream even when Start lies further on, because whether Start is inside
		// quotes depends on every quote before it.
		for (const TCHAR* Cursor = Stream; *Cursor != 0; ++Cursor)
		{
			if (*Cursor == u'"')
			{
				bInQuotes = !bInQuotes;
				continue;
			}
			if (bInQuotes || Cursor < Start)
			{
				continue;
			}
			// Keeps "Name=" from matching inside "FileName=". Any other preceding character, such
			// as a hyphen or underscore, counts as a word start.
			const bool bWordStart = (Cursor == Stream) || !IsAlnumAscii(Cursor[-1]);
			if (bWordStart && StartsWithIgnoringCase(Cursor, Find))
			{
				return Cursor;
			}
		}
		return nullptr;
	}

	/** The raw value text after Match, as Value reads it. */
	bool ReadValue(const TCHAR* Stream, const TCHAR* Match, std::u16string& Out, bool bShouldStopOnSeparator)
	{
		const TCHAR* Found = FindWord(Stream, Stream, Match);
		if (Found == nullptr)
		{
			return false;
		}
		// The value begins directly after Match, so callers include the "=" in it. With "Map=",
		// the text Map="A B" gives A B. An empty value still counts as found.
		const TCHAR* Start = Found + Length(Match);
		Out.clear();
		if (*Start == u'"')
		{
			++Start;
			// A missing closing quote lets the value run to the end of the stream.
			while (*Start != 0 && *Start != u'"')
			{
				Out += *Start++;
			}
		}
		else
		{
			// A blank always ends an unquoted value; a comma or closing parenthesis does so only
			// on request.
			while (*Start != 0 && !IsBlank(*Start) && !(bShouldStopOnSeparator && (*Start == u',' || *Start == u')')))
			{
				Out += *Start++;
			}
		}
		return true;
	}

	std::string ToAscii(const std::u16string& Text)
	{
		std::string Result;
		for (char16_t Char : Text)
		{
			// A character outside ASCII becomes "?", at which the number conversions stop.
			Result += (Char < 128) ? (char)Char : '?';
		}
		return Result;
	}
}

bool FParse::Param(const TCHAR* Stream, const TCHAR* Param)
{
	if (Stream == nullptr || Param == nullptr || *Param == 0)
	{
		return false;
	}
	const int32 ParamLength = Length(Param);
	const TCHAR* Start = Stream;
	// The first hit may be unsuitable, so the search goes on one character later: for "log" in
	// "-logfile -log" the first hit fails on the "f" and the second succeeds.
	while ((Start = FindWord(Stream, Start, Param)) != nullptr)
	{
		// The bounds check comes first because Start[-1] does not exist at the beginning of the
		// stream.
		if (Start > Stream && (Start[-1] == u'-' || Start[-1] == u'/'))
		{
			const TCHAR End = Start[ParamLength];
			if (End == 0 || IsBlank(End))
			{
				return true;
			}
		}
		++Start;
	}
	return false;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, FString& Value, bool bShouldStopOnSeparator)
{
	std::u16string Raw;
	if (!ReadValue(Stream, Match, Raw, bShouldStopOnSeparator))
	{
		return false;
	}
	Value = FString((int32)Raw.size(), Raw.c_str());
	return true;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, TCHAR* Value, int32 MaxLen, bool bShouldStopOnSeparator)
{
	std::u16string Raw;
	if (MaxLen <= 0 || !ReadValue(Stream, Match, Raw, bShouldStopOnSeparator))
	{
		return false;
	}
	// MaxLen includes the terminator: "abcdef" with a MaxLen of 4 is stored as "abc", and the
	// result is still true.
	const int32 Count = (int32)Raw.size() < MaxLen - 1 ? (int32)Raw.size() : MaxLen - 1;
	for (int32 Index = 0; Index < Count; ++Index)
	{
		Value[Index] = Raw[Index];
	}
	Value[Count] = 0;
	return true;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, FName& Name)
{
	FString Text;
	if (!Value(Stream, Match, Text))
	{
		return false;
	}
	Name = FName(*Text);
	return true;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, int32& Value)
{
	std::u16string Raw;
	// The numeric overloads always stop at separators, so "X=10,Y=20" gives 10 for "X=".
	if (!ReadValue(Stream, Match, Raw, true))
	{
		return false;
	}
	// Success means that the key was found, not that a number followed: "12abc" gives 12 and text
	// without leading digits gives 0.
	Value = (int32)std::strtol(ToAscii(Raw).c_str(), nullptr, 10);
	return true;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, uint32& Value)
{
	std::u16string Raw;
	if (!ReadValue(Stream, Match, Raw, true))
	{
		return false;
	}
	Value = (uint32)std::strtoul(ToAscii(Raw).c_str(), nullptr, 10);
	return true;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, int64& Value)
{
	std::u16string Raw;
	if (!ReadValue(Stream, Match, Raw, true))
	{
		return false;
	}
	// Values beyond the 64-bit range are clamped to its nearest limit.
	Value = (int64)std::strtoll(ToAscii(Raw).c_str(), nullptr, 10);
	return true;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, uint64& Value)
{
	std::u16string Raw;
	if (!ReadValue(Stream, Match, Raw, true))
	{
		return false;
	}
	Value = (uint64)std::strtoull(ToAscii(Raw).c_str(), nullptr, 10);
	return true;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, float& Value)
{
	std::u16string Raw;
	if (!ReadValue(Stream, Match, Raw, true))
	{
		return false;
	}
	// Exponent forms such as "1e3" are accepted as well.
	Value = std::strtof(ToAscii(Raw).c_str(), nullptr);
	return true;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, double& Value)
{
	std::u16string Raw;
	if (!ReadValue(Stream, Match, Raw, true))
	{
		return false;
	}
	Value = std::strtod(ToAscii(Raw).c_str(), nullptr);
	return true;
}

bool FParse::Token(const TCHAR*& Str, FString& Arg, bool bUseEscape)
{
	// Cleared first, so Arg is empty when no token is left and the result is false.
	Arg.Empty();
	while (*Str != 0 && IsBlank(*Str))
	{
		++Str;
	}
	if (*Str == 0)
	{
		return false;
	}
	std::u16string Result;
	// Quotes allow blanks in a token and are removed; an empty pair yields an empty token and
	// true.
	if (*Str == u'"')
	{
		++Str;
		while (*Str != 0 && *Str != u'"')
		{
			// Only a backslash before a quote is an escape. Other backslashes are kept, so paths
			// come through unchanged.
			if (bUseEscape && *Str == u'\\' && Str[1] == u'"')
			{
				++Str;
			}
			Result += *Str++;
		}
		if (*Str == u'"')
		{
			++Str;
		}
	}
	else
	{
		// A quote inside an unquoted token is an ordinary character, so -Name="A B" splits at the
		// blank into two tokens.
		while (*Str != 0 && !IsBlank(*Str))
		{
			Result += *Str++;
		}
	}
	Arg = FString((int32)Result.size(), Result.c_str());
	return true;
}

bool FParse::Command(const TCHAR** Stream, const TCHAR* Match, bool bParseMightTriggerExecution)
{
	const TCHAR* Cursor = *Stream;
	while (*Cursor != 0 && IsBlank(*Cursor))
	{
		++Cursor;
	}
	const int32 MatchLength = Length(Match);
	// The character after the match must not be alphanumeric, so "OPEN" does not match "OPENALL".
	// On failure *Stream stays where it was, letting the caller try another command.
	if (!StartsWithIgnoringCase(Cursor, Match) || IsAlnumAscii(Cursor[MatchLength]))
	{
		return false;
	}
	Cursor += MatchLength;
	// Leaves *Stream at the first argument, or at the terminator when there is none.
	while (*Cursor != 0 && IsBlank(*Cursor))
	{
		++Cursor;
	}
	*Stream = Cursor;
	return true;
}
