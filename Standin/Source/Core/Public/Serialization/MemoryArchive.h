#pragma once

#include "CoreTypes.h"
#include "Misc/AssertionMacros.h"
#include "Containers/UnrealString.h"
#include "Serialization/Archive.h"

/** The common part of the memory archives: a position into a byte array. */
class CORE_API FMemoryArchive : public FArchive
{
public:
	virtual int64 Tell() override { return Offset; }

	/** Moves the position; positions outside [0, TotalSize] are a programmer error. */
	virtual void Seek(int64 InPos) override
	{
		checkf(InPos >= 0 && InPos <= TotalSize(), TEXT("Seek to %lld outside a memory archive of %lld bytes"), InPos, TotalSize());
		Offset = InPos;
	}

protected:
	FMemoryArchive() = default;

	int64 Offset = 0;
};
