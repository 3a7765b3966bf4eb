#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Serialization/MemoryArchive.h"

#include <cstring>

/**
 * Reads from a byte array the caller keeps alive. A read past the end sets the error flag and copies nothing (the
 * destination is zeroed).
 */
class FMemoryReader final : public FMemoryArchive
{
public:
	explicit FMemoryReader(const TArray<uint8>& InBytes, bool bIsPersistent = false)
		: Bytes(InBytes)
	{
		SetIsLoading(true);
		SetIsPersistent(bIsPersistent);
	}

	virtual int64 TotalSize() override { return Bytes.Num(); }

	virtual void Serialize(void* Data, int64 Num) override
	{
		if (Num <= 0)
		{
			return;
		}
		if (Offset + Num > TotalSize())
		{
			std::memset(Data, 0, size_t(Num));
			SetError();
			return;
		}
		std::memcpy(Data, Bytes.GetData() + Offset, size_t(Num));
		Offset += Num;
	}

private:
	const TArray<uint8>& Bytes;
};
