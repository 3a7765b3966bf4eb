// The lock every editor process respects: one holder at a time, a wait that ends when the holder lets go or at its
// limit, and no lock file left once nobody holds it.

#include "KolvexTestSupport.h"
#include "Common/KolvexFileLock.h"
#include "Standin/StandinTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using KolvexTestUtil::FTempFolder;

TEST(KolvexFileLock, OneHolderAtATimeAndAWaitThatEndsWithTheHolderOrAtItsLimit)
{
	FTempFolder Root("kolvex-lock");
	const FString Path = Root.Path("Saved/Kolvex/install.lock");
	EXPECT_TRUE(FKolvexFileLock::IsFree(Path));
	EXPECT_FALSE(Root.Exists("Saved")) << "looking creates nothing";

	TUniquePtr<FKolvexFileLock> Held = FKolvexFileLock::Acquire(Path, 0.0);
	ASSERT_TRUE(Held.IsValid()) << "the folders are made";
	EXPECT_FALSE(FKolvexFileLock::IsFree(Path));
	EXPECT_FALSE(FKolvexFileLock::Acquire(Path, 0.0).IsValid());

	// The limit is measured on the engine's clock: moved past it, the wait ends without the lock.
	const auto Start = std::chrono::steady_clock::now();
	std::thread Clock([]()
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(150));
		StandinTime::AddOffsetSeconds(11.0);
	});
	EXPECT_FALSE(FKolvexFileLock::Acquire(Path, 10.0).IsValid());
	Clock.join();
	StandinTime::AddOffsetSeconds(-11.0);
	EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(5));

	// A holder that lets go during the wait hands the lock on.
	std::thread Holder([&Held]()
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(150));
		Held.Reset();
	});
	TUniquePtr<FKolvexFileLock> Next = FKolvexFileLock::Acquire(Path, 10.0);
	Holder.join();
	ASSERT_TRUE(Next.IsValid());
	Next.Reset();
	EXPECT_TRUE(FKolvexFileLock::IsFree(Path));
	EXPECT_FALSE(Root.Exists("Saved/Kolvex/install.lock")) << "a free lock leaves no file";
}
