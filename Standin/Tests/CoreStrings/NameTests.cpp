#include "CoreMinimal.h"
#include "UObject/NameTypes.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	std::string NameUtf8(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}
}

// A trailing "_<digits>" becomes the name's number as in the engine: no leading zero, below MAX_int32, some text
// before it. The spelling comes back whole; the plain part is what name tables store.
TEST(CoreNames, TrailingNumbersSplitAsInTheEngine)
{
	struct FCase
	{
		const TCHAR* Text;
		const char* Plain;
		int32 Number;
	};
	const FCase Cases[] = {
		{TEXT("Rock_1"), "Rock", NAME_EXTERNAL_TO_INTERNAL(1)},
		{TEXT("Rock_0"), "Rock", NAME_EXTERNAL_TO_INTERNAL(0)},
		{TEXT("/Game/Props/Rock_12"), "/Game/Props/Rock", NAME_EXTERNAL_TO_INTERNAL(12)},
		{TEXT("Rock_2147483646"), "Rock", NAME_EXTERNAL_TO_INTERNAL(2147483646)},
		{TEXT("Rock_2147483647"), "Rock_2147483647", NAME_NO_NUMBER_INTERNAL},
		{TEXT("Rock_99999999999"), "Rock_99999999999", NAME_NO_NUMBER_INTERNAL},
		{TEXT("Rock_01"), "Rock_01", NAME_NO_NUMBER_INTERNAL},
		{TEXT("Rock1"), "Rock1", NAME_NO_NUMBER_INTERNAL},
		{TEXT("Rock_"), "Rock_", NAME_NO_NUMBER_INTERNAL},
		{TEXT("_5"), "_5", NAME_NO_NUMBER_INTERNAL},
		{TEXT("Rock_1_2"), "Rock_1", NAME_EXTERNAL_TO_INTERNAL(2)},
	};
	for (const FCase& Case : Cases)
	{
		const FName Name(Case.Text);
		EXPECT_EQ(NameUtf8(Name.GetPlainNameString()), Case.Plain) << NameUtf8(Case.Text);
		EXPECT_EQ(Name.GetNumber(), Case.Number) << NameUtf8(Case.Text);
		EXPECT_EQ(NameUtf8(Name.ToString()), NameUtf8(Case.Text));
		EXPECT_TRUE(Name == Case.Text) << NameUtf8(Case.Text);
	}
}

// The number takes part in equality; case still does not.
TEST(CoreNames, NumbersTellNamesApart)
{
	EXPECT_EQ(FName(TEXT("ROCK_1")), FName(TEXT("rock_1")));
	EXPECT_NE(FName(TEXT("Rock_1")), FName(TEXT("Rock_2")));
	EXPECT_NE(FName(TEXT("Rock_1")), FName(TEXT("Rock")));
	EXPECT_NE(GetTypeHash(FName(TEXT("Rock_1"))), GetTypeHash(FName(TEXT("Rock_2"))));
	EXPECT_FALSE(FName(TEXT("Rock_1")) == TEXT("Rock"));
	EXPECT_FALSE(FName(TEXT("None_1")).IsNone());
	EXPECT_TRUE(FName(TEXT("none")).IsNone());
	EXPECT_EQ(FName(TEXT("Rock"), NAME_EXTERNAL_TO_INTERNAL(1)), FName(TEXT("Rock_1")));
	EXPECT_LT(FName(TEXT("Rock_1")).Compare(FName(TEXT("Rock_2"))), 0);
}
