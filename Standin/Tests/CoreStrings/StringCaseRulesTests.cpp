/*
 * Pins down where FString treats letters of different case as the same and where it does not. The
 * tests move from the operators and their hash to sorting, then to the named comparison and search
 * methods, and end with TMap, TSet and TArray, whose lookups build on the operators and hash
 * tested first. Where a method takes an ESearchCase argument, the default is checked beside the
 * explicit choice, so a changed default shows up.
 */
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Containers/UnrealString.h"
#include "CoreStringsTestUtils.h"

#include <gtest/gtest.h>

// The engine's case rules: operators and hashing fold ASCII case, Equals/Compare are exact unless told, and the
// search family ignores case unless told. Plugin lookups (header maps, token tables) depend on every row.

TEST(StringCaseRules, OperatorsFoldAsciiOnly)
{
	struct FCase
	{
		const TCHAR* A;
		const TCHAR* B;
		bool bEqual;
	};
	// É and é differ by 0x20, just like ASCII letter pairs, and so do the two full-width letters.
	// A fold that flips that bit without checking for A-Z would wrongly make these rows equal.
	const FCase Cases[] = {
		{ TEXT("Content-Type"), TEXT("content-type"), true },
		{ TEXT("ABC"), TEXT("abc"), true },
		{ TEXT("abc"), TEXT("abcd"), false },
		{ TEXT(""), TEXT(""), true },
		{ TEXT("É"), TEXT("é"), false }, // only A-Z fold
		{ TEXT("Ａ"), TEXT("ａ"), false }, // full-width letters compare as they are
		{ TEXT("设置"), TEXT("设置"), true },
	};
	for (const FCase& Case : Cases)
	{
		const FString A(Case.A);
		const FString B(Case.B);
		EXPECT_EQ(A == B, Case.bEqual) << "A=" << Utf8(Case.A) << " B=" << Utf8(Case.B);
		EXPECT_EQ(A != B, !Case.bEqual);
		// The mixed forms take a raw TCHAR pointer on one side, and must agree with the comparison
		// of two FStrings.
		EXPECT_EQ(A == Case.B, Case.bEqual);
		EXPECT_EQ(Case.A == B, Case.bEqual);
		// Equal keys must share a hash or a map could miss them. Unequal strings may collide, so
		// nothing is asserted about their hashes.
		if (Case.bEqual)
		{
			EXPECT_EQ(GetTypeHash(A), GetTypeHash(B));
		}
	}
}

TEST(StringCaseRules, OrderingFoldsToLowerAndPrefixSortsFirst)
{
	// Folding to lower case puts "_" (0x5F) before letters, as the Windows C runtime does.
	EXPECT_TRUE(FString(TEXT("_x")) < FString(TEXT("A")));
	// By raw code units 'B' (0x42) would come before 'a' (0x61); folding reverses that.
	EXPECT_TRUE(FString(TEXT("apple")) < FString(TEXT("Banana")));
	EXPECT_TRUE(FString(TEXT("ab")) < FString(TEXT("ABC")));
	// The two are equal once folded, so neither is less than the other, while <= holds.
	EXPECT_FALSE(FString(TEXT("ABC")) < FString(TEXT("abc")));
	EXPECT_TRUE(FString(TEXT("abc")) <= FString(TEXT("ABC")));
	EXPECT_TRUE(FString(TEXT("b")) > TEXT("A"));

	TArray<FString> Names = { TEXT("beta"), TEXT("Alpha"), TEXT("_hidden"), TEXT("alp") };
	Names.Sort();
	// "_" (0x5F) sorts before 'a' (0x61), and "alp" is a folded prefix of "Alpha", so it comes
	// first of the two.
	EXPECT_EQ(Utf8(FString::Join(Names, TEXT(","))), "_hidden,alp,Alpha,beta");
}

TEST(StringCaseRules, EqualsAndCompareAreExactUnlessTold)
{
	const FString Value(TEXT("Token"));
	EXPECT_FALSE(Value.Equals(TEXT("token")));
	EXPECT_TRUE(Value.Equals(TEXT("token"), ESearchCase::IgnoreCase));
	EXPECT_TRUE(Value.Equals(TEXT("Token")));
	EXPECT_NE(Value.Compare(TEXT("token")), 0);
	EXPECT_LT(Value.Compare(TEXT("token")), 0); // 'T' < 't'
	EXPECT_EQ(Value.Compare(TEXT("TOKEN"), ESearchCase::IgnoreCase), 0);
	EXPECT_LT(FString(TEXT("ab")).Compare(TEXT("abc")), 0);
}

TEST(StringCaseRules, SearchFamilyIgnoresCaseByDefault)
{
	const FString Text(TEXT("Bearer ABC.def"));
	EXPECT_TRUE(Text.StartsWith(TEXT("bearer ")));
	EXPECT_FALSE(Text.StartsWith(TEXT("bearer "), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Text.EndsWith(TEXT(".DEF")));
	EXPECT_FALSE(Text.EndsWith(TEXT(".DEF"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Text.Contains(TEXT("abc")));
	EXPECT_FALSE(Text.Contains(TEXT("abc"), ESearchCase::CaseSensitive));
	// "Bearer " fills indices 0 to 6, so the match starts at 7.
	EXPECT_EQ(Text.Find(TEXT("abc")), 7);
	EXPECT_EQ(Text.Find(TEXT("abc"), ESearchCase::CaseSensitive), INDEX_NONE);
	// "*" takes in "ABC" and "?" the single "e"; the other characters match once case is ignored.
	EXPECT_TRUE(Text.MatchesWildcard(TEXT("BEARER *.D?F")));
	EXPECT_FALSE(Text.MatchesWildcard(TEXT("BEARER *.D?F"), ESearchCase::CaseSensitive));

	// The replacement is inserted as given, whatever case the match had.
	EXPECT_EQ(Utf8(FString(TEXT("aXa xa")).Replace(TEXT("xA"), TEXT("Yb"))), "aYb Yb");
	// The text holds "Xa" and "xa" but no exact "xA", so nothing is replaced.
	EXPECT_EQ(Utf8(FString(TEXT("aXa xa")).Replace(TEXT("xA"), TEXT("Yb"), ESearchCase::CaseSensitive)), "aXa xa");

	FString Left;
	FString Right;
	// The search from the start cuts at the "X" at index 1; the one from the end cuts at the "x"
	// at index 3. The separator itself goes to neither half.
	EXPECT_TRUE(FString(TEXT("aXbxc")).Split(TEXT("x"), &Left, &Right));
	EXPECT_EQ(Utf8(Left), "a");
	EXPECT_EQ(Utf8(Right), "bxc");
	EXPECT_TRUE(FString(TEXT("aXbxc")).Split(TEXT("x"), &Left, &Right, ESearchCase::IgnoreCase, ESearchDir::FromEnd));
	EXPECT_EQ(Utf8(Left), "aXb");
	EXPECT_EQ(Utf8(Right), "c");

	FString Name(TEXT("Archive.ZIP"));
	EXPECT_TRUE(Name.RemoveFromEnd(TEXT(".zip")));
	EXPECT_EQ(Utf8(Name), "Archive");
	// A refused removal must leave the string whole, because the next call still expects to find
	// "Arch" at the front.
	EXPECT_FALSE(Name.RemoveFromStart(TEXT("ARCH"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Name.RemoveFromStart(TEXT("ARCH")));
	EXPECT_EQ(Utf8(Name), "ive");
}

TEST(StringCaseRules, ContainerKeysIgnoreCase)
{
	TMap<FString, int32> Headers;
	Headers.Add(TEXT("Content-Type"), 1);
	// The second Add finds the first key and overwrites its value, so there is one entry and it
	// holds 2.
	Headers.Add(TEXT("CONTENT-TYPE"), 2);
	EXPECT_EQ(Headers.Num(), 1);
	// ASSERT ends the test on a null result, before the next line dereferences it.
	ASSERT_NE(Headers.Find(TEXT("content-type")), nullptr);
	EXPECT_EQ(*Headers.Find(TEXT("content-type")), 2);

	TSet<FString> Tokens;
	Tokens.Add(TEXT("abc"));
	EXPECT_TRUE(Tokens.Contains(TEXT("ABC")));
	Tokens.Add(TEXT("ABC"));
	EXPECT_EQ(Tokens.Num(), 1);

	TArray<FString> List = { TEXT("One"), TEXT("Two") };
	// TArray::Contains compares elements with operator==, so it takes on the same folding.
	EXPECT_TRUE(List.Contains(TEXT("two")));
}
