// Lock files that one process holds at a time, released by the system when the process dies.

#include "Common/KolvexFileLock.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Misc/Paths.h"
#include "Platform/KolvexPlatformFiles.h"

namespace KolvexFileLockPrivate
{
	/** Between two tries: short against a 10 s limit, long enough not to spin. */
	const float RetryInterval = 0.05f;
}

FKolvexFileLock::FKolvexFileLock(const FString& InPath, void* InHandle)
	: Path(InPath)
	, Handle(InHandle)
{
}

FKolvexFileLock::~FKolvexFileLock()
{
	KolvexPlatformFiles::CloseLockFile(Handle);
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
		void* LockHandle = nullptr;
		const EKolvexLockFileOpen Open = KolvexPlatformFiles::OpenLockFile(Path, LockHandle);
		if (Open == EKolvexLockFileOpen::Opened)
		{
			OutStatus = EKolvexFileLockStatus::Acquired;
			return TUniquePtr<FKolvexFileLock>(new FKolvexFileLock(Path, LockHandle));
		}
		const bool bHeld = Open == EKolvexLockFileOpen::InUse;
		if (!bHeld && bRetryingOpenFailure)
		{
			OutStatus = EKolvexFileLockStatus::CannotOpen;
			return nullptr;
		}
		// A holder letting go removes the file, and for that moment an opener is refused as if it could not write:
		// one more try tells that from a folder or file that really cannot be written. A caller that may wait gives
		// the holder a retry interval for it; one that only tries (the game thread's) tries again at once.
		bRetryingOpenFailure = !bHeld;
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
	void* LockHandle = nullptr;
	if (KolvexPlatformFiles::OpenLockFile(Path, LockHandle) != EKolvexLockFileOpen::Opened)
	{
		return false;
	}
	KolvexPlatformFiles::CloseLockFile(LockHandle);
	return true;
}
