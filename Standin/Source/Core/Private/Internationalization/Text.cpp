#include "Internationalization/Text.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
	/** Writes a number from its parts: sign, integer digits (no leading zeros but "0"), fractional digits. */
	FString BuildNumber(bool bNegative, std::string IntegralDigits, std::string FractionalDigits, const FNumberFormattingOptions& Options)
	{
		while (FractionalDigits.size() > SIZE_T(Options.MinimumFractionalDigits > 0 ? Options.MinimumFractionalDigits : 0) && !FractionalDigits.empty() && FractionalDigits.back() == '0')
		{
			FractionalDigits.pop_back();
		}
		while (int32(FractionalDigits.size()) < Options.MinimumFractionalDigits)
		{
			FractionalDigits.push_back('0');
		}
		while (IntegralDigits.size() > 1 && IntegralDigits.front() == '0')
		{
			IntegralDigits.erase(0, 1);
		}
		if (IntegralDigits == "0" && Options.MinimumIntegralDigits <= 0 && !FractionalDigits.empty())
		{
			IntegralDigits.clear();
		}
		while (int32(IntegralDigits.size()) < Options.MinimumIntegralDigits)
		{
			IntegralDigits.insert(IntegralDigits.begin(), '0');
		}
		if (Options.MaximumIntegralDigits >= 0 && int32(IntegralDigits.size()) > Options.MaximumIntegralDigits)
		{
			IntegralDigits.erase(0, IntegralDigits.size() - SIZE_T(Options.MaximumIntegralDigits));
		}

		// A value that rounds to zero is written without a minus sign.
		const bool bAllZero = IntegralDigits.find_first_not_of('0') == std::string::npos && FractionalDigits.find_first_not_of('0') == std::string::npos;
		std::string Out;
		if (bNegative && !bAllZero)
		{
			Out.push_back('-');
		}
		else if (Options.AlwaysSign)
		{
			Out.push_back('+');
		}
		for (SIZE_T Index = 0; Index < IntegralDigits.size(); ++Index)
		{
			if (Options.UseGrouping && Index > 0 && (IntegralDigits.size() - Index) % 3 == 0)
			{
				Out.push_back(',');
			}
			Out.push_back(IntegralDigits[Index]);
		}
		if (!FractionalDigits.empty())
		{
			Out.push_back('.');
			Out += FractionalDigits;
		}
		return FString(Out.c_str());
	}

	FString FormatUnsigned(bool bNegative, uint64 Magnitude, const FNumberFormattingOptions& Options)
	{
		return BuildNumber(bNegative, std::to_string(Magnitude), std::string(), Options);
	}

	FString FormatSigned(int64 Value, const FNumberFormattingOptions& Options)
	{
		const uint64 Magnitude = Value < 0 ? uint64(0) - uint64(Value) : uint64(Value);
		return FormatUnsigned(Value < 0, Magnitude, Options);
	}

	double ApplyRounding(double Value, int32 Digits, ERoundingMode Mode)
	{
		if (Mode == HalfToEven)
		{
			// snprintf rounds the exact binary value, ties to even.
			return Value;
		}
		const double Scale = std::pow(10.0, double(Digits));
		const double Scaled = Value * Scale;
		double Rounded = Scaled;
		switch (Mode)
		{
		case HalfFromZero: Rounded = std::round(Scaled); break;
		case HalfToZero: Rounded = (std::fabs(Scaled - std::trunc(Scaled)) == 0.5) ? std::trunc(Scaled) : std::round(Scaled); break;
		case FromZero: Rounded = Scaled < 0 ? std::floor(Scaled) : std::ceil(Scaled); break;
		case ToZero: Rounded = std::trunc(Scaled); break;
		case ToNegativeInfinity: Rounded = std::floor(Scaled); break;
		case ToPositiveInfinity: Rounded = std::ceil(Scaled); break;
		default: break;
		}
		return Rounded / Scale;
	}

	FString FormatDouble(double Value, const FNumberFormattingOptions& Options)
	{
		if (std::isnan(Value))
		{
			return FString(TEXT("NaN"));
		}
		if (std::isinf(Value))
		{
			return FString(Value < 0 ? TEXT("-Infinity") : TEXT("Infinity"));
		}
		const int32 MaxFraction = Options.MaximumFractionalDigits < 0 ? 0 : (Options.MaximumFractionalDigits > 30 ? 30 : Options.MaximumFractionalDigits);
		const double Rounded = ApplyRounding(Value, MaxFraction, Options.RoundingMode);
		char Buffer[512];
		std::snprintf(Buffer, sizeof(Buffer), "%.*f", int(MaxFraction), std::fabs(Rounded));
		const std::string Digits(Buffer);
		const SIZE_T Dot = Digits.find('.');
		const std::string Integral = Dot == std::string::npos ? Digits : Digits.substr(0, Dot);
		const std::string Fractional = Dot == std::string::npos ? std::string() : Digits.substr(Dot + 1);
		return BuildNumber(std::signbit(Rounded), Integral, Fractional, Options);
	}

	const FNumberFormattingOptions& Resolve(const FNumberFormattingOptions* Options)
	{
		return Options ? *Options : FNumberFormattingOptions::DefaultWithGrouping();
	}

	/** Replaces ordered placeholders; see FText::Format. */
	FString FormatPattern(const FString& Pattern, const FFormatOrderedArguments& Arguments)
	{
		FString Result;
		Result.Reserve(Pattern.Len());
		const TCHAR* Cursor = *Pattern;
		while (*Cursor)
		{
			if (*Cursor == TEXT('`') && (Cursor[1] == TEXT('{') || Cursor[1] == TEXT('}') || Cursor[1] == TEXT('`')))
			{
				Result.AppendChar(Cursor[1]);
				Cursor += 2;
				continue;
			}
			if (*Cursor == TEXT('{'))
			{
				const TCHAR* Close = Cursor + 1;
				while (*Close && *Close != TEXT('}') && *Close != TEXT('{'))
				{
					++Close;
				}
				if (*Close == TEXT('}') && Close > Cursor + 1)
				{
					bool bAllDigits = Close - Cursor - 1 <= 9;
					for (const TCHAR* Digit = Cursor + 1; Digit < Close; ++Digit)
					{
						bAllDigits &= FChar::IsDigit(*Digit);
					}
					const int32 Index = bAllDigits ? FCString::Atoi(*FString(int32(Close - Cursor - 1), Cursor + 1)) : INDEX_NONE;
					if (Index >= 0 && Index < Arguments.Num())
					{
						Result += Arguments[Index].ToFormattedString();
						Cursor = Close + 1;
						continue;
					}
				}
				// Not a placeholder with an argument: keep the brace and read on.
			}
			Result.AppendChar(*Cursor);
			++Cursor;
		}
		return Result;
	}
}

FNumberFormattingOptions::FNumberFormattingOptions()
	: AlwaysSign(false)
	, UseGrouping(true)
	, RoundingMode(HalfToEven)
	, MinimumIntegralDigits(1)
	, MaximumIntegralDigits(DBL_MAX_10_EXP + DBL_DIG + 1)
	, MinimumFractionalDigits(0)
	, MaximumFractionalDigits(3)
{
}

const FNumberFormattingOptions& FNumberFormattingOptions::DefaultWithGrouping()
{
	static const FNumberFormattingOptions Options;
	return Options;
}

const FNumberFormattingOptions& FNumberFormattingOptions::DefaultNoGrouping()
{
	static const FNumberFormattingOptions Options = FNumberFormattingOptions().SetUseGrouping(false);
	return Options;
}

FText::FText() = default;

FText::FText(std::shared_ptr<const FPayload> InPayload)
	: Payload(MoveTemp(InPayload))
{
}

FText FText::Make(FString&& Display, bool bCultureInvariant)
{
	std::shared_ptr<FPayload> NewPayload = std::make_shared<FPayload>();
	NewPayload->Display = MoveTemp(Display);
	NewPayload->bCultureInvariant = bCultureInvariant;
	return FText(MoveTemp(NewPayload));
}

const FText& FText::GetEmpty()
{
	static const FText Empty;
	return Empty;
}

FText FText::FromString(const FString& String)
{
	return Make(FString(String), true);
}

FText FText::FromString(FString&& String)
{
	return Make(MoveTemp(String), true);
}

FText FText::AsCultureInvariant(const FString& String)
{
	return Make(FString(String), true);
}

FText FText::AsCultureInvariant(FString&& String)
{
	return Make(MoveTemp(String), true);
}

FText FText::FromName(const FName& Name)
{
	return Make(Name.ToString(), true);
}

FText FText::AsNumber(float Value, const FNumberFormattingOptions* const Options) { return Make(FormatDouble(Value, Resolve(Options)), false); }
FText FText::AsNumber(double Value, const FNumberFormattingOptions* const Options) { return Make(FormatDouble(Value, Resolve(Options)), false); }
FText FText::AsNumber(int8 Value, const FNumberFormattingOptions* const Options) { return Make(FormatSigned(Value, Resolve(Options)), false); }
FText FText::AsNumber(int16 Value, const FNumberFormattingOptions* const Options) { return Make(FormatSigned(Value, Resolve(Options)), false); }
FText FText::AsNumber(int32 Value, const FNumberFormattingOptions* const Options) { return Make(FormatSigned(Value, Resolve(Options)), false); }
FText FText::AsNumber(long Value, const FNumberFormattingOptions* const Options) { return Make(FormatSigned(Value, Resolve(Options)), false); }
FText FText::AsNumber(long long Value, const FNumberFormattingOptions* const Options) { return Make(FormatSigned(Value, Resolve(Options)), false); }
FText FText::AsNumber(uint8 Value, const FNumberFormattingOptions* const Options) { return Make(FormatUnsigned(false, Value, Resolve(Options)), false); }
FText FText::AsNumber(uint16 Value, const FNumberFormattingOptions* const Options) { return Make(FormatUnsigned(false, Value, Resolve(Options)), false); }
FText FText::AsNumber(uint32 Value, const FNumberFormattingOptions* const Options) { return Make(FormatUnsigned(false, Value, Resolve(Options)), false); }
FText FText::AsNumber(unsigned long Value, const FNumberFormattingOptions* const Options) { return Make(FormatUnsigned(false, Value, Resolve(Options)), false); }
FText FText::AsNumber(unsigned long long Value, const FNumberFormattingOptions* const Options) { return Make(FormatUnsigned(false, Value, Resolve(Options)), false); }

FText FText::Format(FTextFormat Fmt, const FFormatOrderedArguments& InArguments)
{
	return Make(FormatPattern(Fmt.GetSourceString(), InArguments), false);
}

FText FText::Format(FTextFormat Fmt, FFormatOrderedArguments&& InArguments)
{
	return Make(FormatPattern(Fmt.GetSourceString(), InArguments), false);
}

FText FText::TrimPrecedingAndTrailing(const FText& Text)
{
	return Make(Text.ToString().TrimStartAndEnd(), Text.IsCultureInvariant());
}

FText FText::TrimPreceding(const FText& Text)
{
	return Make(Text.ToString().TrimStart(), Text.IsCultureInvariant());
}

FText FText::TrimTrailing(const FText& Text)
{
	return Make(Text.ToString().TrimEnd(), Text.IsCultureInvariant());
}

const FString& FText::ToString() const
{
	static const FString Empty;
	return Payload ? Payload->Display : Empty;
}

bool FText::IsEmpty() const
{
	return ToString().IsEmpty();
}

bool FText::IsEmptyOrWhitespace() const
{
	for (const TCHAR Char : ToString())
	{
		if (!FChar::IsWhitespace(Char))
		{
			return false;
		}
	}
	return true;
}

bool FText::IsCultureInvariant() const
{
	return Payload && Payload->bCultureInvariant;
}

bool FText::EqualTo(const FText& Other, ETextComparisonLevel::Type ComparisonLevel) const
{
	const ESearchCase::Type SearchCase = ComparisonLevel == ETextComparisonLevel::Primary ? ESearchCase::IgnoreCase : ESearchCase::CaseSensitive;
	return ToString().Equals(Other.ToString(), SearchCase);
}

bool FText::EqualToCaseIgnored(const FText& Other) const
{
	return EqualTo(Other, ETextComparisonLevel::Primary);
}

FText FText::ToUpper() const
{
	return Make(ToString().ToUpper(), IsCultureInvariant());
}

FText FText::ToLower() const
{
	return Make(ToString().ToLower(), IsCultureInvariant());
}

FString FFormatArgumentValue::ToFormattedString() const
{
	const FNumberFormattingOptions& Options = FNumberFormattingOptions::DefaultWithGrouping();
	switch (Type)
	{
	case EFormatArgumentType::Int: return FormatSigned(IntValue, Options);
	case EFormatArgumentType::UInt: return FormatUnsigned(false, UIntValue, Options);
	case EFormatArgumentType::Float: return FormatDouble(FloatValue, Options);
	case EFormatArgumentType::Double: return FormatDouble(DoubleValue, Options);
	case EFormatArgumentType::Text: return TextValue.ToString();
	case EFormatArgumentType::Gender: break;
	}
	return FString();
}

namespace StandinText
{
	FText CreateLiteral(const TCHAR* Literal, const TCHAR* Namespace, const TCHAR* Key)
	{
		std::shared_ptr<FText::FPayload> Payload = std::make_shared<FText::FPayload>();
		Payload->Display = Literal;
		Payload->Namespace = Namespace;
		Payload->Key = Key;
		Payload->bHasKey = true;
		return FText(MoveTemp(Payload));
	}
}

TOptional<FString> FTextInspector::GetNamespace(const FText& Text)
{
	if (Text.Payload && Text.Payload->bHasKey)
	{
		return Text.Payload->Namespace;
	}
	return TOptional<FString>();
}

TOptional<FString> FTextInspector::GetKey(const FText& Text)
{
	if (Text.Payload && Text.Payload->bHasKey)
	{
		return Text.Payload->Key;
	}
	return TOptional<FString>();
}

const FString* FTextInspector::GetSourceString(const FText& Text)
{
	return &Text.ToString();
}

const FString& FTextInspector::GetDisplayString(const FText& Text)
{
	return Text.ToString();
}
