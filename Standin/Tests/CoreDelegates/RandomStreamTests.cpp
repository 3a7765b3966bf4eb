/*
 * Checks that an FRandomStream is determined by its seed: against recorded draws, after Reset, and
 * by running two equally seeded streams side by side, with results kept inside their ranges.
 */
#include "Math/RandomStream.h"

#include <gtest/gtest.h>

#include <vector>

TEST(RandomStream, SequenceIsFixedBySeed)
{
	// Bytes drawn as int(GetFraction() * 256) from seed 1234.
	const std::vector<int32> Expected = {157, 42, 16, 187, 243, 67, 152, 47};
	FRandomStream Stream(1234);
	std::vector<int32> Drawn;
	for (size_t Index = 0; Index < Expected.size(); ++Index)
	{
		Drawn.push_back(int32(Stream.GetFraction() * 256.0f));
	}
	EXPECT_EQ(Drawn, Expected);

	Stream.Reset();
	EXPECT_EQ(int32(Stream.FRand() * 256.0f), Expected[0]);
	// Zero is a working seed, and GetInitialSeed still gives it after a draw has advanced the
	// state.
	Stream.Initialize(0);
	EXPECT_EQ(Stream.GetUnsignedInt(), 907633515u);
	EXPECT_EQ(Stream.GetInitialSeed(), 0);
}

TEST(RandomStream, RangesStayInBoundsAndRepeat)
{
	FRandomStream First(77);
	FRandomStream Second(77);
	bool bSawMin = false;
	bool bSawMax = false;
	for (int32 Index = 0; Index < 2000; ++Index)
	{
		const int32 Value = First.RandRange(-3, 3);
		// Both streams must make the same calls in the same order, or they drift apart.
		EXPECT_EQ(Value, Second.RandRange(-3, 3));
		EXPECT_GE(Value, -3);
		EXPECT_LE(Value, 3);
		bSawMin |= Value == -3;
		bSawMax |= Value == 3;

		const float Fraction = First.GetFraction();
		EXPECT_EQ(Fraction, Second.GetFraction());
		EXPECT_GE(Fraction, 0.0f);
		EXPECT_LT(Fraction, 1.0f);
	}
	EXPECT_TRUE(bSawMin && bSawMax);
	EXPECT_EQ(First.RandHelper(0), 0);
}
