#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CString.h"
#include "Misc/Char.h"
#include "Templates/UnrealTemplate.h"

#include <type_traits>

class FString;

/** What FString::Printf and UE_LOG accept as a variadic argument: scalars and pointers, as 4.26 enforces. */
template <typename T>
struct TIsValidVariadicFunctionArg
{
	enum
	{
		Value = std::is_arithmetic<T>::value || std::is_enum<T>::value || std::is_pointer<T>::value || std::is_null_pointer<T>::value
	};
};

/** The stand-in's own printf engine behind FString::Printf (the C library has no char16_t printf). */
namespace StandinPrintf
{
	/** One argument, with the kind of value it was given as. */
	struct FArg
	{
		enum class EKind : uint8
		{
			Signed,
			Unsigned,
			Float,
			Text,
			AnsiText,
			Pointer,
		};

		EKind Kind = EKind::Signed;
		union
		{
			int64 Signed;
			uint64 Unsigned;
			double Float;
			const void* Pointer;
		};

		FArg()
			: Signed(0)
		{
		}
	};

	template <typename T>
	FORCEINLINE FArg MakeArg(T Value)
	{
		FArg Arg;
		if constexpr (std::is_enum<T>::value)
		{
			return MakeArg(static_cast<std::underlying_type_t<T>>(Value));
		}
		else if constexpr (std::is_floating_point<T>::value)
		{
			Arg.Kind = FArg::EKind::Float;
			Arg.Float = double(Value);
		}
		else if constexpr (std::is_same<T, bool>::value)
		{
			Arg.Kind = FArg::EKind::Signed;
			Arg.Signed = Value ? 1 : 0;
		}
		else if constexpr (std::is_integral<T>::value && std::is_signed<T>::value)
		{
			Arg.Kind = FArg::EKind::Signed;
			Arg.Signed = int64(Value);
		}
		else if constexpr (std::is_integral<T>::value)
		{
			Arg.Kind = FArg::EKind::Unsigned;
			Arg.Unsigned = uint64(Value);
		}
		else if constexpr (std::is_null_pointer<T>::value)
		{
			Arg.Kind = FArg::EKind::Pointer;
			Arg.Pointer = nullptr;
		}
		else
		{
			typedef std::remove_cv_t<std::remove_pointer_t<T>> PointeeType;
			Arg.Kind = std::is_same<PointeeType, TCHAR>::value ? FArg::EKind::Text
				: (std::is_same<PointeeType, ANSICHAR>::value ? FArg::EKind::AnsiText : FArg::EKind::Pointer);
			Arg.Pointer = (const void*)Value;
		}
		return Arg;
	}

	/** Formats Args by Format's conversions. A conversion that does not fit its argument is a programmer error. */
	CORE_API FString Format(const TCHAR* Format, const FArg* Args, int32 NumArgs);
}

/**
 * A growable text of TCHAR (UTF-16 code units) with a terminating zero. Lengths and indices count code units.
 *
 * Case rules follow the engine: ==, !=, <, >, <=, >= and GetTypeHash fold ASCII case (so TMap and TSet keys ignore
 * case); Equals and Compare are exact unless told otherwise; searching, replacing, splitting and wildcard matching
 * ignore case unless told otherwise. Not thread-safe: one writer at a time, as any value type.
 */
class CORE_API FString
{
public:
	typedef TArray<TCHAR> DataType;

	FString() = default;
	FString(const FString&) = default;
	FString(FString&&) = default;
	FString& operator=(const FString&) = default;
	FString& operator=(FString&&) = default;

	/** Copies Other with room for ExtraSlack more characters. */
	FString(const FString& Other, int32 ExtraSlack);

	/** Copies a zero-terminated text; null gives the empty string. */
	FString(const TCHAR* Source);

	/** Widens each byte as one character (Latin-1); never decodes UTF-8 (use FUTF8ToTCHAR for that). */
	FString(const ANSICHAR* Source);

#if !PLATFORM_WINDOWS
	/** Converts UTF-32 wide text (surrogate pairs for characters outside the BMP). */
	FString(const wchar_t* Source);
#endif

	/** Copies exactly Count code units (which may include zeros). */
	explicit FString(int32 Count, const TCHAR* Source);

	/** Widens exactly Count bytes (Latin-1). */
	explicit FString(int32 Count, const ANSICHAR* Source);

	FString& operator=(const TCHAR* Source);

	/** Range-checked access to one code unit (asserts on a bad index). */
	FORCEINLINE TCHAR& operator[](int32 Index)
	{
		check(IsValidIndex(Index));
		return Data.GetData()[Index];
	}
	FORCEINLINE const TCHAR& operator[](int32 Index) const
	{
		check(IsValidIndex(Index));
		return Data.GetData()[Index];
	}

	/** The zero-terminated text; never null (the empty string gives ""). Valid until the string changes. */
	FORCEINLINE const TCHAR* operator*() const
	{
		return Data.Num() ? Data.GetData() : TEXT("");
	}

	/** The code units with their terminator (empty for the empty string), as the engine exposes them. */
	FORCEINLINE DataType& GetCharArray() { return Data; }
	FORCEINLINE const DataType& GetCharArray() const { return Data; }

	/** Number of code units, without the terminator. */
	FORCEINLINE int32 Len() const { return Data.Num() ? Data.Num() - 1 : 0; }
	FORCEINLINE bool IsEmpty() const { return Data.Num() <= 1; }
	FORCEINLINE bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Len(); }

	/** Empties the string, keeping room for Slack characters. */
	void Empty(int32 Slack = 0);

	/** Empties the string, keeping its allocation (at least NewReservedSize characters). */
	void Reset(int32 NewReservedSize = 0);

	/** Makes room for CharacterCount characters without changing the text. */
	void Reserve(int32 CharacterCount);

	/** Releases unused room. */
	void Shrink();

	/** Memory used by the characters. */
	SIZE_T GetAllocatedSize() const;

	// Appending.
	FString& AppendChar(TCHAR InChar);
	FString& AppendChars(const TCHAR* Source, int32 Count);
	FORCEINLINE FString& Append(const TCHAR* Text, int32 Count) { return AppendChars(Text, Count); }
	FString& Append(const TCHAR* Text);
	FString& Append(const FString& Text);
	void AppendInt(int32 InNum);

	FORCEINLINE FString& operator+=(const TCHAR* Str) { return Append(Str); }
	FORCEINLINE FString& operator+=(const FString& Str) { return Append(Str); }
	FORCEINLINE FString& operator+=(TCHAR InChar) { return AppendChar(InChar); }

	/** Appends Str as a path part, adding "/" between the two when neither side supplies a separator. */
	FString& operator/=(const TCHAR* Str);
	FORCEINLINE FString& operator/=(const FString& Str) { return *this /= *Str; }

	friend CORE_API FString operator+(const FString& Lhs, const FString& Rhs);
	friend CORE_API FString operator+(FString&& Lhs, const FString& Rhs);
	friend CORE_API FString operator+(const FString& Lhs, FString&& Rhs);
	friend CORE_API FString operator+(FString&& Lhs, FString&& Rhs);
	friend CORE_API FString operator+(const FString& Lhs, const TCHAR* Rhs);
	friend CORE_API FString operator+(FString&& Lhs, const TCHAR* Rhs);
	friend CORE_API FString operator+(const TCHAR* Lhs, const FString& Rhs);
	friend CORE_API FString operator+(const TCHAR* Lhs, FString&& Rhs);

	friend CORE_API FString operator/(const FString& Lhs, const TCHAR* Rhs);
	friend CORE_API FString operator/(FString&& Lhs, const TCHAR* Rhs);
	friend CORE_API FString operator/(const FString& Lhs, const FString& Rhs);
	friend CORE_API FString operator/(FString&& Lhs, const FString& Rhs);
	friend CORE_API FString operator/(const TCHAR* Lhs, const FString& Rhs);

	// Comparison that ignores ASCII case, as the engine's operators do.
	friend FORCEINLINE bool operator==(const FString& Lhs, const FString& Rhs) { return FCString::Stricmp(*Lhs, *Rhs) == 0; }
	friend FORCEINLINE bool operator==(const FString& Lhs, const TCHAR* Rhs) { return FCString::Stricmp(*Lhs, Rhs ? Rhs : TEXT("")) == 0; }
	friend FORCEINLINE bool operator==(const TCHAR* Lhs, const FString& Rhs) { return FCString::Stricmp(Lhs ? Lhs : TEXT(""), *Rhs) == 0; }
	friend FORCEINLINE bool operator!=(const FString& Lhs, const FString& Rhs) { return !(Lhs == Rhs); }
	friend FORCEINLINE bool operator!=(const FString& Lhs, const TCHAR* Rhs) { return !(Lhs == Rhs); }
	friend FORCEINLINE bool operator!=(const TCHAR* Lhs, const FString& Rhs) { return !(Lhs == Rhs); }
	friend FORCEINLINE bool operator<(const FString& Lhs, const FString& Rhs) { return FCString::Stricmp(*Lhs, *Rhs) < 0; }
	friend FORCEINLINE bool operator<(const FString& Lhs, const TCHAR* Rhs) { return FCString::Stricmp(*Lhs, Rhs ? Rhs : TEXT("")) < 0; }
	friend FORCEINLINE bool operator<(const TCHAR* Lhs, const FString& Rhs) { return FCString::Stricmp(Lhs ? Lhs : TEXT(""), *Rhs) < 0; }
	friend FORCEINLINE bool operator>(const FString& Lhs, const FString& Rhs) { return Rhs < Lhs; }
	friend FORCEINLINE bool operator>(const FString& Lhs, const TCHAR* Rhs) { return Rhs < Lhs; }
	friend FORCEINLINE bool operator>(const TCHAR* Lhs, const FString& Rhs) { return Rhs < Lhs; }
	friend FORCEINLINE bool operator<=(const FString& Lhs, const FString& Rhs) { return !(Rhs < Lhs); }
	friend FORCEINLINE bool operator<=(const FString& Lhs, const TCHAR* Rhs) { return !(Rhs < Lhs); }
	friend FORCEINLINE bool operator<=(const TCHAR* Lhs, const FString& Rhs) { return !(Rhs < Lhs); }
	friend FORCEINLINE bool operator>=(const FString& Lhs, const FString& Rhs) { return !(Lhs < Rhs); }
	friend FORCEINLINE bool operator>=(const FString& Lhs, const TCHAR* Rhs) { return !(Lhs < Rhs); }
	friend FORCEINLINE bool operator>=(const TCHAR* Lhs, const FString& Rhs) { return !(Lhs < Rhs); }

	/** Hash of the text with ASCII case folded, so it agrees with ==. */
	friend CORE_API uint32 GetTypeHash(const FString& String);

	/** Exact unless told otherwise. */
	FORCEINLINE bool Equals(const FString& Other, ESearchCase::Type SearchCase = ESearchCase::CaseSensitive) const
	{
		return Compare(Other, SearchCase) == 0;
	}

	/** Negative, zero or positive; exact unless told otherwise. */
	FORCEINLINE int32 Compare(const FString& Other, ESearchCase::Type SearchCase = ESearchCase::CaseSensitive) const
	{
		return SearchCase == ESearchCase::CaseSensitive ? FCString::Strcmp(**this, *Other) : FCString::Stricmp(**this, *Other);
	}

	// Parts. Counts outside the text are clamped to it, never asserted.
	FString Left(int32 Count) const;
	FString LeftChop(int32 Count) const;
	FString Right(int32 Count) const;
	FString RightChop(int32 Count) const;
	FString Mid(int32 Start, int32 Count = MAX_int32) const;
	void LeftInline(int32 Count, bool bAllowShrinking = true);
	void LeftChopInline(int32 Count, bool bAllowShrinking = true);
	void RightInline(int32 Count, bool bAllowShrinking = true);
	void RightChopInline(int32 Count, bool bAllowShrinking = true);
	void MidInline(int32 Start, int32 Count = MAX_int32, bool bAllowShrinking = true);

	/**
	 * Index of SubStr, or INDEX_NONE. From the start, the search begins at StartPosition; from the end, only matches
	 * that end at or before StartPosition count. Ignores case unless told otherwise.
	 */
	int32 Find(const TCHAR* SubStr, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase, ESearchDir::Type SearchDir = ESearchDir::FromStart, int32 StartPosition = INDEX_NONE) const;
	FORCEINLINE int32 Find(const FString& SubStr, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase, ESearchDir::Type SearchDir = ESearchDir::FromStart, int32 StartPosition = INDEX_NONE) const
	{
		return Find(*SubStr, SearchCase, SearchDir, StartPosition);
	}

	FORCEINLINE bool Contains(const TCHAR* SubStr, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase, ESearchDir::Type SearchDir = ESearchDir::FromStart) const
	{
		return Find(SubStr, SearchCase, SearchDir) != INDEX_NONE;
	}
	FORCEINLINE bool Contains(const FString& SubStr, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase, ESearchDir::Type SearchDir = ESearchDir::FromStart) const
	{
		return Find(*SubStr, SearchCase, SearchDir) != INDEX_NONE;
	}

	/** Exact search for one code unit. */
	bool FindChar(TCHAR InChar, int32& Index) const;
	bool FindLastChar(TCHAR InChar, int32& Index) const;

	/** Index of the last of the first Count characters for which Pred holds, or INDEX_NONE. */
	template <typename Predicate>
	int32 FindLastCharByPredicate(Predicate Pred, int32 Count) const
	{
		check(Count >= 0 && Count <= Len());
		for (int32 Index = Count - 1; Index >= 0; --Index)
		{
			if (Pred(Data.GetData()[Index]))
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}
	template <typename Predicate>
	FORCEINLINE int32 FindLastCharByPredicate(Predicate Pred) const
	{
		return FindLastCharByPredicate(Pred, Len());
	}

	bool StartsWith(const TCHAR* InPrefix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
	bool StartsWith(const FString& InPrefix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
	bool EndsWith(const TCHAR* InSuffix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
	bool EndsWith(const FString& InSuffix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;

	/** "*" matches any run, "?" one code unit. Ignores case unless told otherwise. */
	bool MatchesWildcard(const TCHAR* Wildcard, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
	FORCEINLINE bool MatchesWildcard(const FString& Wildcard, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const
	{
		return MatchesWildcard(*Wildcard, SearchCase);
	}

	/**
	 * Splits at the first (or, FromEnd, the last) occurrence of InS. False, with the outputs untouched, when InS is
	 * absent. Either output may be null, and may be this string itself.
	 */
	bool Split(const FString& InS, FString* LeftS, FString* RightS, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase, ESearchDir::Type SearchDir = ESearchDir::FromStart) const;

	/** Removes the prefix when present; returns whether it did. */
	bool RemoveFromStart(const TCHAR* InPrefix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase);
	bool RemoveFromStart(const FString& InPrefix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase);
	bool RemoveFromEnd(const TCHAR* InSuffix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase);
	bool RemoveFromEnd(const FString& InSuffix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase);

	/** Every occurrence of From replaced by To (inserted as given); From is matched ignoring case unless told. */
	FString Replace(const TCHAR* From, const TCHAR* To, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;

	/** As Replace, in place; returns the number of replacements. */
	int32 ReplaceInline(const TCHAR* SearchText, const TCHAR* ReplacementText, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase);

	/** Replaces every SearchChar (and its other ASCII case when ignoring case) by ReplacementChar. */
	void ReplaceCharInline(TCHAR SearchChar, TCHAR ReplacementChar, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase);

	// ASCII letters only, as the engine.
	FString ToUpper() const;
	FString ToLower() const;
	void ToUpperInline();
	void ToLowerInline();

	/** Pads on the left with spaces up to ChCount code units. */
	FString LeftPad(int32 ChCount) const;

	// White space as FChar::IsWhitespace.
	FString TrimStartAndEnd() const;
	FString TrimStart() const;
	FString TrimEnd() const;
	void TrimStartAndEndInline();
	void TrimStartInline();
	void TrimEndInline();

	/** Removes at most one CharacterToTrim at each end. */
	FString TrimChar(TCHAR CharacterToTrim, bool* bCharRemoved = nullptr) const;
	void TrimCharInline(TCHAR CharacterToTrim, bool* bCharRemoved);

	/** Removes one leading and one trailing double quote, each when present. */
	FString TrimQuotes(bool* bQuotesRemoved = nullptr) const;
	void TrimQuotesInline(bool* bQuotesRemoved = nullptr);

	/** Cuts the text at its first zero code unit, if any. */
	void TrimToNullTerminator();

	/** Inserts at Index (0..Len()). */
	void InsertAt(int32 Index, TCHAR Character);
	void InsertAt(int32 Index, const FString& Characters);

	/** Removes Count code units from Index; the range must lie inside the text. */
	void RemoveAt(int32 Index, int32 Count = 1, bool bAllowShrinking = true);

	FString Reverse() const;
	void ReverseString();

	/**
	 * Splits at every occurrence of pchDelim (matched exactly) into OutArray, which is emptied first. Empty parts are
	 * dropped when InCullEmpty. Without a delimiter the whole text is the one part; an empty text gives none.
	 */
	int32 ParseIntoArray(TArray<FString>& OutArray, const TCHAR* pchDelim, bool InCullEmpty = true) const;

	/** As ParseIntoArray with several delimiters; at one position the first listed that matches wins. */
	int32 ParseIntoArray(TArray<FString>& OutArray, const TCHAR* const* DelimArray, int32 NumDelims, bool InCullEmpty = true) const;

	/** Splits at spaces, tabs, CR and LF (and pchExtraDelim when given). */
	int32 ParseIntoArrayWS(TArray<FString>& OutArray, const TCHAR* pchExtraDelim = nullptr, bool InCullEmpty = true) const;

	/** Splits at "\r\n", "\r" and "\n"; empty lines are dropped unless told otherwise. */
	int32 ParseIntoArrayLines(TArray<FString>& OutArray, bool InCullEmpty = true) const;

	/** Empty text is not numeric; otherwise FCString::IsNumeric's rule. */
	FORCEINLINE bool IsNumeric() const { return !IsEmpty() && FCString::IsNumeric(**this); }

	/** FCString::ToBool of the text. */
	FORCEINLINE bool ToBool() const { return FCString::ToBool(**this); }

	/**
	 * Formats by a printf-style TCHAR literal (%s takes const TCHAR*, "(null)" for null; %c %d %i %u %lld %llu %x
	 * %X %o %f %e %g %p %%, flags, width and precision). The format must be a TCHAR array and every argument a
	 * scalar or pointer, checked at compile time.
	 */
	template <typename FmtType, typename... Types>
	static FString Printf(const FmtType& Fmt, Types... Args)
	{
		static_assert(std::is_array<FmtType>::value && std::is_same<std::remove_cv_t<std::remove_extent_t<FmtType>>, TCHAR>::value,
			"Formatting string must be a TCHAR array.");
		static_assert((true && ... && TIsValidVariadicFunctionArg<Types>::Value),
			"Invalid argument(s) passed to FString::Printf: only scalars and pointers (pass *String for an FString).");
		const StandinPrintf::FArg ArgArray[sizeof...(Types) + 1] = { StandinPrintf::MakeArg(Args)..., StandinPrintf::FArg() };
		return StandinPrintf::Format(Fmt, ArgArray, int32(sizeof...(Types)));
	}

	/** Concatenates the elements of a range (of FString or const TCHAR*) with Separator between them. */
	template <typename RangeType>
	static FString Join(const RangeType& Range, const TCHAR* Separator)
	{
		FString Result;
		bool bFirst = true;
		for (const auto& Element : Range)
		{
			if (!bFirst)
			{
				Result += Separator;
			}
			Result += Element;
			bFirst = false;
		}
		return Result;
	}

	/** Concatenates Proj(Element) for each element of a range with Separator between them. */
	template <typename RangeType, typename ProjectionType>
	static FString JoinBy(const RangeType& Range, const TCHAR* Separator, ProjectionType Proj)
	{
		FString Result;
		bool bFirst = true;
		for (const auto& Element : Range)
		{
			if (!bFirst)
			{
				Result += Separator;
			}
			Result += Proj(Element);
			bFirst = false;
		}
		return Result;
	}

	/** A string of one character. */
	static FString Chr(TCHAR Ch);

	/** NumCharacters copies of Char. */
	static FString ChrN(int32 NumCharacters, TCHAR Char);

	/** The decimal form of Num. */
	static FString FromInt(int32 Num);

	/** "%f" of InFloat without trailing zeros, keeping at least InMinFractionalDigits decimals. */
	static FString SanitizeFloat(double InFloat, const int32 InMinFractionalDigits = 1);

	// Range-for over the code units (the terminator excluded).
	FORCEINLINE TCHAR* begin() { return Data.GetData(); }
	FORCEINLINE const TCHAR* begin() const { return Data.GetData(); }
	FORCEINLINE TCHAR* end() { return Data.GetData() + Len(); }
	FORCEINLINE const TCHAR* end() const { return Data.GetData() + Len(); }

private:
	/** Sets the length to NewLength code units (contents of new units unset) and writes the terminator. */
	void SetLengthUninitialized(int32 NewLength, bool bAllowShrinking = true);

	/** Appends StrLength units of Str as a path part (operator/ and /=). */
	void PathAppend(const TCHAR* Str, int32 StrLength);

	DataType Data;
};

/** Upper-case hexadecimal text of Count bytes. */
CORE_API FString BytesToHex(const uint8* In, int32 Count);

// Lexical conversions, as the engine declares them beside FString. Floating-point numbers are written as "%f";
// LexToSanitizedString drops the trailing zeros.
CORE_API FString LexToString(int8 Value);
CORE_API FString LexToString(uint8 Value);
CORE_API FString LexToString(int16 Value);
CORE_API FString LexToString(uint16 Value);
CORE_API FString LexToString(int32 Value);
CORE_API FString LexToString(uint32 Value);
CORE_API FString LexToString(long Value);
CORE_API FString LexToString(unsigned long Value);
CORE_API FString LexToString(long long Value);
CORE_API FString LexToString(unsigned long long Value);
CORE_API FString LexToString(float Value);
CORE_API FString LexToString(double Value);
CORE_API FString LexToString(bool Value);
CORE_API FString LexToSanitizedString(float Value);
CORE_API FString LexToSanitizedString(double Value);
CORE_API FString LexToString(const TCHAR* Value);
FORCEINLINE const FString& LexToString(const FString& Value) { return Value; }
FORCEINLINE FString LexToString(FString&& Value) { return MoveTemp(Value); }

CORE_API void LexFromString(int8& OutValue, const TCHAR* Buffer);
CORE_API void LexFromString(uint8& OutValue, const TCHAR* Buffer);
CORE_API void LexFromString(int16& OutValue, const TCHAR* Buffer);
CORE_API void LexFromString(uint16& OutValue, const TCHAR* Buffer);
CORE_API void LexFromString(int32& OutValue, const TCHAR* Buffer);
CORE_API void LexFromString(uint32& OutValue, const TCHAR* Buffer);
CORE_API void LexFromString(int64& OutValue, const TCHAR* Buffer);
CORE_API void LexFromString(uint64& OutValue, const TCHAR* Buffer);
CORE_API void LexFromString(float& OutValue, const TCHAR* Buffer);
CORE_API void LexFromString(double& OutValue, const TCHAR* Buffer);
CORE_API void LexFromString(bool& OutValue, const TCHAR* Buffer);
CORE_API void LexFromString(FString& OutValue, const TCHAR* Buffer);

/** Parses a number only when the whole text is numeric; OutValue is untouched otherwise. */
template <typename T>
bool LexTryParseString(T& OutValue, const TCHAR* Buffer)
{
	if (!FCString::IsNumeric(Buffer) || *Buffer == 0)
	{
		return false;
	}
	if (std::is_integral<T>::value && FCString::Strchr(Buffer, TEXT('.')) != nullptr)
	{
		return false;
	}
	LexFromString(OutValue, Buffer);
	return true;
}
