/*
 * Implements a mutable UTF-16 string on top of a growable array, with searching, slicing,
 * trimming, splitting, path joining and number conversion. The array is either empty or holds the
 * text plus one zero terminator, and SetLengthUninitialized keeps that rule for the appending,
 * inserting and removing code. Appends end up in AppendChars, and cuts at the front go through
 * RemoveAt. Many const methods copy the string and run their Inline counterpart on the copy.
 * Counts passed to the slicing methods are clamped to the text, whereas InsertAt and RemoveAt
 * check their ranges and expect callers to pass valid ones.
 */
#include "Containers/UnrealString.h"

#include "Containers/StringConv.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
	int32 SafeLength(const TCHAR* Text)
	{
		return Text ? FCString::Strlen(Text) : 0;
	}

	bool UnitsEqual(const TCHAR* A, const TCHAR* B, int32 Count, ESearchCase::Type SearchCase)
	{
		if (SearchCase == ESearchCase::CaseSensitive)
		{
			// The count test comes first because memcmp is only for a real range; comparing
			// nothing counts as equal, which is why Find accepts an empty search text.
			return Count <= 0 || std::memcmp(A, B, sizeof(TCHAR) * SIZE_T(Count)) == 0;
		}
		for (int32 Index = 0; Index < Count; ++Index)
		{
			if (FChar::ToLower(A[Index]) != FChar::ToLower(B[Index]))
			{
				return false;
			}
		}
		return true;
	}

	// Brings Count into 0..Length, so the slicing methods can take negative or oversized counts
	// without going outside the text.
	int32 ClampCount(int32 Count, int32 Length)
	{
		return Count < 0 ? 0 : (Count > Length ? Length : Count);
	}

	// Matches the whole text, not a part of it. "?" stands for exactly one code unit and "*" for
	// any run, including an empty one. An empty pattern therefore matches only empty text.
	bool WildcardMatches(const TCHAR* Text, int32 TextLength, const TCHAR* Pattern, int32 PatternLength, ESearchCase::Type SearchCase)
	{
		// Greedy matching that backtracks only to the most recent "*": linear for the patterns paths use.
		int32 TextIndex = 0;
		int32 PatternIndex = 0;
		int32 StarPattern = INDEX_NONE;
		int32 StarText = 0;
		while (TextIndex < TextLength)
		{
			// The star is tested before the literal comparison, so a "*" in the pattern is a
			// wildcard even where the text holds a "*" too. It starts out covering nothing:
			// StarText marks where the rest of the pattern is first tried.
			if (PatternIndex < PatternLength && Pattern[PatternIndex] == TEXT('*'))
			{
				StarPattern = PatternIndex++;
				StarText = TextIndex;
			}
			else if (PatternIndex < PatternLength
				&& (Pattern[PatternIndex] == TEXT('?') || UnitsEqual(&Pattern[PatternIndex], &Text[TextIndex], 1, SearchCase)))
			{
				++PatternIndex;
				++TextIndex;
			}
			else if (StarPattern != INDEX_NONE)
			{
				// Let the last star swallow one more unit and retry the pattern behind it. For
				// "*.txt" on "a.b.txt" the first dot matches, "b" fails against "t", and the
				// retries move on until ".txt" fits at index 3.
				PatternIndex = StarPattern + 1;
				TextIndex = ++StarText;
			}
			else
			{
				return false;
			}
		}
		// The text is used up, so what is left of the pattern can match only if it consists of
		// stars.
		while (PatternIndex < PatternLength && Pattern[PatternIndex] == TEXT('*'))
		{
			++PatternIndex;
		}
		return PatternIndex == PatternLength;
	}
}

// Reserving the combined length up front lets the caller append ExtraSlack more characters without
// another reallocation; the operators below use it this way.
FString::FString(const FString& Other, int32 ExtraSlack)
{
	Reserve(Other.Len() + ExtraSlack);
	Append(Other);
}

FString::FString(const TCHAR* Source)
{
	AppendChars(Source, SafeLength(Source));
}

// Null becomes a count of 0 and so an empty string. The bytes are widened one to one by the
// counted constructor, not decoded as UTF-8.
FString::FString(const ANSICHAR* Source)
	: FString(Source ? FCStringAnsi::Strlen(Source) : 0, Source)
{
}

FString::FString(const wchar_t* Source)
{
	if (Source)
	{
		const FWCharToTCHAR Converted(Source);
		AppendChars(Converted.Get(), Converted.Length());
	}
}

// Count is taken as given and Source is not scanned for a terminator, so zeros inside the range
// become part of the string. Null or a count of zero or less gives an empty string.
FString::FString(int32 Count, const TCHAR* Source)
{
	if (Source && Count > 0)
	{
		AppendChars(Source, Count);
	}
}

FString::FString(int32 Count, const ANSICHAR* Source)
{
	if (Source && Count > 0)
	{
		SetLengthUninitialized(Count);
		TCHAR* Out = Data.GetData();
		for (int32 Index = 0; Index < Count; ++Index)
		{
			// Going through uint8 keeps bytes from 0x80 up in the range 0x80 to 0xFF instead of
			// sign-extending them.
			Out[Index] = TCHAR(uint8(Source[Index]));
		}
	}
}

FString& FString::operator=(const TCHAR* Source)
{
	// Assigning the string's own buffer to itself changes nothing and is skipped. Null still goes
	// through the copy, which is then empty, so it clears the string.
	if (Source != **this || Source == nullptr)
	{
		// Source may point into this string's own buffer; copy it out before reallocating.
		FString Copy(Source);
		*this = MoveTemp(Copy);
	}
	return *this;
}

// Sets the length and writes the terminator, but leaves added characters uninitialized; the caller
// must fill them before the string is read. A length of 3 takes 4 array elements, while a length
// of 0 takes none, not even a terminator. Pointers into the buffer may be stale afterwards because
// it can be reallocated.
void FString::SetLengthUninitialized(int32 NewLength, bool bAllowShrinking)
{
	check(NewLength >= 0);
	if (NewLength == 0)
	{
		Data.SetNumUninitialized(0, bAllowShrinking);
		return;
	}
	Data.SetNumUninitialized(NewLength + 1, bAllowShrinking);
	Data.GetData()[NewLength] = 0;
}

void FString::Empty(int32 Slack)
{
	// Slack counts characters, so one element is added for the terminator. Zero stays zero, so
	// that an empty string asks for no storage.
	Data.Empty(Slack > 0 ? Slack + 1 : 0);
}

void FString::Reset(int32 NewReservedSize)
{
	Data.Reset(NewReservedSize > 0 ? NewReservedSize + 1 : 0);
}

void FString::Reserve(int32 CharacterCount)
{
	if (CharacterCount > 0)
	{
		Data.Reserve(CharacterCount + 1);
	}
}

void FString::Shrink()
{
	Data.Shrink();
}

SIZE_T FString::GetAllocatedSize() const
{
	return Data.GetAllocatedSize();
}

FString& FString::AppendChar(TCHAR InChar)
{
	// InChar is a by-value copy outside the buffer, so appending one of the string's own
	// characters needs no further care.
	return AppendChars(&InChar, 1);
}

// The common end of the append paths. A null Source or a Count of 0 leaves the string as it is; a
// negative Count fails the check.
FString& FString::AppendChars(const TCHAR* Source, int32 Count)
{
	check(Count >= 0);
	if (Count == 0 || Source == nullptr)
	{
		return *this;
	}
	const int32 OldLength = Len();
	const TCHAR* OldData = Data.GetData();
	// Source counts as aliased when it points anywhere into the used elements, terminator
	// included. The copy has its own buffer, so the nested call takes the plain path below and the
	// recursion ends after one step.
	const bool bAliased = OldData && Source >= OldData && Source < OldData + Data.Num();
	if (bAliased)
	{
		// Appending part of ourselves: growing may move the buffer.
		const FString Copy(Count, Source);
		return AppendChars(*Copy, Count);
	}
	SetLengthUninitialized(OldLength + Count);
	std::memcpy(Data.GetData() + OldLength, Source, sizeof(TCHAR) * SIZE_T(Count));
	return *this;
}

FString& FString::Append(const TCHAR* Text)
{
	return AppendChars(Text, SafeLength(Text));
}

FString& FString::Append(const FString& Text)
{
	return AppendChars(*Text, Text.Len());
}

void FString::AppendInt(int32 InNum)
{
	Append(FromInt(InNum));
}

// Joins two path parts with at most one added separator; it does not remove any. "a" and "b" give
// "a/b", "a/" and "b" give "a/b", and "a" alone becomes "a/". Str may be null only when StrLength
// is 0, because its first unit is read otherwise.
void FString::PathAppend(const TCHAR* Str, int32 StrLength)
{
	const int32 Length = Len();
	const bool bEndsWithSeparator = Length > 0 && (Data.GetData()[Length - 1] == TEXT('/') || Data.GetData()[Length - 1] == TEXT('\\'));
	if (StrLength == 0)
	{
		// Joining with nothing still marks the left side as a folder.
		if (Length > 0 && !bEndsWithSeparator)
		{
			AppendChar(TEXT('/'));
		}
		return;
	}
	// An empty left side gets no separator, so a relative path does not turn into one starting at
	// the root.
	if (Length > 0 && !bEndsWithSeparator && Str[0] != TEXT('/'))
	{
		AppendChar(TEXT('/'));
	}
	AppendChars(Str, StrLength);
}

FString& FString::operator/=(const TCHAR* Str)
{
	PathAppend(Str, SafeLength(Str));
	return *this;
}

FString operator+(const FString& Lhs, const FString& Rhs)
{
	FString Result(Lhs, Rhs.Len());
	Result += Rhs;
	return Result;
}

// An expiring left operand lends its buffer to the result, so a chain of additions keeps growing
// one string instead of copying it at each step.
FString operator+(FString&& Lhs, const FString& Rhs)
{
	Lhs += Rhs;
	return MoveTemp(Lhs);
}

FString operator+(const FString& Lhs, FString&& Rhs)
{
	// The left text goes in front inside the buffer of Rhs, which is then moved out as the result.
	Rhs.InsertAt(0, Lhs);
	return MoveTemp(Rhs);
}

FString operator+(FString&& Lhs, FString&& Rhs)
{
	Lhs += Rhs;
	return MoveTemp(Lhs);
}

FString operator+(const FString& Lhs, const TCHAR* Rhs)
{
	FString Result(Lhs, SafeLength(Rhs));
	Result += Rhs;
	return Result;
}

FString operator+(FString&& Lhs, const TCHAR* Rhs)
{
	Lhs += Rhs;
	return MoveTemp(Lhs);
}

FString operator+(const TCHAR* Lhs, const FString& Rhs)
{
	FString Result(FString(Lhs), Rhs.Len());
	Result += Rhs;
	return Result;
}

FString operator+(const TCHAR* Lhs, FString&& Rhs)
{
	Rhs.InsertAt(0, FString(Lhs));
	return MoveTemp(Rhs);
}

FString operator/(const FString& Lhs, const TCHAR* Rhs)
{
	// The extra character leaves room for the separator that PathAppend may add.
	FString Result(Lhs, SafeLength(Rhs) + 1);
	Result /= Rhs;
	return Result;
}

FString operator/(FString&& Lhs, const TCHAR* Rhs)
{
	Lhs /= Rhs;
	return MoveTemp(Lhs);
}

FString operator/(const FString& Lhs, const FString& Rhs)
{
	return Lhs / *Rhs;
}

FString operator/(FString&& Lhs, const FString& Rhs)
{
	Lhs /= *Rhs;
	return MoveTemp(Lhs);
}

FString operator/(const TCHAR* Lhs, const FString& Rhs)
{
	return FString(Lhs) / *Rhs;
}

uint32 GetTypeHash(const FString& String)
{
	// FNV-1a over the folded code units, so strings equal by operator== hash alike.
	uint32 Hash = 2166136261u;
	for (const TCHAR Char : String)
	{
		const uint32 Unit = uint32(FChar::ToLower(Char));
		// Both bytes of the unit go in, low byte first. The folding has to stay the same as the
		// one used for equality, or equal keys would land in different hash buckets.
		Hash = (Hash ^ (Unit & 0xFF)) * 16777619u;
		Hash = (Hash ^ (Unit >> 8)) * 16777619u;
	}
	return Hash;
}

FString FString::Left(int32 Count) const
{
	return FString(ClampCount(Count, Len()), **this);
}

// Drops Count characters from the end: "report.txt" with 4 gives "report". A negative count drops
// nothing, and one beyond the length leaves an empty string.
FString FString::LeftChop(int32 Count) const
{
	return FString(ClampCount(Len() - ClampCount(Count, Len()), Len()), **this);
}

FString FString::Right(int32 Count) const
{
	const int32 Kept = ClampCount(Count, Len());
	// The start is counted back from the end, so the last Kept characters are copied.
	return FString(Kept, **this + Len() - Kept);
}

FString FString::RightChop(int32 Count) const
{
	const int32 Start = ClampCount(Count, Len());
	return FString(Len() - Start, **this + Start);
}

FString FString::Mid(int32 Start, int32 Count) const
{
	if (Count <= 0)
	{
		return FString();
	}
	// The part is [Start, Start + Count) cut to the text.
	const int64 End = int64(Start) + int64(Count);
	const int32 ClampedStart = ClampCount(Start, Len());
	// A negative Start uses up part of Count: Start -2 with Count 5 on "abcdef" ends at 3 and
	// gives "abc". If the end also falls before the text, it is raised to ClampedStart and the
	// result is empty, as it is for a Start beyond the text.
	const int32 ClampedEnd = End > Len() ? Len() : (End < ClampedStart ? ClampedStart : int32(End));
	return FString(ClampedEnd - ClampedStart, **this + ClampedStart);
}

void FString::LeftInline(int32 Count, bool bAllowShrinking)
{
	SetLengthUninitialized(ClampCount(Count, Len()), bAllowShrinking);
}

void FString::LeftChopInline(int32 Count, bool bAllowShrinking)
{
	SetLengthUninitialized(Len() - ClampCount(Count, Len()), bAllowShrinking);
}

void FString::RightInline(int32 Count, bool bAllowShrinking)
{
	const int32 Kept = ClampCount(Count, Len());
	// Keeping the right part means removing what precedes it; RemoveAt moves the kept characters
	// to the front of the same buffer.
	RemoveAt(0, Len() - Kept, bAllowShrinking);
}

void FString::RightChopInline(int32 Count, bool bAllowShrinking)
{
	RemoveAt(0, ClampCount(Count, Len()), bAllowShrinking);
}

void FString::MidInline(int32 Start, int32 Count, bool bAllowShrinking)
{
	*this = Mid(Start, Count);
	// Unlike the other Inline methods this one has already taken over a new buffer from Mid, so
	// the flag only decides whether spare capacity is trimmed.
	if (!bAllowShrinking)
	{
		return;
	}
	Shrink();
}

// Returns the index of the first character of a match, or INDEX_NONE for no match or a null
// SubStr. StartPosition depends on the direction: searching forwards it is the first index tried,
// searching backwards it is the end that a match may not pass.
int32 FString::Find(const TCHAR* SubStr, ESearchCase::Type SearchCase, ESearchDir::Type SearchDir, int32 StartPosition) const
{
	if (SubStr == nullptr)
	{
		return INDEX_NONE;
	}
	const int32 Length = Len();
	const int32 SubLength = FCString::Strlen(SubStr);
	const TCHAR* Text = **this;
	if (SearchDir == ESearchDir::FromStart)
	{
		const int32 First = StartPosition == INDEX_NONE ? 0 : ClampCount(StartPosition, Length);
		for (int32 Index = First; Index + SubLength <= Length; ++Index)
		{
			if (UnitsEqual(Text + Index, SubStr, SubLength, SearchCase))
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}
	// Backwards, a match must lie wholly before Limit. In "a/b/c" a search for "/" finds index 3
	// by default, but index 1 with StartPosition 3. If SubStr is longer than Limit, the loop
	// starts below zero and does not run.
	const int32 Limit = (StartPosition == INDEX_NONE || StartPosition > Length) ? Length : ClampCount(StartPosition, Length);
	for (int32 Index = Limit - SubLength; Index >= 0; --Index)
	{
		if (UnitsEqual(Text + Index, SubStr, SubLength, SearchCase))
		{
			return Index;
		}
	}
	return INDEX_NONE;
}

// Compares exact code units, with no case folding. Index is written in either case, and is
// INDEX_NONE when the character is absent.
bool FString::FindChar(TCHAR InChar, int32& Index) const
{
	for (int32 Position = 0; Position < Len(); ++Position)
	{
		if (Data.GetData()[Position] == InChar)
		{
			Index = Position;
			return true;
		}
	}
	Index = INDEX_NONE;
	return false;
}

bool FString::FindLastChar(TCHAR InChar, int32& Index) const
{
	for (int32 Position = Len() - 1; Position >= 0; --Position)
	{
		if (Data.GetData()[Position] == InChar)
		{
			Index = Position;
			return true;
		}
	}
	Index = INDEX_NONE;
	return false;
}

bool FString::StartsWith(const TCHAR* InPrefix, ESearchCase::Type SearchCase) const
{
	const int32 PrefixLength = SafeLength(InPrefix);
	// An empty or null prefix gives false rather than true. RemoveFromStart relies on this: after
	// a true result the prefix is known to be non-null and to fit in the text.
	return PrefixLength > 0 && PrefixLength <= Len() && UnitsEqual(**this, InPrefix, PrefixLength, SearchCase);
}

bool FString::StartsWith(const FString& InPrefix, ESearchCase::Type SearchCase) const
{
	return StartsWith(*InPrefix, SearchCase);
}

bool FString::EndsWith(const TCHAR* InSuffix, ESearchCase::Type SearchCase) const
{
	const int32 SuffixLength = SafeLength(InSuffix);
	return SuffixLength > 0 && SuffixLength <= Len() && UnitsEqual(**this + Len() - SuffixLength, InSuffix, SuffixLength, SearchCase);
}

bool FString::EndsWith(const FString& InSuffix, ESearchCase::Type SearchCase) const
{
	return EndsWith(*InSuffix, SearchCase);
}

bool FString::MatchesWildcard(const TCHAR* Wildcard, ESearchCase::Type SearchCase) const
{
	// A null pattern is treated as an empty one and so matches only an empty string.
	return WildcardMatches(**this, Len(), Wildcard ? Wildcard : TEXT(""), SafeLength(Wildcard), SearchCase);
}

// Cuts around one occurrence of InS, which lands in neither part. "k=v=w" split at "=" gives "k"
// and "v=w" from the start, or "k=v" and "w" from the end. On false both outputs keep their old
// values, and either pointer may be null.
bool FString::Split(const FString& InS, FString* LeftS, FString* RightS, ESearchCase::Type SearchCase, ESearchDir::Type SearchDir) const
{
	if (InS.IsEmpty())
	{
		return false;
	}
	const int32 Position = Find(*InS, SearchCase, SearchDir);
	if (Position == INDEX_NONE)
	{
		return false;
	}
	// Build both parts before writing either: an output may be this very string.
	FString LeftPart = Left(Position);
	FString RightPart = Mid(Position + InS.Len());
	if (LeftS)
	{
		*LeftS = MoveTemp(LeftPart);
	}
	if (RightS)
	{
		*RightS = MoveTemp(RightPart);
	}
	return true;
}

bool FString::RemoveFromStart(const TCHAR* InPrefix, ESearchCase::Type SearchCase)
{
	if (!StartsWith(InPrefix, SearchCase))
	{
		return false;
	}
	RemoveAt(0, FCString::Strlen(InPrefix));
	return true;
}

bool FString::RemoveFromStart(const FString& InPrefix, ESearchCase::Type SearchCase)
{
	return RemoveFromStart(*InPrefix, SearchCase);
}

bool FString::RemoveFromEnd(const TCHAR* InSuffix, ESearchCase::Type SearchCase)
{
	if (!EndsWith(InSuffix, SearchCase))
	{
		return false;
	}
	LeftChopInline(FCString::Strlen(InSuffix));
	return true;
}

bool FString::RemoveFromEnd(const FString& InSuffix, ESearchCase::Type SearchCase)
{
	return RemoveFromEnd(*InSuffix, SearchCase);
}

FString FString::Replace(const TCHAR* From, const TCHAR* To, ESearchCase::Type SearchCase) const
{
	FString Result(*this);
	Result.ReplaceInline(From, To, SearchCase);
	return Result;
}

// Builds the result from the stretches between matches and returns the number of replacements. The
// search keeps running over the original text and resumes behind each match, so inserted text is
// not searched again: replacing "a" by "aa" in "aa" gives "aaaa" and returns 2.
int32 FString::ReplaceInline(const TCHAR* SearchText, const TCHAR* ReplacementText, ESearchCase::Type SearchCase)
{
	const int32 SearchLength = SafeLength(SearchText);
	if (IsEmpty() || SearchLength == 0)
	{
		return 0;
	}
	// The replacement may point into this string; take a copy before building the result.
	const FString Replacement(ReplacementText);
	FString Result;
	int32 Count = 0;
	int32 Copied = 0;
	for (int32 Position = Find(SearchText, SearchCase); Position != INDEX_NONE; Position = Find(SearchText, SearchCase, ESearchDir::FromStart, Position + SearchLength))
	{
		// Copied is the end of the last match, so this takes the untouched text between that match
		// and the new one.
		Result.AppendChars(**this + Copied, Position - Copied);
		Result += Replacement;
		Copied = Position + SearchLength;
		++Count;
		if (Copied >= Len())
		{
			break;
		}
	}
	// Without a match the string and its buffer stay as they are; otherwise the rest behind the
	// last match is still to be added.
	if (Count > 0)
	{
		Result.AppendChars(**this + Copied, Len() - Copied);
		*this = MoveTemp(Result);
	}
	return Count;
}

void FString::ReplaceCharInline(TCHAR SearchChar, TCHAR ReplacementChar, ESearchCase::Type SearchCase)
{
	// Folding is used only for a character whose two cases differ; digits and punctuation need the
	// exact comparison alone.
	const bool bFold = SearchCase == ESearchCase::IgnoreCase && FChar::ToLower(SearchChar) != FChar::ToUpper(SearchChar);
	const TCHAR Folded = FChar::ToLower(SearchChar);
	for (TCHAR& Char : *this)
	{
		if (Char == SearchChar || (bFold && FChar::ToLower(Char) == Folded))
		{
			Char = ReplacementChar;
		}
	}
}

FString FString::ToUpper() const
{
	FString Result(*this);
	Result.ToUpperInline();
	return Result;
}

FString FString::ToLower() const
{
	FString Result(*this);
	Result.ToLowerInline();
	return Result;
}

void FString::ToUpperInline()
{
	for (TCHAR& Char : *this)
	{
		Char = FChar::ToUpper(Char);
	}
}

void FString::ToLowerInline()
{
	for (TCHAR& Char : *this)
	{
		Char = FChar::ToLower(Char);
	}
}

FString FString::LeftPad(int32 ChCount) const
{
	// ChCount is the wanted total length, not the number of spaces: "42" padded to 5 gets three
	// spaces in front. Text that is already long enough is returned unchanged.
	const int32 Pad = ChCount - Len();
	return Pad > 0 ? ChrN(Pad, TEXT(' ')) + *this : *this;
}

FString FString::TrimStartAndEnd() const
{
	FString Result(*this);
	Result.TrimStartAndEndInline();
	return Result;
}

FString FString::TrimStart() const
{
	FString Result(*this);
	Result.TrimStartInline();
	return Result;
}

FString FString::TrimEnd() const
{
	FString Result(*this);
	Result.TrimEndInline();
	return Result;
}

void FString::TrimStartAndEndInline()
{
	// With the end trimmed first, TrimStartInline has fewer characters to move.
	TrimEndInline();
	TrimStartInline();
}

void FString::TrimStartInline()
{
	int32 Count = 0;
	while (Count < Len() && FChar::IsWhitespace(Data.GetData()[Count]))
	{
		++Count;
	}
	// The leading whitespace is counted first and removed in one go, so the remaining text moves
	// only once.
	RemoveAt(0, Count);
}

void FString::TrimEndInline()
{
	int32 End = Len();
	while (End > 0 && FChar::IsWhitespace(Data.GetData()[End - 1]))
	{
		--End;
	}
	LeftInline(End);
}

FString FString::TrimChar(TCHAR CharacterToTrim, bool* bCharRemoved) const
{
	FString Result(*this);
	Result.TrimCharInline(CharacterToTrim, bCharRemoved);
	return Result;
}

// Takes at most one character from each end, and the ends are independent: a quote at one end
// alone is removed and reported too. Two quotes on both sides leave one on each.
void FString::TrimCharInline(TCHAR CharacterToTrim, bool* bCharRemoved)
{
	bool bRemoved = false;
	if (Len() > 0 && Data.GetData()[Len() - 1] == CharacterToTrim)
	{
		LeftChopInline(1);
		bRemoved = true;
	}
	// The length is tested again because the first step may have emptied the string, as with a
	// single quote character.
	if (Len() > 0 && Data.GetData()[0] == CharacterToTrim)
	{
		RemoveAt(0, 1);
		bRemoved = true;
	}
	if (bCharRemoved)
	{
		*bCharRemoved = bRemoved;
	}
}

FString FString::TrimQuotes(bool* bQuotesRemoved) const
{
	FString Result(*this);
	Result.TrimQuotesInline(bQuotesRemoved);
	return Result;
}

void FString::TrimQuotesInline(bool* bQuotesRemoved)
{
	TrimCharInline(TEXT('"'), bQuotesRemoved);
}

// Cuts the text at the first zero inside its counted length, which can be there after counted
// construction or direct writes to the buffer.
void FString::TrimToNullTerminator()
{
	const int32 Length = Len();
	for (int32 Index = 0; Index < Length; ++Index)
	{
		if (Data.GetData()[Index] == 0)
		{
			LeftInline(Index);
			return;
		}
	}
}

void FString::InsertAt(int32 Index, TCHAR Character)
{
	InsertAt(Index, FString(1, &Character));
}

void FString::InsertAt(int32 Index, const FString& Characters)
{
	// Index equal to the length is allowed and appends.
	check(Index >= 0 && Index <= Len());
	if (Characters.IsEmpty())
	{
		return;
	}
	// Characters may be this string itself; copy it before moving our own units.
	const FString Inserted(Characters);
	const int32 OldLength = Len();
	const int32 Count = Inserted.Len();
	SetLengthUninitialized(OldLength + Count);
	// Fetched after the resize, which may have moved the buffer.
	TCHAR* Text = Data.GetData();
	// The tail must move before the gap is filled, or it would be overwritten; memmove is needed
	// since the two ranges can overlap. Inserting "cd" at 2 in "abef" moves "ef" from 2 to 4. The
	// terminator was already set by the resize.
	std::memmove(Text + Index + Count, Text + Index, sizeof(TCHAR) * SIZE_T(OldLength - Index));
	std::memcpy(Text + Index, *Inserted, sizeof(TCHAR) * SIZE_T(Count));
}

void FString::RemoveAt(int32 Index, int32 Count, bool bAllowShrinking)
{
	// The whole range must lie inside the text, which is why the callers clamp first. The 64-bit
	// sum keeps large arguments from wrapping past the check.
	check(Index >= 0 && Count >= 0 && int64(Index) + int64(Count) <= int64(Len()));
	if (Count == 0)
	{
		return;
	}
	const int32 OldLength = Len();
	TCHAR* Text = Data.GetData();
	// Closes the gap before the length is cut: removing 2 characters at 1 from "abcd" moves "d" to
	// index 1 and leaves "ad".
	std::memmove(Text + Index, Text + Index + Count, sizeof(TCHAR) * SIZE_T(OldLength - Index - Count));
	SetLengthUninitialized(OldLength - Count, bAllowShrinking);
}

FString FString::Reverse() const
{
	FString Result(*this);
	Result.ReverseString();
	return Result;
}

void FString::ReverseString()
{
	TCHAR* Text = Data.GetData();
	for (int32 Low = 0, High = Len() - 1; Low < High; ++Low, --High)
	{
		Swap(Text[Low], Text[High]);
	}
}

int32 FString::ParseIntoArray(TArray<FString>& OutArray, const TCHAR* pchDelim, bool InCullEmpty) const
{
	check(pchDelim);
	const TCHAR* Delims[] = { pchDelim };
	return ParseIntoArray(OutArray, Delims, 1, InCullEmpty);
}

// Scans once from left to right and cuts at each delimiter, compared case-sensitively. "a,,b"
// gives "a", "" and "b", or just "a" and "b" when empty parts are culled. Empty text gives no
// parts even without culling. OutArray loses its former contents.
int32 FString::ParseIntoArray(TArray<FString>& OutArray, const TCHAR* const* DelimArray, int32 NumDelims, bool InCullEmpty) const
{
	OutArray.Reset();
	if (IsEmpty())
	{
		return 0;
	}
	const TCHAR* Text = **this;
	const int32 Length = Len();
	int32 PartStart = 0;
	int32 Position = 0;
	auto AddPart = [&](int32 End)
	{
		if (!InCullEmpty || End > PartStart)
		{
			OutArray.Add(FString(End - PartStart, Text + PartStart));
		}
	};
	while (Position < Length)
	{
		int32 MatchedLength = 0;
		// The first delimiter that fits wins, not the longest, so a delimiter must precede any
		// other that is a prefix of it. Null and empty entries are skipped; an empty one would
		// match without moving Position.
		for (int32 DelimIndex = 0; DelimIndex < NumDelims; ++DelimIndex)
		{
			const int32 DelimLength = SafeLength(DelimArray[DelimIndex]);
			if (DelimLength > 0 && Position + DelimLength <= Length && UnitsEqual(Text + Position, DelimArray[DelimIndex], DelimLength, ESearchCase::CaseSensitive))
			{
				MatchedLength = DelimLength;
				break;
			}
		}
		if (MatchedLength > 0)
		{
			AddPart(Position);
			Position += MatchedLength;
			PartStart = Position;
		}
		else
		{
			++Position;
		}
	}
	// The text behind the last delimiter is a part too; for "a," it is empty and is kept only
	// without culling.
	AddPart(Length);
	return OutArray.Num();
}

int32 FString::ParseIntoArrayWS(TArray<FString>& OutArray, const TCHAR* pchExtraDelim, bool InCullEmpty) const
{
	const TCHAR* Delims[] = { TEXT(" "), TEXT("\t"), TEXT("\r"), TEXT("\n"), pchExtraDelim };
	const bool bExtra = pchExtraDelim && *pchExtraDelim;
	// The extra delimiter sits last so that a count of 4 simply leaves it out when it is null or
	// empty.
	return ParseIntoArray(OutArray, Delims, bExtra ? 5 : 4, InCullEmpty);
}

int32 FString::ParseIntoArrayLines(TArray<FString>& OutArray, bool InCullEmpty) const
{
	// "\r\n" first, so a Windows line end is one break rather than two.
	const TCHAR* Delims[] = { TEXT("\r\n"), TEXT("\r"), TEXT("\n") };
	return ParseIntoArray(OutArray, Delims, 3, InCullEmpty);
}

FString FString::Chr(TCHAR Ch)
{
	return FString(1, &Ch);
}

FString FString::ChrN(int32 NumCharacters, TCHAR Char)
{
	FString Result;
	if (NumCharacters > 0)
	{
		Result.SetLengthUninitialized(NumCharacters);
		TCHAR* Text = Result.Data.GetData();
		for (int32 Index = 0; Index < NumCharacters; ++Index)
		{
			Text[Index] = Char;
		}
	}
	return Result;
}

FString FString::FromInt(int32 Num)
{
	return FString::Printf(TEXT("%d"), Num);
}

FString FString::SanitizeFloat(double InFloat, const int32 InMinFractionalDigits)
{
	FString Result = FString::Printf(TEXT("%f"), InFloat);
	int32 Dot = INDEX_NONE;
	// Infinity and NaN print without a decimal point and are returned as they are.
	if (!Result.FindChar(TEXT('.'), Dot))
	{
		return Result;
	}
	// Keep at least the asked-for decimals; drop the separator when none are wanted and none are left.
	const int32 MinKept = Dot + (InMinFractionalDigits > 0 ? InMinFractionalDigits + 1 : 0);
	int32 End = Result.Len();
	// Trimming stops at the separator at the latest, so zeros of the whole part survive. With one
	// digit asked for, "2.000000" stops at MinKept 3 and gives "2.0"; with none it stops behind
	// the dot, which is then dropped, giving "2".
	while (End > MinKept && Result[End - 1] == TEXT('0'))
	{
		--End;
	}
	if (End == Dot + 1)
	{
		End = Dot;
	}
	Result.LeftInline(End);
	if (InMinFractionalDigits > 0)
	{
		// "%f" prints six decimals, so zeros are added here only when more than six are asked for:
		// 1.5 with 8 gets two more.
		int32 Present = Result.Len() - Dot - 1;
		for (; Present < InMinFractionalDigits; ++Present)
		{
			Result.AppendChar(TEXT('0'));
		}
	}
	return Result;
}

FString BytesToHex(const uint8* In, int32 Count)
{
	static const TCHAR Digits[] = TEXT("0123456789ABCDEF");
	FString Result;
	Result.Reserve(Count * 2);
	for (int32 Index = 0; Index < Count; ++Index)
	{
		// Upper four bits first, so 0x3F becomes "3F" and each byte takes exactly two characters.
		Result.AppendChar(Digits[In[Index] >> 4]);
		Result.AppendChar(Digits[In[Index] & 0xF]);
	}
	return Result;
}

// The "%d" and "%u" formats make the 8-bit types print as numbers, not as characters.
FString LexToString(int8 Value) { return FString::Printf(TEXT("%d"), Value); }
FString LexToString(uint8 Value) { return FString::Printf(TEXT("%u"), Value); }
FString LexToString(int16 Value) { return FString::Printf(TEXT("%d"), Value); }
FString LexToString(uint16 Value) { return FString::Printf(TEXT("%u"), Value); }
FString LexToString(int32 Value) { return FString::Printf(TEXT("%d"), Value); }
FString LexToString(uint32 Value) { return FString::Printf(TEXT("%u"), Value); }
FString LexToString(long Value) { return FString::Printf(TEXT("%lld"), Value); }
FString LexToString(unsigned long Value) { return FString::Printf(TEXT("%llu"), Value); }
FString LexToString(long long Value) { return FString::Printf(TEXT("%lld"), Value); }
FString LexToString(unsigned long long Value) { return FString::Printf(TEXT("%llu"), Value); }
FString LexToString(float Value) { return FString::Printf(TEXT("%f"), Value); }
FString LexToString(double Value) { return FString::Printf(TEXT("%f"), Value); }
// Plain LexToString keeps the six decimals of "%f"; this form drops trailing zeros through
// SanitizeFloat.
FString LexToSanitizedString(float Value) { return FString::SanitizeFloat(Value); }
FString LexToSanitizedString(double Value) { return FString::SanitizeFloat(Value); }
FString LexToString(bool Value) { return Value ? FString(TEXT("true")) : FString(TEXT("false")); }
FString LexToString(const TCHAR* Value) { return FString(Value); }

// The narrow types are parsed as int and then cast, which keeps the low bits: "300" read into a
// uint8 gives 44.
void LexFromString(int8& OutValue, const TCHAR* Buffer) { OutValue = int8(FCString::Atoi(Buffer)); }
void LexFromString(uint8& OutValue, const TCHAR* Buffer) { OutValue = uint8(FCString::Atoi(Buffer)); }
void LexFromString(int16& OutValue, const TCHAR* Buffer) { OutValue = int16(FCString::Atoi(Buffer)); }
void LexFromString(uint16& OutValue, const TCHAR* Buffer) { OutValue = uint16(FCString::Atoi(Buffer)); }
void LexFromString(int32& OutValue, const TCHAR* Buffer) { OutValue = FCString::Atoi(Buffer); }
// Parsed in 64 bits because the upper half of the uint32 range, such as 4000000000, does not fit
// in an int32.
void LexFromString(uint32& OutValue, const TCHAR* Buffer) { OutValue = uint32(FCString::Atoi64(Buffer)); }
void LexFromString(int64& OutValue, const TCHAR* Buffer) { OutValue = FCString::Atoi64(Buffer); }
void LexFromString(uint64& OutValue, const TCHAR* Buffer) { OutValue = FCString::Strtoui64(Buffer, nullptr, 10); }
void LexFromString(float& OutValue, const TCHAR* Buffer) { OutValue = FCString::Atof(Buffer); }
void LexFromString(double& OutValue, const TCHAR* Buffer) { OutValue = FCString::Atod(Buffer); }
void LexFromString(bool& OutValue, const TCHAR* Buffer) { OutValue = FCString::ToBool(Buffer); }
void LexFromString(FString& OutValue, const TCHAR* Buffer) { OutValue = Buffer; }
