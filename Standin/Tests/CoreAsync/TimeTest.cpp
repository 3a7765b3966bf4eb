/*
 * Checks the clock, the calendar type and the duration type. The clock tests compare readings with
 * each other or with the system time and allow a few seconds of slack, because real time runs on
 * between reads. The offset from StandinTime is shared by all the clocks, so a test that moves it
 * puts it back. The remaining tests use fixed dates and spans, and so can demand exact ticks and
 * exact text.
 */
#include "CoreMinimal.h"
#include "HAL/PlatformTime.h"
#include "Misc/DateTime.h"
#include "Misc/Timespan.h"
#include "Standin/StandinTime.h"

#include <gtest/gtest.h>

#include <ctime>

namespace
{
	// Case matters here, since formats such as %a and %A differ in nothing else.
	void ExpectExact(const FString& Actual, const TCHAR* Expected)
	{
		EXPECT_TRUE(Actual.Equals(Expected, ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Actual) << " != " << TCHAR_TO_UTF8(Expected);
	}
}

TEST(Time, SecondsIsMonotonicWithTheEngineOffset)
{
	const double First = FPlatformTime::Seconds();
	const double Second = FPlatformTime::Seconds();
	// This is 2 to the power 24, beyond which a float cannot hold every whole second, so these
	// times need a double.
	EXPECT_GE(First, 16777216.0);
	// Equality is allowed because two quick reads may return the same value.
	EXPECT_GE(Second, First);
}

TEST(Time, TestOffsetMovesSecondsUtcNowAndNowTogether)
{
	const double OffsetBefore = StandinTime::GetOffsetSeconds();
	const double SecondsBefore = FPlatformTime::Seconds();
	const FDateTime UtcBefore = FDateTime::UtcNow();
	const FDateTime LocalBefore = FDateTime::Now();
	StandinTime::AddOffsetSeconds(3600.0);
	const double SecondsAfter = FPlatformTime::Seconds();
	const FDateTime UtcAfter = FDateTime::UtcNow();
	const FDateTime LocalAfter = FDateTime::Now();
	// Taken back before the first check, so nothing below runs with the clock moved.
	StandinTime::AddOffsetSeconds(-3600.0);

	EXPECT_NEAR(SecondsAfter - SecondsBefore, 3600.0, 5.0);
	EXPECT_NEAR((UtcAfter - UtcBefore).GetTotalSeconds(), 3600.0, 5.0);
	// Local time may cross a daylight-saving change within the hour; allow for it.
	const double LocalMoved = (LocalAfter - LocalBefore).GetTotalSeconds();
	// A clock change within the hour makes local time move by 0 or 7200 seconds instead of 3600.
	// Both are 3600 away from the expected value, which is what the second condition accepts.
	EXPECT_TRUE(std::abs(LocalMoved - 3600.0) < 5.0 || std::abs(std::abs(LocalMoved - 3600.0) - 3600.0) < 5.0) << LocalMoved;
	EXPECT_NEAR(StandinTime::GetOffsetSeconds(), OffsetBefore, 1e-6);
}

TEST(Time, UtcNowMatchesTheSystemClock)
{
	const std::time_t Now = std::time(nullptr);
	// UtcNow includes the test offset and std::time does not, so it is subtracted first. The two
	// seconds cover the cut to whole seconds and the gap between the two reads.
	EXPECT_NEAR((double)FDateTime::UtcNow().ToUnixTimestamp() - StandinTime::GetOffsetSeconds(), (double)Now, 2.0);
	EXPECT_EQ(FDateTime::FromUnixTimestamp(0), FDateTime(1970, 1, 1));
}

TEST(Time, CalendarParts)
{
	const FDateTime Leap(2024, 2, 29, 13, 4, 5, 6);
	EXPECT_EQ(Leap.GetYear(), 2024);
	EXPECT_EQ(Leap.GetMonth(), 2);
	EXPECT_EQ(Leap.GetDay(), 29);
	EXPECT_EQ(Leap.GetHour(), 13);
	EXPECT_EQ(Leap.GetHour12(), 1);
	EXPECT_EQ(Leap.GetMinute(), 4);
	EXPECT_EQ(Leap.GetSecond(), 5);
	EXPECT_EQ(Leap.GetMillisecond(), 6);
	// 31 days of January plus 29 of February.
	EXPECT_EQ(Leap.GetDayOfYear(), 60);
	EXPECT_EQ(FDateTime(2024, 1, 1).GetDayOfWeek(), EDayOfWeek::Monday);
	// 2000 is divisible by 400 and so is a leap year. 2100 is not, which puts 1 March one day
	// after 28 February.
	EXPECT_EQ(FDateTime(2000, 12, 31).GetDayOfYear(), 366);
	EXPECT_EQ(FDateTime(2100, 3, 1) - FDateTime(2100, 2, 28), FTimespan::FromDays(1));
	EXPECT_EQ(FDateTime(1, 1, 1).GetTicks(), 0);
	// MaxValue is the last tick of year 9999. The start of the final millisecond plus a whole
	// millisecond is one tick beyond it, so the sum is done on plain tick counts rather than on a
	// date.
	EXPECT_EQ(FDateTime(9999, 12, 31, 23, 59, 59, 999).GetTicks() + ETimespan::TicksPerMillisecond, FDateTime::MaxValue().GetTicks() + 1);
}

TEST(Time, Iso8601RoundTripsToTheMillisecond)
{
	// Covers both ends of the range, a leap day and a millisecond value that needs padding.
	const FDateTime Cases[] = {
		FDateTime(1, 1, 1),
		FDateTime(1970, 1, 1),
		FDateTime(2024, 2, 29, 23, 59, 59, 999),
		FDateTime(2021, 3, 4, 5, 6, 7, 89),
		FDateTime(9999, 12, 31, 23, 59, 59, 999),
	};
	for (const FDateTime& Case : Cases)
	{
		FDateTime Parsed;
		const FString Text = Case.ToIso8601();
		ASSERT_TRUE(FDateTime::ParseIso8601(*Text, Parsed)) << TCHAR_TO_UTF8(*Text);
		EXPECT_EQ(Parsed, Case) << TCHAR_TO_UTF8(*Text);
	}
	// 89 milliseconds must be written as .089; without the zero it would read back as 890.
	ExpectExact(FDateTime(2021, 3, 4, 5, 6, 7, 89).ToIso8601(), TEXT("2021-03-04T05:06:07.089Z"));
	ExpectExact(FDateTime(1, 1, 1).ToIso8601(), TEXT("0001-01-01T00:00:00.000Z"));
}

TEST(Time, ParseIso8601Table)
{
	struct FCase
	{
		const TCHAR* Text;
		bool bValid;
		FDateTime Expected;
	};
	// A zone offset is subtracted to reach UTC: 05:06:07+02:00 becomes 03:06:07,
	// 05:06:07.250-05:30 becomes 10:36:07.250, and 01:00+02:00 on 1 January falls on 31 December.
	// Fractions are cut to milliseconds, not rounded, so .1239 gives 123. The last row is well
	// formed but fails, because its UTC time would lie before the earliest date.
	const FCase Cases[] = {
		{ TEXT("2021-03-04"), true, FDateTime(2021, 3, 4) },
		{ TEXT("2021-03-04T05:06"), true, FDateTime(2021, 3, 4, 5, 6) },
		{ TEXT("2021-03-04T05:06:07"), true, FDateTime(2021, 3, 4, 5, 6, 7) },
		{ TEXT("2021-03-04T05:06:07Z"), true, FDateTime(2021, 3, 4, 5, 6, 7) },
		{ TEXT("2021-03-04T05:06Z"), true, FDateTime(2021, 3, 4, 5, 6) },
		{ TEXT("2021-03-04T05:06:07.5Z"), true, FDateTime(2021, 3, 4, 5, 6, 7, 500) },
		{ TEXT("2021-03-04T05:06:07.1239Z"), true, FDateTime(2021, 3, 4, 5, 6, 7, 123) },
		{ TEXT("2021-03-04T05:06:07+02:00"), true, FDateTime(2021, 3, 4, 3, 6, 7) },
		{ TEXT("2021-03-04T05:06:07.250-05:30"), true, FDateTime(2021, 3, 4, 10, 36, 7, 250) },
		{ TEXT("2021-01-01T01:00:00+02:00"), true, FDateTime(2020, 12, 31, 23, 0, 0) },
		{ TEXT("2024-02-29T00:00:00Z"), true, FDateTime(2024, 2, 29) },
		{ TEXT(""), false, FDateTime() },
		{ TEXT("2021"), false, FDateTime() },
		{ TEXT("2021-3-04"), false, FDateTime() },
		{ TEXT("2021-13-01"), false, FDateTime() },
		{ TEXT("2023-02-29"), false, FDateTime() },
		{ TEXT("2021-03-04T24:00"), false, FDateTime() },
		{ TEXT("2021-03-04T05"), false, FDateTime() },
		{ TEXT("2021-03-04T05:60"), false, FDateTime() },
		{ TEXT("2021-03-04 05:06:07"), false, FDateTime() },
		{ TEXT("2021-03-04T05:06:07."), false, FDateTime() },
		{ TEXT("2021-03-04T05:06:07+2:00"), false, FDateTime() },
		{ TEXT("2021-03-04T05:06:07+0200"), false, FDateTime() },
		{ TEXT("2021-03-04T05:06:07Zjunk"), false, FDateTime() },
		{ TEXT("0001-01-01T00:00:00+01:00"), false, FDateTime() },
	};
	for (const FCase& Case : Cases)
	{
		// A date that no row expects, so the second check shows that failed parsing leaves the
		// output untouched.
		const FDateTime Sentinel(1999, 9, 9, 9, 9, 9);
		FDateTime Parsed = Sentinel;
		EXPECT_EQ(FDateTime::ParseIso8601(Case.Text, Parsed), Case.bValid) << TCHAR_TO_UTF8(Case.Text);
		EXPECT_EQ(Parsed, Case.bValid ? Case.Expected : Sentinel) << TCHAR_TO_UTF8(Case.Text);
	}
}

TEST(Time, DateTimeToStringFormats)
{
	const FDateTime Value(2007, 8, 9, 14, 3, 2, 45);
	ExpectExact(Value.ToString(), TEXT("2007.08.09-14.03.02"));
	ExpectExact(Value.ToString(TEXT("%Y%m%d-%H%M%S")), TEXT("20070809-140302"));
	// Day 221 is the 212 days up to the end of July plus 9. Milliseconds are padded to three
	// digits, an unknown code such as %q yields its letter, and %% yields one percent sign.
	ExpectExact(Value.ToString(TEXT("%y %D %h %a %A :%s %q 100%%")), TEXT("07 221 02 pm PM :045 q 100%"));
	// Hour 0 is shown as 12 on the 12-hour clock.
	ExpectExact(FDateTime(2007, 8, 9, 0, 30).ToString(TEXT("%h%a")), TEXT("12am"));

	FDateTime Parsed;
	ASSERT_TRUE(FDateTime::Parse(TEXT("2007.08.09-14.03.02"), Parsed));
	EXPECT_EQ(Parsed, FDateTime(2007, 8, 9, 14, 3, 2));
	EXPECT_FALSE(FDateTime::Parse(TEXT("2007-08-09"), Parsed));
}

TEST(Time, TimespanRoundingAndText)
{
	// One tick is 100 nanoseconds, so a second has 10,000,000 of them.
	EXPECT_EQ(FTimespan::FromSeconds(1.5).GetTicks(), 15000000);
	// Half a tick rounds away from zero on both sides, while 0.4 of a tick rounds to zero.
	EXPECT_EQ(FTimespan::FromSeconds(0.00000005).GetTicks(), 1);
	EXPECT_EQ(FTimespan::FromSeconds(-0.00000005).GetTicks(), -1);
	EXPECT_EQ(FTimespan::FromSeconds(0.00000004).GetTicks(), 0);
	// Tick counts pass the 32-bit range after a few minutes, so they need 64 bits.
	EXPECT_EQ(FTimespan::FromMinutes(20).GetTicks(), 12000000000LL);
	EXPECT_EQ(FTimespan::FromHours(1).GetTicks(), 36000000000LL);
	EXPECT_EQ(FTimespan(1, 2, 3), FTimespan::FromSeconds(3723));
	EXPECT_DOUBLE_EQ(FTimespan::FromMilliseconds(1500).GetTotalSeconds(), 1.5);

	ExpectExact(FTimespan(1, 2, 3).ToString(), TEXT("01:02:03.000"));
	// The sign is written once for the whole span, followed by the days and the time of its
	// magnitude. Parse has to read that sign as applying to all the parts.
	ExpectExact((-FTimespan(2, 1, 2, 3) - FTimespan::FromMilliseconds(4)).ToString(), TEXT("-2.01:02:03.004"));
	FTimespan Parsed;
	ASSERT_TRUE(FTimespan::Parse(TEXT("-2.01:02:03.004"), Parsed));
	EXPECT_EQ(Parsed, -FTimespan(2, 1, 2, 3) - FTimespan::FromMilliseconds(4));
	// Hours and minutes alone are not enough.
	EXPECT_FALSE(FTimespan::Parse(TEXT("1:2"), Parsed));
}
