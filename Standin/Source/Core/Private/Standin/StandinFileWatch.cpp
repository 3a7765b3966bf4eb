#include "Standin/StandinFileWatch.h"

#include "Containers/StringConv.h"
#include "HAL/StandinFileSystem.h"

#include <atomic>
#include <climits>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{
	using FFileIdentity = std::pair<uint64, uint64>;

	struct FFileWatch
	{
		std::mutex Mutex;
		std::map<FFileIdentity, int64> BytesRead;
		TFunction<void(const FString&)> BeforeWrite;
		/** Read without the lock, so a read or write costs one load while nobody watches. */
		std::atomic<bool> bCounting{false};
		std::atomic<bool> bHooked{false};
	};

	FFileWatch& GetFileWatch()
	{
		// Never destroyed: handles on other threads may still report while the process exits.
		static FFileWatch* Watch = new FFileWatch();
		return *Watch;
	}
}

void StandinFileWatch::StartCountingReads()
{
	FFileWatch& Watch = GetFileWatch();
	std::lock_guard<std::mutex> Lock(Watch.Mutex);
	Watch.BytesRead.clear();
	Watch.bCounting = true;
}

void StandinFileWatch::StopCountingReads()
{
	FFileWatch& Watch = GetFileWatch();
	std::lock_guard<std::mutex> Lock(Watch.Mutex);
	Watch.bCounting = false;
	Watch.BytesRead.clear();
}

int64 StandinFileWatch::BytesReadFrom(const FString& Path)
{
	struct stat Info;
	const std::string Native = StandinFileSystem::ToNative(*Path);
	if (Native.empty() || stat(Native.c_str(), &Info) != 0)
	{
		return 0;
	}
	FFileWatch& Watch = GetFileWatch();
	std::lock_guard<std::mutex> Lock(Watch.Mutex);
	const auto Found = Watch.BytesRead.find(FFileIdentity(uint64(Info.st_dev), uint64(Info.st_ino)));
	return Found != Watch.BytesRead.end() ? Found->second : 0;
}

void StandinFileWatch::SetBeforeWrite(TFunction<void(const FString& Path)> Hook)
{
	FFileWatch& Watch = GetFileWatch();
	std::lock_guard<std::mutex> Lock(Watch.Mutex);
	Watch.bHooked = static_cast<bool>(Hook);
	Watch.BeforeWrite = MoveTemp(Hook);
}

void StandinFileWatch::NoteRead(int Descriptor, int64 Count)
{
	FFileWatch& Watch = GetFileWatch();
	struct stat Info;
	if (!Watch.bCounting || Count <= 0 || Descriptor < 0 || fstat(Descriptor, &Info) != 0 || !S_ISREG(Info.st_mode))
	{
		return;
	}
	std::lock_guard<std::mutex> Lock(Watch.Mutex);
	if (Watch.bCounting)
	{
		Watch.BytesRead[FFileIdentity(uint64(Info.st_dev), uint64(Info.st_ino))] += Count;
	}
}

void StandinFileWatch::NoteWrite(int Descriptor)
{
	FFileWatch& Watch = GetFileWatch();
	if (!Watch.bHooked || Descriptor < 0)
	{
		return;
	}
	TFunction<void(const FString&)> Hook;
	{
		std::lock_guard<std::mutex> Lock(Watch.Mutex);
		Hook = Watch.BeforeWrite;
	}
	char Target[PATH_MAX];
	const std::string Link = "/proc/self/fd/" + std::to_string(Descriptor);
	const ssize_t Length = readlink(Link.c_str(), Target, sizeof(Target) - 1);
	if (Hook && Length > 0)
	{
		// The hook runs without the lock, so it may block, or set another hook, while other threads write.
		Hook(FString(UTF8_TO_TCHAR(std::string(Target, size_t(Length)).c_str())));
	}
}
