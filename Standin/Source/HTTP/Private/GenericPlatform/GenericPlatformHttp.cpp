#include "GenericPlatform/GenericPlatformHttp.h"

#include <string>

namespace
{
	bool IsUnreservedByte(uint8 Byte)
	{
		return (Byte >= 'A' && Byte <= 'Z') || (Byte >= 'a' && Byte <= 'z') || (Byte >= '0' && Byte <= '9')
			|| Byte == '-' || Byte == '_' || Byte == '.' || Byte == '~';
	}

	int32 HexDigitValue(ANSICHAR Char)
	{
		if (Char >= '0' && Char <= '9')
		{
			return Char - '0';
		}
		if (Char >= 'A' && Char <= 'F')
		{
			return Char - 'A' + 10;
		}
		if (Char >= 'a' && Char <= 'f')
		{
			return Char - 'a' + 10;
		}
		return -1;
	}
}

FString FGenericPlatformHttp::UrlEncode(const FString& UnencodedString)
{
	static const TCHAR HexDigits[] = TEXT("0123456789ABCDEF");
	const FTCHARToUTF8 Utf8(*UnencodedString, UnencodedString.Len());
	const uint8* Bytes = reinterpret_cast<const uint8*>(Utf8.Get());

	FString Encoded;
	for (int32 Index = 0; Index < Utf8.Length(); ++Index)
	{
		const uint8 Byte = Bytes[Index];
		if (IsUnreservedByte(Byte))
		{
			Encoded.AppendChar(static_cast<TCHAR>(Byte));
		}
		else
		{
			Encoded.AppendChar(TEXT('%'));
			Encoded.AppendChar(HexDigits[Byte >> 4]);
			Encoded.AppendChar(HexDigits[Byte & 0x0F]);
		}
	}
	return Encoded;
}

FString FGenericPlatformHttp::UrlDecode(const FString& EncodedString)
{
	// "%" and hexadecimal digits are ASCII, so decoding on the UTF-8 form treats every other character as its own
	// UTF-8 bytes, surrogate pairs included.
	const FTCHARToUTF8 Utf8(*EncodedString, EncodedString.Len());
	const ANSICHAR* Source = Utf8.Get();
	const int32 Length = Utf8.Length();

	std::string Bytes;
	Bytes.reserve(static_cast<size_t>(Length));
	for (int32 Index = 0; Index < Length; ++Index)
	{
		if (Source[Index] == '%' && Index + 2 < Length)
		{
			const int32 High = HexDigitValue(Source[Index + 1]);
			const int32 Low = HexDigitValue(Source[Index + 2]);
			if (High >= 0 && Low >= 0)
			{
				Bytes.push_back(static_cast<char>((High << 4) | Low));
				Index += 2;
				continue;
			}
		}
		Bytes.push_back(Source[Index]);
	}
	const FUTF8ToTCHAR Decoded(Bytes.data(), static_cast<int32>(Bytes.size()));
	return FString(Decoded.Length(), Decoded.Get());
}
