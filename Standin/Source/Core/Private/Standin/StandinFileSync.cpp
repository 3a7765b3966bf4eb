#include "Standin/StandinFileSync.h"

#include "HAL/StandinFileSystem.h"

#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace
{
	using FFileIdentity = std::pair<uint64, uint64>;

	struct FUnflushedFiles
	{
		std::mutex Mutex;
		std::set<FFileIdentity> Files;
	};

	FUnflushedFiles& GetUnflushedFiles()
	{
		// Never destroyed: writers on other threads may still report while the process exits.
		static FUnflushedFiles* Files = new FUnflushedFiles();
		return *Files;
	}

	bool GetIdentity(int Descriptor, FFileIdentity& OutIdentity)
	{
		struct stat Info;
		if (Descriptor < 0 || fstat(Descriptor, &Info) != 0 || !S_ISREG(Info.st_mode))
		{
			return false;
		}
		OutIdentity = FFileIdentity(uint64(Info.st_dev), uint64(Info.st_ino));
		return true;
	}
}

void StandinFileSync::NoteWritten(int Descriptor)
{
	FFileIdentity Identity;
	if (GetIdentity(Descriptor, Identity))
	{
		FUnflushedFiles& Unflushed = GetUnflushedFiles();
		std::lock_guard<std::mutex> Lock(Unflushed.Mutex);
		Unflushed.Files.insert(Identity);
	}
}

void StandinFileSync::NoteFlushed(int Descriptor)
{
	FFileIdentity Identity;
	if (GetIdentity(Descriptor, Identity))
	{
		FUnflushedFiles& Unflushed = GetUnflushedFiles();
		std::lock_guard<std::mutex> Lock(Unflushed.Mutex);
		Unflushed.Files.erase(Identity);
	}
}

bool StandinFileSync::IsOnDisk(const FString& Path)
{
	struct stat Info;
	const std::string Native = StandinFileSystem::ToNative(*Path);
	if (Native.empty() || stat(Native.c_str(), &Info) != 0)
	{
		return true;
	}
	FUnflushedFiles& Unflushed = GetUnflushedFiles();
	std::lock_guard<std::mutex> Lock(Unflushed.Mutex);
	return Unflushed.Files.count(FFileIdentity(uint64(Info.st_dev), uint64(Info.st_ino))) == 0;
}
