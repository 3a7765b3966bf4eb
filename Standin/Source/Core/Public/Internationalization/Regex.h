#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

#include <memory>

class FRegexPatternImplementation;
class FRegexMatcherImplementation;

/**
 * A compiled regular expression: case-sensitive, Unicode-aware (\s is Unicode white space, classes know non-ASCII
 * letters). A pattern that does not compile never matches. Copies share the compiled form; a pattern may be used by
 * matchers on several threads at once.
 */
class CORE_API FRegexPattern
{
public:
	explicit FRegexPattern(const FString& SourceString);

	FRegexPattern(const FRegexPattern& Other) = default;
	FRegexPattern& operator=(const FRegexPattern& Other) = default;
	FRegexPattern(FRegexPattern&& Other) = default;
	FRegexPattern& operator=(FRegexPattern&& Other) = default;
	~FRegexPattern();

private:
	friend class FRegexMatcher;

	std::shared_ptr<const FRegexPatternImplementation> Implementation;
};

/**
 * Finds the matches of a pattern in one text, left to right. Every index counts UTF-16 code units of the input
 * (a character outside the Basic Multilingual Plane counts 2); endings are exclusive. One matcher per thread.
 */
class CORE_API FRegexMatcher
{
public:
	/** Matches Pattern against a copy of Input. */
	FRegexMatcher(const FRegexPattern& Pattern, const FString& Input);

	FRegexMatcher(const FRegexMatcher& Other) = delete;
	FRegexMatcher& operator=(const FRegexMatcher& Other) = delete;
	~FRegexMatcher();

	/** Moves to the next match after the previous one (an empty match moves on by one character); false when none. */
	bool FindNext();

	/** Start of the current match, or INDEX_NONE when there is none. */
	int32 GetMatchBeginning();

	/** End (exclusive) of the current match, or INDEX_NONE when there is none. */
	int32 GetMatchEnding();

	/** Start of capture group Index (0 is the whole match); INDEX_NONE for a group that took no part or does not exist. */
	int32 GetCaptureGroupBeginning(const int32 Index);

	/** End (exclusive) of capture group Index; INDEX_NONE as for the beginning. */
	int32 GetCaptureGroupEnding(const int32 Index);

	/** The text of capture group Index; empty when the group took no part or does not exist. */
	FString GetCaptureGroup(const int32 Index);

	/** The search region's end (the input's length unless set). */
	int32 GetEndLimit();

	/** Restricts matching to [BeginIndex, EndIndex) and restarts the search at BeginIndex. Out-of-range limits are clamped. */
	void SetLimits(const int32 BeginIndex, const int32 EndIndex);

private:
	std::unique_ptr<FRegexMatcherImplementation> Implementation;
};
