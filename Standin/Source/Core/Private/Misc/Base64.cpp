#include "Misc/Base64.h"

#include "Containers/StringConv.h"

namespace
{
	const TCHAR EncodingAlphabet[] = TEXT("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");

	/** The 6-bit value of an alphabet character, or -1. */
	int32 DecodeChar(TCHAR Char)
	{
		if (Char >= TEXT('A') && Char <= TEXT('Z'))
		{
			return Char - TEXT('A');
		}
		if (Char >= TEXT('a') && Char <= TEXT('z'))
		{
			return Char - TEXT('a') + 26;
		}
		if (Char >= TEXT('0') && Char <= TEXT('9'))
		{
			return Char - TEXT('0') + 52;
		}
		if (Char == TEXT('+'))
		{
			return 62;
		}
		if (Char == TEXT('/'))
		{
			return 63;
		}
		return -1;
	}
}

FString FBase64::Encode(const uint8* Source, uint32 Length)
{
	FString Result;
	Result.Reserve(int32(((Length + 2) / 3) * 4));
	uint32 Index = 0;
	for (; Index + 3 <= Length; Index += 3)
	{
		const uint32 Group = (uint32(Source[Index]) << 16) | (uint32(Source[Index + 1]) << 8) | Source[Index + 2];
		Result.AppendChar(EncodingAlphabet[(Group >> 18) & 0x3F]);
		Result.AppendChar(EncodingAlphabet[(Group >> 12) & 0x3F]);
		Result.AppendChar(EncodingAlphabet[(Group >> 6) & 0x3F]);
		Result.AppendChar(EncodingAlphabet[Group & 0x3F]);
	}
	const uint32 Remaining = Length - Index;
	if (Remaining > 0)
	{
		const uint32 Group = (uint32(Source[Index]) << 16) | (Remaining == 2 ? uint32(Source[Index + 1]) << 8 : 0);
		Result.AppendChar(EncodingAlphabet[(Group >> 18) & 0x3F]);
		Result.AppendChar(EncodingAlphabet[(Group >> 12) & 0x3F]);
		Result.AppendChar(Remaining == 2 ? EncodingAlphabet[(Group >> 6) & 0x3F] : TEXT('='));
		Result.AppendChar(TEXT('='));
	}
	return Result;
}

FString FBase64::Encode(const TArray<uint8>& Source)
{
	return Encode(Source.GetData(), uint32(Source.Num()));
}

FString FBase64::Encode(const FString& Source)
{
	const FTCHARToUTF8 Utf8(*Source, Source.Len());
	return Encode(reinterpret_cast<const uint8*>(Utf8.Get()), uint32(Utf8.Length()));
}

bool FBase64::Decode(const FString& Source, TArray<uint8>& Dest)
{
	Dest.Reset();
	const int32 Length = Source.Len();
	if (Length % 4 != 0)
	{
		return false;
	}
	Dest.Reserve(Length / 4 * 3);
	for (int32 Index = 0; Index < Length; Index += 4)
	{
		const bool bLastGroup = Index + 4 == Length;
		int32 Values[4];
		int32 Padding = 0;
		for (int32 Offset = 0; Offset < 4; ++Offset)
		{
			const TCHAR Char = Source[Index + Offset];
			// Padding may only end the text, and only its last one or two characters.
			if (Char == TEXT('=') && bLastGroup && Offset >= 2)
			{
				++Padding;
				Values[Offset] = 0;
				continue;
			}
			Values[Offset] = Padding > 0 ? -1 : DecodeChar(Char);
			if (Values[Offset] < 0)
			{
				Dest.Reset();
				return false;
			}
		}
		const uint32 Group = (uint32(Values[0]) << 18) | (uint32(Values[1]) << 12) | (uint32(Values[2]) << 6) | uint32(Values[3]);
		Dest.Add(uint8(Group >> 16));
		if (Padding < 2)
		{
			Dest.Add(uint8(Group >> 8));
		}
		if (Padding < 1)
		{
			Dest.Add(uint8(Group));
		}
	}
	return true;
}

bool FBase64::Decode(const FString& Source, FString& OutDest)
{
	TArray<uint8> Bytes;
	if (!Decode(Source, Bytes))
	{
		return false;
	}
	const FUTF8ToTCHAR Text(reinterpret_cast<const ANSICHAR*>(Bytes.GetData()), Bytes.Num());
	OutDest = FString(Text.Length(), Text.Get());
	return true;
}
