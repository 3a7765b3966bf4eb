#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"

#include <type_traits>

class FString;

/**
 * A stream of bytes that is either loaded from or saved to, with the engine's binary forms for the basic types.
 * Multi-byte values written or read through operator<< are byte-reversed while byte swapping is on; raw Serialize
 * never is. Errors are sticky: once set, IsError stays true until ClearError. One owner at a time.
 */
class CORE_API FArchive
{
public:
	FArchive();
	virtual ~FArchive();

	/** Copies Length bytes into (loading) or out of (saving) Data. The base archive moves nothing. */
	virtual void Serialize(void* Data, int64 Length);

	/** The position in bytes, or INDEX_NONE for an archive without one. */
	virtual int64 Tell();

	/** The total size in bytes, or INDEX_NONE when unknown. */
	virtual int64 TotalSize();

	/** True when the position has reached the total size (or the archive has neither). */
	virtual bool AtEnd();

	/** Moves to an absolute position. File and memory archives assert on a position outside [0, TotalSize]. */
	virtual void Seek(int64 InPos);

	/** Pushes buffered data to its destination; failures set the error flag. */
	virtual void Flush();

	/** Finishes the archive (a writer flushes and closes its file); false when any error occurred, the final flush included. */
	virtual bool Close();

	/** A name for messages; the file name for file archives. */
	virtual FString GetArchiveName() const;

	/** Copies Length bytes through Serialize, byte-reversed when byte swapping is on. */
	FArchive& ByteOrderSerialize(void* Data, int32 Length);

	bool IsError() const { return bArIsError; }
	void SetError() { bArIsError = true; }
	void ClearError() { bArIsError = false; }

	bool IsLoading() const { return bArIsLoading; }
	bool IsSaving() const { return bArIsSaving; }
	bool IsPersistent() const { return bArIsPersistent; }
	void SetIsLoading(bool bInIsLoading) { bArIsLoading = bInIsLoading; }
	void SetIsSaving(bool bInIsSaving) { bArIsSaving = bInIsSaving; }
	void SetIsPersistent(bool bInIsPersistent) { bArIsPersistent = bInIsPersistent; }

	bool IsByteSwapping() const { return bArIsByteSwapping; }
	void SetByteSwapping(bool bEnabled) { bArIsByteSwapping = bEnabled; }

	/** The package file version (4.26 writes 522) and the licensee version (0) this archive reads or writes. */
	int32 UE4Ver() const { return ArUE4Ver; }
	int32 LicenseeUE4Ver() const { return ArLicenseeUE4Ver; }
	void SetUE4Ver(int32 InVer) { ArUE4Ver = InVer; }
	void SetLicenseeUE4Ver(int32 InVer) { ArLicenseeUE4Ver = InVer; }

	friend FArchive& operator<<(FArchive& Ar, uint8& Value) { Ar.Serialize(&Value, 1); return Ar; }
	friend FArchive& operator<<(FArchive& Ar, int8& Value) { Ar.Serialize(&Value, 1); return Ar; }
	friend FArchive& operator<<(FArchive& Ar, ANSICHAR& Value) { Ar.Serialize(&Value, 1); return Ar; }
	friend FArchive& operator<<(FArchive& Ar, WIDECHAR& Value) { return Ar.ByteOrderSerialize(&Value, sizeof(Value)); }
	friend FArchive& operator<<(FArchive& Ar, uint16& Value) { return Ar.ByteOrderSerialize(&Value, sizeof(Value)); }
	friend FArchive& operator<<(FArchive& Ar, int16& Value) { return Ar.ByteOrderSerialize(&Value, sizeof(Value)); }
	friend FArchive& operator<<(FArchive& Ar, uint32& Value) { return Ar.ByteOrderSerialize(&Value, sizeof(Value)); }
	friend FArchive& operator<<(FArchive& Ar, int32& Value) { return Ar.ByteOrderSerialize(&Value, sizeof(Value)); }
	friend FArchive& operator<<(FArchive& Ar, uint64& Value) { return Ar.ByteOrderSerialize(&Value, sizeof(Value)); }
	friend FArchive& operator<<(FArchive& Ar, int64& Value) { return Ar.ByteOrderSerialize(&Value, sizeof(Value)); }
	friend FArchive& operator<<(FArchive& Ar, float& Value) { return Ar.ByteOrderSerialize(&Value, sizeof(Value)); }
	friend FArchive& operator<<(FArchive& Ar, double& Value) { return Ar.ByteOrderSerialize(&Value, sizeof(Value)); }

	/** A bool travels as a 32-bit 0 or 1; loading any other value sets the error flag (the value reads as true). */
	friend CORE_API FArchive& operator<<(FArchive& Ar, bool& Value);

	/**
	 * An FString travels as an int32 N, then: nothing for N = 0; N bytes of 8-bit text with its terminating zero for
	 * N > 0; -N UTF-16 code units with the terminating zero for N < 0. Saving picks the 8-bit form when every
	 * character is below 128. Loading a length whose data would pass the end of the archive sets the error flag and
	 * yields an empty string, so an untrusted count never drives an allocation.
	 */
	friend CORE_API FArchive& operator<<(FArchive& Ar, FString& Value);

protected:
	bool bArIsLoading = false;
	bool bArIsSaving = false;
	bool bArIsPersistent = false;
	bool bArIsError = false;
	bool bArIsByteSwapping = false;
	int32 ArUE4Ver;
	int32 ArLicenseeUE4Ver = 0;
};

namespace StandinArchive
{
	/**
	 * Stand-in hook for container serialisers: true when Count elements of at least MinElementBytes each can still be
	 * loaded from Ar (always true while saving or when the archive has no known size). Sets the error flag otherwise.
	 */
	CORE_API bool CanLoadElements(FArchive& Ar, int64 Count, int64 MinElementBytes);
}

/**
 * A TArray travels as an int32 count, then its elements. Loading a count that the rest of the archive cannot hold
 * sets the error flag and yields an empty array; single-byte elements move in one block.
 */
template <typename ElementType, typename AllocatorType>
FArchive& operator<<(FArchive& Ar, TArray<ElementType, AllocatorType>& Array)
{
	int32 Num = Array.Num();
	Ar << Num;
	if (Ar.IsLoading())
	{
		Array.Empty();
		if (Ar.IsError() || !StandinArchive::CanLoadElements(Ar, Num, 1))
		{
			return Ar;
		}
		Array.SetNum(Num);
	}
	if constexpr (sizeof(ElementType) == 1 && std::is_arithmetic<ElementType>::value)
	{
		Ar.Serialize(Array.GetData(), Array.Num());
	}
	else
	{
		for (int32 Index = 0; Index < Array.Num() && !Ar.IsError(); ++Index)
		{
			Ar << Array[Index];
		}
	}
	if (Ar.IsLoading() && Ar.IsError())
	{
		Array.Empty();
	}
	return Ar;
}
