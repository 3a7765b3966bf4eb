#pragma once

#include "CoreTypes.h"
#include "Misc/AssertionMacros.h"
#include "Containers/UnrealString.h"
#include "Serialization/Archive.h"
#include "Templates/TypeHash.h"

/** The text forms of a GUID, numbered as in the engine's 4.26 release (callers pass them by number). */
enum class EGuidFormats
{
	/** 32 upper-case hexadecimal digits: "00000000000000000000000000000000". */
	Digits,
	/** "00000000-0000-0000-0000-000000000000". */
	DigitsWithHyphens,
	/** "{00000000-0000-0000-0000-000000000000}". */
	DigitsWithHyphensInBraces,
	/** "(00000000-0000-0000-0000-000000000000)". */
	DigitsWithHyphensInParentheses,
	/** "{0x00000000,0x0000,0x0000,{0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00}}". */
	HexValuesInBraces,
	/** "00000000-00000000-00000000-00000000". */
	UniqueObjectGuid,
	/** 22 characters: URL-safe Base64 of the four words, each little-endian, without padding. */
	Short,
	/** 25 characters: the 128-bit value (A most significant) in base 36, digits 0-9 then A-Z. */
	Base36Encoded,
};

/** A 128-bit globally unique identifier in four 32-bit words. The all-zero value is the invalid GUID. */
struct CORE_API FGuid
{
public:
	/** The invalid (all-zero) GUID. */
	FGuid()
		: A(0)
		, B(0)
		, C(0)
		, D(0)
	{
	}

	FGuid(uint32 InA, uint32 InB, uint32 InC, uint32 InD)
		: A(InA)
		, B(InB)
		, C(InC)
		, D(InD)
	{
	}

	friend bool operator==(const FGuid& X, const FGuid& Y)
	{
		return ((X.A ^ Y.A) | (X.B ^ Y.B) | (X.C ^ Y.C) | (X.D ^ Y.D)) == 0;
	}

	friend bool operator!=(const FGuid& X, const FGuid& Y)
	{
		return !(X == Y);
	}

	/** Orders by A, then B, C and D. */
	friend bool operator<(const FGuid& X, const FGuid& Y)
	{
		if (X.A != Y.A)
		{
			return X.A < Y.A;
		}
		if (X.B != Y.B)
		{
			return X.B < Y.B;
		}
		if (X.C != Y.C)
		{
			return X.C < Y.C;
		}
		return X.D < Y.D;
	}

	/** Word 0 to 3 (A to D); asserts on any other index. */
	uint32& operator[](int32 Index)
	{
		check(Index >= 0 && Index < 4);
		return Index == 0 ? A : Index == 1 ? B : Index == 2 ? C : D;
	}

	const uint32& operator[](int32 Index) const
	{
		check(Index >= 0 && Index < 4);
		return Index == 0 ? A : Index == 1 ? B : Index == 2 ? C : D;
	}

	/** Archive form: the four words in the order A, B, C, D. */
	friend FArchive& operator<<(FArchive& Ar, FGuid& G)
	{
		return Ar << G.A << G.B << G.C << G.D;
	}

	/** Makes this the invalid GUID. */
	void Invalidate()
	{
		A = B = C = D = 0;
	}

	/** Whether any word is non-zero. */
	bool IsValid() const
	{
		return (A | B | C | D) != 0;
	}

	/** The 32-digit form. */
	FString ToString() const
	{
		return ToString(EGuidFormats::Digits);
	}

	/** The text of this GUID in the given form (see EGuidFormats). */
	FString ToString(EGuidFormats Format) const;

	/** A new GUID from 128 random bits of the operating system's generator; never invalid. Thread-safe. */
	static FGuid NewGuid();

	/**
	 * Reads any form the engine's GUID parser knows, recognised by its length: 32 (Digits), 36 (with hyphens),
	 * 38 (in braces or parentheses), 35 (UniqueObjectGuid) and 68 (HexValuesInBraces); hexadecimal digits of either
	 * case. False for anything else, including the Short and Base36 forms; OutGuid is untouched then.
	 */
	static bool Parse(const FString& GuidString, FGuid& OutGuid);

	/** Reads exactly the given form (every form, Short and Base36Encoded included); false otherwise, OutGuid untouched. */
	static bool ParseExact(const FString& GuidString, EGuidFormats Format, FGuid& OutGuid);

	friend uint32 GetTypeHash(const FGuid& Guid)
	{
		return HashCombine(HashCombine(Guid.A, Guid.B), HashCombine(Guid.C, Guid.D));
	}

public:
	uint32 A;
	uint32 B;
	uint32 C;
	uint32 D;
};
