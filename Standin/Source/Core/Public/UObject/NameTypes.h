#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

class FArchive;

/** The longest name, in characters, that a name table entry may hold. */
#define NAME_SIZE 1024

/** The number part of a name as stored: 0 means "no number", n + 1 stands for the suffix "_n". */
#define NAME_NO_NUMBER_INTERNAL 0
#define NAME_INTERNAL_TO_EXTERNAL(x) ((x) - 1)
#define NAME_EXTERNAL_TO_INTERNAL(x) ((x) + 1)
#define NAME_NO_NUMBER NAME_INTERNAL_TO_EXTERNAL(NAME_NO_NUMBER_INTERNAL)

/** One spelling of a plain name (without its number) in the process-wide name table. Lives until the process ends. */
struct CORE_API FNameEntry
{
	/** The spelling without a number part. */
	FString GetPlainNameString() const
	{
		return Spelling;
	}

	/** Whether the spelling holds a character of 128 or above, so a name table stores it as UTF-16. */
	bool IsWide() const;

	FString Spelling;
	/** Shared by every spelling that folds to the same text; 0 is None. */
	uint32 ComparisonId = 0;
};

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
 * As in the engine, a trailing "_<digits>" (no leading zero unless the digits are "0", a value below MAX_int32, some
 * text before the "_") is split off into a number: "Rock_1" is the plain name "Rock" with the number 1, so package
 * name tables, which store plain names only, hold "Rock". "Rock_01" is not split.
 *
 * Plain names live in one process-wide table that only grows; making names and reading them is safe on any thread,
 * and copying an FName copies a pointer and a number.
 */
class CORE_API FName
{
public:
	/** NAME_None. */
	FName()
		: Entry(nullptr)
		, Number(NAME_NO_NUMBER_INTERNAL)
	{
	}

	/** One of the hard-coded names. */
	FName(EName Name);

	/** Finds or adds Name, splitting off a trailing number. Null or empty gives NAME_None. */
	FName(const TCHAR* Name);

	/** Finds or adds Name, widened from Latin-1, splitting off a trailing number. */
	FName(const ANSICHAR* Name);

	/** Finds or adds the plain name Name as it is, with the number InNumber in its stored form (0: none). */
	FName(const TCHAR* Name, int32 InNumber);

	/** The spelling this name was made with, number included ("None" for NAME_None). */
	FString ToString() const;
	void ToString(FString& Out) const;

	/** Appends the spelling to Out. */
	void AppendString(FString& Out) const;

	/** The spelling without the number part ("Rock" for "Rock_1"). */
	FString GetPlainNameString() const;

	/** The number in its stored form: 0 for none, n + 1 for "_n". */
	FORCEINLINE int32 GetNumber() const { return Number; }
	FORCEINLINE void SetNumber(int32 InNumber) { Number = InNumber; }

	/** The table entry of the plain name; null for NAME_None. */
	const FNameEntry* GetDisplayNameEntry() const { return Entry; }

	FORCEINLINE bool IsNone() const { return GetComparisonId() == 0 && Number == NAME_NO_NUMBER_INTERNAL; }
	FORCEINLINE bool IsValid() const { return true; }

	/** Negative, zero or positive, comparing the spellings with ASCII case folded. */
	int32 Compare(const FName& Other) const;

	/** Orders by the spellings with ASCII case folded. */
	FORCEINLINE bool LexicalLess(const FName& Other) const { return Compare(Other) < 0; }

	/** A cheap order that is stable within the process but not alphabetical. */
	FORCEINLINE bool FastLess(const FName& Other) const
	{
		return GetComparisonId() != Other.GetComparisonId() ? GetComparisonId() < Other.GetComparisonId() : Number < Other.Number;
	}

	friend FORCEINLINE bool operator==(const FName& A, const FName& B)
	{
		return A.GetComparisonId() == B.GetComparisonId() && A.Number == B.Number;
	}
	friend FORCEINLINE bool operator!=(const FName& A, const FName& B) { return !(A == B); }
	friend FORCEINLINE bool operator==(const FName& A, EName B) { return A == FName(B); }
	friend FORCEINLINE bool operator!=(const FName& A, EName B) { return !(A == FName(B)); }
	friend FORCEINLINE bool operator<(const FName& A, const FName& B) { return A.Compare(B) < 0; }

	/** Compares with a text ignoring ASCII case, without adding it to the table. */
	bool operator==(const TCHAR* Other) const;
	FORCEINLINE bool operator!=(const TCHAR* Other) const { return !(*this == Other); }

	friend FORCEINLINE uint32 GetTypeHash(const FName& Name) { return Name.GetComparisonId() * 31u + uint32(Name.Number); }

private:
	uint32 GetComparisonId() const;

	/** The entry of the plain spelling; null for NAME_None made from nothing. */
	const FNameEntry* Entry;

	/** The number part in its stored form. */
	int32 Number;
};

/** Selects the constructor of FNameEntrySerialized that readers of name tables use. */
enum ELinkerNameTableConstructor
{
	ENAME_LinkerConstructor
};

/**
 * One entry of a package file's name table: an int32 length L, then L Latin-1 bytes with their terminating zero
 * (L > 0), -L UTF-16 code units with their terminator (L < 0) or nothing (L = 0); from file version 504 on, two
 * uint16 hashes follow. Loading trusts the file as the engine does: the stored units are copied into the fixed
 * NAME_SIZE buffer, and a length of MIN_int32 or of more than NAME_SIZE units (where the engine would write past the
 * buffer) stops the process with check. A short file sets the archive's error flag. Readers of untrusted files
 * check every entry's length before an entry is read.
 */
struct CORE_API FNameEntrySerialized
{
	explicit FNameEntrySerialized(ELinkerNameTableConstructor)
	{
		AnsiName[0] = 0;
	}

	/** The entry that a package writer stores for a name of the table. */
	explicit FNameEntrySerialized(const FNameEntry& NameEntry);

	/** The name as read, a narrow name widened byte by byte. */
	FString GetPlainNameString() const;

	/** The name was (or will be) stored as UTF-16. */
	bool bIsWide = false;

	uint16 NonCasePreservingHash = 0;
	uint16 CasePreservingHash = 0;

	/**
	 * A loaded name as in the engine: AnsiName unless bIsWide, ending with the zero that the file stores (a hostile
	 * file may store none, so a reader bounds its look by the units it knows were stored). Reading a table allocates nothing per
	 * entry; a reader that keeps only some names can look at them here before making strings of them.
	 */
	union
	{
		ANSICHAR AnsiName[NAME_SIZE];
		WIDECHAR WideName[NAME_SIZE];
	};

	friend CORE_API FArchive& operator<<(FArchive& Ar, FNameEntrySerialized& E);

private:
	/** Characters of a loaded name, without its terminator. */
	int32 Length = 0;

	/** A name to save (a package writer may store names of any length). */
	FString SaveName;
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
