/*
 * Checks FText formatting, number display, comparison and localisation identity, then the case and
 * None rules of FName. Formatting and number tests collect FText results in tables and read them
 * back through ToString, as numbers placed in a pattern are shown in the same grouped style as
 * FText::AsNumber. One test copies a single FText on several threads to show that the copies share
 * one string. Literal texts take their namespace from the LOCTEXT_NAMESPACE macro, which is
 * defined for the length of the tests and then removed.
 */
#include "CoreStringsTestUtils.h"
#include "Internationalization/Text.h"
#include "UObject/NameTypes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// LOCTEXT picks this up where it is used, so it must be defined before the first use; a test below
// expects this exact text as the namespace.
#define LOCTEXT_NAMESPACE "FKolvexModule"

TEST(Text, FormatOrderedArguments)
{
	struct FCase
	{
		FText Actual;
		const char* Expected;
	};
	const FText Pattern = FText::FromString(TEXT("Installing ({0}/{1})"));
	// Placeholders are chosen by index, so they may be out of order or repeated. Those that cannot
	// be filled, such as "{name}" or an unclosed "{0", stay in the text unchanged.
	const FCase Cases[] = {
		{ FText::Format(Pattern, 2, 5), "Installing (2/5)" },
		{ FText::Format(Pattern, FText::FromString(TEXT("a")), FText::AsNumber(1234)), "Installing (a/1,234)" },
		{ FText::Format(FText::FromString(TEXT("{1} then {0}, {0}")), FText::FromString(TEXT("x")), FText::FromString(TEXT("y"))), "y then x, x" },
		{ FText::Format(FText::FromString(TEXT("{0} of {2}")), 1), "1 of {2}" }, // no argument: stays as written
		{ FText::Format(FText::FromString(TEXT("`{0`} is {0}")), 7), "{0} is 7" }, // backtick escapes a brace
		{ FText::Format(FText::FromString(TEXT("{name} {0")), 7), "{name} {0" },
		{ FText::Format(FText::FromString(TEXT("{0}")), 1234567), "1,234,567" }, // numbers are grouped
		{ FText::Format(FText::FromString(TEXT("{0}")), -1500), "-1,500" },
		{ FText::Format(FText::FromString(TEXT("{0}")), 2.5), "2.5" },
		{ FText::Format(FText::FromString(TEXT("{0}")), uint64(1000)), "1,000" },
	};
	for (int32 Index = 0; Index < int32(UE_ARRAY_COUNT(Cases)); ++Index)
	{
		EXPECT_EQ(Utf8(Cases[Index].Actual.ToString()), Cases[Index].Expected) << "case " << Index;
	}

	// The array overload numbers its arguments by the order of the Add calls, so the text is {0}
	// and 42 is {1}.
	FFormatOrderedArguments Arguments;
	Arguments.Add(FText::FromString(TEXT("设置")));
	Arguments.Add(42);
	EXPECT_EQ(Utf8(FText::Format(FText::FromString(TEXT("{0}: {1}")), Arguments).ToString()), "设置: 42");
}

TEST(Text, AsNumberGroupsDigitsAndRounds)
{
	FNumberFormattingOptions OneDecimal;
	// Equal minimum and maximum force exactly one decimal: 3.0 keeps its zero, and 12.25, an exact
	// tie, goes to the even 12.2.
	OneDecimal.SetMinimumFractionalDigits(1).SetMaximumFractionalDigits(1);
	struct FCase
	{
		FText Actual;
		const char* Expected;
	};
	// Without options at most three decimals are shown, so 1234.5678 becomes 1,234.568 and 2.0
	// loses its fraction. -0.0001 rounds to zero and must lose its sign as well.
	const FCase Cases[] = {
		{ FText::AsNumber(0), "0" },
		{ FText::AsNumber(999), "999" },
		{ FText::AsNumber(1000), "1,000" },
		{ FText::AsNumber(-1234567), "-1,234,567" },
		{ FText::AsNumber(MAX_uint64), "18,446,744,073,709,551,615" },
		{ FText::AsNumber(1234.5678), "1,234.568" },
		{ FText::AsNumber(2.0), "2" },
		{ FText::AsNumber(-0.0001), "0" },
		{ FText::AsNumber(12.25, &OneDecimal), "12.2" },
		{ FText::AsNumber(3.0, &OneDecimal), "3.0" },
		{ FText::AsNumber(12345, &FNumberFormattingOptions::DefaultNoGrouping()), "12345" },
	};
	for (int32 Index = 0; Index < int32(UE_ARRAY_COUNT(Cases)); ++Index)
	{
		EXPECT_EQ(Utf8(Cases[Index].Actual.ToString()), Cases[Index].Expected) << "case " << Index;
	}
}

TEST(Text, EmptinessEqualityAndLiterals)
{
	EXPECT_TRUE(FText().IsEmpty());
	EXPECT_TRUE(FText::GetEmpty().IsEmpty());
	EXPECT_TRUE(FText::FromString(TEXT(" \t\u3000")).IsEmptyOrWhitespace());
	EXPECT_FALSE(FText::FromString(TEXT(" x ")).IsEmptyOrWhitespace());
	EXPECT_TRUE(FText::AsCultureInvariant(TEXT("Kolvex")).IsCultureInvariant());

	const FText Upper = FText::FromString(TEXT("Kolvex"));
	EXPECT_TRUE(Upper.EqualTo(FText::FromString(TEXT("Kolvex"))));
	// EqualTo is exact by default, unlike operator== on FString; ignoring case takes a separate
	// call.
	EXPECT_FALSE(Upper.EqualTo(FText::FromString(TEXT("kolvex"))));
	EXPECT_TRUE(Upper.EqualToCaseIgnored(FText::FromString(TEXT("kolvex"))));

	const FText Title = LOCTEXT("TabTitle", "Kolvex");
	EXPECT_EQ(Utf8(Title.ToString()), "Kolvex");
	EXPECT_EQ(Utf8(FTextInspector::GetNamespace(Title).GetValue()), "FKolvexModule");
	EXPECT_EQ(Utf8(FTextInspector::GetKey(Title).GetValue()), "TabTitle");
	const FText Other = NSLOCTEXT("OtherNamespace", "Key", "「设置」");
	EXPECT_EQ(Utf8(FTextInspector::GetNamespace(Other).GetValue()), "OtherNamespace");
	EXPECT_EQ(Utf8(Other.ToString()), "「设置」");
	// Text made from a plain string has no key, so IsSet has to be checked before GetValue unless
	// the text is known to be a literal.
	EXPECT_FALSE(FTextInspector::GetKey(Upper).IsSet());
	EXPECT_EQ(Utf8(FText::FromName(FName(TEXT("Tab"))).ToString()), "Tab");
}

TEST(Text, CopiesShareAnImmutablePayloadAcrossThreads)
{
	const FText Shared = FText::FromString(FString::ChrN(64, TEXT('k')));
	// Atomic because four threads may add to it. The workers only count, and the one expectation
	// runs on the main thread afterwards.
	std::atomic<int32> Mismatches { 0 };
	std::vector<std::thread> Threads;
	for (int32 ThreadIndex = 0; ThreadIndex < 4; ++ThreadIndex)
	{
		Threads.emplace_back([&Shared, &Mismatches]()
		{
			TArray<FText> Copies;
			for (int32 Round = 0; Round < 2000; ++Round)
			{
				// Copies are made here and destroyed when the worker ends, so the shared payload
				// gains and loses owners on several threads at once.
				Copies.Add(Shared);
				// ToString returns a reference, so equal addresses prove that the copy uses the
				// same string object and not just equal text.
				if (Copies.Last().ToString().Len() != 64 || &Copies.Last().ToString() != &Shared.ToString())
				{
					++Mismatches;
				}
			}
		});
	}
	for (std::thread& Thread : Threads)
	{
		// The workers hold references to Shared and Mismatches, so they must finish before the
		// count is read and those locals go away. Destroying a std::thread that is still joinable
		// would also end the process.
		Thread.join();
	}
	EXPECT_EQ(Mismatches.load(), 0);
}

TEST(Name, CaseInsensitiveButKeepsSpelling)
{
	const FName Tab(TEXT("KolvexTab"));
	const FName Lower(TEXT("kolvextab"));
	EXPECT_TRUE(Tab == Lower);
	// Equal names must hash alike to work as map keys, even though each one returns its own
	// spelling.
	EXPECT_EQ(GetTypeHash(Tab), GetTypeHash(Lower));
	EXPECT_EQ(Utf8(Tab.ToString()), "KolvexTab");
	EXPECT_EQ(Utf8(Lower.ToString()), "kolvextab");
	EXPECT_TRUE(Tab == TEXT("KOLVEXTAB"));
	EXPECT_FALSE(Tab == TEXT("Other"));
	EXPECT_TRUE(Tab != FName(TEXT("KolvexStyle")));

	// A default name, an empty one and "none" in any case tried here are the same None, which is
	// spelled "None" when read back.
	EXPECT_TRUE(FName().IsNone());
	EXPECT_TRUE(FName(TEXT("")).IsNone());
	EXPECT_TRUE(FName(TEXT("none")) == NAME_None);
	EXPECT_EQ(Utf8(FName().ToString()), "None");
	EXPECT_EQ(Utf8(FName(NAME_Stream).ToString()), "Stream");
	EXPECT_TRUE(FName(TEXT("stream")) == NAME_Stream);
	EXPECT_TRUE(FName(TEXT("Alpha")).LexicalLess(FName(TEXT("beta"))));
}

#undef LOCTEXT_NAMESPACE
