#include "Standin/StandinFileHolds.h"

#include <atomic>
#include <mutex>
#include <sys/stat.h>
#include <unordered_map>

namespace
{
	struct FFileHold
	{
		uint64 Device = 0;
		uint64 Inode = 0;
		uint32 Access = 0;
		uint32 Share = 0;
	};

	struct FFileHoldTable
	{
		std::mutex Mutex;
		std::unordered_map<uint64, FFileHold> Holds;
		uint64 NextId = 1;
		/** Mirrors Holds.size(), read without the lock so an empty table costs one load per file operation. */
		std::atomic<uint32> Count{0};
	};

	FFileHoldTable& GetHoldTable()
	{
		static FFileHoldTable* Table = new FFileHoldTable();
		return *Table;
	}

	bool HoldSharesUses(const FFileHold& Hold, uint32 Uses)
	{
		return (Uses & ~Hold.Share & (StandinFileHolds::UseRead | StandinFileHolds::UseWrite | StandinFileHolds::UseDelete
			| StandinFileHolds::UseRemove)) == 0;
	}
}

uint64 StandinFileHolds::Add(uint64 Device, uint64 Inode, uint32 Access, uint32 Share)
{
	FFileHoldTable& Table = GetHoldTable();
	std::lock_guard<std::mutex> Lock(Table.Mutex);
	for (const auto& Entry : Table.Holds)
	{
		const FFileHold& Open = Entry.second;
		if (Open.Device == Device && Open.Inode == Inode
			&& (!HoldSharesUses(Open, Access) || (Open.Access & ~Share & (UseRead | UseWrite | UseDelete)) != 0))
		{
			return 0;
		}
	}
	const uint64 Id = Table.NextId++;
	Table.Holds.emplace(Id, FFileHold{Device, Inode, Access, Share});
	Table.Count.store(uint32(Table.Holds.size()), std::memory_order_release);
	return Id;
}

uint64 StandinFileHolds::AddModuleHold(const char* Path)
{
	struct stat Info;
	if (Path == nullptr || stat(Path, &Info) != 0)
	{
		return 0;
	}
	return Add(uint64(Info.st_dev), uint64(Info.st_ino), UseRead, UseRead | UseDelete);
}

bool StandinFileHolds::Remove(uint64 Id)
{
	FFileHoldTable& Table = GetHoldTable();
	std::lock_guard<std::mutex> Lock(Table.Mutex);
	const bool bRemoved = Table.Holds.erase(Id) != 0;
	Table.Count.store(uint32(Table.Holds.size()), std::memory_order_release);
	return bRemoved;
}

bool StandinFileHolds::AnyHeld()
{
	return GetHoldTable().Count.load(std::memory_order_acquire) != 0;
}

bool StandinFileHolds::Allows(uint64 Device, uint64 Inode, uint32 Uses)
{
	if (!AnyHeld())
	{
		return true;
	}
	FFileHoldTable& Table = GetHoldTable();
	std::lock_guard<std::mutex> Lock(Table.Mutex);
	for (const auto& Entry : Table.Holds)
	{
		const FFileHold& Hold = Entry.second;
		if (Hold.Device == Device && Hold.Inode == Inode && !HoldSharesUses(Hold, Uses))
		{
			return false;
		}
	}
	return true;
}
