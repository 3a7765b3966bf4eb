#include "Internationalization/Regex.h"

#include "Containers/StringConv.h"
#include "HAL/PlatformTime.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
	struct FExpectedMatch
	{
		int32 Beginning;
		int32 Ending;
		// Capture group 1: its text, or null when the group takes no part in the match.
		const TCHAR* Group1;
	};

	struct FRegexCase
	{
		const TCHAR* Pattern;
		const TCHAR* Input;
		std::vector<FExpectedMatch> Matches;
	};
}

// Indices count UTF-16 code units: "𠀀" (U+20000) counts 2, every other Chinese character here counts 1.
TEST(Regex, FindsEveryMatchWithCodeUnitIndices)
{
	const FRegexCase Cases[] = {
		{TEXT("「(.+?)」"), TEXT("𠀀下载「模型」完成「贴图」"), {{4, 8, TEXT("模型")}, {10, 14, TEXT("贴图")}}},
		{TEXT("(\\d+)"), TEXT("第12章𠀀第345节"), {{1, 3, TEXT("12")}, {7, 10, TEXT("345")}}},
		// \s is Unicode white space: the ideographic space U+3000 counts.
		{TEXT("\\s+(\\S)"), TEXT("甲\u3000乙 丙"), {{1, 3, TEXT("乙")}, {3, 5, TEXT("丙")}}},
		// \w knows Chinese letters.
		{TEXT("([\\w.+-]+)@[\\w-]+\\.[\\w.]+"), TEXT("联系：张三@例子.中国 或 a.b@x.io"), {{3, 11, TEXT("张三")}, {14, 22, TEXT("a.b")}}},
		{TEXT("(?:Bearer|令牌)\\s+([A-Za-z0-9._~+/-]+=*)"), TEXT("头：Bearer ab.C-d= 令牌 xyz"), {{2, 16, TEXT("ab.C-d=")}, {17, 23, TEXT("xyz")}}},
		{TEXT("/d/([0-9a-f]{16,})"), TEXT("链接 /d/0123456789abcdef0 与 /d/abc"), {{3, 23, TEXT("0123456789abcdef0")}}},
		// Case-sensitive.
		{TEXT("bearer"), TEXT("Bearer 𠀀"), {}},
		// A group that takes no part reports no position and no text.
		{TEXT("(甲)|(乙)"), TEXT("乙甲"), {{0, 1, nullptr}, {1, 2, TEXT("甲")}}},
		// Empty matches move on by one whole character, never into the middle of a surrogate pair.
		{TEXT("(x*)"), TEXT("𠀀x"), {{0, 0, TEXT("")}, {2, 3, TEXT("x")}, {3, 3, TEXT("")}}},
	};

	for (const FRegexCase& Case : Cases)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Case.Pattern));
		const FRegexPattern Pattern{FString(Case.Pattern)};
		FRegexMatcher Matcher(Pattern, Case.Input);
		for (const FExpectedMatch& Expected : Case.Matches)
		{
			ASSERT_TRUE(Matcher.FindNext());
			EXPECT_EQ(Matcher.GetMatchBeginning(), Expected.Beginning);
			EXPECT_EQ(Matcher.GetMatchEnding(), Expected.Ending);
			EXPECT_EQ(Matcher.GetCaptureGroupBeginning(0), Expected.Beginning);
			if (Expected.Group1 == nullptr)
			{
				EXPECT_EQ(Matcher.GetCaptureGroupBeginning(1), INDEX_NONE);
				EXPECT_EQ(Matcher.GetCaptureGroupEnding(1), INDEX_NONE);
				EXPECT_TRUE(Matcher.GetCaptureGroup(1).IsEmpty());
			}
			else
			{
				const FString Group = Matcher.GetCaptureGroup(1);
				EXPECT_TRUE(Group.Equals(Expected.Group1, ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Group);
				EXPECT_EQ(Matcher.GetCaptureGroupEnding(1) - Matcher.GetCaptureGroupBeginning(1), Group.Len());
			}
		}
		EXPECT_FALSE(Matcher.FindNext());
		EXPECT_EQ(Matcher.GetMatchBeginning(), INDEX_NONE);
	}
}

TEST(Regex, InvalidPatternNeverMatches)
{
	for (const TCHAR* Invalid : {TEXT("([未闭合"), TEXT("a{2,1}"), TEXT("*")})
	{
		const FRegexPattern Pattern{FString(Invalid)};
		FRegexMatcher Matcher(Pattern, TEXT("[未闭合 aa *"));
		EXPECT_FALSE(Matcher.FindNext()) << TCHAR_TO_UTF8(Invalid);
		EXPECT_EQ(Matcher.GetMatchBeginning(), INDEX_NONE);
		EXPECT_EQ(Matcher.GetMatchEnding(), INDEX_NONE);
		EXPECT_TRUE(Matcher.GetCaptureGroup(0).IsEmpty());
	}
}

TEST(Regex, LimitsRestrictTheSearchAndGroupsOutOfRangeAreNone)
{
	const FRegexPattern Pattern{FString(TEXT("(模)型"))};
	FRegexMatcher Matcher(Pattern, TEXT("模型一模型二模型"));
	EXPECT_EQ(Matcher.GetEndLimit(), 8);
	Matcher.SetLimits(1, 7);
	ASSERT_TRUE(Matcher.FindNext());
	EXPECT_EQ(Matcher.GetMatchBeginning(), 3);
	EXPECT_EQ(Matcher.GetCaptureGroupBeginning(2), INDEX_NONE);
	EXPECT_EQ(Matcher.GetCaptureGroupBeginning(-1), INDEX_NONE);
	// The third "模型" ends outside the region.
	EXPECT_FALSE(Matcher.FindNext());

	Matcher.SetLimits(0, 8);
	std::vector<int32> Beginnings;
	while (Matcher.FindNext())
	{
		Beginnings.push_back(Matcher.GetMatchBeginning());
	}
	EXPECT_EQ(Beginnings, (std::vector<int32>{0, 3, 6}));
}

// A long text with many matches: the search carries on from the last match, so the time grows with the text, not
// with its square (before, 100 000 matches in 1.1 MB took tens of seconds; now they take milliseconds).
TEST(Regex, FindingEveryMatchOfALongTextTakesTimeInItsLength)
{
	const int32 Count = 100000;
	FString Text;
	Text.Reserve(Count * 11);
	for (int32 Index = 0; Index < Count; ++Index)
	{
		Text += TEXT("password=a ");
	}
	const FRegexPattern Pattern{FString(TEXT("(?i)(?<![A-Za-z0-9])password\\s*[:=]"))};
	const double Start = FPlatformTime::Seconds();
	FRegexMatcher Matcher(Pattern, Text);
	int32 Found = 0;
	while (Matcher.FindNext())
	{
		++Found;
	}
	EXPECT_EQ(Found, Count);
	EXPECT_LT(FPlatformTime::Seconds() - Start, 5.0);
}

// Text with an unpaired surrogate, or a region that starts or ends inside a pair, is still searched: around the lone
// half, whole characters only.
TEST(Regex, LoneSurrogatesAndRegionsInsideAPairAreSearchedAround)
{
	const FRegexPattern Pattern{FString(TEXT("[^ ]+"))};
	FString Lone = TEXT("ab ");
	Lone.AppendChar(static_cast<TCHAR>(0xD800));
	Lone += TEXT("cd 𠀀e");
	FRegexMatcher Matcher(Pattern, Lone);
	std::vector<std::pair<int32, int32>> Found;
	while (Matcher.FindNext())
	{
		Found.emplace_back(Matcher.GetMatchBeginning(), Matcher.GetMatchEnding());
	}
	EXPECT_EQ(Found, (std::vector<std::pair<int32, int32>>{{0, 2}, {4, 6}, {7, 10}}));

	// "𠀀" is the code units 1 and 2; a region that cuts it finds only what lies outside the pair.
	FRegexMatcher Cut(Pattern, TEXT("a𠀀b"));
	Cut.SetLimits(0, 2);
	ASSERT_TRUE(Cut.FindNext());
	EXPECT_EQ(Cut.GetMatchBeginning(), 0);
	EXPECT_EQ(Cut.GetMatchEnding(), 1);
	EXPECT_FALSE(Cut.FindNext());
	Cut.SetLimits(2, 4);
	ASSERT_TRUE(Cut.FindNext());
	EXPECT_EQ(Cut.GetMatchBeginning(), 3);
	EXPECT_EQ(Cut.GetMatchEnding(), 4);
}
