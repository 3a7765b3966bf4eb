#include "Misc/Timespan.h"

#include "Misc/AssertionMacros.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
	FTimespan FromTicksRounded(double Ticks)
	{
		// Halves go away from zero, so +0.5 and -0.5 ticks round symmetrically.
		const double Rounded = Ticks < 0.0 ? -std::floor(-Ticks + 0.5) : std::floor(Ticks + 0.5);
		check(Rounded >= (double)ETimespan::MinTicks && Rounded <= (double)ETimespan::MaxTicks);
		return FTimespan((int64)Rounded);
	}

	void AppendNumber(std::string& Out, int64 Value, int32 Digits)
	{
		char Buffer[32];
		std::snprintf(Buffer, sizeof(Buffer), "%0*lld", Digits, (long long)Value);
		Out += Buffer;
	}
}

void FTimespan::Assign(int32 Days, int32 Hours, int32 Minutes, int32 Seconds, int32 FractionNano)
{
	Ticks = (int64)Days * ETimespan::TicksPerDay
		+ (int64)Hours * ETimespan::TicksPerHour
		+ (int64)Minutes * ETimespan::TicksPerMinute
		+ (int64)Seconds * ETimespan::TicksPerSecond
		+ (int64)FractionNano / ETimespan::NanosecondsPerTick;
}

FString FTimespan::ToString() const
{
	return ToString(GetDays() == 0 ? TEXT("%n%h:%m:%s.%f") : TEXT("%n%d.%h:%m:%s.%f"));
}

FString FTimespan::ToString(const TCHAR* Format) const
{
	FString Output;
	if (Format == nullptr)
	{
		return Output;
	}
	const FTimespan Duration = GetDuration();
	std::string Part;
	for (const TCHAR* Cursor = Format; *Cursor != 0; ++Cursor)
	{
		Part.clear();
		if (*Cursor == u'%' && Cursor[1] != 0)
		{
			++Cursor;
			switch (*Cursor)
			{
			case u'n': if (Ticks < 0) { Part = "-"; } break;
			case u'N': Part = Ticks < 0 ? "-" : "+"; break;
			case u'd': AppendNumber(Part, Duration.GetDays(), 1); break;
			case u'D': AppendNumber(Part, Duration.GetDays(), 8); break;
			case u'h': AppendNumber(Part, Duration.GetHours(), 2); break;
			case u'm': AppendNumber(Part, Duration.GetMinutes(), 2); break;
			case u's': AppendNumber(Part, Duration.GetSeconds(), 2); break;
			case u'f': AppendNumber(Part, Duration.GetFractionMilli(), 3); break;
			case u'u': AppendNumber(Part, Duration.GetFractionMicro(), 6); break;
			default: Output.AppendChar(*Cursor); break;
			}
			if (!Part.empty())
			{
				Output += FString(Part.c_str());
			}
		}
		else
		{
			Output.AppendChar(*Cursor);
		}
	}
	return Output;
}

FTimespan FTimespan::FromDays(double Days)
{
	return FromTicksRounded(Days * (double)ETimespan::TicksPerDay);
}

FTimespan FTimespan::FromHours(double Hours)
{
	return FromTicksRounded(Hours * (double)ETimespan::TicksPerHour);
}

FTimespan FTimespan::FromMilliseconds(double Milliseconds)
{
	return FromTicksRounded(Milliseconds * (double)ETimespan::TicksPerMillisecond);
}

FTimespan FTimespan::FromMinutes(double Minutes)
{
	return FromTicksRounded(Minutes * (double)ETimespan::TicksPerMinute);
}

FTimespan FTimespan::FromSeconds(double Seconds)
{
	return FromTicksRounded(Seconds * (double)ETimespan::TicksPerSecond);
}

bool FTimespan::Parse(const FString& TimespanString, FTimespan& OutTimespan)
{
	const TCHAR* Text = *TimespanString;
	int64 Sign = 1;
	if (*Text == u'-' || *Text == u'+')
	{
		Sign = (*Text == u'-') ? -1 : 1;
		++Text;
	}
	// Up to five numbers: [days.]hh:mm:ss[.fff]
	int64 Numbers[5] = { 0, 0, 0, 0, 0 };
	TCHAR Separators[5] = { 0, 0, 0, 0, 0 };
	int32 Digits[5] = { 0, 0, 0, 0, 0 };
	int32 Count = 0;
	while (true)
	{
		if (Count >= 5 || *Text < u'0' || *Text > u'9')
		{
			return false;
		}
		int64 Value = 0;
		while (*Text >= u'0' && *Text <= u'9' && Digits[Count] < 9)
		{
			Value = Value * 10 + (*Text - u'0');
			++Text;
			++Digits[Count];
		}
		Numbers[Count] = Value;
		Separators[Count] = *Text;
		++Count;
		if (*Text == 0)
		{
			break;
		}
		if (*Text != u':' && *Text != u'.')
		{
			return false;
		}
		++Text;
	}
	int64 Days = 0, Hours = 0, Minutes = 0, Seconds = 0, Milli = 0;
	int32 Index = 0;
	// A leading "d." is recognised by its dot coming before any colon.
	if (Count >= 4 && Separators[0] == u'.')
	{
		Days = Numbers[Index++];
	}
	if (Count - Index < 3 || Count - Index > 4 || Separators[Index] != u':' || Separators[Index + 1] != u':')
	{
		return false;
	}
	Hours = Numbers[Index];
	Minutes = Numbers[Index + 1];
	Seconds = Numbers[Index + 2];
	if (Count - Index == 4)
	{
		if (Separators[Index + 2] != u'.' || Digits[Index + 3] != 3)
		{
			return false;
		}
		Milli = Numbers[Index + 3];
	}
	if (Hours > 23 || Minutes > 59 || Seconds > 59)
	{
		return false;
	}
	OutTimespan = FTimespan(Sign * (Days * ETimespan::TicksPerDay + Hours * ETimespan::TicksPerHour + Minutes * ETimespan::TicksPerMinute
		+ Seconds * ETimespan::TicksPerSecond + Milli * ETimespan::TicksPerMillisecond));
	return true;
}
