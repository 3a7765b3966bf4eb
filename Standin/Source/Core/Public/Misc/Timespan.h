#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Templates/TypeHash.h"

namespace ETimespan
{
	/** One tick is 100 nanoseconds. */
	static constexpr int64 MaxTicks = 9223372036854775807LL;
	static constexpr int64 MinTicks = -9223372036854775807LL - 1;
	static constexpr int64 NanosecondsPerTick = 100;
	static constexpr int64 TicksPerDay = 864000000000LL;
	static constexpr int64 TicksPerHour = 36000000000LL;
	static constexpr int64 TicksPerMicrosecond = 10;
	static constexpr int64 TicksPerMillisecond = 10000;
	static constexpr int64 TicksPerMinute = 600000000LL;
	static constexpr int64 TicksPerSecond = 10000000;
	static constexpr int64 TicksPerWeek = 6048000000000LL;
	static constexpr int64 TicksPerYear = 365 * TicksPerDay;
}

/** A signed duration in ticks of 100 ns. A plain value: copyable, usable on any thread. */
struct CORE_API FTimespan
{
public:
	/** Zero. */
	FTimespan()
		: Ticks(0)
	{
	}

	explicit FTimespan(int64 InTicks)
		: Ticks(InTicks)
	{
	}

	FTimespan(int32 Hours, int32 Minutes, int32 Seconds)
	{
		Assign(0, Hours, Minutes, Seconds, 0);
	}

	FTimespan(int32 Days, int32 Hours, int32 Minutes, int32 Seconds)
	{
		Assign(Days, Hours, Minutes, Seconds, 0);
	}

	FTimespan(int32 Days, int32 Hours, int32 Minutes, int32 Seconds, int32 FractionNano)
	{
		Assign(Days, Hours, Minutes, Seconds, FractionNano);
	}

	FTimespan operator+(const FTimespan& Other) const { return FTimespan(Ticks + Other.Ticks); }
	FTimespan& operator+=(const FTimespan& Other) { Ticks += Other.Ticks; return *this; }
	FTimespan operator-() const { return FTimespan(-Ticks); }
	FTimespan operator-(const FTimespan& Other) const { return FTimespan(Ticks - Other.Ticks); }
	FTimespan& operator-=(const FTimespan& Other) { Ticks -= Other.Ticks; return *this; }
	FTimespan operator*(double Scalar) const { return FTimespan((int64)((double)Ticks * Scalar)); }
	FTimespan& operator*=(double Scalar) { Ticks = (int64)((double)Ticks * Scalar); return *this; }
	FTimespan operator/(double Scalar) const { return FTimespan((int64)((double)Ticks / Scalar)); }
	FTimespan& operator/=(double Scalar) { Ticks = (int64)((double)Ticks / Scalar); return *this; }
	FTimespan operator%(const FTimespan& Other) const { return FTimespan(Ticks % Other.Ticks); }
	FTimespan& operator%=(const FTimespan& Other) { Ticks = Ticks % Other.Ticks; return *this; }

	bool operator==(const FTimespan& Other) const { return Ticks == Other.Ticks; }
	bool operator!=(const FTimespan& Other) const { return Ticks != Other.Ticks; }
	bool operator>(const FTimespan& Other) const { return Ticks > Other.Ticks; }
	bool operator>=(const FTimespan& Other) const { return Ticks >= Other.Ticks; }
	bool operator<(const FTimespan& Other) const { return Ticks < Other.Ticks; }
	bool operator<=(const FTimespan& Other) const { return Ticks <= Other.Ticks; }

	int32 GetDays() const { return (int32)(Ticks / ETimespan::TicksPerDay); }
	FTimespan GetDuration() const { return FTimespan(Ticks >= 0 ? Ticks : -Ticks); }
	int32 GetFractionMicro() const { return (int32)((Ticks % ETimespan::TicksPerSecond) / ETimespan::TicksPerMicrosecond); }
	int32 GetFractionMilli() const { return (int32)((Ticks % ETimespan::TicksPerSecond) / ETimespan::TicksPerMillisecond); }
	int32 GetFractionNano() const { return (int32)((Ticks % ETimespan::TicksPerSecond) * ETimespan::NanosecondsPerTick); }
	int32 GetFractionTicks() const { return (int32)(Ticks % ETimespan::TicksPerSecond); }
	int32 GetHours() const { return (int32)((Ticks / ETimespan::TicksPerHour) % 24); }
	int32 GetMinutes() const { return (int32)((Ticks / ETimespan::TicksPerMinute) % 60); }
	int32 GetSeconds() const { return (int32)((Ticks / ETimespan::TicksPerSecond) % 60); }
	int64 GetTicks() const { return Ticks; }
	double GetTotalDays() const { return (double)Ticks / ETimespan::TicksPerDay; }
	double GetTotalHours() const { return (double)Ticks / ETimespan::TicksPerHour; }
	double GetTotalMicroseconds() const { return (double)Ticks / ETimespan::TicksPerMicrosecond; }
	double GetTotalMilliseconds() const { return (double)Ticks / ETimespan::TicksPerMillisecond; }
	double GetTotalMinutes() const { return (double)Ticks / ETimespan::TicksPerMinute; }
	double GetTotalSeconds() const { return (double)Ticks / ETimespan::TicksPerSecond; }
	bool IsZero() const { return Ticks == 0; }

	/** "[-][d.]hh:mm:ss.fff": the days part only when there are whole days. */
	FString ToString() const;

	/**
	 * Formats with %n (sign "-" when negative), %N ("-" or "+"), %d (days), %D (days, eight digits), %h, %m, %s (two
	 * digits each), %f (milliseconds), %u (microseconds), %n; any other character is copied.
	 */
	FString ToString(const TCHAR* Format) const;

	static FTimespan FromDays(double Days);
	static FTimespan FromHours(double Hours);
	static FTimespan FromMilliseconds(double Milliseconds);
	static FTimespan FromMinutes(double Minutes);
	/** Rounded to the nearest tick, halves away from zero. */
	static FTimespan FromSeconds(double Seconds);

	static FTimespan MaxValue() { return FTimespan(ETimespan::MaxTicks); }
	static FTimespan MinValue() { return FTimespan(ETimespan::MinTicks); }
	static FTimespan Zero() { return FTimespan(0); }

	/** Reads the ToString() form ("[-][d.]hh:mm:ss[.fff]"); false and OutTimespan untouched on any other text. */
	static bool Parse(const FString& TimespanString, FTimespan& OutTimespan);

	/** The ratio of two spans. */
	static double Ratio(FTimespan Dividend, FTimespan Divisor) { return (double)Dividend.GetTicks() / (double)Divisor.GetTicks(); }

	friend uint32 GetTypeHash(const FTimespan& Timespan)
	{
		return (uint32)(Timespan.Ticks ^ (Timespan.Ticks >> 32));
	}

private:
	void Assign(int32 Days, int32 Hours, int32 Minutes, int32 Seconds, int32 FractionNano);

	int64 Ticks;
};

inline FTimespan operator*(double Scalar, const FTimespan& Timespan)
{
	return Timespan.operator*(Scalar);
}
