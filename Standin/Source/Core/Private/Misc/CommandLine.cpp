#include "Misc/CommandLine.h"

#include "Containers/UnrealString.h"

#include <mutex>

namespace
{
	struct FCommandLineState
	{
		std::mutex Mutex;
		FString Text;
	};

	FCommandLineState& GetState()
	{
		static FCommandLineState* State = new FCommandLineState;
		return *State;
	}
}

const TCHAR* FCommandLine::Get()
{
	FCommandLineState& State = GetState();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	return *State.Text;
}

bool FCommandLine::Set(const TCHAR* NewCommandLine)
{
	FCommandLineState& State = GetState();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	State.Text = NewCommandLine ? NewCommandLine : TEXT("");
	return true;
}

