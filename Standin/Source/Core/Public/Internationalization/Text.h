#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "Misc/Optional.h"
#include "UObject/NameTypes.h"

#include <memory>

/** How strictly FText::EqualTo compares (the stand-in compares exactly at every level but Primary). */
namespace ETextComparisonLevel
{
	enum Type
	{
		Default,
		Primary,
		Secondary,
		Tertiary,
		Quaternary,
		Quinary,
	};
}

/** How a number is rounded to the digits it keeps. */
enum ERoundingMode : uint8
{
	HalfToEven,
	HalfFromZero,
	HalfToZero,
	FromZero,
	ToZero,
	ToNegativeInfinity,
	ToPositiveInfinity,
};

/**
 * How the text system writes a number. The defaults are the culture's: "," between groups of three integer digits,
 * at most three fractional digits, rounding half to even.
 */
struct CORE_API FNumberFormattingOptions
{
	FNumberFormattingOptions();

	bool AlwaysSign;
	bool UseGrouping;
	ERoundingMode RoundingMode;
	int32 MinimumIntegralDigits;
	int32 MaximumIntegralDigits;
	int32 MinimumFractionalDigits;
	int32 MaximumFractionalDigits;

	FNumberFormattingOptions& SetAlwaysSign(bool bValue) { AlwaysSign = bValue; return *this; }
	FNumberFormattingOptions& SetUseGrouping(bool bValue) { UseGrouping = bValue; return *this; }
	FNumberFormattingOptions& SetRoundingMode(ERoundingMode Value) { RoundingMode = Value; return *this; }
	FNumberFormattingOptions& SetMinimumIntegralDigits(int32 Value) { MinimumIntegralDigits = Value; return *this; }
	FNumberFormattingOptions& SetMaximumIntegralDigits(int32 Value) { MaximumIntegralDigits = Value; return *this; }
	FNumberFormattingOptions& SetMinimumFractionalDigits(int32 Value) { MinimumFractionalDigits = Value; return *this; }
	FNumberFormattingOptions& SetMaximumFractionalDigits(int32 Value) { MaximumFractionalDigits = Value; return *this; }

	/** The culture's defaults, with grouping. */
	static const FNumberFormattingOptions& DefaultWithGrouping();

	/** The culture's defaults, without grouping. */
	static const FNumberFormattingOptions& DefaultNoGrouping();
};

class FText;
class FTextFormat;
class FFormatArgumentValue;

/** Ordered arguments of FText::Format, for "{0}", "{1}", ... */
typedef TArray<FFormatArgumentValue> FFormatOrderedArguments;

namespace StandinText
{
	/** Behind LOCTEXT and NSLOCTEXT: the literal's text, keeping namespace and key for inspection. */
	CORE_API FText CreateLiteral(const TCHAR* Literal, const TCHAR* Namespace, const TCHAR* Key);
}

/**
 * Display text. Immutable: copies share one payload, so FText is cheap to copy and safe to pass and copy across
 * threads. There is no localisation data in the stand-in: every text shows its source string. As in the engine there
 * is no operator==; compare with EqualTo or through ToString().
 */
class CORE_API FText
{
public:
	/** The empty text. */
	FText();

	/** A shared empty text. */
	static const FText& GetEmpty();

	/** Text showing String, never localised. */
	static FText FromString(const FString& String);
	static FText FromString(FString&& String);

	/** Text showing String, marked culture-invariant. */
	static FText AsCultureInvariant(const FString& String);
	static FText AsCultureInvariant(FString&& String);

	/** Text showing the name's spelling. */
	static FText FromName(const FName& Name);

	/** The number as the text system writes it: "," between groups of three digits unless the options say otherwise. */
	static FText AsNumber(float Value, const FNumberFormattingOptions* const Options = nullptr);
	static FText AsNumber(double Value, const FNumberFormattingOptions* const Options = nullptr);
	static FText AsNumber(int8 Value, const FNumberFormattingOptions* const Options = nullptr);
	static FText AsNumber(int16 Value, const FNumberFormattingOptions* const Options = nullptr);
	static FText AsNumber(int32 Value, const FNumberFormattingOptions* const Options = nullptr);
	static FText AsNumber(long Value, const FNumberFormattingOptions* const Options = nullptr);
	static FText AsNumber(long long Value, const FNumberFormattingOptions* const Options = nullptr);
	static FText AsNumber(uint8 Value, const FNumberFormattingOptions* const Options = nullptr);
	static FText AsNumber(uint16 Value, const FNumberFormattingOptions* const Options = nullptr);
	static FText AsNumber(uint32 Value, const FNumberFormattingOptions* const Options = nullptr);
	static FText AsNumber(unsigned long Value, const FNumberFormattingOptions* const Options = nullptr);
	static FText AsNumber(unsigned long long Value, const FNumberFormattingOptions* const Options = nullptr);

	/**
	 * Replaces "{0}", "{1}", ... by the arguments (texts as they are, numbers as AsNumber writes them). A placeholder
	 * without an argument stays as written; a backtick makes the next brace (or backtick) literal.
	 */
	static FText Format(FTextFormat Fmt, const FFormatOrderedArguments& InArguments);
	static FText Format(FTextFormat Fmt, FFormatOrderedArguments&& InArguments);
	template <typename... ArgTypes>
	static FText Format(FTextFormat Fmt, ArgTypes... Args);
	template <typename... ArgTypes>
	static FText FormatOrdered(FTextFormat Fmt, ArgTypes... Args);

	/** Copy without white space at both ends. */
	static FText TrimPrecedingAndTrailing(const FText& Text);
	static FText TrimPreceding(const FText& Text);
	static FText TrimTrailing(const FText& Text);

	/** The displayed string; valid while this text (or a copy) lives. */
	const FString& ToString() const;

	bool IsEmpty() const;

	/** Empty, or only characters for which FChar::IsWhitespace holds. */
	bool IsEmptyOrWhitespace() const;

	bool IsCultureInvariant() const;

	/** Compares the displayed strings: exactly, or ignoring ASCII case at the Primary level. */
	bool EqualTo(const FText& Other, ETextComparisonLevel::Type ComparisonLevel = ETextComparisonLevel::Default) const;
	bool EqualToCaseIgnored(const FText& Other) const;

	/** Copies with ASCII letters changed in case. */
	FText ToUpper() const;
	FText ToLower() const;

private:
	struct FPayload
	{
		FString Display;
		FString Namespace;
		FString Key;
		bool bCultureInvariant = false;
		bool bHasKey = false;
	};

	explicit FText(std::shared_ptr<const FPayload> InPayload);
	static FText Make(FString&& Display, bool bCultureInvariant);

	std::shared_ptr<const FPayload> Payload;

	friend class FTextInspector;
	friend CORE_API FText StandinText::CreateLiteral(const TCHAR* Literal, const TCHAR* Namespace, const TCHAR* Key);
};

/** The kind of value an argument holds. */
enum class EFormatArgumentType : uint8
{
	Int,
	UInt,
	Float,
	Double,
	Text,
	Gender,
};

/** One argument of FText::Format: a text or a number. There is no FString form: make a text with FText::FromString. */
class CORE_API FFormatArgumentValue
{
public:
	FFormatArgumentValue()
		: Type(EFormatArgumentType::Text)
		, IntValue(0)
	{
	}

	FFormatArgumentValue(const int32 Value) : Type(EFormatArgumentType::Int) { IntValue = Value; }
	FFormatArgumentValue(const uint32 Value) : Type(EFormatArgumentType::UInt) { UIntValue = Value; }
	FFormatArgumentValue(const long Value) : Type(EFormatArgumentType::Int) { IntValue = Value; }
	FFormatArgumentValue(const unsigned long Value) : Type(EFormatArgumentType::UInt) { UIntValue = Value; }
	FFormatArgumentValue(const long long Value) : Type(EFormatArgumentType::Int) { IntValue = Value; }
	FFormatArgumentValue(const unsigned long long Value) : Type(EFormatArgumentType::UInt) { UIntValue = Value; }
	FFormatArgumentValue(const float Value) : Type(EFormatArgumentType::Float) { FloatValue = Value; }
	FFormatArgumentValue(const double Value) : Type(EFormatArgumentType::Double) { DoubleValue = Value; }
	// The number is cleared for texts too, so copying a text argument never reads an unset member.
	FFormatArgumentValue(const FText& Value) : Type(EFormatArgumentType::Text), IntValue(0), TextValue(Value) {}
	FFormatArgumentValue(FText&& Value) : Type(EFormatArgumentType::Text), IntValue(0), TextValue(MoveTemp(Value)) {}

	EFormatArgumentType GetType() const { return Type; }
	int64 GetIntValue() const { return IntValue; }
	uint64 GetUIntValue() const { return UIntValue; }
	float GetFloatValue() const { return FloatValue; }
	double GetDoubleValue() const { return DoubleValue; }
	const FText& GetTextValue() const { return TextValue; }

	/** The argument as Format writes it. */
	FString ToFormattedString() const;

private:
	EFormatArgumentType Type;
	union
	{
		int64 IntValue;
		uint64 UIntValue;
		float FloatValue;
		double DoubleValue;
	};
	FText TextValue;
};

/** A format pattern for FText::Format, made from a text (never directly from a string, as in the engine). */
class CORE_API FTextFormat
{
public:
	FTextFormat() = default;
	FTextFormat(const FText& InText)
		: SourceText(InText)
	{
	}

	static FTextFormat FromString(const FString& InString) { return FTextFormat(FText::FromString(InString)); }
	static FTextFormat FromString(FString&& InString) { return FTextFormat(FText::FromString(MoveTemp(InString))); }

	const FText& GetSourceText() const { return SourceText; }
	const FString& GetSourceString() const { return SourceText.ToString(); }
	bool IsValid() const { return true; }

private:
	FText SourceText;
};

template <typename... ArgTypes>
FText FText::Format(FTextFormat Fmt, ArgTypes... Args)
{
	FFormatOrderedArguments Arguments;
	Arguments.Reserve(int32(sizeof...(Args)));
	(Arguments.Add(FFormatArgumentValue(MoveTemp(Args))), ...);
	return Format(MoveTemp(Fmt), MoveTemp(Arguments));
}

template <typename... ArgTypes>
FText FText::FormatOrdered(FTextFormat Fmt, ArgTypes... Args)
{
	return Format(MoveTemp(Fmt), MoveTemp(Args)...);
}

/** Read access to what a text was made from (its literal's namespace and key). */
class CORE_API FTextInspector
{
public:
	/** The namespace of a LOCTEXT/NSLOCTEXT text; unset for other texts. */
	static TOptional<FString> GetNamespace(const FText& Text);

	/** The key of a LOCTEXT/NSLOCTEXT text; unset for other texts. */
	static TOptional<FString> GetKey(const FText& Text);

	/** The source string (the displayed one; there is no localisation in the stand-in). */
	static const FString* GetSourceString(const FText& Text);

	static const FString& GetDisplayString(const FText& Text);
};

#define LOCTEXT(InKey, InTextLiteral) StandinText::CreateLiteral(TEXT(InTextLiteral), TEXT(LOCTEXT_NAMESPACE), TEXT(InKey))
#define NSLOCTEXT(InNamespace, InKey, InTextLiteral) StandinText::CreateLiteral(TEXT(InTextLiteral), TEXT(InNamespace), TEXT(InKey))
#define INVTEXT(InTextLiteral) FText::AsCultureInvariant(TEXT(InTextLiteral))
