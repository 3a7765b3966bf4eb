#include "Containers/StringConv.h"
#include "Containers/UnrealString.h"
#include "CoreStringsTestUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(StringConv, Utf8RoundTripsWithUtf16Lengths)
{
	struct FCase
	{
		const TCHAR* Text;
		int32 Utf16Units;
		int32 Utf8Bytes;
	};
	const FCase Cases[] = {
		{ TEXT("plain"), 5, 5 },
		{ TEXT("「设置」…●—"), 7, 21 },
		{ TEXT("😀x𝄞"), 5, 9 }, // two characters outside the BMP: surrogate pairs, four UTF-8 bytes each
		{ TEXT("é"), 1, 2 },
		{ TEXT(""), 0, 0 },
	};
	for (const FCase& Case : Cases)
	{
		const FString Original(Case.Text);
		EXPECT_EQ(Original.Len(), Case.Utf16Units) << Utf8(Original);
		const FTCHARToUTF8 ToUtf8(*Original);
		EXPECT_EQ(ToUtf8.Length(), Case.Utf8Bytes) << Utf8(Original);
		EXPECT_EQ(int32(std::strlen(ToUtf8.Get())), Case.Utf8Bytes);
		const FUTF8ToTCHAR Back(ToUtf8.Get(), ToUtf8.Length());
		EXPECT_EQ(Back.Length(), Case.Utf16Units);
		EXPECT_TRUE(FString(Back.Length(), Back.Get()).Equals(Original, ESearchCase::CaseSensitive)) << Utf8(Original);
		EXPECT_TRUE(FString(UTF8_TO_TCHAR(TCHAR_TO_UTF8(*Original))).Equals(Original, ESearchCase::CaseSensitive));
	}

	// A credential-sized token: 306 UTF-16 units, 310 UTF-8 bytes.
	const FString Token = FString::ChrN(302, TEXT('a')) + TEXT("é😀é");
	EXPECT_EQ(Token.Len(), 306);
	EXPECT_EQ(FTCHARToUTF8(*Token).Length(), 302 + 2 + 4 + 2);
}

TEST(StringConv, InvalidUtf8BecomesReplacementCharacters)
{
	struct FCase
	{
		std::string Bytes;
		const char* ExpectedUtf8;
	};
	const FCase Cases[] = {
		{ "a\xFF" "b", "a\uFFFD" "b" }, // a byte that never starts a sequence
		{ "\xC3", "\uFFFD" }, // cut short at the end
		{ "\xE8\xAE" "x", "\uFFFD" "x" }, // cut short before an ASCII byte: one replacement, then the byte
		{ "\xC0\xAF", "\uFFFD\uFFFD" }, // overlong form
		{ "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD" }, // an encoded surrogate
		{ "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD" }, // above U+10FFFF
		{ "\x80", "\uFFFD" }, // a lone continuation byte
	};
	for (const FCase& Case : Cases)
	{
		const FUTF8ToTCHAR Converted(Case.Bytes.data(), int32(Case.Bytes.size()));
		EXPECT_EQ(Utf8(FString(Converted.Length(), Converted.Get())), Case.ExpectedUtf8);
	}

	// With a length, exactly that many bytes are read: no terminator needed, zeros kept.
	const char Bytes[] = { 'h', 'i', '\0', 'x', 'y' };
	const FUTF8ToTCHAR Counted(Bytes, 4);
	EXPECT_EQ(Counted.Length(), 4);
	EXPECT_EQ(Counted.Get()[2], TCHAR(0));
	EXPECT_EQ(Counted.Get()[3], TEXT('x'));
}

TEST(StringConv, UnpairedSurrogatesBecomeQuestionMarks)
{
	const TCHAR Lone[] = { TEXT('a'), TCHAR(0xD83D), TEXT('b'), TCHAR(0xDE00), 0 };
	EXPECT_STREQ(FTCHARToUTF8(Lone).Get(), "a?b?");
	EXPECT_EQ(std::wstring(FTCHARToWChar(Lone).Get()), std::wstring(L"a?b?"));
}

TEST(StringConv, WideAndAnsiConversions)
{
	const FString Text(TEXT("x😀é"));
	const FTCHARToWChar Wide(*Text);
	EXPECT_EQ(Wide.Length(), 3);
	EXPECT_EQ(std::wstring(Wide.Get()), std::wstring(L"x\U0001F600\u00E9"));
	EXPECT_TRUE(FString(WCHAR_TO_TCHAR(TCHAR_TO_WCHAR(*Text))).Equals(Text, ESearchCase::CaseSensitive));
	EXPECT_TRUE(FString(FWCharToTCHAR(L"\U0001F600").Get()).Equals(TEXT("😀"), ESearchCase::CaseSensitive));

	// ANSI is Latin-1 both ways; above 255 becomes "?".
	EXPECT_STREQ(TCHAR_TO_ANSI(TEXT("aé设")), "a\xE9?");
	EXPECT_TRUE(FString(ANSI_TO_TCHAR("a\xE9")).Equals(TEXT("aé"), ESearchCase::CaseSensitive));
	const auto Cast = StringCast<ANSICHAR>(TEXT("abc"));
	EXPECT_STREQ(Cast.Get(), "abc");
	EXPECT_EQ(Cast.Length(), 3);
	EXPECT_EQ(FTCHARToUTF8(static_cast<const TCHAR*>(nullptr)).Get(), nullptr);
}
