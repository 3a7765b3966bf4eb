// The lock every editor process respects: one holder at a time, a wait that ends when the holder lets go or at its
// limit, and no lock file left once nobody holds it.

#include "KolvexTestSupport.h"
#include "Common/KolvexFileLock.h"
#include "Standin/StandinTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using KolvexTestUtil::FTempFolder;
using KolvexTestUtil::ToStd;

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

// How a try ended, so a caller tells another holder (worth waiting for) from a lock file nobody can open (a folder
// that needs the user): the second answers at once, however long the caller would wait, and leaves the file as it was.
TEST(KolvexFileLock, TellsAHeldLockFromOneNobodyCanOpen)
{
	FTempFolder Root("kolvex-lock-status");
	const FString Held = Root.Path("held/install.lock");
	TUniquePtr<FKolvexFileLock> Holder = FKolvexFileLock::Acquire(Held, 0.0);
	ASSERT_TRUE(Holder.IsValid());
	Root.Write("readonly/install.lock", "kept");
	std::filesystem::permissions(ToStd(Root.Path("readonly/install.lock")), std::filesystem::perms::owner_read);
	Root.Write("notafolder", "a file where the lock's folder should be");
	const FKolvexStopFlag Raised;
	Raised.Raise();
	struct FCase
	{
		const char* Name;
		FString Path;
		double WaitSeconds;
		FKolvexStopFlag Stop;
		EKolvexFileLockStatus Expected;
	};
	const FCase Cases[] = {
		{"free", Root.Path("free/install.lock"), 0.0, FKolvexStopFlag(), EKolvexFileLockStatus::Acquired},
		{"held, no wait", Held, 0.0, FKolvexStopFlag(), EKolvexFileLockStatus::Held},
		{"held, the wait stopped", Held, 10.0, Raised, EKolvexFileLockStatus::Stopped},
		{"a read-only lock file", Root.Path("readonly/install.lock"), 10.0, FKolvexStopFlag(), EKolvexFileLockStatus::CannotOpen},
		{"a file where its folder should be", Root.Path("notafolder/install.lock"), 10.0, FKolvexStopFlag(), EKolvexFileLockStatus::CannotOpen},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EKolvexFileLockStatus Status = EKolvexFileLockStatus::Acquired;
		const auto Start = std::chrono::steady_clock::now();
		const TUniquePtr<FKolvexFileLock> Lock = FKolvexFileLock::Acquire(Case.Path, Case.WaitSeconds, Case.Stop, Status);
		EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(2)) << "no wait for what waiting cannot change";
		EXPECT_EQ(Status, Case.Expected);
		EXPECT_EQ(Lock.IsValid(), Case.Expected == EKolvexFileLockStatus::Acquired);
	}
	EXPECT_EQ(Root.Read("readonly/install.lock"), "kept");
	EXPECT_EQ(Root.Read("notafolder"), "a file where the lock's folder should be");
}
