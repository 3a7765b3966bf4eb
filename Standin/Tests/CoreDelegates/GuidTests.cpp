/*
 * Pins the text forms, parsing, generation, ordering and hashing of FGuid against fixed values.
 * One sample value and a table of format, number and text drive the round trip: ToString writes
 * the form, ParseExact reads it back, and Parse has to recognise it unaided. Where Parse should
 * fail, its result starts at a preset value, which shows that a failed call leaves it untouched.
 */
#include "Misc/Guid.h"

#include "Containers/StringConv.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace
{
	const FGuid SampleGuid(0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210);

	// FormatNumber repeats the enum's value by hand, so renumbering EGuidFormats fails the test
	// even where the text still matches.
	struct FGuidTextCase
	{
		EGuidFormats Format;
		int32 FormatNumber;
		const TCHAR* Text;
	};

	// Row 0 has to stay the Digits form, because it is also compared with what ToString() gives
	// without an argument. In the Short row the first word is laid out as bytes 67 45 23 01, and
	// 67 45 23 encodes to Z0Uj.
	const FGuidTextCase GuidTextCases[] = {
		{EGuidFormats::Digits, 0, TEXT("0123456789ABCDEFFEDCBA9876543210")},
		{EGuidFormats::DigitsWithHyphens, 1, TEXT("01234567-89AB-CDEF-FEDC-BA9876543210")},
		{EGuidFormats::DigitsWithHyphensInBraces, 2, TEXT("{01234567-89AB-CDEF-FEDC-BA9876543210}")},
		{EGuidFormats::DigitsWithHyphensInParentheses, 3, TEXT("(01234567-89AB-CDEF-FEDC-BA9876543210)")},
		{EGuidFormats::HexValuesInBraces, 4, TEXT("{0x01234567,0x89AB,0xCDEF,{0xFE,0xDC,0xBA,0x98,0x76,0x54,0x32,0x10}}")},
		{EGuidFormats::UniqueObjectGuid, 5, TEXT("01234567-89ABCDEF-FEDCBA98-76543210")},
		// Base64 of the words' little-endian bytes, "+" and "/" replaced, no padding.
		{EGuidFormats::Short, 6, TEXT("Z0UjAe_Nq4mYutz-EDJUdg")},
		{EGuidFormats::Base36Encoded, 7, TEXT("02FAPL4N1AZS9FHGHWZ46ARYO")},
	};
}

TEST(Guid, EveryFormatWritesItsTextAndReadsItBack)
{
	for (const FGuidTextCase& Case : GuidTextCases)
	{
		SCOPED_TRACE(Case.FormatNumber);
		EXPECT_EQ(int32(Case.Format), Case.FormatNumber);
		const FString Text = SampleGuid.ToString(Case.Format);
		EXPECT_TRUE(Text.Equals(Case.Text, ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Text);

		FGuid Exact;
		EXPECT_TRUE(FGuid::ParseExact(Text, Case.Format, Exact));
		EXPECT_EQ(Exact, SampleGuid);

		// Parse knows the hexadecimal forms by length, in either case, but neither the short nor the base-36 form.
		const bool bParseKnowsIt = Case.Format != EGuidFormats::Short && Case.Format != EGuidFormats::Base36Encoded;
		FGuid Parsed(1, 2, 3, 4);
		EXPECT_EQ(FGuid::Parse(Text, Parsed), bParseKnowsIt);
		EXPECT_EQ(Parsed, bParseKnowsIt ? SampleGuid : FGuid(1, 2, 3, 4));
		if (bParseKnowsIt)
		{
			FGuid Lower;
			EXPECT_TRUE(FGuid::Parse(Text.ToLower(), Lower));
			EXPECT_EQ(Lower, SampleGuid);
		}
	}
	EXPECT_TRUE(SampleGuid.ToString().Equals(GuidTextCases[0].Text, ESearchCase::CaseSensitive));
}

TEST(Guid, ParseRejectsMalformedText)
{
	// Several entries keep the length of a valid form, so length alone can't reject them: the
	// fifth has 36 characters like the hyphenated form, but its hyphens stand in other places.
	const TCHAR* const Rejected[] = {
		TEXT(""),
		TEXT("0123456789ABCDEFFEDCBA987654321"),
		TEXT("0123456789ABCDEFFEDCBA987654321G"),
		TEXT("01234567-89AB-CDEF-FEDC_BA9876543210"),
		TEXT("0123456789AB-CDEF-FEDC-BA98-76543210"),
		TEXT("{01234567-89AB-CDEF-FEDC-BA9876543210)"),
		TEXT("[01234567-89AB-CDEF-FEDC-BA9876543210]"),
		TEXT("{0x01234567,0x89AB,0xCDEF,{0xFE,0xDC,0xBA,0x98,0x76,0x54,0x32,0x1G}}"),
		TEXT("01234567-89ABCDEF-FEDCBA98:76543210"),
		TEXT(" 0123456789ABCDEFFEDCBA9876543210"),
		TEXT("Z0UjAe_Nq4mYutz-EDJUdg"),
	};
	for (const TCHAR* Text : Rejected)
	{
		FGuid Out(1, 2, 3, 4);
		EXPECT_FALSE(FGuid::Parse(Text, Out)) << TCHAR_TO_UTF8(Text);
		EXPECT_EQ(Out, FGuid(1, 2, 3, 4));
	}

	// ParseExact takes only the form it is told.
	FGuid Out;
	EXPECT_FALSE(FGuid::ParseExact(SampleGuid.ToString(EGuidFormats::DigitsWithHyphens), EGuidFormats::Digits, Out));
	EXPECT_FALSE(FGuid::ParseExact(TEXT("Z0UjAe+Nq4mYutz/EDJUdg"), EGuidFormats::Short, Out));
	// 25 base-36 digits can hold more than 128 bits (36^25 is about 2^129), so this text has the
	// right length and alphabet yet overflows a GUID.
	EXPECT_FALSE(FGuid::ParseExact(TEXT("ZZZZZZZZZZZZZZZZZZZZZZZZZ"), EGuidFormats::Base36Encoded, Out));
}

TEST(Guid, NewGuidsAreValidAndDistinct)
{
	std::set<std::tuple<uint32, uint32, uint32, uint32>> Seen;
	for (int32 Index = 0; Index < 1000; ++Index)
	{
		const FGuid Guid = FGuid::NewGuid();
		ASSERT_TRUE(Guid.IsValid());
		// emplace reports false for a value already in the set, so a repeat fails here.
		EXPECT_TRUE(Seen.emplace(Guid.A, Guid.B, Guid.C, Guid.D).second);
	}
}

TEST(Guid, ValidityOrderingAndWords)
{
	FGuid Guid = SampleGuid;
	EXPECT_TRUE(Guid.IsValid());
	EXPECT_EQ(Guid[2], 0xFEDCBA98u);
	Guid[3] = 7;
	EXPECT_EQ(Guid.D, 7u);
	Guid.Invalidate();
	EXPECT_FALSE(Guid.IsValid());
	EXPECT_EQ(Guid, FGuid());
	// One non-zero word is enough to be valid.
	EXPECT_TRUE(FGuid(0, 0, 0, 1).IsValid());

	// Word A decides first, then B, C and D.
	EXPECT_TRUE(FGuid(1, 9, 9, 9) < FGuid(2, 0, 0, 0));
	EXPECT_TRUE(FGuid(1, 1, 9, 9) < FGuid(1, 2, 0, 0));
	EXPECT_TRUE(FGuid(1, 1, 1, 9) < FGuid(1, 1, 2, 0));
	EXPECT_TRUE(FGuid(1, 1, 1, 1) < FGuid(1, 1, 1, 2));
	EXPECT_FALSE(FGuid(1, 1, 1, 1) < FGuid(1, 1, 1, 1));
	EXPECT_EQ(GetTypeHash(SampleGuid), GetTypeHash(FGuid(SampleGuid.A, SampleGuid.B, SampleGuid.C, SampleGuid.D)));
	// The same words in another order must hash differently here, so a hash that merely adds or
	// XORs the words fails.
	EXPECT_NE(GetTypeHash(FGuid(1, 2, 3, 4)), GetTypeHash(FGuid(4, 3, 2, 1)));
}
