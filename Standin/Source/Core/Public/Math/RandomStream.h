#pragma once

#include "CoreTypes.h"

#include <cstring>

/**
 * A small deterministic random number generator: the same seed gives the same sequence on every platform. Each object
 * has its own state; an object is not safe to use from two threads at once.
 */
struct FRandomStream
{
public:
	/** A stream seeded with 0. */
	FRandomStream()
		: InitialSeed(0)
		, Seed(0)
	{
	}

	FRandomStream(int32 InSeed)
	{
		Initialize(InSeed);
	}

	/** Starts a new sequence from InSeed. */
	void Initialize(int32 InSeed)
	{
		InitialSeed = InSeed;
		Seed = uint32(InSeed);
	}

	/** Restarts the sequence from the seed given last. */
	void Reset() const
	{
		Seed = uint32(InitialSeed);
	}

	int32 GetInitialSeed() const
	{
		return InitialSeed;
	}

	int32 GetCurrentSeed() const
	{
		return int32(Seed);
	}

	/** A number in [0, 1): the next state's top 23 bits as the mantissa of a number in [1, 2), minus one. */
	float GetFraction() const
	{
		MutateSeed();
		const uint32 Bits = 0x3F800000U | (Seed >> 9);
		float Result;
		std::memcpy(&Result, &Bits, sizeof(Result));
		return Result - 1.0f;
	}

	/** The same as GetFraction. */
	float FRand() const
	{
		return GetFraction();
	}

	/** The next 32-bit state. */
	uint32 GetUnsignedInt() const
	{
		MutateSeed();
		return Seed;
	}

	/** An integer in [0, A) for A > 0; 0 otherwise. */
	int32 RandHelper(int32 A) const
	{
		return A > 0 ? int32(GetFraction() * float(A)) : 0;
	}

	/** An integer in [Min, Max], both included. */
	int32 RandRange(int32 Min, int32 Max) const
	{
		const int32 Range = (Max - Min) + 1;
		return Min + RandHelper(Range);
	}

	/** A number in [InMin, InMax). */
	float FRandRange(float InMin, float InMax) const
	{
		return InMin + (InMax - InMin) * FRand();
	}

private:
	void MutateSeed() const
	{
		Seed = (Seed * 196314165U) + 907633515U;
	}

	int32 InitialSeed;
	// Mutable: drawing a number is a const operation on the stream's value, as in the engine.
	mutable uint32 Seed;
};
