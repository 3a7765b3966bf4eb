/*
 * Creates random GUIDs and converts them to and from text. The hexadecimal formats share one
 * template walk in ToString and ParseExact, while the Short and Base36Encoded formats have their
 * own pairs of functions and must be handled before a template is looked up. Parse guesses a
 * hexadecimal format from the text's length and hands over to ParseExact. The parsers assign the
 * output only once the whole text is accepted, so a failure leaves the caller's value alone.
 */
#include "Misc/Guid.h"

#include "Containers/Array.h"
#include "Misc/Base64.h"

#include <openssl/rand.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace
{
	// The hexadecimal forms as templates: each 'X' is one hexadecimal digit, taken in order from the 32 digits of
	// A, B, C and D (most significant first); every other character must appear as written. One table serves both
	// writing and reading, so the two cannot drift apart.
	const TCHAR* GetHexTemplate(EGuidFormats Format)
	{
		switch (Format)
		{
		case EGuidFormats::Digits:
			return TEXT("XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX");
		case EGuidFormats::DigitsWithHyphens:
			return TEXT("XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX");
		case EGuidFormats::DigitsWithHyphensInBraces:
			return TEXT("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}");
		case EGuidFormats::DigitsWithHyphensInParentheses:
			return TEXT("(XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX)");
		case EGuidFormats::HexValuesInBraces:
			// Only the capital X is a digit slot. The small x of each "0x" is literal, so reading
			// this form rejects "0X".
			return TEXT("{0xXXXXXXXX,0xXXXX,0xXXXX,{0xXX,0xXX,0xXX,0xXX,0xXX,0xXX,0xXX,0xXX}}");
		case EGuidFormats::UniqueObjectGuid:
			return TEXT("XXXXXXXX-XXXXXXXX-XXXXXXXX-XXXXXXXX");
		// Short and Base36Encoded also end up here, so a null result means "no template", not
		// necessarily an unknown format.
		default:
			return nullptr;
		}
	}

	int32 TemplateLength(const TCHAR* Template)
	{
		int32 Length = 0;
		while (Template[Length] != 0)
		{
			++Length;
		}
		return Length;
	}

	int32 HexDigitValue(TCHAR Char)
	{
		// Both letter cases are accepted when reading, although ToString writes capitals only.
		if (Char >= TEXT('0') && Char <= TEXT('9'))
		{
			return Char - TEXT('0');
		}
		if (Char >= TEXT('A') && Char <= TEXT('F'))
		{
			return Char - TEXT('A') + 10;
		}
		if (Char >= TEXT('a') && Char <= TEXT('f'))
		{
			return Char - TEXT('a') + 10;
		}
		return -1;
	}

	void WordsToBytesLittleEndian(const FGuid& Guid, uint8 (&OutBytes)[16])
	{
		for (int32 Word = 0; Word < 4; ++Word)
		{
			for (int32 Byte = 0; Byte < 4; ++Byte)
			{
				// Shifts fix the order on any host: the word 0x12345678 gives the bytes 78 56 34
				// 12. ParseShortString depends on this same order.
				OutBytes[Word * 4 + Byte] = uint8(Guid[Word] >> (8 * Byte));
			}
		}
	}

	FString ToShortString(const FGuid& Guid)
	{
		uint8 Bytes[16];
		WordsToBytesLittleEndian(Guid, Bytes);
		FString Result;
		Result.Reserve(22);
		// 16 bytes encode to 24 characters, the last two being "=" padding. Dropping the padding
		// leaves the 22 characters that ParseShortString insists on.
		const FString Encoded = FBase64::Encode(Bytes, 16);
		for (int32 Index = 0; Index < Encoded.Len(); ++Index)
		{
			const TCHAR Char = Encoded[Index];
			if (Char == TEXT('='))
			{
				break;
			}
			// Plus and slash have special meanings in URLs and paths, so they are swapped for the
			// hyphen and underscore of the URL-safe alphabet.
			Result.AppendChar(Char == TEXT('+') ? TEXT('-') : Char == TEXT('/') ? TEXT('_') : Char);
		}
		return Result;
	}

	bool ParseShortString(const FString& Text, FGuid& OutGuid)
	{
		if (Text.Len() != 22)
		{
			return false;
		}
		FString Standard;
		Standard.Reserve(24);
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			const TCHAR Char = Text[Index];
			// The short form never carries the standard alphabet's own "+" and "/".
			if (Char == TEXT('+') || Char == TEXT('/') || Char == TEXT('='))
			{
				return false;
			}
			Standard.AppendChar(Char == TEXT('-') ? TEXT('+') : Char == TEXT('_') ? TEXT('/') : Char);
		}
		// Puts back the padding that ToShortString cut, since the decoder is given standard
		// Base64.
		Standard += TEXT("==");
		TArray<uint8> Bytes;
		if (!FBase64::Decode(Standard, Bytes) || Bytes.Num() != 16)
		{
			return false;
		}
		FGuid Result;
		for (int32 Word = 0; Word < 4; ++Word)
		{
			uint32 Value = 0;
			// Goes from the highest byte down, undoing WordsToBytesLittleEndian: 78 56 34 12
			// becomes 0x12345678 again.
			for (int32 Byte = 3; Byte >= 0; --Byte)
			{
				Value = (Value << 8) | Bytes[Word * 4 + Byte];
			}
			Result[Word] = Value;
		}
		OutGuid = Result;
		return true;
	}

	const char Base36Alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
	// 25 digits are the fewest that hold any 128-bit value: 36^24 is about 2.2e37, below 2^128 at
	// about 3.4e38, while 36^25 is about 8.1e38.
	constexpr int32 Base36Length = 25;

	unsigned __int128 ToUInt128(const FGuid& Guid)
	{
		// A is the most significant word. Each cast must come before its shift, because shifting a
		// 32-bit value by 32 or more is undefined.
		return ((unsigned __int128)Guid.A << 96) | ((unsigned __int128)Guid.B << 64) | ((unsigned __int128)Guid.C << 32) | Guid.D;
	}

	FString ToBase36String(const FGuid& Guid)
	{
		TCHAR Digits[Base36Length + 1];
		unsigned __int128 Value = ToUInt128(Guid);
		// Remainders come out lowest digit first, so the buffer is filled from the right and small
		// values get leading zeros. The value 37 ends in "11": remainder 1, then quotient 1.
		for (int32 Index = Base36Length - 1; Index >= 0; --Index)
		{
			Digits[Index] = TCHAR(Base36Alphabet[uint32(Value % 36)]);
			Value /= 36;
		}
		Digits[Base36Length] = 0;
		return FString(Digits);
	}

	bool ParseBase36String(const FString& Text, FGuid& OutGuid)
	{
		if (Text.Len() != Base36Length)
		{
			return false;
		}
		const unsigned __int128 Max = ~(unsigned __int128)0;
		unsigned __int128 Value = 0;
		for (int32 Index = 0; Index < Base36Length; ++Index)
		{
			const TCHAR Char = Text[Index];
			uint32 Digit;
			if (Char >= TEXT('0') && Char <= TEXT('9'))
			{
				Digit = Char - TEXT('0');
			}
			else if (Char >= TEXT('A') && Char <= TEXT('Z'))
			{
				Digit = Char - TEXT('A') + 10;
			}
			else
			{
				return false;
			}
			// Checked before multiplying, because unsigned arithmetic would wrap silently. It is
			// needed since 25 digits can exceed 128 bits, as 25 times "Z" does.
			if (Value > (Max - Digit) / 36)
			{
				return false;
			}
			Value = Value * 36 + Digit;
		}
		// Each cast keeps the low 32 bits of the shifted value, which splits it back into the
		// words ToUInt128 joined.
		OutGuid = FGuid(uint32(Value >> 96), uint32(Value >> 64), uint32(Value >> 32), uint32(Value));
		return true;
	}

	void FillRandomBytes(uint8* Bytes, int32 Count)
	{
		if (RAND_bytes(Bytes, Count) == 1)
		{
			return;
		}
		// OpenSSL's generator failed to seed: fall back to the kernel's directly.
		int32 Filled = 0;
		while (Filled < Count)
		{
			// The kernel may deliver fewer bytes than asked for, so the loop continues from where
			// the last call stopped.
			const ssize_t Got = getrandom(Bytes + Filled, size_t(Count - Filled), 0);
			if (Got < 0)
			{
				// A call interrupted by a signal is tried again; any other error is treated as
				// fatal.
				checkf(errno == EINTR, TEXT("No random source for new GUIDs"));
				continue;
			}
			Filled += int32(Got);
		}
	}
}

FString FGuid::ToString(EGuidFormats Format) const
{
	if (Format == EGuidFormats::Short)
	{
		return ToShortString(*this);
	}
	if (Format == EGuidFormats::Base36Encoded)
	{
		return ToBase36String(*this);
	}
	const TCHAR* Template = GetHexTemplate(Format);
	checkf(Template != nullptr, TEXT("Unknown GUID format %d"), int32(Format));

	static const TCHAR HexDigits[] = TEXT("0123456789ABCDEF");
	FString Result;
	Result.Reserve(TemplateLength(Template));
	int32 Nibble = 0;
	for (const TCHAR* Char = Template; *Char != 0; ++Char)
	{
		if (*Char == TEXT('X'))
		{
			const uint32 Word = (*this)[Nibble / 8];
			// Eight digits per word, highest first. Digit 0 shifts A by 28, digit 7 shifts it by
			// 0, and digit 9 is the second digit of B, shifted by 24. Punctuation does not advance
			// Nibble, so groups may cross word borders.
			Result.AppendChar(HexDigits[(Word >> (28 - 4 * (Nibble % 8))) & 0xF]);
			++Nibble;
		}
		else
		{
			Result.AppendChar(*Char);
		}
	}
	return Result;
}

// All 128 bits are taken as drawn; no version or variant bits are set.
FGuid FGuid::NewGuid()
{
	FGuid Result;
	// The all-zero value is reserved for "invalid"; a draw of it (chance 2^-128) is simply repeated.
	while (!Result.IsValid())
	{
		uint8 Bytes[16];
		FillRandomBytes(Bytes, 16);
		std::memcpy(&Result.A, Bytes + 0, 4);
		std::memcpy(&Result.B, Bytes + 4, 4);
		std::memcpy(&Result.C, Bytes + 8, 4);
		std::memcpy(&Result.D, Bytes + 12, 4);
	}
	return Result;
}

bool FGuid::Parse(const FString& GuidString, FGuid& OutGuid)
{
	// Every length here belongs to one format except 38, where the first character decides; text
	// opening with neither bracket then fails the template comparison. Short and Base36Encoded
	// texts are not recognised and need ParseExact.
	switch (GuidString.Len())
	{
	case 32:
		return ParseExact(GuidString, EGuidFormats::Digits, OutGuid);
	case 36:
		return ParseExact(GuidString, EGuidFormats::DigitsWithHyphens, OutGuid);
	case 38:
		return ParseExact(GuidString, GuidString[0] == TEXT('(') ? EGuidFormats::DigitsWithHyphensInParentheses : EGuidFormats::DigitsWithHyphensInBraces, OutGuid);
	case 68:
		return ParseExact(GuidString, EGuidFormats::HexValuesInBraces, OutGuid);
	case 35:
		return ParseExact(GuidString, EGuidFormats::UniqueObjectGuid, OutGuid);
	default:
		return false;
	}
}

bool FGuid::ParseExact(const FString& GuidString, EGuidFormats Format, FGuid& OutGuid)
{
	if (Format == EGuidFormats::Short)
	{
		return ParseShortString(GuidString, OutGuid);
	}
	if (Format == EGuidFormats::Base36Encoded)
	{
		return ParseBase36String(GuidString, OutGuid);
	}
	const TCHAR* Template = GetHexTemplate(Format);
	// Equal lengths are what keep GuidString[Index] in range in the loop below.
	if (Template == nullptr || GuidString.Len() != TemplateLength(Template))
	{
		return false;
	}

	uint32 Words[4] = {0, 0, 0, 0};
	int32 Nibble = 0;
	for (int32 Index = 0; Template[Index] != 0; ++Index)
	{
		const TCHAR Char = GuidString[Index];
		if (Template[Index] == TEXT('X'))
		{
			const int32 Value = HexDigitValue(Char);
			if (Value < 0)
			{
				return false;
			}
			// Each word receives exactly eight digits, so the zero it starts with is shifted out
			// completely.
			Words[Nibble / 8] = (Words[Nibble / 8] << 4) | uint32(Value);
			++Nibble;
		}
		else if (Char != Template[Index])
		{
			return false;
		}
	}
	// All zeros are accepted too, so a successful parse does not imply that IsValid holds.
	OutGuid = FGuid(Words[0], Words[1], Words[2], Words[3]);
	return true;
}
