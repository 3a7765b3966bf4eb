#include "JsonNumberText.h"
#include "Serialization/JsonWriter.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace JsonPrivate
{
	namespace
	{
		void AppendAscii(FString& Out, const char* Begin, const char* End)
		{
			for (const char* Char = Begin; Char != End; ++Char)
			{
				Out.AppendChar(TCHAR(*Char));
			}
		}

		/** Whole numbers that an int64 holds exactly are written as integers, never with an exponent. */
		bool IsWholeInt64(double Number)
		{
			return std::isfinite(Number) && Number == std::trunc(Number) && Number >= -9.2233720368547758e18 && Number < 9.2233720368547758e18;
		}
	}

	void AppendQuotedString(FString& Out, const FString& Text)
	{
		static const TCHAR HexDigits[] = TEXT("0123456789abcdef");
		Out.AppendChar(TCHAR('"'));
		const TCHAR* Chars = *Text;
		const int32 Length = Text.Len();
		for (int32 Index = 0; Index < Length; ++Index)
		{
			const TCHAR Char = Chars[Index];
			switch (Char)
			{
			case TCHAR('"'): Out += TEXT("\\\""); break;
			case TCHAR('\\'): Out += TEXT("\\\\"); break;
			case TCHAR('\b'): Out += TEXT("\\b"); break;
			case TCHAR('\f'): Out += TEXT("\\f"); break;
			case TCHAR('\n'): Out += TEXT("\\n"); break;
			case TCHAR('\r'): Out += TEXT("\\r"); break;
			case TCHAR('\t'): Out += TEXT("\\t"); break;
			default:
				if (Char < 0x20)
				{
					// Every other control character as \u00XX; '/' and all other characters stay as they are.
					Out += TEXT("\\u00");
					Out.AppendChar(HexDigits[(Char >> 4) & 0xF]);
					Out.AppendChar(HexDigits[Char & 0xF]);
				}
				else
				{
					Out.AppendChar(Char);
				}
				break;
			}
		}
		Out.AppendChar(TCHAR('"'));
	}

	void AppendNumber(FString& Out, double Number)
	{
		if (!std::isfinite(Number))
		{
			// JSON has no spelling for these; null keeps the text readable by every parser.
			Out += TEXT("null");
			return;
		}
		char Buffer[64];
		const std::to_chars_result Result = std::to_chars(Buffer, Buffer + sizeof(Buffer), Number, std::chars_format::general, 17);
		AppendAscii(Out, Buffer, Result.ptr);
	}

	void AppendInteger(FString& Out, int64 Number)
	{
		char Buffer[32];
		const std::to_chars_result Result = std::to_chars(Buffer, Buffer + sizeof(Buffer), Number);
		AppendAscii(Out, Buffer, Result.ptr);
	}

	FString NumberToShortText(double Number)
	{
		FString Out;
		char Buffer[64];
		std::to_chars_result Result;
		if (IsWholeInt64(Number))
		{
			Result = std::to_chars(Buffer, Buffer + sizeof(Buffer), static_cast<int64>(Number));
		}
		else
		{
			Result = std::to_chars(Buffer, Buffer + sizeof(Buffer), Number);
		}
		AppendAscii(Out, Buffer, Result.ptr);
		return Out;
	}

	double ReadLeadingNumber(const char* Text)
	{
		static const locale_t CLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
		return strtod_l(Text, nullptr, CLocale);
	}

	bool TextToNumber(const char* Begin, const char* End, double& OutNumber)
	{
		double Number = 0.0;
		const std::from_chars_result Result = std::from_chars(Begin, End, Number);
		if (Result.ec == std::errc() && Result.ptr == End)
		{
			OutNumber = Number;
			return true;
		}
		if (Result.ec != std::errc::result_out_of_range)
		{
			return false;
		}
		// Out of range: an underflow reads as (signed) zero, an overflow is refused. strtod_l in the C locale tells
		// the two apart without depending on the process locale.
		const std::string Copy(Begin, End);
		const double Fallback = ReadLeadingNumber(Copy.c_str());
		if (!std::isfinite(Fallback))
		{
			return false;
		}
		OutNumber = Fallback;
		return true;
	}
}
