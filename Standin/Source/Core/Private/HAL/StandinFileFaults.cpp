#include "Standin/StandinFileFaults.h"

#include "HAL/StandinFileSystem.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace
{
	std::atomic<bool> GFileFaultsMoveArmed{false};

	std::mutex& FileFaultsMutex()
	{
		static std::mutex Mutex;
		return Mutex;
	}

	std::string& FileFaultsMoveFolder()
	{
		static std::string Folder;
		return Folder;
	}

	std::atomic<bool> GFileFaultsDiskArmed{false};

	/** The folder whose disk is full, and the bytes it still takes. */
	struct FFileFaultsDisk
	{
		std::string Folder;
		int64 BytesFree = 0;
	};

	FFileFaultsDisk& FileFaultsDisk()
	{
		static FFileFaultsDisk Disk;
		return Disk;
	}

	/** Whether Path is Folder or lies below it. */
	bool IsAtOrBelow(const std::string& Path, const std::string& Folder)
	{
		return !Folder.empty() && Path.compare(0, Folder.size(), Folder) == 0
			&& (Path.size() == Folder.size() || Path[Folder.size()] == '/');
	}

	std::atomic<bool> GFileFaultsWalkArmed{false};

	struct FFileFaultsWalkHook
	{
		std::string Folder;
		TFunction<void()> Callback;
	};

	FFileFaultsWalkHook& FileFaultsWalkHook()
	{
		static FFileFaultsWalkHook Hook;
		return Hook;
	}

	std::atomic<bool> GFileFaultsReplaceArmed{false};

	std::atomic<bool> GFileFaultsSkipSync{false};

	TFunction<bool(const TCHAR*, const TCHAR*)>& FileFaultsReplaceHook()
	{
		static TFunction<bool(const TCHAR*, const TCHAR*)> Hook;
		return Hook;
	}
}

void StandinFileFaults::SetFailMovesInto(const FString& Folder)
{
	std::lock_guard<std::mutex> Lock(FileFaultsMutex());
	FileFaultsMoveFolder() = StandinFileSystem::ToNative(*Folder);
	GFileFaultsMoveArmed = !FileFaultsMoveFolder().empty();
}

void StandinFileFaults::SetDiskFullAt(const FString& Folder, int64 BytesFree)
{
	std::lock_guard<std::mutex> Lock(FileFaultsMutex());
	FileFaultsDisk().Folder = StandinFileSystem::ToNative(*Folder);
	FileFaultsDisk().BytesFree = BytesFree > 0 ? BytesFree : 0;
	GFileFaultsDiskArmed = !FileFaultsDisk().Folder.empty();
}

void StandinFileFaults::SetOnWalkStart(const FString& Folder, TFunction<void()> Callback)
{
	std::lock_guard<std::mutex> Lock(FileFaultsMutex());
	FileFaultsWalkHook().Folder = StandinFileSystem::ToNative(*Folder);
	FileFaultsWalkHook().Callback = MoveTemp(Callback);
	GFileFaultsWalkArmed = true;
}

void StandinFileFaults::SetOnReplaceBetweenSteps(TFunction<bool(const TCHAR* Dest, const TCHAR* Src)> Hook)
{
	std::lock_guard<std::mutex> Lock(FileFaultsMutex());
	GFileFaultsReplaceArmed = static_cast<bool>(Hook);
	FileFaultsReplaceHook() = MoveTemp(Hook);
}

void StandinFileFaults::SetSkipWriteThrough(bool bSkip)
{
	GFileFaultsSkipSync = bSkip;
}

bool StandinFileFaults::SkipsWriteThrough()
{
	return GFileFaultsSkipSync;
}

void StandinFileFaults::Reset()
{
	std::lock_guard<std::mutex> Lock(FileFaultsMutex());
	GFileFaultsSkipSync = false;
	FileFaultsReplaceHook() = nullptr;
	GFileFaultsReplaceArmed = false;
	FileFaultsMoveFolder().clear();
	GFileFaultsMoveArmed = false;
	FileFaultsDisk() = FFileFaultsDisk();
	GFileFaultsDiskArmed = false;
	FileFaultsWalkHook() = FFileFaultsWalkHook();
	GFileFaultsWalkArmed = false;
}

void StandinFileSystem::NotifyWalkStart(const std::string& NativeFolder)
{
	if (!GFileFaultsWalkArmed)
	{
		return;
	}
	TFunction<void()> Callback;
	{
		std::lock_guard<std::mutex> Lock(FileFaultsMutex());
		if (FileFaultsWalkHook().Folder == NativeFolder)
		{
			Callback = FileFaultsWalkHook().Callback;
		}
	}
	if (Callback)
	{
		Callback();
	}
}

bool StandinFileSystem::IsMoveRefused(const std::string& NativeDest)
{
	if (!GFileFaultsMoveArmed)
	{
		return false;
	}
	std::lock_guard<std::mutex> Lock(FileFaultsMutex());
	return IsAtOrBelow(NativeDest, FileFaultsMoveFolder());
}

bool StandinFileSystem::IsDiskFullArmed()
{
	return GFileFaultsDiskArmed;
}

int64 StandinFileSystem::TakeDiskSpace(const std::string& NativePath, int64 BytesWanted)
{
	if (!GFileFaultsDiskArmed || BytesWanted <= 0)
	{
		return BytesWanted;
	}
	std::lock_guard<std::mutex> Lock(FileFaultsMutex());
	FFileFaultsDisk& Disk = FileFaultsDisk();
	if (!IsAtOrBelow(NativePath, Disk.Folder))
	{
		return BytesWanted;
	}
	const int64 Granted = std::min(BytesWanted, Disk.BytesFree);
	Disk.BytesFree -= Granted;
	return Granted;
}

int64 StandinFileSystem::TakeDiskSpace(int Fd, int64 BytesWanted)
{
	if (!GFileFaultsDiskArmed || BytesWanted <= 0)
	{
		return BytesWanted;
	}
	// Only tests arm the fault, so learning a descriptor's path from the kernel here costs nothing elsewhere.
	char Link[64];
	std::snprintf(Link, sizeof(Link), "/proc/self/fd/%d", Fd);
	std::string Path(PATH_MAX, '\0');
	const ssize_t Length = readlink(Link, Path.data(), Path.size());
	if (Length <= 0)
	{
		return BytesWanted;
	}
	Path.resize(size_t(Length));
	return TakeDiskSpace(Path, BytesWanted);
}

bool StandinFileSystem::RunReplaceHook(const TCHAR* Dest, const TCHAR* Src)
{
	if (!GFileFaultsReplaceArmed)
	{
		return true;
	}
	// A copy, called outside the lock: the hook may move files itself or replace the hook.
	TFunction<bool(const TCHAR*, const TCHAR*)> Hook;
	{
		std::lock_guard<std::mutex> Lock(FileFaultsMutex());
		Hook = FileFaultsReplaceHook();
	}
	return !Hook || Hook(Dest, Src);
}

bool StandinFileFaults::RefusesMoveTo(const char* NativeDest)
{
	return NativeDest != nullptr && StandinFileSystem::IsMoveRefused(NativeDest);
}
