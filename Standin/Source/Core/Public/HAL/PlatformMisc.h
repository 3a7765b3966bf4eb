#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

/**
 * Environment, system facts, the last Windows error and disk space. One class for the generic and the Windows names
 * (FPlatformMisc, FWindowsPlatformMisc), as on Windows. Any thread.
 */
struct CORE_API FWindowsPlatformMisc
{
	/** The variable's value, or "" when it is not set. */
	static FString GetEnvironmentVariable(const TCHAR* VariableName);

	/** Sets the variable; an empty or null Value removes it. */
	static void SetEnvironmentVar(const TCHAR* VariableName, const TCHAR* Value);

	/** The system's name and release from uname, such as "Linux 6.1.0-18-amd64". */
	static FString GetOSVersion();

	/** The calling thread's last Windows error code, as the Windows stand-in module sets it (Standin/StandinLastError.h). */
	static uint32 GetLastError();

	/**
	 * statvfs of the path: total = blocks x fragment size, free = blocks available to unprivileged users x fragment
	 * size. False when the path does not exist. The free figure can be forced by a stand-in hook
	 * (Standin/StandinDiskSpace.h).
	 */
	static bool GetDiskTotalAndFreeSpace(const FString& InPath, uint64& TotalNumberOfBytes, uint64& NumberOfFreeBytes);

	/** Logical processors (at least 1). */
	static int32 NumberOfCoresIncludingHyperthreads();
};

typedef FWindowsPlatformMisc FPlatformMisc;
typedef FWindowsPlatformMisc FGenericPlatformMisc;
