#include "CoreGlobals.h"

#include "Standin/StandinFrame.h"

#include <atomic>
#include <sys/syscall.h>
#include <unistd.h>

bool GIsEditor = true;
bool GIsAutomationTesting = false;
uint32 GGameThreadId = 0;
uint64 GFrameCounter = 0;
double GStartTime = 0.0;
TCHAR GInternalProjectName[64] = {};

namespace
{
	std::atomic<bool> GEngineExitRequested{false};

	uint32 CurrentThreadId()
	{
		static thread_local const uint32 ThreadId = (uint32)syscall(SYS_gettid);
		return ThreadId;
	}
}

bool IsInGameThread()
{
	return GGameThreadId != 0 && CurrentThreadId() == GGameThreadId;
}

void RequestEngineExit(const TCHAR* ReasonString)
{
	GEngineExitRequested.store(true);
	StandinFrame::Wake();
}

bool IsEngineExitRequested()
{
	return GEngineExitRequested.load();
}
