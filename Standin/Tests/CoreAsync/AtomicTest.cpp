#include "CoreMinimal.h"
#include "Templates/Atomic.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(TAtomicTest, ExchangeFormsReturnThePreviousValueAndOperatorsTheNewOne)
{
	TAtomic<int64> Count(5);
	EXPECT_EQ(Count.AddExchange(3), 5);
	EXPECT_EQ(Count.SubExchange(1), 8);
	EXPECT_EQ(++Count, 8);
	EXPECT_EQ(Count += 2, 10);
	EXPECT_EQ(Count.Exchange(1), 10);
	EXPECT_EQ(Count.Load(EMemoryOrder::Relaxed), 1);

	int64 Expected = 2;
	EXPECT_FALSE(Count.CompareExchange(Expected, 7));
	EXPECT_EQ(Expected, 1) << "a failed compare hands back the value it found";
	EXPECT_TRUE(Count.CompareExchange(Expected, 7));
	EXPECT_EQ(static_cast<int64>(Count), 7);

	TAtomic<bool> bFlag;
	EXPECT_FALSE(bFlag.Load());
	bFlag = true;
	EXPECT_TRUE(bFlag);
}

TEST(TAtomicTest, ConcurrentAddsAreNeverLost)
{
	TAtomic<int64> Count(0);
	std::vector<std::thread> Threads;
	for (int32 Thread = 0; Thread < 4; ++Thread)
	{
		Threads.emplace_back([&Count]()
		{
			for (int32 Step = 0; Step < 100000; ++Step)
			{
				Count.AddExchange(1);
			}
		});
	}
	for (std::thread& Thread : Threads)
	{
		Thread.join();
	}
	EXPECT_EQ(Count.Load(), 400000);
}
