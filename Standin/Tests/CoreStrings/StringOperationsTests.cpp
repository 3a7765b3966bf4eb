/*
 * Exercises FString, FCString and FChar on slicing, length, construction, trimming, splitting,
 * path joining, number parsing, searching and editing. Most tests run a table of inputs through
 * one operation and compare the result as UTF-8, with the edge cases as rows beside the plain
 * ones. The sample strings are mostly const or temporary, so those checks do not affect one
 * another. The editing test is the exception: it changes one string step by step, and its steps
 * depend on their order.
 */
#include "Containers/UnrealString.h"
#include "CoreStringsTestUtils.h"
#include "Misc/CString.h"

#include <gtest/gtest.h>

TEST(StringOperations, PartsClampOutOfRangeCounts)
{
	const FString Text(TEXT("abcdef"));
	struct FCase
	{
		FString Actual;
		const char* Expected;
	};
	// Mid(-2, 4) describes the window from -2 up to but not including 2, of which only "ab" lies
	// in the text. Mid(1, MAX_int32) must limit the count to the five units left, because start
	// plus count would overflow int32.
	const FCase Cases[] = {
		{ Text.Left(3), "abc" }, { Text.Left(99), "abcdef" }, { Text.Left(-1), "" },
		{ Text.LeftChop(2), "abcd" }, { Text.LeftChop(99), "" }, { Text.LeftChop(-3), "abcdef" },
		{ Text.Right(2), "ef" }, { Text.Right(99), "abcdef" }, { Text.Right(-2), "" },
		{ Text.RightChop(4), "ef" }, { Text.RightChop(99), "" }, { Text.RightChop(-1), "abcdef" },
		{ Text.Mid(2), "cdef" }, { Text.Mid(2, 2), "cd" }, { Text.Mid(4, 99), "ef" }, { Text.Mid(99, 2), "" },
		{ Text.Mid(-2, 4), "ab" }, { Text.Mid(1, -1), "" }, { Text.Mid(1, MAX_int32), "bcdef" },
	};
	for (int32 Index = 0; Index < int32(UE_ARRAY_COUNT(Cases)); ++Index)
	{
		EXPECT_EQ(Utf8(Cases[Index].Actual), Cases[Index].Expected) << "case " << Index;
	}
}

TEST(StringOperations, LengthsCountUtf16Units)
{
	// U+1F600 lies outside the BMP: two code units, as on Windows.
	const FString Text(TEXT("a设😀"));
	// One unit each for "a" and "设" plus two for the emoji.
	EXPECT_EQ(Text.Len(), 4);
	EXPECT_EQ(Text.GetCharArray().Num(), 5); // with the terminator, engine style
	EXPECT_EQ(Text.GetCharArray().Last(), TCHAR(0));
	// An empty string stores no characters, not even a terminator, yet operator* must still give a
	// pointer to a zero character so that callers can read it as a C string.
	EXPECT_EQ(FString().GetCharArray().Num(), 0);
	EXPECT_NE(*FString(), nullptr);
	EXPECT_EQ(**FString(), TCHAR(0));
	EXPECT_EQ(FString::ChrN(200, TEXT('x')).Len(), 200);
	EXPECT_EQ(Utf8(FString::Chr(TEXT('Z'))), "Z");
	EXPECT_EQ(Utf8(FString::FromInt(-42)), "-42");
}

TEST(StringOperations, ConstructionFromOtherCharacterTypes)
{
	// ANSI text is Latin-1: each byte one character, never decoded as UTF-8.
	const FString FromAnsi("caf\xC3\xA9");
	// "caf" plus the bytes C3 and A9 taken singly makes five; decoding them as UTF-8 would make
	// four.
	EXPECT_EQ(FromAnsi.Len(), 5);
	EXPECT_EQ(FromAnsi[3], TCHAR(0xC3));

	// wchar_t is UTF-32 here; outside the BMP it becomes a surrogate pair.
	const FString FromWide(L"x\U0001F600\u00E9");
	// ASSERT guards the indexing below, which reads up to position 3. For the pair, 0x1F600 -
	// 0x10000 = 0xF600, whose top ten bits are 0x3D and low ten 0x200, giving 0xD83D and 0xDE00.
	ASSERT_EQ(FromWide.Len(), 4);
	EXPECT_EQ(FromWide[1], TCHAR(0xD83D));
	EXPECT_EQ(FromWide[2], TCHAR(0xDE00));
	EXPECT_EQ(FromWide[3], TCHAR(0xE9));

	const TCHAR WithZero[] = { TEXT('a'), 0, TEXT('b') };
	const FString Counted(3, WithZero);
	// With an explicit count the inner zero is kept as a character, so Len is 3 where a scan for
	// the terminator would give 1. TrimToNullTerminator then cuts at that zero.
	EXPECT_EQ(Counted.Len(), 3);
	FString Trimmed = Counted;
	Trimmed.TrimToNullTerminator();
	EXPECT_EQ(Utf8(Trimmed), "a");
	// The cast picks the TCHAR pointer constructor; a null pointer gives an empty string.
	EXPECT_EQ(FString(static_cast<const TCHAR*>(nullptr)).Len(), 0);
}

TEST(StringOperations, TrimCharRemovesAtMostOneAtEachEnd)
{
	struct FCase
	{
		const TCHAR* Input;
		TCHAR Trimmed;
		const char* Expected;
		bool bRemoved;
	};
	// In the "=" row the same character is both first and last; it must be removed once, without
	// the length going below zero.
	const FCase Cases[] = {
		{ TEXT("QUJD=="), TEXT('='), "QUJD=", true },
		{ TEXT("==x=="), TEXT('='), "=x=", true },
		{ TEXT("\"quoted\""), TEXT('"'), "quoted", true },
		{ TEXT("="), TEXT('='), "", true },
		{ TEXT("abc"), TEXT('='), "abc", false },
		{ TEXT(""), TEXT('='), "", false },
	};
	for (const FCase& Case : Cases)
	{
		// Starts as the opposite of the expected value, so a TrimChar that leaves the flag
		// unwritten fails in every row.
		bool bRemoved = !Case.bRemoved;
		EXPECT_EQ(Utf8(FString(Case.Input).TrimChar(Case.Trimmed, &bRemoved)), Case.Expected) << Utf8(Case.Input);
		EXPECT_EQ(bRemoved, Case.bRemoved) << Utf8(Case.Input);
	}
}

TEST(StringOperations, WhitespaceTrimUsesWideClassification)
{
	// U+3000 (ideographic space) counts as white space under the process's C.UTF-8 locale.
	const FString Text(TEXT("\u3000\t hello \r\n\u3000"));
	EXPECT_EQ(Utf8(Text.TrimStartAndEnd()), "hello");
	EXPECT_EQ(Utf8(Text.TrimStart()), "hello \r\n\u3000");
	EXPECT_EQ(Utf8(Text.TrimEnd()), "\u3000\t hello");
	EXPECT_TRUE(FChar::IsWhitespace(TEXT('\v')));
	EXPECT_FALSE(FChar::IsWhitespace(TEXT('x')));
	EXPECT_TRUE(FChar::IsAlpha(TEXT('设')));
	EXPECT_TRUE(FChar::IsAlnum(TEXT('é')));
	EXPECT_FALSE(FChar::IsAlnum(TCHAR(0xD83D))); // a surrogate half is never a letter
	EXPECT_FALSE(FChar::IsDigit(TEXT('٣'))); // IsDigit is 0-9 only
	// ToUpper leaves "é" alone although IsAlnum accepts it as a letter: classification is wide,
	// case mapping is not.
	EXPECT_EQ(FChar::ToUpper(TEXT('é')), TEXT('é'));
	EXPECT_EQ(FChar::ToUpper(TEXT('q')), TEXT('Q'));
}

TEST(StringOperations, ParseIntoArrayAndLines)
{
	TArray<FString> Parts;
	// "a,,b," splits into "a", "", "b" and "". Empty pieces are dropped by default, which leaves
	// two; passing false keeps all four. Parts is reused throughout, so each call must replace
	// what the last one left.
	EXPECT_EQ(FString(TEXT("a,,b,")).ParseIntoArray(Parts, TEXT(",")), 2);
	EXPECT_EQ(Utf8(FString::Join(Parts, TEXT("|"))), "a|b");
	EXPECT_EQ(FString(TEXT("a,,b,")).ParseIntoArray(Parts, TEXT(","), false), 4);
	EXPECT_EQ(Utf8(FString::Join(Parts, TEXT("|"))), "a||b|");
	// The delimiter is matched exactly.
	EXPECT_EQ(FString(TEXT("aXbxc")).ParseIntoArray(Parts, TEXT("x")), 2);
	EXPECT_EQ(Utf8(FString::Join(Parts, TEXT("|"))), "aXb|c");
	EXPECT_EQ(FString(TEXT("whole")).ParseIntoArray(Parts, TEXT(";")), 1);
	EXPECT_EQ(Utf8(Parts[0]), "whole");
	// An empty source gives no pieces at all, not one empty piece, even when empty pieces are
	// kept.
	EXPECT_EQ(FString().ParseIntoArray(Parts, TEXT(";"), false), 0);

	EXPECT_EQ(FString(TEXT("one\r\ntwo\n\nthree\rfour\r\n")).ParseIntoArrayLines(Parts), 4);
	EXPECT_EQ(Utf8(FString::Join(Parts, TEXT("|"))), "one|two|three|four");
	// "\r\n" must count as one break. Treated as two, the four characters between the words would
	// give five pieces instead of three.
	EXPECT_EQ(FString(TEXT("one\r\n\r\ntwo")).ParseIntoArrayLines(Parts, false), 3);
	EXPECT_EQ(Utf8(FString::Join(Parts, TEXT("|"))), "one||two");

	EXPECT_EQ(FString(TEXT(" a\tb  c\n")).ParseIntoArrayWS(Parts), 3);
	EXPECT_EQ(Utf8(FString::Join(Parts, TEXT("|"))), "a|b|c");
}

TEST(StringOperations, PathJoinAddsOneSeparatorWhenNeeded)
{
	struct FCase
	{
		const TCHAR* Left;
		const TCHAR* Right;
		const char* Expected;
	};
	// A backslash counts as a separator and is kept as written. An empty left side gets no
	// separator, so "b" does not turn into the rooted "/b", while an empty right side still leaves
	// "A/".
	const FCase Cases[] = {
		{ TEXT("A"), TEXT("b.txt"), "A/b.txt" },
		{ TEXT("A/"), TEXT("b.txt"), "A/b.txt" },
		{ TEXT("A\\"), TEXT("b.txt"), "A\\b.txt" },
		{ TEXT("A"), TEXT("/b"), "A/b" },
		{ TEXT(""), TEXT("b"), "b" },
		{ TEXT("A"), TEXT(""), "A/" },
		{ TEXT("A/"), TEXT(""), "A/" },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Utf8(FString(Case.Left) / Case.Right), Case.Expected) << Utf8(Case.Left) << " / " << Utf8(Case.Right);
		FString Joined(Case.Left);
		// The in-place form with an FString on the right must give the same result as operator/
		// with a raw pointer.
		Joined /= FString(Case.Right);
		EXPECT_EQ(Utf8(Joined), Case.Expected);
	}
	EXPECT_EQ(Utf8(FString(TEXT("Saved")) / TEXT("Logs") / TEXT("x.log")), "Saved/Logs/x.log");
}

TEST(StringOperations, IsNumericFollowsTheEngineRule)
{
	struct FCase
	{
		const TCHAR* Text;
		bool bNumeric;
	};
	// A sign is accepted only in first place and a dot only once; spaces, exponents and digits
	// outside 0-9 fail the text.
	const FCase Cases[] = {
		{ TEXT("4"), true }, { TEXT("26"), true }, { TEXT("-1.5"), true }, { TEXT("+7"), true },
		{ TEXT("-"), true }, { TEXT("."), true }, // a lone sign or dot passes, as the engine's rule gives
		{ TEXT(""), false }, { TEXT("8a"), false }, { TEXT(" 1"), false }, { TEXT("1e3"), false },
		{ TEXT("1.2.3"), false }, { TEXT("--1"), false }, { TEXT("٣"), false },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FString(Case.Text).IsNumeric(), Case.bNumeric) << Utf8(Case.Text);
	}
	EXPECT_TRUE(FCString::IsNumeric(TEXT(""))); // only FString refuses the empty text
}

TEST(StringOperations, AtoiReadsALeadingIntegerAndClamps)
{
	struct FCase
	{
		const TCHAR* Text;
		int64 Expected32;
		int64 Expected64;
	};
	// 2147483648 is one above MAX_int32, so Atoi stops at the limit while Atoi64 returns it whole.
	// The twenty-digit row is too large for both and clamps in both.
	const FCase Cases[] = {
		{ TEXT("26.2"), 26, 26 },
		{ TEXT("x"), 0, 0 },
		{ TEXT("  -17abc"), -17, -17 },
		{ TEXT("+5"), 5, 5 },
		{ TEXT(""), 0, 0 },
		{ TEXT("2147483648"), MAX_int32, 2147483648LL },
		{ TEXT("-2147483649"), MIN_int32, -2147483649LL },
		{ TEXT("99999999999999999999"), MAX_int32, MAX_int64 },
		{ TEXT("-9223372036854775808"), MIN_int32, MIN_int64 },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FCString::Atoi(Case.Text), Case.Expected32) << Utf8(Case.Text);
		EXPECT_EQ(FCString::Atoi64(Case.Text), Case.Expected64) << Utf8(Case.Text);
	}
	// The leading space is skipped, the exponent applies (1.25 times 100), and reading stops at
	// "x".
	EXPECT_DOUBLE_EQ(FCString::Atod(TEXT(" 1.25e2xyz")), 125.0);
	EXPECT_FLOAT_EQ(FCString::Atof(TEXT("-0.5")), -0.5f);
	TCHAR* End = nullptr;
	const TCHAR* Hex = TEXT("0x1Fg");
	// Base 16 accepts the "0x" prefix, and 1F is 31. End is left on the first character not used,
	// the "g" at offset 4.
	EXPECT_EQ(FCString::Strtoi(Hex, &End, 16), 31);
	EXPECT_EQ(End, Hex + 4);
	EXPECT_EQ(FCString::Strtoi(TEXT("99999999999"), nullptr, 10), MAX_int32);
}

TEST(StringOperations, CStringComparisonsAndSearch)
{
	EXPECT_EQ(FCString::Stricmp(TEXT("ABC"), TEXT("abc")), 0);
	// This depends on folding to lower case: "_" is 0x5F, below 'a' (0x61) but above 'A' (0x41).
	EXPECT_LT(FCString::Stricmp(TEXT("_"), TEXT("a")), 0);
	EXPECT_LT(FCString::Strcmp(TEXT("ABC"), TEXT("abc")), 0);
	// Six characters cover "hello " with its space; the texts first differ at the seventh, "w"
	// against "t".
	EXPECT_EQ(FCString::Strnicmp(TEXT("HeLLo world"), TEXT("hello there"), 6), 0);
	EXPECT_NE(FCString::Strncmp(TEXT("HeLLo"), TEXT("hello"), 5), 0);
	const TCHAR* Haystack = TEXT("one Two two");
	// The results point into Haystack itself: "Two" starts at offset 4 and "two" at 8, so the
	// exact search has to pass over the first.
	EXPECT_EQ(FCString::Strstr(Haystack, TEXT("two")), Haystack + 8);
	EXPECT_EQ(FCString::Stristr(Haystack, TEXT("two")), Haystack + 4);
	EXPECT_EQ(FCString::Strstr(Haystack, TEXT("three")), nullptr);
	EXPECT_EQ(FCString::Strlen(TEXT("设😀")), 3);
}

TEST(StringOperations, FindHonoursDirectionAndStartPosition)
{
	const FString Text(TEXT("a.b.c"));
	EXPECT_EQ(Text.Find(TEXT(".")), 1);
	EXPECT_EQ(Text.Find(TEXT("."), ESearchCase::CaseSensitive, ESearchDir::FromEnd), 3);
	EXPECT_EQ(Text.Find(TEXT("."), ESearchCase::CaseSensitive, ESearchDir::FromStart, 2), 3);
	// The dots are at 1 and 3. Searching backwards from 3 finds the one at 1, so a match starting
	// at the given position is not counted.
	EXPECT_EQ(Text.Find(TEXT("."), ESearchCase::CaseSensitive, ESearchDir::FromEnd, 3), 1);
	EXPECT_EQ(Text.Find(TEXT("x")), INDEX_NONE);
	int32 Index = 0;
	EXPECT_TRUE(Text.FindLastChar(TEXT('.'), Index));
	EXPECT_EQ(Index, 3);
	EXPECT_FALSE(Text.FindChar(TEXT('B'), Index));
	// A failed search overwrites the 3 left by the call before with INDEX_NONE.
	EXPECT_EQ(Index, INDEX_NONE);
}

TEST(StringOperations, EditingInPlace)
{
	FString Text(TEXT("hello"));
	Text.InsertAt(0, TEXT('>'));
	Text.InsertAt(Text.Len(), FString(TEXT("!!")));
	EXPECT_EQ(Utf8(Text), ">hello!!");
	// Removes two characters from index 1, the "he" after ">".
	Text.RemoveAt(1, 2);
	EXPECT_EQ(Utf8(Text), ">llo!!");
	Text.ReplaceInline(TEXT("!"), TEXT("#"));
	EXPECT_EQ(Utf8(Text), ">llo##");
	// Case is ignored by default here too, so 'L' replaces both "l" characters.
	Text.ReplaceCharInline(TEXT('L'), TEXT('x'));
	EXPECT_EQ(Utf8(Text), ">xxo##");
	Text.ToUpperInline();
	EXPECT_EQ(Utf8(Text), ">XXO##");
	EXPECT_EQ(Utf8(FString(TEXT("ÀbC")).ToLower()), "Àbc");
	// The source is the very buffer that has to grow, so the append must not go on reading from
	// the old memory once it has been reallocated.
	Text += Text; // appending itself
	EXPECT_EQ(Utf8(Text), ">XXO##>XXO##");
	// The pointer skips the leading ">" and lies inside the buffer being assigned to, so its
	// characters must be taken before that buffer is freed or overwritten.
	Text = *Text + 1; // assigning from inside its own buffer
	EXPECT_EQ(Utf8(Text), "XXO##>XXO##");
	EXPECT_EQ(Utf8(FString(TEXT("abc")).Reverse()), "cba");
	EXPECT_EQ(Utf8(FString(TEXT("7")).LeftPad(3)), "  7");
	EXPECT_EQ(Utf8(FString::SanitizeFloat(1.0)), "1.0");
	EXPECT_EQ(Utf8(FString::SanitizeFloat(2.50)), "2.5");
	// The second argument is the least number of decimals to keep; the two calls above show that
	// one is kept by default.
	EXPECT_EQ(Utf8(FString::SanitizeFloat(3.0, 0)), "3");
	const uint8 Bytes[] = { 0x00, 0xAB, 0x7F };
	// Each byte gives two upper-case digits, zeros included, and the leading 0x00 does not end the
	// input.
	EXPECT_EQ(Utf8(BytesToHex(Bytes, 3)), "00AB7F");
}
