#include "HAL/PlatformProcess.h"

#include "Containers/StringConv.h"
#include "HAL/StandinInternedText.h"
#include "Logging/LogMacros.h"
#include "Standin/StandinLaunch.h"
#include "Standin/StandinLaunchRecord.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <pwd.h>
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

DEFINE_LOG_CATEGORY_STATIC(LogStandin, Log, All);

namespace
{
	std::u16string FromUtf8(const std::string& Text)
	{
		FUTF8ToTCHAR Converted(Text.c_str(), (int32)Text.size());
		return std::u16string(Converted.Get(), (size_t)Converted.Length());
	}

	std::string ToUtf8(const TCHAR* Text)
	{
		if (Text == nullptr)
		{
			return std::string();
		}
		FTCHARToUTF8 Converted(Text);
		return std::string(Converted.Get(), (size_t)Converted.Length());
	}

	std::string GetExecutablePathUtf8()
	{
		char Buffer[PATH_MAX + 1];
		const ssize_t Length = readlink("/proc/self/exe", Buffer, PATH_MAX);
		return Length > 0 ? std::string(Buffer, (size_t)Length) : std::string();
	}

	std::string GetHomeUtf8()
	{
		const char* Home = std::getenv("HOME");
		if (Home != nullptr && Home[0] != 0)
		{
			return Home;
		}
		passwd Entry;
		passwd* Result = nullptr;
		char Buffer[4096];
		if (getpwuid_r(getuid(), &Entry, Buffer, sizeof(Buffer), &Result) == 0 && Result != nullptr && Result->pw_dir != nullptr)
		{
			return Result->pw_dir;
		}
		return "/";
	}

	std::string WithSlash(std::string Path)
	{
		if (Path.empty() || Path.back() != '/')
		{
			Path += '/';
		}
		return Path;
	}

	/** Exit statuses of children reaped by waitpid, kept so GetProcReturnCode still answers after IsProcRunning. */
	struct FChildren
	{
		std::mutex Mutex;
		std::map<pid_t, int32> ExitCodes;
		std::vector<pid_t> Unwatched; // children nobody holds a handle to; reaped when they end
	};

	FChildren& GetChildren()
	{
		static FChildren* Children = new FChildren;
		return *Children;
	}

	/** Reaps unwatched children that have ended, so launched browsers do not linger as zombies. */
	void ReapUnwatched()
	{
		FChildren& Children = GetChildren();
		std::lock_guard<std::mutex> Lock(Children.Mutex);
		for (auto It = Children.Unwatched.begin(); It != Children.Unwatched.end();)
		{
			int Status = 0;
			const pid_t Result = waitpid(*It, &Status, WNOHANG);
			if (Result == *It || (Result < 0 && errno == ECHILD))
			{
				It = Children.Unwatched.erase(It);
			}
			else
			{
				++It;
			}
		}
	}

	/** Polls a child; records its exit code when it has ended. Returns whether it still runs. */
	bool PollChild(pid_t Pid)
	{
		FChildren& Children = GetChildren();
		std::lock_guard<std::mutex> Lock(Children.Mutex);
		if (Children.ExitCodes.count(Pid) != 0)
		{
			return false;
		}
		int Status = 0;
		const pid_t Result = waitpid(Pid, &Status, WNOHANG);
		if (Result == 0)
		{
			return true;
		}
		if (Result == Pid)
		{
			Children.ExitCodes[Pid] = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + (WIFSIGNALED(Status) ? WTERMSIG(Status) : 0);
		}
		return false;
	}

	/** posix_spawn with an argument vector (never a shell); SIGPIPE back to its default in the child. */
	pid_t Spawn(const std::string& Program, const std::vector<std::string>& Arguments, const std::string& WorkingDirectory, bool bDetached, int& OutError)
	{
		std::vector<char*> Argv;
		for (const std::string& Argument : Arguments)
		{
			Argv.push_back(const_cast<char*>(Argument.c_str()));
		}
		Argv.push_back(nullptr);

		posix_spawn_file_actions_t Actions;
		posix_spawn_file_actions_init(&Actions);
		if (!WorkingDirectory.empty())
		{
			posix_spawn_file_actions_addchdir_np(&Actions, WorkingDirectory.c_str());
		}
		posix_spawnattr_t Attributes;
		posix_spawnattr_init(&Attributes);
		sigset_t Defaults;
		sigemptyset(&Defaults);
		sigaddset(&Defaults, SIGPIPE);
		posix_spawnattr_setsigdefault(&Attributes, &Defaults);
		sigset_t EmptyMask;
		sigemptyset(&EmptyMask);
		posix_spawnattr_setsigmask(&Attributes, &EmptyMask);
		short Flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
		if (bDetached)
		{
			Flags |= POSIX_SPAWN_SETSID;
		}
		posix_spawnattr_setflags(&Attributes, Flags);

		pid_t Pid = -1;
		const bool bSearchPath = Program.find('/') == std::string::npos;
		OutError = bSearchPath
			? posix_spawnp(&Pid, Program.c_str(), &Actions, &Attributes, Argv.data(), environ)
			: posix_spawn(&Pid, Program.c_str(), &Actions, &Attributes, Argv.data(), environ);
		posix_spawnattr_destroy(&Attributes);
		posix_spawn_file_actions_destroy(&Actions);
		return OutError == 0 ? Pid : -1;
	}

	std::atomic<int32> GNextRecordHandle{-2};
}

const TCHAR* FWindowsPlatformProcess::BaseDir()
{
	// The program does not move while it runs; computed once, thread-safely.
	static const TCHAR* const Dir = []()
	{
		const std::string Path = GetExecutablePathUtf8();
		const size_t Slash = Path.find_last_of('/');
		return StandinInternText(FromUtf8(Slash == std::string::npos ? std::string("/") : Path.substr(0, Slash + 1)));
	}();
	return Dir;
}

const TCHAR* FWindowsPlatformProcess::ExecutablePath()
{
	return StandinInternText(FromUtf8(GetExecutablePathUtf8()));
}

const TCHAR* FWindowsPlatformProcess::UserDir()
{
	return StandinInternText(FromUtf8(WithSlash(GetHomeUtf8()) + "Documents/"));
}

const TCHAR* FWindowsPlatformProcess::UserSettingsDir()
{
	// The XDG rule: a relative XDG_DATA_HOME is invalid and ignored.
	const char* DataHome = std::getenv("XDG_DATA_HOME");
	if (DataHome != nullptr && DataHome[0] == '/')
	{
		return StandinInternText(FromUtf8(WithSlash(DataHome)));
	}
	return StandinInternText(FromUtf8(WithSlash(GetHomeUtf8()) + ".local/share/"));
}

const TCHAR* FWindowsPlatformProcess::UserTempDir()
{
	const char* TempDir = std::getenv("TMPDIR");
	if (TempDir != nullptr && TempDir[0] == '/')
	{
		return StandinInternText(FromUtf8(WithSlash(TempDir)));
	}
	return TEXT("/tmp/");
}

const TCHAR* FWindowsPlatformProcess::GetBinariesSubdirectory()
{
	return TEXT("Win64");
}

void FWindowsPlatformProcess::LaunchURL(const TCHAR* URL, const TCHAR* Parms, FString* Error)
{
	if (Error != nullptr)
	{
		Error->Empty();
	}
	if (URL == nullptr)
	{
		return;
	}
	if (StandinLaunch::IsRecording())
	{
		StandinLaunch::FRecord Record;
		Record.Kind = StandinLaunch::EKind::Url;
		Record.Target = URL;
		Record.Parms = Parms ? Parms : TEXT("");
		// What Windows would run: the address and the parameters, joined by a blank and trimmed at the end, pasted
		// unquoted over the browser command's "%1"; so every blank or quote in them shapes the browser's arguments.
		Record.CommandLine = FString(StandinLaunch::BrowserOpenCommand()).Replace(TEXT("%1"), *(Record.Target + TEXT(" ") + Record.Parms).TrimEnd(), ESearchCase::CaseSensitive);
		Record.Arguments = StandinLaunch::SplitCommandLine(Record.CommandLine);
		if (Record.Arguments.Num() > 0)
		{
			Record.Arguments.RemoveAt(0);
		}
		StandinLaunchPrivate::AddRecord(MoveTemp(Record));
		// The address is not logged: sign-in addresses carry request state.
		UE_LOG(LogStandin, Display, TEXT("LaunchURL recorded; no browser was opened."));
		return;
	}
	ReapUnwatched();
	int SpawnError = 0;
	const pid_t Pid = Spawn("xdg-open", { "xdg-open", ToUtf8(URL) }, std::string(), true, SpawnError);
	if (Pid < 0)
	{
		if (Error != nullptr)
		{
			*Error = FString(TEXT("Could not start xdg-open: ")) + FString(UTF8_TO_TCHAR(std::strerror(SpawnError)));
		}
		return;
	}
	FChildren& Children = GetChildren();
	std::lock_guard<std::mutex> Lock(Children.Mutex);
	Children.Unwatched.push_back(Pid);
}

FProcHandle FWindowsPlatformProcess::CreateProc(const TCHAR* URL, const TCHAR* Parms, bool bLaunchDetached, bool bLaunchHidden, bool bLaunchReallyHidden, uint32* OutProcessID, int32 PriorityModifier, const TCHAR* OptionalWorkingDirectory, void* PipeWriteChild, void* PipeReadChild)
{
	if (URL == nullptr || URL[0] == 0)
	{
		return FProcHandle();
	}
	const TArray<FString> Arguments = StandinLaunch::SplitCommandLine(Parms ? FString(Parms) : FString());
	if (StandinLaunch::IsRecording())
	{
		StandinLaunch::FRecord Record;
		Record.Kind = StandinLaunch::EKind::Process;
		Record.Target = URL;
		Record.Parms = Parms ? Parms : TEXT("");
		Record.Arguments = Arguments;
		Record.WorkingDirectory = OptionalWorkingDirectory ? OptionalWorkingDirectory : TEXT("");
		Record.bDetached = bLaunchDetached;
		Record.Handle = GNextRecordHandle.fetch_sub(1);
		const int32 RecordedHandle = Record.Handle;
		StandinLaunchPrivate::AddRecord(MoveTemp(Record));
		UE_LOG(LogStandin, Display, TEXT("CreateProc recorded; no process was started."));
		if (OutProcessID != nullptr)
		{
			*OutProcessID = 0;
		}
		return FProcHandle(RecordedHandle);
	}
	if (PipeWriteChild != nullptr || PipeReadChild != nullptr)
	{
		UE_LOG(LogStandin, Warning, TEXT("CreateProc: pipes are not supported by the stand-in and are ignored."));
	}
	ReapUnwatched();
	std::vector<std::string> Argv;
	Argv.push_back(ToUtf8(URL));
	for (const FString& Argument : Arguments)
	{
		Argv.push_back(ToUtf8(*Argument));
	}
	int SpawnError = 0;
	const pid_t Pid = Spawn(Argv[0], Argv, ToUtf8(OptionalWorkingDirectory), bLaunchDetached, SpawnError);
	if (Pid < 0)
	{
		UE_LOG(LogStandin, Warning, TEXT("CreateProc: the program could not be started (%s)."), UTF8_TO_TCHAR(std::strerror(SpawnError)));
		return FProcHandle();
	}
	if (OutProcessID != nullptr)
	{
		*OutProcessID = (uint32)Pid;
	}
	return FProcHandle((int32)Pid);
}

bool FWindowsPlatformProcess::IsProcRunning(FProcHandle& ProcessHandle)
{
	if (ProcessHandle.Get() <= 0)
	{
		return false;
	}
	return PollChild((pid_t)ProcessHandle.Get());
}

void FWindowsPlatformProcess::WaitForProc(FProcHandle& ProcessHandle)
{
	while (IsProcRunning(ProcessHandle))
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
}

bool FWindowsPlatformProcess::GetProcReturnCode(FProcHandle& ProcHandle, int32* ReturnCode)
{
	if (ProcHandle.Get() <= 0 || IsProcRunning(ProcHandle))
	{
		return false;
	}
	FChildren& Children = GetChildren();
	std::lock_guard<std::mutex> Lock(Children.Mutex);
	const auto Found = Children.ExitCodes.find((pid_t)ProcHandle.Get());
	if (Found == Children.ExitCodes.end())
	{
		return false;
	}
	if (ReturnCode != nullptr)
	{
		*ReturnCode = Found->second;
	}
	return true;
}

void FWindowsPlatformProcess::CloseProc(FProcHandle& ProcessHandle)
{
	if (ProcessHandle.Get() < -1)
	{
		// A recorded launch: tests see that its handle was released.
		StandinLaunchPrivate::MarkClosed(ProcessHandle.Get());
	}
	if (ProcessHandle.Get() > 0 && IsProcRunning(ProcessHandle))
	{
		FChildren& Children = GetChildren();
		std::lock_guard<std::mutex> Lock(Children.Mutex);
		Children.Unwatched.push_back((pid_t)ProcessHandle.Get());
	}
	ProcessHandle.Reset();
}

uint32 FWindowsPlatformProcess::GetCurrentProcessId()
{
	return (uint32)getpid();
}

void FWindowsPlatformProcess::Sleep(float Seconds)
{
	SleepNoStats(Seconds);
}

void FWindowsPlatformProcess::SleepNoStats(float Seconds)
{
	if (Seconds <= 0.0f)
	{
		std::this_thread::yield();
		return;
	}
	std::this_thread::sleep_for(std::chrono::duration<double>((double)Seconds));
}
