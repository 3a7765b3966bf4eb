#include "Internationalization/Regex.h"

#include "Containers/Array.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <type_traits>

static_assert(sizeof(PCRE2_UCHAR16) == sizeof(TCHAR), "PCRE2's 16-bit library works on TCHAR text directly");

/** Owns the compiled pattern; null when the pattern did not compile. */
class FRegexPatternImplementation
{
public:
	explicit FRegexPatternImplementation(const FString& SourceString)
	{
		int ErrorCode = 0;
		PCRE2_SIZE ErrorOffset = 0;
		// UTF for surrogate pairs, UCP so \s, \w and classes follow Unicode as ICU does; invalid UTF-16 in the input
		// (an unpaired surrogate) is then matched around instead of failing the whole match.
		Code = pcre2_compile_16(
			reinterpret_cast<PCRE2_SPTR16>(*SourceString),
			PCRE2_SIZE(SourceString.Len()),
			PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF,
			&ErrorCode,
			&ErrorOffset,
			nullptr);
		// The same pattern for valid input, matched without PCRE2's check of the subject: with invalid-UTF matching
		// on, every match call checks the whole rest of the subject, so finding every match of a long text would take
		// time square in its length, where the engine's matcher carries on from the last match.
		if (Code != nullptr)
		{
			ValidCode = pcre2_compile_16(
				reinterpret_cast<PCRE2_SPTR16>(*SourceString),
				PCRE2_SIZE(SourceString.Len()),
				PCRE2_UTF | PCRE2_UCP,
				&ErrorCode,
				&ErrorOffset,
				nullptr);
		}
	}

	~FRegexPatternImplementation()
	{
		pcre2_code_free_16(ValidCode);
		pcre2_code_free_16(Code);
	}

	FRegexPatternImplementation(const FRegexPatternImplementation&) = delete;
	FRegexPatternImplementation& operator=(const FRegexPatternImplementation&) = delete;

	pcre2_code_16* Code = nullptr;

	/** Compiled for valid UTF-16 only; matched with the check off. */
	pcre2_code_16* ValidCode = nullptr;
};

/** The matching state of one matcher: its own copy of the input, the region, and the current match. */
class FRegexMatcherImplementation
{
public:
	FRegexMatcherImplementation(std::shared_ptr<const FRegexPatternImplementation> InPattern, const FString& InInput)
		: Pattern(std::move(InPattern))
		, Input(InInput)
		, BeginLimit(0)
		, EndLimit(InInput.Len())
		, SearchStart(0)
		, bHasMatch(false)
		, bExhausted(false)
	{
		if (Pattern->Code != nullptr)
		{
			MatchData = pcre2_match_data_create_from_pattern_16(Pattern->Code, nullptr);
		}
		bValidInput = true;
		for (int32 Index = 0; Index < Input.Len() && bValidInput; ++Index)
		{
			if (IsSurrogatePairAt(Index, Input.Len()))
			{
				++Index;
			}
			else
			{
				bValidInput = !IsSurrogate(Input[Index]);
			}
		}
	}

	~FRegexMatcherImplementation()
	{
		pcre2_match_data_free_16(MatchData);
	}

	FRegexMatcherImplementation(const FRegexMatcherImplementation&) = delete;
	FRegexMatcherImplementation& operator=(const FRegexMatcherImplementation&) = delete;

	bool FindNext()
	{
		bHasMatch = false;
		if (MatchData == nullptr || bExhausted || SearchStart > EndLimit)
		{
			bExhausted = true;
			return false;
		}
		// Valid text whose region neither starts nor ends inside a surrogate pair needs no check; the search itself
		// never stops inside a pair.
		const bool bSkipCheck = bValidInput && Pattern->ValidCode != nullptr && !IsInsidePair(BeginLimit) && !IsInsidePair(EndLimit);
		const int Result = pcre2_match_16(
			bSkipCheck ? Pattern->ValidCode : Pattern->Code,
			reinterpret_cast<PCRE2_SPTR16>(*Input),
			PCRE2_SIZE(EndLimit),
			PCRE2_SIZE(SearchStart),
			bSkipCheck ? PCRE2_NO_UTF_CHECK : 0,
			MatchData,
			nullptr);
		if (Result < 0)
		{
			// No match, or a matching error (such as a resource limit): either way there is nothing more to find.
			bExhausted = true;
			return false;
		}
		bHasMatch = true;
		const PCRE2_SIZE* Vector = pcre2_get_ovector_pointer_16(MatchData);
		const int32 Beginning = int32(Vector[0]);
		const int32 Ending = int32(Vector[1]);
		// The next search starts where this match ended; after an empty match, one character further so the
		// search always moves on (a surrogate pair counts as one character).
		SearchStart = Ending;
		if (Ending == Beginning)
		{
			SearchStart += IsSurrogatePairAt(Ending, EndLimit) ? 2 : 1;
		}
		return true;
	}

	int32 GetGroupBeginning(int32 Index) const
	{
		PCRE2_SIZE Beginning;
		PCRE2_SIZE Ending;
		return GetGroup(Index, Beginning, Ending) ? int32(Beginning) : INDEX_NONE;
	}

	int32 GetGroupEnding(int32 Index) const
	{
		PCRE2_SIZE Beginning;
		PCRE2_SIZE Ending;
		return GetGroup(Index, Beginning, Ending) ? int32(Ending) : INDEX_NONE;
	}

	FString GetGroupText(int32 Index) const
	{
		PCRE2_SIZE Beginning;
		PCRE2_SIZE Ending;
		if (!GetGroup(Index, Beginning, Ending))
		{
			return FString();
		}
		return Input.Mid(int32(Beginning), int32(Ending - Beginning));
	}

	void SetLimits(int32 BeginIndex, int32 EndIndex)
	{
		const int32 Length = Input.Len();
		BeginLimit = std::clamp(BeginIndex, 0, Length);
		EndLimit = std::clamp(EndIndex, BeginLimit, Length);
		SearchStart = BeginLimit;
		bHasMatch = false;
		bExhausted = false;
	}

	std::shared_ptr<const FRegexPatternImplementation> Pattern;
	FString Input;
	pcre2_match_data_16* MatchData = nullptr;
	int32 BeginLimit;
	int32 EndLimit;
	int32 SearchStart;
	bool bHasMatch;
	bool bExhausted;

	/** Whether the input holds no unpaired surrogate. */
	bool bValidInput = false;

private:
	bool GetGroup(int32 Index, PCRE2_SIZE& OutBeginning, PCRE2_SIZE& OutEnding) const
	{
		if (!bHasMatch || Index < 0 || uint32(Index) >= pcre2_get_ovector_count_16(MatchData))
		{
			return false;
		}
		const PCRE2_SIZE* Vector = pcre2_get_ovector_pointer_16(MatchData);
		OutBeginning = Vector[2 * Index];
		OutEnding = Vector[2 * Index + 1];
		// PCRE2 marks a group that took no part with PCRE2_UNSET in both slots.
		return OutBeginning != PCRE2_UNSET && OutEnding != PCRE2_UNSET;
	}

	bool IsSurrogatePairAt(int32 Index, int32 Limit) const
	{
		return Index + 1 < Limit
			&& Input[Index] >= 0xD800 && Input[Index] <= 0xDBFF
			&& Input[Index + 1] >= 0xDC00 && Input[Index + 1] <= 0xDFFF;
	}

	static bool IsSurrogate(TCHAR Char)
	{
		return Char >= 0xD800 && Char <= 0xDFFF;
	}

	/** Whether Index falls between the two halves of a surrogate pair of the input. */
	bool IsInsidePair(int32 Index) const
	{
		return Index > 0 && IsSurrogatePairAt(Index - 1, Input.Len());
	}
};

FRegexPattern::FRegexPattern(const FString& SourceString)
	: Implementation(std::make_shared<const FRegexPatternImplementation>(SourceString))
{
}

FRegexPattern::~FRegexPattern() = default;

FRegexMatcher::FRegexMatcher(const FRegexPattern& Pattern, const FString& Input)
	: Implementation(std::make_unique<FRegexMatcherImplementation>(Pattern.Implementation, Input))
{
}

FRegexMatcher::~FRegexMatcher() = default;

bool FRegexMatcher::FindNext()
{
	return Implementation->FindNext();
}

int32 FRegexMatcher::GetMatchBeginning()
{
	return Implementation->GetGroupBeginning(0);
}

int32 FRegexMatcher::GetMatchEnding()
{
	return Implementation->GetGroupEnding(0);
}

int32 FRegexMatcher::GetCaptureGroupBeginning(const int32 Index)
{
	return Implementation->GetGroupBeginning(Index);
}

int32 FRegexMatcher::GetCaptureGroupEnding(const int32 Index)
{
	return Implementation->GetGroupEnding(Index);
}

FString FRegexMatcher::GetCaptureGroup(const int32 Index)
{
	return Implementation->GetGroupText(Index);
}

int32 FRegexMatcher::GetEndLimit()
{
	return Implementation->EndLimit;
}

void FRegexMatcher::SetLimits(const int32 BeginIndex, const int32 EndIndex)
{
	Implementation->SetLimits(BeginIndex, EndIndex);
}
