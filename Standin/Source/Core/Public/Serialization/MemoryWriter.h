#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Serialization/MemoryArchive.h"

#include <cstring>

/** Writes into a byte array the caller keeps alive, growing it as needed. */
class FMemoryWriter final : public FMemoryArchive
{
public:
	/** With bSetOffset the position starts at the end of the existing bytes. */
	explicit FMemoryWriter(TArray<uint8>& InBytes, bool bIsPersistent = false, bool bSetOffset = false)
		: Bytes(InBytes)
	{
		SetIsSaving(true);
		SetIsPersistent(bIsPersistent);
		if (bSetOffset)
		{
			Offset = InBytes.Num();
		}
	}

	virtual int64 TotalSize() override { return Bytes.Num(); }

	virtual void Serialize(void* Data, int64 Num) override
	{
		if (Num <= 0)
		{
			return;
		}
		const int64 End = Offset + Num;
		checkf(End <= int64(MAX_int32), TEXT("A memory archive holds at most 2 GiB"));
		if (End > Bytes.Num())
		{
			Bytes.AddUninitialized(int32(End - Bytes.Num()));
		}
		std::memcpy(Bytes.GetData() + Offset, Data, size_t(Num));
		Offset = End;
	}

private:
	TArray<uint8>& Bytes;
};
