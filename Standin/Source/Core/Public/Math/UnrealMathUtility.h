#pragma once

#include "CoreTypes.h"

#include <cmath>
#include <cstdlib>

#undef PI
#define PI (3.1415926535897932f)
#define SMALL_NUMBER (1.e-8f)
#define KINDA_SMALL_NUMBER (1.e-4f)
#define BIG_NUMBER (3.4e+38f)
#define EULERS_NUMBER (2.71828182845904523536f)
#define UE_PI PI
#define UE_SMALL_NUMBER SMALL_NUMBER
#define UE_KINDA_SMALL_NUMBER KINDA_SMALL_NUMBER
#define UE_DOUBLE_SMALL_NUMBER (1.e-8)
#define UE_DOUBLE_KINDA_SMALL_NUMBER (1.e-4)
#define DOUBLE_SMALL_NUMBER UE_DOUBLE_SMALL_NUMBER
#define DOUBLE_KINDA_SMALL_NUMBER UE_DOUBLE_KINDA_SMALL_NUMBER
#define DELTA (0.00001f)

/**
 * The engine's maths helpers that the plugin and the stand-in use. Rounding follows the engine: RoundToInt and its
 * kin round halves up (towards positive infinity), so -2.5 gives -2. Random numbers come from the C library's
 * shared generator, seeded by RandInit; they are thread-safe but not reproducible across threads.
 */
struct FMath
{
	template <typename T>
	static constexpr FORCEINLINE T Min(const T A, const T B) { return (A <= B) ? A : B; }

	template <typename T>
	static constexpr FORCEINLINE T Max(const T A, const T B) { return (A >= B) ? A : B; }

	template <typename T>
	static constexpr FORCEINLINE T Min3(const T A, const T B, const T C) { return Min(Min(A, B), C); }

	template <typename T>
	static constexpr FORCEINLINE T Max3(const T A, const T B, const T C) { return Max(Max(A, B), C); }

	/** X limited to [MinValue, MaxValue]. */
	template <typename T>
	static constexpr FORCEINLINE T Clamp(const T X, const T MinValue, const T MaxValue)
	{
		return X < MinValue ? MinValue : (X < MaxValue ? X : MaxValue);
	}

	template <typename T>
	static constexpr FORCEINLINE T Abs(const T A) { return (A >= T(0)) ? A : -A; }

	template <typename T>
	static constexpr FORCEINLINE T Sign(const T A) { return (A > T(0)) ? T(1) : ((A < T(0)) ? T(-1) : T(0)); }

	template <typename T>
	static constexpr FORCEINLINE T Square(const T A) { return A * A; }

	/** A + (B - A) * Alpha. */
	template <typename T, typename U>
	static constexpr FORCEINLINE T Lerp(const T& A, const T& B, const U& Alpha) { return T(A + Alpha * (B - A)); }

	static FORCEINLINE int32 TruncToInt(float F) { return int32(F); }
	static FORCEINLINE int32 TruncToInt(double F) { return int32(F); }
	static FORCEINLINE float TruncToFloat(float F) { return std::trunc(F); }
	static FORCEINLINE double TruncToDouble(double F) { return std::trunc(F); }

	static FORCEINLINE int32 FloorToInt(float F) { return int32(std::floor(F)); }
	static FORCEINLINE int32 FloorToInt(double F) { return int32(std::floor(F)); }
	static FORCEINLINE float FloorToFloat(float F) { return std::floor(F); }
	static FORCEINLINE double FloorToDouble(double F) { return std::floor(F); }

	static FORCEINLINE int32 CeilToInt(float F) { return int32(std::ceil(F)); }
	static FORCEINLINE int32 CeilToInt(double F) { return int32(std::ceil(F)); }
	static FORCEINLINE float CeilToFloat(float F) { return std::ceil(F); }
	static FORCEINLINE double CeilToDouble(double F) { return std::ceil(F); }

	/** Nearest integer; halves go up (2.5 gives 3, -2.5 gives -2). */
	static FORCEINLINE int32 RoundToInt(float F) { return FloorToInt(F + 0.5f); }
	static FORCEINLINE int32 RoundToInt(double F) { return FloorToInt(F + 0.5); }
	static FORCEINLINE float RoundToFloat(float F) { return FloorToFloat(F + 0.5f); }
	static FORCEINLINE double RoundToDouble(double F) { return FloorToDouble(F + 0.5); }

	/** Halves away from zero (2.5 gives 3, -2.5 gives -3). */
	static FORCEINLINE float RoundFromZero(float F) { return F < 0.0f ? FloorToFloat(F) : CeilToFloat(F); }
	static FORCEINLINE double RoundFromZero(double F) { return F < 0.0 ? FloorToDouble(F) : CeilToDouble(F); }
	static FORCEINLINE float RoundHalfFromZero(float F) { return std::round(F); }
	static FORCEINLINE double RoundHalfFromZero(double F) { return std::round(F); }

	static FORCEINLINE float Fractional(float Value) { return Value - TruncToFloat(Value); }
	static FORCEINLINE double Fractional(double Value) { return Value - TruncToDouble(Value); }

	static FORCEINLINE float Sqrt(float Value) { return std::sqrt(Value); }
	static FORCEINLINE double Sqrt(double Value) { return std::sqrt(Value); }
	static FORCEINLINE float Pow(float A, float B) { return std::pow(A, B); }
	static FORCEINLINE double Pow(double A, double B) { return std::pow(A, B); }
	static FORCEINLINE float Exp(float Value) { return std::exp(Value); }
	static FORCEINLINE double Exp(double Value) { return std::exp(Value); }
	static FORCEINLINE float Loge(float Value) { return std::log(Value); }
	static FORCEINLINE double Loge(double Value) { return std::log(Value); }
	static FORCEINLINE float Log2(float Value) { return std::log2(Value); }
	static FORCEINLINE double Log2(double Value) { return std::log2(Value); }
	static FORCEINLINE float LogX(float Base, float Value) { return Loge(Value) / Loge(Base); }
	static FORCEINLINE float Fmod(float X, float Y) { return std::fmod(X, Y); }
	static FORCEINLINE double Fmod(double X, double Y) { return std::fmod(X, Y); }
	static FORCEINLINE float Sin(float Value) { return std::sin(Value); }
	static FORCEINLINE float Cos(float Value) { return std::cos(Value); }
	static FORCEINLINE float Tan(float Value) { return std::tan(Value); }
	static FORCEINLINE float Atan2(float Y, float X) { return std::atan2(Y, X); }

	static FORCEINLINE bool IsNaN(float A) { return std::isnan(A); }
	static FORCEINLINE bool IsNaN(double A) { return std::isnan(A); }
	static FORCEINLINE bool IsFinite(float A) { return std::isfinite(A); }
	static FORCEINLINE bool IsFinite(double A) { return std::isfinite(A); }

	/** True when A and B differ by at most ErrorTolerance. */
	static FORCEINLINE bool IsNearlyEqual(float A, float B, float ErrorTolerance = SMALL_NUMBER) { return Abs(A - B) <= ErrorTolerance; }
	static FORCEINLINE bool IsNearlyEqual(double A, double B, double ErrorTolerance = UE_DOUBLE_SMALL_NUMBER) { return Abs(A - B) <= ErrorTolerance; }
	static FORCEINLINE bool IsNearlyZero(float Value, float ErrorTolerance = SMALL_NUMBER) { return Abs(Value) <= ErrorTolerance; }
	static FORCEINLINE bool IsNearlyZero(double Value, double ErrorTolerance = UE_DOUBLE_SMALL_NUMBER) { return Abs(Value) <= ErrorTolerance; }

	template <typename T>
	static constexpr FORCEINLINE bool IsPowerOfTwo(T Value) { return Value > 0 && (Value & (Value - 1)) == 0; }

	/** Dividend / Divisor rounded up, for positive integers. */
	template <typename T>
	static constexpr FORCEINLINE T DivideAndRoundUp(T Dividend, T Divisor) { return (Dividend + Divisor - 1) / Divisor; }

	template <typename T>
	static constexpr FORCEINLINE T DivideAndRoundDown(T Dividend, T Divisor) { return Dividend / Divisor; }

	/** Seeds the shared random generator. */
	static FORCEINLINE void RandInit(int32 Seed) { std::srand(unsigned(Seed)); }

	/** A random integer in [0, RAND_MAX]. */
	static FORCEINLINE int32 Rand() { return std::rand(); }

	/** A random number in [0, 1). */
	static FORCEINLINE float FRand()
	{
		// Divide by RAND_MAX + 1 so 1.0 is never returned; float rounding could still reach it, hence the clamp.
		const float Result = float(double(std::rand()) / (double(RAND_MAX) + 1.0));
		return Result < 1.0f ? Result : 0.99999994f;
	}

	/** A random integer in [0, A), or 0 when A <= 0. */
	static FORCEINLINE int32 RandHelper(int32 A)
	{
		return A > 0 ? Min(TruncToInt(FRand() * float(A)), A - 1) : 0;
	}

	/** A random integer in [Min, Max], both included. */
	static FORCEINLINE int32 RandRange(int32 InMin, int32 InMax)
	{
		const int32 Range = (InMax - InMin) + 1;
		return InMin + RandHelper(Range);
	}

	/** A random number in [InMin, InMax]. */
	static FORCEINLINE float RandRange(float InMin, float InMax)
	{
		return InMin + (InMax - InMin) * FRand();
	}

	static FORCEINLINE bool RandBool() { return RandRange(0, 1) == 1; }
};
