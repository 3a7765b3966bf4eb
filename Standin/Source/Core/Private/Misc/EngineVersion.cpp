/*
 * Keeps an engine version as three release numbers, a changelist and a branch, and converts it to
 * and from text, compares it and serialises it. Parse reads what ToString writes, so
 * "4.26.2-0+Name" survives a round trip. One process-wide current version sits behind
 * GetCurrentVersion: it starts with the value from MakeStandinVersion, and SetCurrent and
 * ResetCurrent assign over that same object, so a reference obtained from Current sees later
 * changes.
 */
#include "Misc/EngineVersion.h"

#include "Serialization/Archive.h"
#include "Standin/StandinEngineVersion.h"

#include <cstdio>

namespace
{
	FEngineVersion MakeStandinVersion()
	{
		return FEngineVersion(4, 26, 2, 0, TEXT("++UE4+Release-4.26"));
	}

	FEngineVersion& GetCurrentVersion()
	{
		// Created on first use and never deleted, so it can still be read while other static
		// objects are being destroyed.
		static FEngineVersion* Version = new FEngineVersion(MakeStandinVersion());
		return *Version;
	}

	/** Reads an unsigned decimal number of at most MaxValue; advances Text. */
	bool ReadNumber(const TCHAR*& Text, uint32 MaxValue, uint32& OutValue)
	{
		if (*Text < u'0' || *Text > u'9')
		{
			return false;
		}
		uint64 Value = 0;
		while (*Text >= u'0' && *Text <= u'9')
		{
			Value = Value * 10 + (uint64)(*Text - u'0');
			// Testing after each digit keeps Value far below the 64-bit limit however long the
			// input is. With a MaxValue of 65535, "65536" fails when 6553 * 10 + 6 is reached, and
			// OutValue is left untouched.
			if (Value > MaxValue)
			{
				return false;
			}
			++Text;
		}
		OutValue = (uint32)Value;
		return true;
	}
}

FEngineVersion::FEngineVersion()
	: Major(0)
	, Minor(0)
	, Patch(0)
	, Changelist(0)
{
}

FEngineVersion::FEngineVersion(uint16 InMajor, uint16 InMinor, uint16 InPatch, uint32 InChangelist, const FString& InBranch)
{
	Set(InMajor, InMinor, InPatch, InChangelist, InBranch);
}

void FEngineVersion::Set(uint16 InMajor, uint16 InMinor, uint16 InPatch, uint32 InChangelist, const FString& InBranch)
{
	Major = InMajor;
	Minor = InMinor;
	Patch = InPatch;
	Changelist = InChangelist;
	Branch = InBranch;
}

void FEngineVersion::Empty()
{
	Set(0, 0, 0, 0, FString());
}

FString FEngineVersion::ToString(EVersionComponent LastComponent) const
{
	// The longest numeric form needs 5 + 1 + 5 + 1 + 5 + 1 + 10 = 28 characters, so 64 never
	// truncates. The branch has no such limit and is appended to the FString instead.
	char Buffer[64];
	switch (LastComponent)
	{
	case EVersionComponent::Major:
		std::snprintf(Buffer, sizeof(Buffer), "%u", (unsigned)Major);
		break;
	case EVersionComponent::Minor:
		std::snprintf(Buffer, sizeof(Buffer), "%u.%u", (unsigned)Major, (unsigned)Minor);
		break;
	case EVersionComponent::Patch:
		std::snprintf(Buffer, sizeof(Buffer), "%u.%u.%u", (unsigned)Major, (unsigned)Minor, (unsigned)Patch);
		break;
	case EVersionComponent::Changelist:
	case EVersionComponent::Branch:
	default:
		std::snprintf(Buffer, sizeof(Buffer), "%u.%u.%u-%u", (unsigned)Major, (unsigned)Minor, (unsigned)Patch, (unsigned)Changelist);
		break;
	}
	FString Result(Buffer);
	if (LastComponent == EVersionComponent::Branch)
	{
		Result += TEXT("+");
		Result += Branch;
	}
	return Result;
}

bool FEngineVersion::Parse(const FString& Text, FEngineVersion& OutVersion)
{
	const TCHAR* Cursor = *Text;
	uint32 Numbers[3] = { 0, 0, 0 };
	// Short-circuiting makes the order matter: a dot is consumed only after a number was read.
	// "4.26" fails here because the terminator is not a dot, and nothing reads beyond it.
	if (!ReadNumber(Cursor, MAX_uint16, Numbers[0]) || *Cursor++ != u'.' || !ReadNumber(Cursor, MAX_uint16, Numbers[1])
		|| *Cursor++ != u'.' || !ReadNumber(Cursor, MAX_uint16, Numbers[2]))
	{
		return false;
	}
	uint32 NewChangelist = 0;
	FString NewBranch;
	if (*Cursor == u'-')
	{
		++Cursor;
		if (!ReadNumber(Cursor, MAX_uint32, NewChangelist))
		{
			return false;
		}
	}
	// The first plus only separates; the rest is the branch verbatim, including further plus
	// signs. "4.26.2" without either suffix is accepted with changelist 0 and an empty branch.
	if (*Cursor == u'+')
	{
		NewBranch = FString(Cursor + 1);
	}
	else if (*Cursor != 0)
	{
		return false;
	}
	// Written only after the whole text is accepted, so a failed parse leaves OutVersion as it
	// was. The casts lose nothing because ReadNumber capped each number at MAX_uint16.
	OutVersion.Set((uint16)Numbers[0], (uint16)Numbers[1], (uint16)Numbers[2], NewChangelist, NewBranch);
	return true;
}

const FEngineVersion& FEngineVersion::Current()
{
	return GetCurrentVersion();
}

bool FEngineVersion::operator==(const FEngineVersion& Other) const
{
	return Major == Other.Major && Minor == Other.Minor && Patch == Other.Patch && Changelist == Other.Changelist
		&& Branch.Equals(Other.Branch, ESearchCase::CaseSensitive);
}

void operator<<(FArchive& Ar, FEngineVersion& Version)
{
	// This order is the serialised layout; changing it would make data written earlier unreadable.
	Ar << Version.Major;
	Ar << Version.Minor;
	Ar << Version.Patch;
	Ar << Version.Changelist;
	Ar << Version.Branch;
}

void StandinEngineVersion::SetCurrent(const FEngineVersion& Version)
{
	GetCurrentVersion() = Version;
}

void StandinEngineVersion::ResetCurrent()
{
	GetCurrentVersion() = MakeStandinVersion();
}
