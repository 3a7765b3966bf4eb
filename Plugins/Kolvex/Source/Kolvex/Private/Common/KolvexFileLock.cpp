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

	/** One try: the file opened for writing and shared with nobody, or how the open failed. */
	struct FLockTry
	{
		void* Handle = nullptr;
		/** Someone holds the file open (only meaningful without a handle). */
		bool bHeld = false;
	};

	/**
	 * One try: the file opened for writing and shared with nobody. The file goes when its holder lets go, so a free
	 * lock leaves nothing in the project.
	 */
	FLockTry TryOpen(const FString& Path)
	{
		FLockTry Try;
		const HANDLE Handle = CreateFileW(*KolvexLongPath::ToWin32(Path), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
		if (Handle != INVALID_HANDLE_VALUE)
		{
			Try.Handle = Handle;
			return Try;
		}
		Try.bHeld = GetLastError() == ERROR_SHARING_VIOLATION;
		return Try;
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
	EKolvexFileLockStatus Status = EKolvexFileLockStatus::Held;
	return Acquire(Path, WaitSeconds, StopFlag, Status);
}

TUniquePtr<FKolvexFileLock> FKolvexFileLock::Acquire(const FString& Path, double WaitSeconds, const FKolvexStopFlag& StopFlag, EKolvexFileLockStatus& OutStatus)
{
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(Path), true);
	const double Deadline = FPlatformTime::Seconds() + WaitSeconds;
	bool bRetryingOpenFailure = false;
	for (;;)
	{
		const KolvexFileLockPrivate::FLockTry Try = KolvexFileLockPrivate::TryOpen(Path);
		if (Try.Handle != nullptr)
		{
			OutStatus = EKolvexFileLockStatus::Acquired;
			return TUniquePtr<FKolvexFileLock>(new FKolvexFileLock(Path, Try.Handle));
		}
		if (!Try.bHeld && bRetryingOpenFailure)
		{
			OutStatus = EKolvexFileLockStatus::CannotOpen;
			return nullptr;
		}
		// A holder letting go removes the file, and for that moment an opener is refused as if it could not write:
		// one more try tells that from a folder or file that really cannot be written. A caller that may wait gives
		// the holder a retry interval for it; one that only tries (the game thread's) tries again at once.
		bRetryingOpenFailure = !Try.bHeld;
		if (StopFlag.IsRaised())
		{
			OutStatus = EKolvexFileLockStatus::Stopped;
			return nullptr;
		}
		if (bRetryingOpenFailure)
		{
			if (WaitSeconds > 0.0)
			{
				FPlatformProcess::Sleep(KolvexFileLockPrivate::RetryInterval);
			}
			continue;
		}
		if (FPlatformTime::Seconds() + KolvexFileLockPrivate::RetryInterval > Deadline)
		{
			OutStatus = EKolvexFileLockStatus::Held;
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
	const KolvexFileLockPrivate::FLockTry Try = KolvexFileLockPrivate::TryOpen(Path);
	if (Try.Handle == nullptr)
	{
		return false;
	}
	CloseHandle(Try.Handle);
	return true;
}
