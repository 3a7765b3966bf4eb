/*
 * Formats sample values with FString::Printf and compares the results, turned to UTF-8 by the
 * shared Utf8 helper, with literal expected text. Two tables of actual and expected pairs cover
 * the formats in use and the wider set of flags, widths and precisions. Since the Printf calls sit
 * in the table initialisers, all the formatting is done before the first comparison. Mismatched
 * arguments are tested apart, as death tests, because the expected outcome there is that the
 * process ends.
 */
#include "Containers/UnrealString.h"
#include "CoreStringsTestUtils.h"

#include <gtest/gtest.h>

// The formats the plugin spells out, plus the flags, widths and precisions around them. Numbers must come out as the
// C library writes them.

namespace
{
	enum class EColour : uint8
	{
		// Non-zero on purpose for the check: a scoped enum has no implicit conversion to int, so
		// the "%d" row shows that Printf passes on the underlying value, 3.
		Red = 3,
	};
}

TEST(Printf, FormatsThePluginUses)
{
	// 1048576 is 1 MiB and 2097151 is one less than 2 MiB, so the pair is the second 1 MiB block
	// of an inclusive byte range.
	const int64 First = 1048576;
	const int64 Last = 2097151;
	const uint32 Port = 54321;
	const TCHAR* Name = TEXT("Kolvex");
	struct FCase
	{
		FString Actual;
		const char* Expected;
	};
	// 2.5 and 3.5 are exact ties as well and go to the even neighbours 2 and 4; rounding halves up
	// would give 3 for the first.
	const FCase Cases[] = {
		{ FString::Printf(TEXT("bytes=%lld-%lld"), First, Last), "bytes=1048576-2097151" },
		{ FString::Printf(TEXT("bytes %lld-%lld/%d"), First, Last, 4000000), "bytes 1048576-2097151/4000000" },
		{ FString::Printf(TEXT("http://127.0.0.1:%u"), Port), "http://127.0.0.1:54321" },
		{ FString::Printf(TEXT("http://127.0.0.1:%d/callback"), 8080), "http://127.0.0.1:8080/callback" },
		{ FString::Printf(TEXT("%d.%d"), 4, 26), "4.26" },
		{ FString::Printf(TEXT("%s%s%d"), Name, TEXT("-"), 3), "Kolvex-3" },
		{ FString::Printf(TEXT("%.1f MB/s"), 1.25), "1.2 MB/s" }, // 1.25 is exact in binary: ties to even
		{ FString::Printf(TEXT("%.1f MB/s"), 1.5), "1.5 MB/s" },
		{ FString::Printf(TEXT("%.0f KB/s"), 2.5), "2 KB/s" },
		{ FString::Printf(TEXT("%.0f KB/s"), 3.5), "4 KB/s" },
		{ FString::Printf(TEXT("Prepared in %.0fms"), 12.7), "Prepared in 13ms" },
		{ FString::Printf(TEXT("Problem report not accepted: HTTP %d, %s"), 503, TEXT("busy")), "Problem report not accepted: HTTP 503, busy" },
		{ FString::Printf(TEXT("%s: %s, this editor is UE %d.%d"), TEXT("Plugin"), TEXT("needs 5.0"), 4, 26), "Plugin: needs 5.0, this editor is UE 4.26" },
		{ FString::Printf(TEXT("LogKolvex: Display: step %d"), 7), "LogKolvex: Display: step 7" },
		{ FString::Printf(TEXT("100%% done")), "100% done" },
	};
	for (int32 Index = 0; Index < int32(UE_ARRAY_COUNT(Cases)); ++Index)
	{
		EXPECT_EQ(Utf8(Cases[Index].Actual), Cases[Index].Expected) << "case " << Index;
	}
}

TEST(Printf, FlagsWidthsPrecisionsAndConversions)
{
	// A typed pointer is needed here, since a bare nullptr has the type std::nullptr_t and not
	// const TCHAR*.
	const TCHAR* NullText = nullptr;
	struct FCase
	{
		FString Actual;
		const char* Expected;
	};
	// Width counts the sign, so -42 under "%05d" gets two zeros and fills five places. Precision
	// is a minimum for integers (7 becomes "07") but a maximum for strings ("xyz" becomes "xy").
	// "%*d" takes its width, 4, from the argument before the value.
	const FCase Cases[] = {
		{ FString::Printf(TEXT("[%5d]"), 42), "[   42]" },
		{ FString::Printf(TEXT("[%-5d]"), 42), "[42   ]" },
		{ FString::Printf(TEXT("[%05d]"), -42), "[-0042]" },
		{ FString::Printf(TEXT("[%+d|% d]"), 5, 5), "[+5| 5]" },
		{ FString::Printf(TEXT("%i|%u"), -1, -1), "-1|4294967295" },
		{ FString::Printf(TEXT("%llu"), MAX_uint64), "18446744073709551615" },
		{ FString::Printf(TEXT("%lld"), MIN_int64), "-9223372036854775808" },
		{ FString::Printf(TEXT("%x|%X|%08X|%.2X"), 255, 255, 0xBEEF, 7), "ff|FF|0000BEEF|07" },
		{ FString::Printf(TEXT("%f|%e|%g"), 0.5, 12345.678, 0.0001), "0.500000|1.234568e+04|0.0001" },
		{ FString::Printf(TEXT("%8.3f|%-8.2f|"), 3.14159, 2.0f), "   3.142|2.00    |" },
		{ FString::Printf(TEXT("%c%c"), TEXT('o'), TEXT('设')), "o设" },
		{ FString::Printf(TEXT("[%s]"), NullText), "[(null)]" },
		{ FString::Printf(TEXT("[%8s|%-4s|%.2s]"), TEXT("ab"), TEXT("c"), TEXT("xyz")), "[      ab|c   |xy]" },
		{ FString::Printf(TEXT("[%*d]"), 4, 9), "[   9]" },
		{ FString::Printf(TEXT("%d %d"), true, EColour::Red), "1 3" },
		{ FString::Printf(TEXT("%s"), TEXT("设置😀")), "设置😀" },
		{ FString::Printf(TEXT("%d"), 1234567), "1234567" }, // Printf never groups digits
		{ FString::Printf(TEXT("trailing %")), "trailing %" },
	};
	for (int32 Index = 0; Index < int32(UE_ARRAY_COUNT(Cases)); ++Index)
	{
		EXPECT_EQ(Utf8(Cases[Index].Actual), Cases[Index].Expected) << "case " << Index;
	}
}

TEST(PrintfDeathTest, MismatchedArgumentIsAProgrammerError)
{
	// On Windows these read garbage; here they stop loudly so the fault is found.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The statement runs in a child process, so the parent goes on to the next check; the second
	// argument is a pattern looked for in the child's stderr.
	EXPECT_DEATH(FString::Printf(TEXT("%d"), 1.5), "integer conversion");
	EXPECT_DEATH(FString::Printf(TEXT("%s"), "narrow"), "TCHAR");
	EXPECT_DEATH(FString::Printf(TEXT("%d %d"), 1), "more arguments");
}
