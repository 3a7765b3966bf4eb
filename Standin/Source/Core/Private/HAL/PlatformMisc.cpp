#include "HAL/PlatformMisc.h"

#include "Containers/StringConv.h"
#include "Standin/StandinDiskSpace.h"
#include "Standin/StandinLastError.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

namespace
{
	thread_local uint32 GLastError = 0;

	std::atomic<bool> GFreeBytesForced{false};
	std::atomic<uint64> GForcedFreeBytes{0};

	std::string ToUtf8(const TCHAR* Text)
	{
		if (Text == nullptr)
		{
			return std::string();
		}
		FTCHARToUTF8 Converted(Text);
		return std::string(Converted.Get(), (size_t)Converted.Length());
	}
}

void StandinLastError::Set(uint32 ErrorCode)
{
	GLastError = ErrorCode;
}

uint32 StandinLastError::Get()
{
	return GLastError;
}

void StandinDiskSpace::SetForcedFreeBytes(uint64 FreeBytes)
{
	GForcedFreeBytes.store(FreeBytes);
	GFreeBytesForced.store(true);
}

void StandinDiskSpace::ClearForcedFreeBytes()
{
	GFreeBytesForced.store(false);
}

FString FWindowsPlatformMisc::GetEnvironmentVariable(const TCHAR* VariableName)
{
	if (VariableName == nullptr)
	{
		return FString();
	}
	const char* Value = std::getenv(ToUtf8(VariableName).c_str());
	return Value ? FString(UTF8_TO_TCHAR(Value)) : FString();
}

void FWindowsPlatformMisc::SetEnvironmentVar(const TCHAR* VariableName, const TCHAR* Value)
{
	if (VariableName == nullptr || VariableName[0] == 0)
	{
		return;
	}
	const std::string Name = ToUtf8(VariableName);
	if (Value == nullptr || Value[0] == 0)
	{
		unsetenv(Name.c_str());
	}
	else
	{
		setenv(Name.c_str(), ToUtf8(Value).c_str(), 1);
	}
}

FString FWindowsPlatformMisc::GetOSVersion()
{
	utsname Name;
	if (uname(&Name) != 0)
	{
		return FString(TEXT("Linux"));
	}
	return FString(UTF8_TO_TCHAR(Name.sysname)) + TEXT(" ") + FString(UTF8_TO_TCHAR(Name.release));
}

uint32 FWindowsPlatformMisc::GetLastError()
{
	return GLastError;
}

bool FWindowsPlatformMisc::GetDiskTotalAndFreeSpace(const FString& InPath, uint64& TotalNumberOfBytes, uint64& NumberOfFreeBytes)
{
	struct statvfs Stats;
	if (statvfs(ToUtf8(*InPath).c_str(), &Stats) != 0)
	{
		return false;
	}
	TotalNumberOfBytes = (uint64)Stats.f_blocks * (uint64)Stats.f_frsize;
	// The figure Windows reports is what the caller may use, the unprivileged count.
	NumberOfFreeBytes = GFreeBytesForced.load() ? GForcedFreeBytes.load() : (uint64)Stats.f_bavail * (uint64)Stats.f_frsize;
	return true;
}

int32 FWindowsPlatformMisc::NumberOfCoresIncludingHyperthreads()
{
	const long Count = sysconf(_SC_NPROCESSORS_ONLN);
	return Count > 0 ? (int32)Count : 1;
}
