#include "Standin/StandinProcess.h"

#include "Containers/StringConv.h"
#include "Containers/UnrealString.h"
#include "CoreGlobals.h"
#include "HAL/PlatformTime.h"
#include "Misc/CommandLine.h"
#include "Misc/StandinThreadPools.h"
#include "Standin/StandinGameThread.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
	/**
	 * Joins the arguments as the engine's command line: an argument holding a blank is quoted, after its "=" when it
	 * has one ("-ExecCmds=Automation RunTests X" becomes -ExecCmds="Automation RunTests X"), so FParse::Value reads
	 * the whole value back.
	 */
	FString JoinArguments(int ArgC, char** ArgV)
	{
		FString Result;
		for (int Index = 1; Index < ArgC; ++Index)
		{
			FString Argument(UTF8_TO_TCHAR(ArgV[Index]));
			if (Argument.Contains(TEXT(" ")) && !Argument.StartsWith(TEXT("\"")))
			{
				FString Name;
				FString Value;
				if (Argument.Split(TEXT("="), &Name, &Value) && !Value.StartsWith(TEXT("\"")))
				{
					Argument = Name + TEXT("=\"") + Value + TEXT("\"");
				}
				else if (!Argument.Contains(TEXT("=")))
				{
					Argument = FString(TEXT("\"")) + Argument + TEXT("\"");
				}
			}
			if (!Result.IsEmpty())
			{
				Result += TEXT(" ");
			}
			Result += Argument;
		}
		return Result;
	}

	bool GInitialized = false;
}

void StandinProcess::Initialize(int ArgC, char** ArgV)
{
	// libarchive decodes entry names and iswalnum classifies letters through the locale: without it both are wrong.
	if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
	{
		std::fprintf(stderr, "Fatal: the C.UTF-8 locale is not available (setlocale(LC_CTYPE, \"C.UTF-8\") failed).\n");
		std::fflush(stderr);
		std::abort();
	}

	// A peer closing a connection must end that write, not the process.
	std::signal(SIGPIPE, SIG_IGN);

	// Parallel processes must draw different C rand sequences (ports of the fake service).
	std::srand((unsigned)std::time(nullptr) ^ ((unsigned)getpid() << 16) ^ (unsigned)getpid());

	GGameThreadId = (uint32)syscall(SYS_gettid);
	GStartTime = FPlatformTime::Seconds();
	FCommandLine::Set(*JoinArguments(ArgC, ArgV));

	StandinGameThread::Reopen();
	StandinThreadPools::Start();
	GInitialized = true;
}

void StandinProcess::Shutdown()
{
	if (!GInitialized)
	{
		return;
	}
	GInitialized = false;
	StandinGameThread::DropAll(true);
	StandinThreadPools::Shutdown();
	// Workers may have posted to the game thread while they finished.
	StandinGameThread::DropAll(true);
}
