/*
 * Checks FBase64 for raw bytes and for text passed through UTF-8. Good input is compared in both
 * directions against a table, and bad input must fail and leave the output array empty.
 */
#include "Misc/Base64.h"

#include "Containers/StringConv.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	TArray<uint8> BytesOf(const std::string& Text)
	{
		TArray<uint8> Bytes;
		for (const char Char : Text)
		{
			Bytes.Add(uint8(Char));
		}
		return Bytes;
	}
}

TEST(Base64, EncodesAndDecodesTheRfc4648Vectors)
{
	struct FCase
	{
		std::string Plain;
		const TCHAR* Encoded;
	};
	// The bytes FB FF BF split into the six-bit groups 62, 63, 62, 63, which gives +/+/.
	const FCase Cases[] = {
		{"", TEXT("")},
		{"f", TEXT("Zg==")},
		{"fo", TEXT("Zm8=")},
		{"foo", TEXT("Zm9v")},
		{"foob", TEXT("Zm9vYg==")},
		{"fooba", TEXT("Zm9vYmE=")},
		{"foobar", TEXT("Zm9vYmFy")},
		// The last two characters of the alphabet.
		{std::string("\xFB\xFF\xBF", 3), TEXT("+/+/")},
	};
	for (const FCase& Case : Cases)
	{
		const TArray<uint8> Plain = BytesOf(Case.Plain);
		EXPECT_TRUE(FBase64::Encode(Plain).Equals(Case.Encoded, ESearchCase::CaseSensitive)) << Case.Plain;
		EXPECT_TRUE(FBase64::Encode(Plain.GetData(), uint32(Plain.Num())).Equals(Case.Encoded, ESearchCase::CaseSensitive));

		// Old content shows whether Decode replaces the array or appends to it.
		TArray<uint8> Decoded = BytesOf("stale");
		EXPECT_TRUE(FBase64::Decode(Case.Encoded, Decoded)) << Case.Plain;
		EXPECT_EQ(Decoded, Plain);
	}
}

TEST(Base64, TextFormsUseUtf8)
{
	// "中" is E4 B8 AD in UTF-8.
	EXPECT_TRUE(FBase64::Encode(FString(TEXT("中"))).Equals(TEXT("5Lit"), ESearchCase::CaseSensitive));
	FString Decoded;
	// The eight characters hold the five bytes E4 B8 AD C3 A9, with one = for the missing sixth.
	EXPECT_TRUE(FBase64::Decode(TEXT("5Litw6k="), Decoded));
	EXPECT_TRUE(Decoded.Equals(TEXT("中é"), ESearchCase::CaseSensitive));
}

TEST(Base64, DecodeRejectsBadLengthCharactersAndPadding)
{
	// The table covers wrong lengths, characters outside the alphabet, among them - and _, and
	// misplaced padding.
	const TCHAR* const Rejected[] = {
		TEXT("Zg="),
		TEXT("Zm9vY"),
		TEXT("Zm9v!A=="),
		TEXT("Zm-v"),
		TEXT("Zm_v"),
		TEXT("Zm9 "),
		TEXT("Zg==Zg=="),
		TEXT("Z==="),
		TEXT("===="),
		TEXT("Zm=v"),
		TEXT("Zm9vYmFy中"),
	};
	for (const TCHAR* Text : Rejected)
	{
		TArray<uint8> Decoded = BytesOf("stale");
		EXPECT_FALSE(FBase64::Decode(Text, Decoded)) << TCHAR_TO_UTF8(Text);
		EXPECT_EQ(Decoded.Num(), 0);
	}
}
