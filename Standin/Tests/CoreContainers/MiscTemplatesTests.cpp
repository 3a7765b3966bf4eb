/*
 * Exercises small building blocks that do not depend on each other: scope exit, TOptional, the
 * critical section, platform atomics, tuples and math helpers. The tests that start threads join
 * them before reading the results, and the last one expects an unset TOptional to assert when
 * read.
 */
#include "Containers/Array.h"
#include "HAL/CriticalSection.h"
#include "HAL/PlatformAtomics.h"
#include "Math/UnrealMathUtility.h"
#include "Misc/Optional.h"
#include "Misc/ScopeExit.h"
#include "Misc/ScopeLock.h"
#include "Templates/Tuple.h"
#include "Templates/UniquePtr.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

TEST(ScopeExitTest, RunsOnEveryWayOut)
{
	TArray<int32> Log;
	auto Run = [&Log](bool bReturnEarly)
	{
		// The block runs after whatever the lambda logs itself: an early return logs 1, a full run
		// logs 0 and then 1.
		ON_SCOPE_EXIT
		{
			Log.Add(1);
		};
		if (bReturnEarly)
		{
			return;
		}
		Log.Add(0);
	};
	Run(true);
	Run(false);
	EXPECT_EQ(Log, (TArray<int32>{1, 0, 1}));
}

TEST(OptionalTest, SetResetAndDefaults)
{
	TOptional<TUniquePtr<int32>> Optional;
	EXPECT_FALSE(Optional.IsSet());
	Optional.Emplace(MakeUnique<int32>(3));
	ASSERT_TRUE(Optional);
	EXPECT_EQ(*Optional.GetValue(), 3);
	TOptional<TUniquePtr<int32>> Moved = MoveTemp(Optional);
	EXPECT_EQ(*Moved.GetValue(), 3);
	Moved.Reset();
	EXPECT_FALSE(Moved.IsSet());

	TOptional<float> Width;
	EXPECT_EQ(Width.Get(2.0f), 2.0f);
	Width = 5.0f;
	EXPECT_EQ(Width.Get(2.0f), 5.0f);
	EXPECT_TRUE(Width == TOptional<float>(5.0f));
	EXPECT_FALSE(Width == TOptional<float>());
}

TEST(CriticalSectionTest, IsRecursiveAndExcludesOtherThreads)
{
	FCriticalSection Section;
	FScopeLock Outer(&Section);
	{
		FScopeLock Inner(&Section);
		// Starts at the opposite of the expected result, so the thread has to write it. Another
		// thread is needed because TryLock on this one would succeed through recursion.
		bool bOtherThreadGotIt = true;
		std::thread Other([&Section, &bOtherThreadGotIt]()
		{
			bOtherThreadGotIt = Section.TryLock();
			if (bOtherThreadGotIt)
			{
				Section.Unlock();
			}
		});
		Other.join();
		EXPECT_FALSE(bOtherThreadGotIt);
	}
	// Inner has already released its level at the closing brace; the section is free only once
	// Outer releases the other.
	Outer.Unlock();
	bool bOtherThreadGotIt = false;
	std::thread Other([&Section, &bOtherThreadGotIt]()
	{
		bOtherThreadGotIt = Section.TryLock();
		if (bOtherThreadGotIt)
		{
			Section.Unlock();
		}
	});
	Other.join();
	EXPECT_TRUE(bOtherThreadGotIt);
}

TEST(PlatformAtomicsTest, InterlockedOperationsAcrossThreads)
{
	volatile int32 Counter = 0;
	volatile int64 Total = 0;
	std::vector<std::thread> Threads;
	for (int32 Index = 0; Index < 8; ++Index)
	{
		Threads.emplace_back([&Counter, &Total]()
		{
			for (int32 Step = 0; Step < 10000; ++Step)
			{
				FPlatformAtomics::InterlockedIncrement(&Counter);
				FPlatformAtomics::InterlockedAdd(&Total, 3);
			}
		});
	}
	// Joining first makes the totals final: 8 threads of 10000 steps give 80000, and 3 per step
	// gives 240000.
	for (std::thread& Thread : Threads)
	{
		Thread.join();
	}
	EXPECT_EQ(FPlatformAtomics::AtomicRead(&Counter), 80000);
	EXPECT_EQ(FPlatformAtomics::AtomicRead(&Total), 240000);

	volatile int32 Flag = 0;
	EXPECT_EQ(FPlatformAtomics::InterlockedExchange(&Flag, 1), 0);
	// The new value comes before the comparand, and the old value is returned: Flag is 1, not 0,
	// so 5 is not stored until the next call.
	EXPECT_EQ(FPlatformAtomics::InterlockedCompareExchange(&Flag, 5, 0), 1) << "no exchange when the comparand differs";
	EXPECT_EQ(FPlatformAtomics::InterlockedCompareExchange(&Flag, 5, 1), 1);
	EXPECT_EQ(FPlatformAtomics::AtomicRead(&Flag), 5);
	FPlatformAtomics::AtomicStore(&Flag, 7);
	EXPECT_EQ(Flag, 7);
}

TEST(TupleTest, PairsAndTuples)
{
	TPair<int32, float> Pair(1, 2.5f);
	EXPECT_EQ(Pair.Key, 1);
	EXPECT_EQ(Pair.Get<1>(), 2.5f);
	auto Tuple = MakeTuple(1, 2.0, TUniquePtr<int32>());
	EXPECT_EQ(Tuple.Get<1>(), 2.0);
	EXPECT_EQ((TTuple<int32, int32>(1, 2)), MakeTuple(1, 2));
	// A pair and a two-element tuple with the same contents must hash alike, while the order of
	// the elements must count.
	EXPECT_EQ(GetTypeHash(MakeTuple(3, 4)), GetTypeHash(TPair<int32, int32>(3, 4)));
	EXPECT_NE(GetTypeHash(MakeTuple(3, 4)), GetTypeHash(MakeTuple(4, 3)));
	// ApplyAfter passes the extra argument ahead of the elements: 1 with 2, 3, 4 gives 1000 + 200
	// + 30 + 4.
	EXPECT_EQ(MakeTuple(2, 3, 4).ApplyAfter([](int32 First, int32 A, int32 B, int32 C) { return First * 1000 + A * 100 + B * 10 + C; }, 1), 1234);
}

TEST(MathTest, RoundingAndRanges)
{
	struct FCase
	{
		double Value;
		int32 Round;
		int32 Floor;
		int32 Ceil;
		int32 Trunc;
	};
	// Halves round towards positive infinity, not away from zero: 2.5 gives 3 but -2.5 gives -2.
	// Trunc goes towards zero, so it differs from Floor for negative fractions.
	const FCase Cases[] = {
		{2.5, 3, 2, 3, 2},
		{-2.5, -2, -3, -2, -2},
		{1.4, 1, 1, 2, 1},
		{-0.5, 0, -1, 0, 0},
		{7.0, 7, 7, 7, 7},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Value);
		EXPECT_EQ(FMath::RoundToInt(Case.Value), Case.Round);
		EXPECT_EQ(FMath::RoundToInt(float(Case.Value)), Case.Round);
		EXPECT_EQ(FMath::FloorToInt(Case.Value), Case.Floor);
		EXPECT_EQ(FMath::CeilToInt(Case.Value), Case.Ceil);
		EXPECT_EQ(FMath::TruncToInt(Case.Value), Case.Trunc);
		EXPECT_EQ(FMath::RoundToDouble(Case.Value), double(Case.Round));
	}
	EXPECT_EQ(FMath::Clamp(15, 0, 10), 10);
	EXPECT_EQ(FMath::Clamp(-1.0f, 0.0f, 1.0f), 0.0f);
	EXPECT_TRUE(FMath::IsNearlyEqual(0.1 + 0.2, 0.3));
	EXPECT_FALSE(FMath::IsFinite(std::numeric_limits<double>::infinity()));
	EXPECT_TRUE(FMath::IsNaN(std::numeric_limits<float>::quiet_NaN()));

	FMath::RandInit(1234);
	bool bSawMin = false;
	bool bSawMax = false;
	// RandRange includes both ends, so with four possible values 2000 draws are ample to see 3 and
	// 6, while FRand must stay below 1.
	for (int32 Draw = 0; Draw < 2000; ++Draw)
	{
		const int32 Value = FMath::RandRange(3, 6);
		ASSERT_GE(Value, 3);
		ASSERT_LE(Value, 6);
		bSawMin |= Value == 3;
		bSawMax |= Value == 6;
		const float Fraction = FMath::FRand();
		ASSERT_GE(Fraction, 0.0f);
		ASSERT_LT(Fraction, 1.0f);
	}
	EXPECT_TRUE(bSawMin && bSawMax);
}

TEST(OptionalDeathTest, ReadingAnUnsetValueAsserts)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH({ TOptional<int32> Unset; (void)Unset.GetValue(); }, "Assertion failed");
}
