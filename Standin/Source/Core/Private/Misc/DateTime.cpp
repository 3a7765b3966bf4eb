#include "Misc/DateTime.h"

#include "Misc/AssertionMacros.h"
#include "Standin/StandinTime.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <time.h>

namespace
{
	const int32 DaysToMonth[] = { 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365 };

	// Ticks of 1970-01-01 00:00:00, the Unix epoch, counted from 0001-01-01.
	constexpr int64 UnixEpochTicks = 621355968000000000LL;

	int64 DaysBeforeYear(int32 Year)
	{
		const int64 Y = Year - 1;
		return Y * 365 + Y / 4 - Y / 100 + Y / 400;
	}

	// Splits a day count since 0001-01-01 into year, month and day through the 400-, 100-, 4- and 1-year cycles.
	void DayNumberToDate(int64 DayNumber, int32& OutYear, int32& OutMonth, int32& OutDay)
	{
		const int64 Cycles400 = DayNumber / 146097;
		DayNumber -= Cycles400 * 146097;
		int64 Cycles100 = DayNumber / 36524;
		if (Cycles100 == 4)
		{
			Cycles100 = 3;
		}
		DayNumber -= Cycles100 * 36524;
		const int64 Cycles4 = DayNumber / 1461;
		DayNumber -= Cycles4 * 1461;
		int64 Years = DayNumber / 365;
		if (Years == 4)
		{
			Years = 3;
		}
		DayNumber -= Years * 365;
		OutYear = (int32)(Cycles400 * 400 + Cycles100 * 100 + Cycles4 * 4 + Years + 1);
		const bool bLeap = FDateTime::IsLeapYear(OutYear);
		int32 Month = 1;
		while (Month < 12)
		{
			const int32 DaysBeforeNext = DaysToMonth[Month] + ((bLeap && Month >= 2) ? 1 : 0);
			if (DayNumber < DaysBeforeNext)
			{
				break;
			}
			++Month;
		}
		OutMonth = Month;
		OutDay = (int32)(DayNumber - (DaysToMonth[Month - 1] + ((bLeap && Month > 2) ? 1 : 0))) + 1;
	}

	FDateTime FromRealtime(const timespec& Time)
	{
		return FDateTime(UnixEpochTicks + (int64)Time.tv_sec * ETimespan::TicksPerSecond + (int64)Time.tv_nsec / ETimespan::NanosecondsPerTick);
	}

	timespec RealtimeWithOffset()
	{
		timespec Now;
		clock_gettime(CLOCK_REALTIME, &Now);
		const double Offset = StandinTime::GetOffsetSeconds();
		if (Offset != 0.0)
		{
			const double Whole = std::floor(Offset);
			int64 Nanos = (int64)Now.tv_nsec + (int64)std::llround((Offset - Whole) * 1e9);
			Now.tv_sec += (time_t)Whole + (time_t)(Nanos / 1000000000);
			Now.tv_nsec = (long)(Nanos % 1000000000);
		}
		return Now;
	}

	// Reads exactly Count decimal digits.
	bool ReadDigits(const TCHAR*& Text, int32 Count, int32& OutValue)
	{
		int32 Value = 0;
		for (int32 Index = 0; Index < Count; ++Index)
		{
			const TCHAR Char = Text[Index];
			if (Char < u'0' || Char > u'9')
			{
				return false;
			}
			Value = Value * 10 + (Char - u'0');
		}
		Text += Count;
		OutValue = Value;
		return true;
	}

	bool IsDigit(TCHAR Char)
	{
		return Char >= u'0' && Char <= u'9';
	}

	void AppendNumber(std::string& Out, int32 Value, int32 Digits)
	{
		char Buffer[16];
		std::snprintf(Buffer, sizeof(Buffer), "%0*d", Digits, Value);
		Out += Buffer;
	}
}

FDateTime::FDateTime(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond)
{
	check(Validate(Year, Month, Day, Hour, Minute, Second, Millisecond));
	int64 Days = DaysBeforeYear(Year) + DaysToMonth[Month - 1] + Day - 1;
	if (Month > 2 && IsLeapYear(Year))
	{
		++Days;
	}
	Ticks = Days * ETimespan::TicksPerDay
		+ Hour * ETimespan::TicksPerHour
		+ Minute * ETimespan::TicksPerMinute
		+ Second * ETimespan::TicksPerSecond
		+ Millisecond * ETimespan::TicksPerMillisecond;
}

void FDateTime::GetDate(int32& OutYear, int32& OutMonth, int32& OutDay) const
{
	DayNumberToDate(Ticks / ETimespan::TicksPerDay, OutYear, OutMonth, OutDay);
}

int32 FDateTime::GetDay() const
{
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);
	return Day;
}

EDayOfWeek FDateTime::GetDayOfWeek() const
{
	// 0001-01-01 was a Monday.
	return static_cast<EDayOfWeek>((Ticks / ETimespan::TicksPerDay) % 7);
}

int32 FDateTime::GetDayOfYear() const
{
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);
	return (int32)(Ticks / ETimespan::TicksPerDay - DaysBeforeYear(Year)) + 1;
}

int32 FDateTime::GetHour12() const
{
	const int32 Hour = GetHour();
	if (Hour < 1)
	{
		return 12;
	}
	return Hour > 12 ? Hour - 12 : Hour;
}

int32 FDateTime::GetMonth() const
{
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);
	return Month;
}

int32 FDateTime::GetYear() const
{
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);
	return Year;
}

FString FDateTime::ToIso8601() const
{
	return ToString(TEXT("%Y-%m-%dT%H:%M:%S.%sZ"));
}

FString FDateTime::ToString() const
{
	return ToString(TEXT("%Y.%m.%d-%H.%M.%S"));
}

FString FDateTime::ToString(const TCHAR* Format) const
{
	std::string Result;
	if (Format == nullptr)
	{
		return FString();
	}
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);
	// The output is ASCII except for characters copied from the format, which are kept as UTF-16 below.
	FString Output;
	auto Flush = [&Output, &Result]()
	{
		if (!Result.empty())
		{
			Output += FString(Result.c_str());
			Result.clear();
		}
	};
	for (const TCHAR* Cursor = Format; *Cursor != 0; ++Cursor)
	{
		if (*Cursor == u'%' && Cursor[1] != 0)
		{
			++Cursor;
			switch (*Cursor)
			{
			case u'a': Result += IsMorning() ? "am" : "pm"; break;
			case u'A': Result += IsMorning() ? "AM" : "PM"; break;
			case u'd': AppendNumber(Result, Day, 2); break;
			case u'D': AppendNumber(Result, GetDayOfYear(), 3); break;
			case u'm': AppendNumber(Result, Month, 2); break;
			case u'y': AppendNumber(Result, Year % 100, 2); break;
			case u'Y': AppendNumber(Result, Year, 4); break;
			case u'h': AppendNumber(Result, GetHour12(), 2); break;
			case u'H': AppendNumber(Result, GetHour(), 2); break;
			case u'M': AppendNumber(Result, GetMinute(), 2); break;
			case u'S': AppendNumber(Result, GetSecond(), 2); break;
			case u's': AppendNumber(Result, GetMillisecond(), 3); break;
			default:
				Flush();
				Output.AppendChar(*Cursor);
				break;
			}
		}
		else if (*Cursor < 128)
		{
			Result += (char)*Cursor;
		}
		else
		{
			Flush();
			Output.AppendChar(*Cursor);
		}
	}
	Flush();
	return Output;
}

int32 FDateTime::DaysInMonth(int32 Year, int32 Month)
{
	check(Month >= 1 && Month <= 12);
	if (Month == 2 && IsLeapYear(Year))
	{
		return 29;
	}
	return DaysToMonth[Month] - DaysToMonth[Month - 1];
}

bool FDateTime::IsLeapYear(int32 Year)
{
	return (Year % 4 == 0) && ((Year % 100 != 0) || (Year % 400 == 0));
}

FDateTime FDateTime::Now()
{
	const timespec Time = RealtimeWithOffset();
	tm Local;
	localtime_r(&Time.tv_sec, &Local);
	// tm_gmtoff is the local zone's distance from UTC at that moment, daylight saving included.
	return FromRealtime(Time) + FTimespan((int64)Local.tm_gmtoff * ETimespan::TicksPerSecond);
}

FDateTime FDateTime::UtcNow()
{
	return FromRealtime(RealtimeWithOffset());
}

bool FDateTime::Parse(const FString& DateTimeString, FDateTime& OutDateTime)
{
	// "YYYY.MM.DD-HH.MM.SS" with an optional ":mmm", the form ToString() writes.
	const TCHAR* Text = *DateTimeString;
	int32 Parts[7] = { 0, 0, 0, 0, 0, 0, 0 };
	const TCHAR Separators[] = { u'.', u'.', u'-', u'.', u'.', u':' };
	int32 Count = 0;
	while (Count < 7)
	{
		if (!IsDigit(*Text))
		{
			return false;
		}
		int32 Value = 0;
		int32 Digits = 0;
		while (IsDigit(*Text) && Digits < 9)
		{
			Value = Value * 10 + (*Text - u'0');
			++Text;
			++Digits;
		}
		Parts[Count++] = Value;
		if (*Text == 0)
		{
			break;
		}
		if (Count >= 7 || *Text != Separators[Count - 1])
		{
			return false;
		}
		++Text;
	}
	if (*Text != 0 || Count < 6)
	{
		return false;
	}
	if (!Validate(Parts[0], Parts[1], Parts[2], Parts[3], Parts[4], Parts[5], Parts[6]))
	{
		return false;
	}
	OutDateTime = FDateTime(Parts[0], Parts[1], Parts[2], Parts[3], Parts[4], Parts[5], Parts[6]);
	return true;
}

bool FDateTime::ParseIso8601(const TCHAR* DateTimeString, FDateTime& OutDateTime)
{
	if (DateTimeString == nullptr)
	{
		return false;
	}
	const TCHAR* Text = DateTimeString;
	int32 Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
	if (!ReadDigits(Text, 4, Year) || *Text++ != u'-' || !ReadDigits(Text, 2, Month) || *Text++ != u'-' || !ReadDigits(Text, 2, Day))
	{
		return false;
	}

	int64 ZoneOffsetTicks = 0;
	if (*Text == u'T')
	{
		++Text;
		if (!ReadDigits(Text, 2, Hour) || *Text++ != u':' || !ReadDigits(Text, 2, Minute))
		{
			return false;
		}
		if (*Text == u':')
		{
			++Text;
			if (!ReadDigits(Text, 2, Second))
			{
				return false;
			}
			if (*Text == u'.' || *Text == u',')
			{
				++Text;
				if (!IsDigit(*Text))
				{
					return false;
				}
				// Keep the first three digits (milliseconds); finer digits are read and dropped.
				int32 Digits = 0;
				while (IsDigit(*Text))
				{
					if (Digits < 3)
					{
						Millisecond = Millisecond * 10 + (*Text - u'0');
					}
					++Digits;
					++Text;
				}
				for (; Digits < 3; ++Digits)
				{
					Millisecond *= 10;
				}
			}
		}
		if (*Text == u'Z')
		{
			++Text;
		}
		else if (*Text == u'+' || *Text == u'-')
		{
			const int64 Sign = (*Text == u'-') ? -1 : 1;
			++Text;
			int32 ZoneHour = 0, ZoneMinute = 0;
			if (!ReadDigits(Text, 2, ZoneHour) || *Text++ != u':' || !ReadDigits(Text, 2, ZoneMinute) || ZoneHour > 23 || ZoneMinute > 59)
			{
				return false;
			}
			ZoneOffsetTicks = Sign * (ZoneHour * ETimespan::TicksPerHour + ZoneMinute * ETimespan::TicksPerMinute);
		}
	}
	if (*Text != 0)
	{
		return false;
	}
	if (!Validate(Year, Month, Day, Hour, Minute, Second, Millisecond))
	{
		return false;
	}
	// A local time with offset +hh:mm is that much ahead of UTC.
	const int64 Result = FDateTime(Year, Month, Day, Hour, Minute, Second, Millisecond).GetTicks() - ZoneOffsetTicks;
	if (Result < MinValue().GetTicks() || Result > MaxValue().GetTicks())
	{
		return false;
	}
	OutDateTime = FDateTime(Result);
	return true;
}

bool FDateTime::Validate(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond)
{
	return (Year >= 1) && (Year <= 9999)
		&& (Month >= 1) && (Month <= 12)
		&& (Day >= 1) && (Day <= DaysInMonth(Year, Month))
		&& (Hour >= 0) && (Hour <= 23)
		&& (Minute >= 0) && (Minute <= 59)
		&& (Second >= 0) && (Second <= 59)
		&& (Millisecond >= 0) && (Millisecond <= 999);
}
