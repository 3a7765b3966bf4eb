#pragma once

#include "Containers/UnrealString.h"
#include "HAL/StandinFileHandle.h"
#include "Serialization/Archive.h"

#include <memory>

/**
 * A buffered file reader. The size is taken when the file is opened. A read past the end sets the error flag, copies
 * nothing (the destination is zeroed) and logs a warning; Seek outside [0, TotalSize] is a programmer error.
 */
class FArchiveFileReaderGeneric final : public FArchive
{
public:
	FArchiveFileReaderGeneric(std::unique_ptr<FStandinFileHandle> InHandle, const FString& InFilename, int64 InSize);
	virtual ~FArchiveFileReaderGeneric() override;

	//~ Begin FArchive Interface
	virtual void Serialize(void* Data, int64 Length) override;
	virtual int64 Tell() override;
	virtual int64 TotalSize() override;
	virtual void Seek(int64 InPos) override;
	virtual bool Close() override;
	virtual FString GetArchiveName() const override;
	//~ End FArchive Interface

private:
	/** Reads exactly Length bytes at Offset from the file; false on a short read or an error. */
	bool ReadAt(int64 Offset, uint8* Destination, int64 Length);

	std::unique_ptr<FStandinFileHandle> Handle;
	FString Filename;
	int64 Size;
	int64 Pos = 0;
	/** Allocated by the first fill. */
	std::unique_ptr<uint8[]> Buffer;
	/** File offset of Buffer[0]; the buffer holds BufferCount valid bytes. */
	int64 BufferBase = 0;
	int64 BufferCount = 0;
};
