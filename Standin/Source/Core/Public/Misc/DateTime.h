#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Misc/Timespan.h"
#include "Templates/TypeHash.h"

/** Days of the week. */
enum class EDayOfWeek
{
	Monday = 0,
	Tuesday,
	Wednesday,
	Thursday,
	Friday,
	Saturday,
	Sunday
};

/** Months of the year. */
enum class EMonthOfYear
{
	January = 1,
	February,
	March,
	April,
	May,
	June,
	July,
	August,
	September,
	October,
	November,
	December
};

/**
 * A date and time in ticks of 100 ns since 0001-01-01 00:00:00, in the proleptic Gregorian calendar, from
 * 0001-01-01 to 9999-12-31. A plain value: copyable, usable on any thread.
 */
struct CORE_API FDateTime
{
public:
	/** 0001-01-01 00:00:00. */
	FDateTime()
		: Ticks(0)
	{
	}

	FDateTime(int64 InTicks)
		: Ticks(InTicks)
	{
	}

	/** Asserts when the parts do not form a valid date and time (see Validate). */
	FDateTime(int32 Year, int32 Month, int32 Day, int32 Hour = 0, int32 Minute = 0, int32 Second = 0, int32 Millisecond = 0);

	FDateTime operator+(const FTimespan& Other) const { return FDateTime(Ticks + Other.GetTicks()); }
	FDateTime& operator+=(const FTimespan& Other) { Ticks += Other.GetTicks(); return *this; }
	FTimespan operator-(const FDateTime& Other) const { return FTimespan(Ticks - Other.Ticks); }
	FDateTime operator-(const FTimespan& Other) const { return FDateTime(Ticks - Other.GetTicks()); }
	FDateTime& operator-=(const FTimespan& Other) { Ticks -= Other.GetTicks(); return *this; }

	bool operator==(const FDateTime& Other) const { return Ticks == Other.Ticks; }
	bool operator!=(const FDateTime& Other) const { return Ticks != Other.Ticks; }
	bool operator>(const FDateTime& Other) const { return Ticks > Other.Ticks; }
	bool operator>=(const FDateTime& Other) const { return Ticks >= Other.Ticks; }
	bool operator<(const FDateTime& Other) const { return Ticks < Other.Ticks; }
	bool operator<=(const FDateTime& Other) const { return Ticks <= Other.Ticks; }

	/** The date part (midnight of the same day). */
	FDateTime GetDate() const { return FDateTime(Ticks - (Ticks % ETimespan::TicksPerDay)); }
	void GetDate(int32& OutYear, int32& OutMonth, int32& OutDay) const;
	int32 GetDay() const;
	EDayOfWeek GetDayOfWeek() const;
	int32 GetDayOfYear() const;
	int32 GetHour() const { return (int32)((Ticks / ETimespan::TicksPerHour) % 24); }
	/** 1 to 12. */
	int32 GetHour12() const;
	int32 GetMillisecond() const { return (int32)((Ticks / ETimespan::TicksPerMillisecond) % 1000); }
	int32 GetMinute() const { return (int32)((Ticks / ETimespan::TicksPerMinute) % 60); }
	int32 GetMonth() const;
	EMonthOfYear GetMonthOfYear() const { return static_cast<EMonthOfYear>(GetMonth()); }
	int32 GetSecond() const { return (int32)((Ticks / ETimespan::TicksPerSecond) % 60); }
	int64 GetTicks() const { return Ticks; }
	FTimespan GetTimeOfDay() const { return FTimespan(Ticks % ETimespan::TicksPerDay); }
	int32 GetYear() const;
	bool IsAfternoon() const { return GetHour() >= 12; }
	bool IsMorning() const { return GetHour() < 12; }

	/** "YYYY-MM-DDTHH:MM:SS.mmmZ": always three millisecond digits and a final "Z". */
	FString ToIso8601() const;

	/** "YYYY.MM.DD-HH.MM.SS". */
	FString ToString() const;

	/**
	 * Formats with %Y (four-digit year), %y, %m, %d, %D (day of year), %H, %h (12-hour), %M, %S, %s (milliseconds,
	 * three digits), %a and %A (am/pm, AM/PM). Any other character after "%" is written as it is, and characters
	 * outside a specifier are copied.
	 */
	FString ToString(const TCHAR* Format) const;

	/** Seconds since 1970-01-01 00:00:00, rounded down. */
	int64 ToUnixTimestamp() const { return (Ticks - FDateTime(1970, 1, 1).Ticks) / ETimespan::TicksPerSecond; }

	static int32 DaysInMonth(int32 Year, int32 Month);
	static int32 DaysInYear(int32 Year) { return IsLeapYear(Year) ? 366 : 365; }
	static FDateTime FromUnixTimestamp(int64 UnixTime) { return FDateTime(1970, 1, 1) + FTimespan(UnixTime * ETimespan::TicksPerSecond); }
	static bool IsLeapYear(int32 Year);
	static FDateTime MaxValue() { return FDateTime(3652059 * ETimespan::TicksPerDay - 1); }
	static FDateTime MinValue() { return FDateTime(0); }

	/** The local date and time of the process's time zone, with the stand-in's test offset. Any thread. */
	static FDateTime Now();

	/** Today's local date at midnight. */
	static FDateTime Today() { return Now().GetDate(); }

	/** The UTC date and time, with the stand-in's test offset. Any thread. */
	static FDateTime UtcNow();

	/** Reads "YYYY.MM.DD-HH.MM.SS" with an optional ":mmm"; false and OutDateTime untouched otherwise. */
	static bool Parse(const FString& DateTimeString, FDateTime& OutDateTime);

	/**
	 * Reads "YYYY-MM-DD", optionally followed by "T" and "hh:mm" or "hh:mm:ss" with an optional fraction of seconds
	 * (kept to the millisecond) and an optional "Z" or "+hh:mm"/"-hh:mm" offset, which is applied so that the result
	 * is UTC; without a zone the value is taken as UTC. Any other text gives false and leaves OutDateTime alone.
	 */
	static bool ParseIso8601(const TCHAR* DateTimeString, FDateTime& OutDateTime);

	/** Whether the parts form a date and time FDateTime can hold. */
	static bool Validate(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond);

	friend uint32 GetTypeHash(const FDateTime& DateTime)
	{
		return (uint32)(DateTime.Ticks ^ (DateTime.Ticks >> 32));
	}

private:
	int64 Ticks;
};
