#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

class FArchive;

/** How much of a version ToString writes, from the left. */
enum class EVersionComponent
{
	Major,
	Minor,
	Patch,
	Changelist,
	Branch,
};

/** An engine version: Major.Minor.Patch, a changelist and a branch name. A plain copyable value. */
class CORE_API FEngineVersion
{
public:
	/** All zero, empty branch. */
	FEngineVersion();

	FEngineVersion(uint16 InMajor, uint16 InMinor, uint16 InPatch, uint32 InChangelist, const FString& InBranch);

	uint16 GetMajor() const { return Major; }
	uint16 GetMinor() const { return Minor; }
	uint16 GetPatch() const { return Patch; }
	uint32 GetChangelist() const { return Changelist; }
	FString GetBranch() const { return Branch; }

	/** Whether every number is zero. */
	bool IsEmpty() const { return Major == 0 && Minor == 0 && Patch == 0; }

	void Set(uint16 InMajor, uint16 InMinor, uint16 InPatch, uint32 InChangelist, const FString& InBranch);

	/** Back to all zero and an empty branch. */
	void Empty();

	/** "Major.Minor.Patch-Changelist+Branch", cut after LastComponent: "4.26", "4.26.2-0+++UE4+Release-4.26", ... */
	FString ToString(EVersionComponent LastComponent = EVersionComponent::Branch) const;

	/** Reads the ToString form; a missing changelist or branch stays zero or empty. False on anything else. */
	static bool Parse(const FString& Text, FEngineVersion& OutVersion);

	/** The running editor's version: 4.26.2, changelist 0, branch "++UE4+Release-4.26" unless a test replaced it. */
	static const FEngineVersion& Current();

	/** Major, Minor, Patch as uint16 each, Changelist as uint32, Branch as a string. */
	friend CORE_API void operator<<(FArchive& Ar, FEngineVersion& Version);

	bool operator==(const FEngineVersion& Other) const;
	bool operator!=(const FEngineVersion& Other) const { return !(*this == Other); }

private:
	uint16 Major;
	uint16 Minor;
	uint16 Patch;
	uint32 Changelist;
	FString Branch;
};
