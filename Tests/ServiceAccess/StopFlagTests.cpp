// The stop flag the controller hands its workers: every copy sees a raise made through any other copy, from any
// thread, and a flag made apart shares nothing.

#include "Common/KolvexStopFlag.h"

#include <gtest/gtest.h>

#include <thread>

TEST(KolvexStopFlag, CopiesShareOneFlagAndANewFlagIsApart)
{
	const FKolvexStopFlag Owner;
	const FKolvexStopFlag Worker = Owner;
	FKolvexStopFlag Reassigned;
	Reassigned = Owner;
	const FKolvexStopFlag Apart;
	EXPECT_FALSE(Owner.IsRaised());
	EXPECT_FALSE(Worker.IsRaised());

	std::thread Raiser([Owner]()
	{
		Owner.Raise();
	});
	Raiser.join();

	EXPECT_TRUE(Owner.IsRaised());
	EXPECT_TRUE(Worker.IsRaised());
	EXPECT_TRUE(Reassigned.IsRaised());
	EXPECT_FALSE(Apart.IsRaised());
}
