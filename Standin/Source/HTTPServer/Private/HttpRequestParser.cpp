#include "HttpRequestParser.h"

#include "GenericPlatform/GenericPlatformHttp.h"

namespace
{
	bool IsTokenByte(uint8 Byte)
	{
		if ((Byte >= 'A' && Byte <= 'Z') || (Byte >= 'a' && Byte <= 'z') || (Byte >= '0' && Byte <= '9'))
		{
			return true;
		}
		switch (Byte)
		{
		case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+': case '-': case '.':
		case '^': case '_': case '`': case '|': case '~':
			return true;
		default:
			return false;
		}
	}

	bool IsBlank(uint8 Byte)
	{
		return Byte == ' ' || Byte == '\t';
	}

	FString BytesToString(const uint8* Bytes, int32 Length)
	{
		if (Length <= 0)
		{
			return FString();
		}
		const FUTF8ToTCHAR Converted(reinterpret_cast<const ANSICHAR*>(Bytes), Length);
		return FString(Converted.Length(), Converted.Get());
	}

	bool EqualsAscii(const uint8* Bytes, int32 Length, const char* Text)
	{
		int32 Index = 0;
		for (; Index < Length && Text[Index] != 0; ++Index)
		{
			if (Bytes[Index] != static_cast<uint8>(Text[Index]))
			{
				return false;
			}
		}
		return Index == Length && Text[Index] == 0;
	}

	/** Parses a decimal Content-Length; false for anything but digits. Values beyond the limit clamp above it. */
	bool ParseLength(const FString& Text, int64& OutLength)
	{
		if (Text.IsEmpty())
		{
			return false;
		}
		int64 Value = 0;
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			const TCHAR Char = Text[Index];
			if (Char < TEXT('0') || Char > TEXT('9'))
			{
				return false;
			}
			if (Value <= HttpServerLimits::MaxBodyBytes)
			{
				Value = Value * 10 + (Char - TEXT('0'));
			}
		}
		OutLength = Value;
		return true;
	}
}

EHttpServerResponseCodes HttpRequestParser::ParseHead(const uint8* Data, int32 Length, FHttpRequestHead& OutHead)
{
	OutHead = FHttpRequestHead();
	int32 LineStart = 0;
	bool bRequestLine = true;
	bool bHasLength = false;
	while (LineStart < Length)
	{
		int32 LineEnd = LineStart;
		while (LineEnd < Length && Data[LineEnd] != '\n')
		{
			++LineEnd;
		}
		// Lines end in CR LF; a bare LF or a stray CR inside a line is malformed.
		if (LineEnd < Length && (LineEnd == LineStart || Data[LineEnd - 1] != '\r'))
		{
			return EHttpServerResponseCodes::BadRequest;
		}
		const int32 ContentEnd = LineEnd < Length ? LineEnd - 1 : LineEnd;
		const uint8* Line = Data + LineStart;
		const int32 LineLength = ContentEnd - LineStart;
		for (int32 Index = 0; Index < LineLength; ++Index)
		{
			if (Line[Index] == '\r' || Line[Index] == 0)
			{
				return EHttpServerResponseCodes::BadRequest;
			}
		}
		LineStart = LineEnd + 1;

		if (bRequestLine)
		{
			bRequestLine = false;
			// "VERB SP target SP HTTP/1.x", single spaces.
			int32 FirstSpace = 0;
			while (FirstSpace < LineLength && Line[FirstSpace] != ' ')
			{
				if (!IsTokenByte(Line[FirstSpace]))
				{
					return EHttpServerResponseCodes::BadRequest;
				}
				++FirstSpace;
			}
			if (FirstSpace == 0 || FirstSpace == LineLength)
			{
				return EHttpServerResponseCodes::BadRequest;
			}
			int32 SecondSpace = FirstSpace + 1;
			while (SecondSpace < LineLength && Line[SecondSpace] != ' ')
			{
				if (Line[SecondSpace] <= 0x20 || Line[SecondSpace] == 0x7F)
				{
					return EHttpServerResponseCodes::BadRequest;
				}
				++SecondSpace;
			}
			if (SecondSpace == FirstSpace + 1 || SecondSpace == LineLength)
			{
				return EHttpServerResponseCodes::BadRequest;
			}
			const uint8* Version = Line + SecondSpace + 1;
			const int32 VersionLength = LineLength - SecondSpace - 1;
			if (EqualsAscii(Version, VersionLength, "HTTP/1.1"))
			{
				OutHead.Version = HttpVersion::EHttpServerHttpVersion::HTTP_VERSION_1_1;
			}
			else if (EqualsAscii(Version, VersionLength, "HTTP/1.0"))
			{
				OutHead.Version = HttpVersion::EHttpServerHttpVersion::HTTP_VERSION_1_0;
			}
			else
			{
				return EHttpServerResponseCodes::BadRequest;
			}
			OutHead.Verb = BytesToString(Line, FirstSpace);
			OutHead.Target = BytesToString(Line + FirstSpace + 1, SecondSpace - FirstSpace - 1);
			continue;
		}

		// "Name: value"; no folded continuation lines, no blank before the colon.
		int32 Colon = 0;
		while (Colon < LineLength && Line[Colon] != ':')
		{
			if (!IsTokenByte(Line[Colon]))
			{
				return EHttpServerResponseCodes::BadRequest;
			}
			++Colon;
		}
		if (Colon == 0 || Colon == LineLength)
		{
			return EHttpServerResponseCodes::BadRequest;
		}
		int32 ValueStart = Colon + 1;
		while (ValueStart < LineLength && IsBlank(Line[ValueStart]))
		{
			++ValueStart;
		}
		int32 ValueEnd = LineLength;
		while (ValueEnd > ValueStart && IsBlank(Line[ValueEnd - 1]))
		{
			--ValueEnd;
		}
		// The engine's server hands names on in lower case and a value as its pieces between commas.
		FString Name = BytesToString(Line, Colon).ToLower();
		FString Value = BytesToString(Line + ValueStart, ValueEnd - ValueStart);

		if (Name == TEXT("Content-Length"))
		{
			int64 Declared = 0;
			if (!ParseLength(Value, Declared) || (bHasLength && Declared != OutHead.ContentLength))
			{
				return EHttpServerResponseCodes::BadRequest;
			}
			bHasLength = true;
			OutHead.ContentLength = Declared;
		}
		else if (Name == TEXT("Transfer-Encoding"))
		{
			// Chunked bodies are not read; the client must send a length.
			return EHttpServerResponseCodes::LengthRequired;
		}
		else if (Name == TEXT("Expect") && Value == TEXT("100-continue"))
		{
			OutHead.bExpectContinue = true;
		}
		TArray<FString> Pieces;
		Value.ParseIntoArray(Pieces, TEXT(","), true);
		OutHead.Headers.FindOrAdd(Name).Append(MoveTemp(Pieces));
	}
	if (bRequestLine)
	{
		return EHttpServerResponseCodes::BadRequest;
	}
	if (OutHead.ContentLength > HttpServerLimits::MaxBodyBytes)
	{
		return EHttpServerResponseCodes::BadRequest;
	}
	return EHttpServerResponseCodes::Ok;
}

bool HttpRequestParser::ParseTarget(const FString& Target, FHttpPath& OutPath, TMap<FString, FString>& OutQuery)
{
	OutQuery.Reset();
	if (!Target.StartsWith(TEXT("/"), ESearchCase::CaseSensitive))
	{
		return false;
	}
	FString PathPart = Target;
	FString QueryPart;
	Target.Split(TEXT("?"), &PathPart, &QueryPart, ESearchCase::CaseSensitive);

	// The path goes on as sent, percent escapes and all; only empty segments are dropped.
	TArray<FString> Segments;
	PathPart.ParseIntoArray(Segments, TEXT("/"), true);
	OutPath = FHttpPath(TEXT("/") + FString::Join(Segments, TEXT("/")));

	TArray<FString> Pairs;
	QueryPart.ParseIntoArray(Pairs, TEXT("&"), true);
	for (const FString& Pair : Pairs)
	{
		FString Name;
		FString Value;
		// A piece without "=" is no parameter at all.
		if (Pair.Split(TEXT("="), &Name, &Value, ESearchCase::CaseSensitive))
		{
			OutQuery.Add(FGenericPlatformHttp::UrlDecode(Name), FGenericPlatformHttp::UrlDecode(Value));
		}
	}
	return true;
}

EHttpServerRequestVerbs HttpRequestParser::VerbFromString(const FString& Verb)
{
	// Methods are case-sensitive on the wire.
	if (Verb.Equals(TEXT("GET"), ESearchCase::CaseSensitive))
	{
		return EHttpServerRequestVerbs::VERB_GET;
	}
	if (Verb.Equals(TEXT("POST"), ESearchCase::CaseSensitive))
	{
		return EHttpServerRequestVerbs::VERB_POST;
	}
	if (Verb.Equals(TEXT("PUT"), ESearchCase::CaseSensitive))
	{
		return EHttpServerRequestVerbs::VERB_PUT;
	}
	if (Verb.Equals(TEXT("PATCH"), ESearchCase::CaseSensitive))
	{
		return EHttpServerRequestVerbs::VERB_PATCH;
	}
	if (Verb.Equals(TEXT("DELETE"), ESearchCase::CaseSensitive))
	{
		return EHttpServerRequestVerbs::VERB_DELETE;
	}
	if (Verb.Equals(TEXT("OPTIONS"), ESearchCase::CaseSensitive))
	{
		return EHttpServerRequestVerbs::VERB_OPTIONS;
	}
	return EHttpServerRequestVerbs::VERB_NONE;
}
