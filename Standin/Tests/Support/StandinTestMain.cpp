#include "Standin/StandinProcess.h"

#include <gtest/gtest.h>

// Every GoogleTest program starts like an engine process: locale, SIGPIPE, the main thread as the game thread.
int main(int ArgC, char** ArgV)
{
	testing::InitGoogleTest(&ArgC, ArgV);
	StandinProcess::Initialize(ArgC, ArgV);
	const int Result = RUN_ALL_TESTS();
	StandinProcess::Shutdown();
	return Result;
}
