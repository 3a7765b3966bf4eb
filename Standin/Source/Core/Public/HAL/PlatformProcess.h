#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

/** A process started by CreateProc (or a recorded launch, which has no process behind it). Copyable. */
struct FProcHandle
{
public:
	FProcHandle()
		: Handle(-1)
	{
	}

	explicit FProcHandle(int32 InHandle)
		: Handle(InHandle)
	{
	}

	/** The process id; a negative number for a recorded launch. */
	int32 Get() const
	{
		return Handle;
	}

	/** Whether the handle names a started (or recorded) process. */
	bool IsValid() const
	{
		return Handle != -1;
	}

	void Reset()
	{
		Handle = -1;
	}

private:
	int32 Handle;
};

/**
 * Processes, folders of the running program and the user, and sleeping. One class for the generic and the Windows
 * names (FPlatformProcess, FWindowsPlatformProcess), as on Windows. Nothing here runs a shell: launching uses an
 * argument vector through posix_spawn, and in tests and CI launches are recorded instead (Standin/StandinLaunch.h).
 * Any thread.
 */
struct CORE_API FWindowsPlatformProcess
{
	/** The running program's folder, absolute, ending in "/". */
	static const TCHAR* BaseDir();

	/** The running program's absolute path. */
	static const TCHAR* ExecutablePath();

	/** The user's documents folder: $HOME/Documents/. */
	static const TCHAR* UserDir();

	/**
	 * The per-user application data folder with a final "/": $XDG_DATA_HOME when set to an absolute path, otherwise
	 * ~/.local/share/. Read on every call, so a test that points XDG_DATA_HOME elsewhere is followed.
	 */
	static const TCHAR* UserSettingsDir();

	/** The temporary folder with a final "/": $TMPDIR when set, otherwise /tmp/. */
	static const TCHAR* UserTempDir();

	/** "Win64": the plugin sees the Windows platform everywhere (manifests, module file names, reports). */
	static const TCHAR* GetBinariesSubdirectory();

	/**
	 * Opens URL in the user's browser: starts xdg-open with URL as its one argument (no shell). While launches are
	 * recorded (tests, CI, check runs) it records (URL, Parms) and starts nothing. Error receives a message when
	 * the launcher could not start.
	 */
	static void LaunchURL(const TCHAR* URL, const TCHAR* Parms, FString* Error);

	/**
	 * Starts the program URL with Parms split into arguments by the Windows rules (double quotes group, backslashes
	 * escape quotes), in OptionalWorkingDirectory when given, through posix_spawn (no shell). bLaunchDetached starts
	 * it in a session of its own. While launches are recorded it records the call and returns a valid handle to no
	 * process. Pipes are not supported and ignored. An invalid handle when the program could not start.
	 */
	static FProcHandle CreateProc(const TCHAR* URL, const TCHAR* Parms, bool bLaunchDetached, bool bLaunchHidden, bool bLaunchReallyHidden, uint32* OutProcessID, int32 PriorityModifier, const TCHAR* OptionalWorkingDirectory, void* PipeWriteChild, void* PipeReadChild = nullptr);

	/** Whether the process still runs (false for a recorded launch). */
	static bool IsProcRunning(FProcHandle& ProcessHandle);

	/** Blocks until the process ends. */
	static void WaitForProc(FProcHandle& ProcessHandle);

	/** The exit code of an ended process; false while it runs or when unknown. */
	static bool GetProcReturnCode(FProcHandle& ProcHandle, int32* ReturnCode);

	/** Releases the handle; the process goes on, and is reaped when it ends. */
	static void CloseProc(FProcHandle& ProcessHandle);

	/** This process's id. */
	static uint32 GetCurrentProcessId();

	/** A real sleep of the calling thread. */
	static void Sleep(float Seconds);

	/** The same, without stats. */
	static void SleepNoStats(float Seconds);
};

typedef FWindowsPlatformProcess FPlatformProcess;
typedef FWindowsPlatformProcess FGenericPlatformProcess;
