#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

struct FNameEntry;

/** The hard-coded names the stand-in knows by number, as the engine's EName. */
enum EName
{
	NAME_None = 0,
	NAME_Stream = 1,
	NAME_DGram = 2,
	NAME_MaxHardcodedNameIndex,
};

/**
 * An interned, case-insensitive name. Equality, ordering and hashing ignore ASCII case, while ToString gives back the
 * spelling the name was made with. "" and "None" (any case) are NAME_None.
 *
 * Names live in one process-wide table that only grows; making names and reading them is safe on any thread, and
 * copying an FName copies a pointer.
 */
class CORE_API FName
{
public:
	/** NAME_None. */
	FName()
		: Entry(nullptr)
	{
	}

	/** One of the hard-coded names. */
	FName(EName Name);

	/** Finds or adds Name. Null or empty gives NAME_None. */
	FName(const TCHAR* Name);

	/** Finds or adds Name, widened from Latin-1. */
	FName(const ANSICHAR* Name);

	/** The spelling this name was made with ("None" for NAME_None). */
	FString ToString() const;
	void ToString(FString& Out) const;

	/** Appends the spelling to Out. */
	void AppendString(FString& Out) const;

	/** The spelling, as ToString (the stand-in keeps no separate number part). */
	FString GetPlainNameString() const;

	FORCEINLINE bool IsNone() const { return GetComparisonId() == 0; }
	FORCEINLINE bool IsValid() const { return true; }

	/** Negative, zero or positive, comparing the spellings with ASCII case folded. */
	int32 Compare(const FName& Other) const;

	/** Orders by the spellings with ASCII case folded. */
	FORCEINLINE bool LexicalLess(const FName& Other) const { return Compare(Other) < 0; }

	/** A cheap order that is stable within the process but not alphabetical. */
	FORCEINLINE bool FastLess(const FName& Other) const { return GetComparisonId() < Other.GetComparisonId(); }

	friend FORCEINLINE bool operator==(const FName& A, const FName& B) { return A.GetComparisonId() == B.GetComparisonId(); }
	friend FORCEINLINE bool operator!=(const FName& A, const FName& B) { return !(A == B); }
	friend FORCEINLINE bool operator==(const FName& A, EName B) { return A == FName(B); }
	friend FORCEINLINE bool operator!=(const FName& A, EName B) { return !(A == FName(B)); }
	friend FORCEINLINE bool operator<(const FName& A, const FName& B) { return A.Compare(B) < 0; }

	/** Compares with a text ignoring ASCII case, without adding it to the table. */
	bool operator==(const TCHAR* Other) const;
	FORCEINLINE bool operator!=(const TCHAR* Other) const { return !(*this == Other); }

	friend FORCEINLINE uint32 GetTypeHash(const FName& Name) { return Name.GetComparisonId(); }

private:
	uint32 GetComparisonId() const;

	/** The entry of this spelling; null for NAME_None made from nothing. */
	const FNameEntry* Entry;
};

/** Orders names alphabetically ignoring ASCII case (for sorting). */
struct FNameLexicalLess
{
	FORCEINLINE bool operator()(const FName& A, const FName& B) const { return A.LexicalLess(B); }
};

/** Orders names cheaply and stably within the process, not alphabetically (for sorted lookups). */
struct FNameFastLess
{
	FORCEINLINE bool operator()(const FName& A, const FName& B) const { return A.FastLess(B); }
};

FORCEINLINE FString LexToString(const FName& Name)
{
	return Name.ToString();
}
