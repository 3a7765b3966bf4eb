// Lock files that one process holds at a time, released by the system when the process dies.

#include "Common/KolvexFileLock.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Misc/Paths.h"
#include "Platform/KolvexLongPath.h"

#include "Windows/AllowWindowsPlatformTypes.h"
#include "Windows/WindowsHWrapper.h"
#include "Windows/HideWindowsPlatformTypes.h"

namespace KolvexFileLockPrivate
{
	/** Between two tries: short against a 10 s limit, long enough not to spin. */
	const float RetryInterval = 0.05f;

	/**
	 * One try: the file opened for writing and shared with nobody; null when that fails. The file goes when its
	 * holder lets go, so a free lock leaves nothing in the project.
	 */
	void* TryOpen(const FString& Path)
	{
		const HANDLE Handle = CreateFileW(*KolvexLongPath::ToWin32(Path), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
		return Handle == INVALID_HANDLE_VALUE ? nullptr : Handle;
	}
}

FKolvexFileLock::FKolvexFileLock(const FString& InPath, void* InHandle)
	: Path(InPath)
	, Handle(InHandle)
{
}

FKolvexFileLock::~FKolvexFileLock()
{
	CloseHandle(Handle);
}

TUniquePtr<FKolvexFileLock> FKolvexFileLock::Acquire(const FString& Path, double WaitSeconds, const FKolvexStopFlag& StopFlag)
{
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(Path), true);
	const double Deadline = FPlatformTime::Seconds() + WaitSeconds;
	for (;;)
	{
		if (void* const Handle = KolvexFileLockPrivate::TryOpen(Path))
		{
			return TUniquePtr<FKolvexFileLock>(new FKolvexFileLock(Path, Handle));
		}
		if (StopFlag.IsRaised() || FPlatformTime::Seconds() + KolvexFileLockPrivate::RetryInterval > Deadline)
		{
			return nullptr;
		}
		FPlatformProcess::Sleep(KolvexFileLockPrivate::RetryInterval);
	}
}

bool FKolvexFileLock::IsFree(const FString& Path)
{
	if (!IFileManager::Get().FileExists(*Path))
	{
		return true;
	}
	void* const Handle = KolvexFileLockPrivate::TryOpen(Path);
	if (Handle == nullptr)
	{
		return false;
	}
	CloseHandle(Handle);
	return true;
}
