#include "NetworkTestSupport.h"

#include "PlatformHttp.h"

#include <gtest/gtest.h>

TEST(UrlCodingTest, EncodeKeepsUnreservedAndEscapesEveryOtherUtf8Byte)
{
	struct FCase
	{
		const TCHAR* Text;
		const char* Encoded;
	};
	const FCase Cases[] = {
		{ TEXT(""), "" },
		{ TEXT("AZaz09-_.~"), "AZaz09-_.~" },
		{ TEXT("a b:c/d?e=f&g+h%"), "a%20b%3Ac%2Fd%3Fe%3Df%26g%2Bh%25" },
		{ TEXT("\u00e9"), "%C3%A9" },
		{ TEXT("\U0001F600"), "%F0%9F%98%80" },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(ToStd(FPlatformHttp::UrlEncode(Case.Text)), Case.Encoded);
		EXPECT_EQ(ToStd(FGenericPlatformHttp::UrlDecode(FPlatformHttp::UrlEncode(Case.Text))), ToStd(Case.Text));
	}
}

TEST(UrlCodingTest, DecodeTurnsEscapesIntoUtf8AndLeavesTheRest)
{
	struct FCase
	{
		const TCHAR* Encoded;
		const char* Decoded;
	};
	const FCase Cases[] = {
		{ TEXT("a%20b"), "a b" },
		{ TEXT("%c3%a9%C3%A9"), "\xC3\xA9\xC3\xA9" },
		{ TEXT("a+b"), "a+b" },
		{ TEXT("100%"), "100%" },
		{ TEXT("%zz%4"), "%zz%4" },
		{ TEXT("%FF"), "\xEF\xBF\xBD" },
		{ TEXT("\u4e2d%20\U0001F600"), "\xE4\xB8\xAD \xF0\x9F\x98\x80" },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(ToStd(FPlatformHttp::UrlDecode(Case.Encoded)), Case.Decoded) << ToStd(Case.Encoded);
	}
}
