#pragma once

#include "Containers/UnrealString.h"
#include "HAL/StandinFileHandle.h"
#include "Serialization/Archive.h"

#include <memory>
#include <vector>

/**
 * A buffered file writer. Data may stay in the buffer until Flush, Seek, Close or destruction, so a failed final
 * flush shows only as Close() returning false (or IsError() after it). Errors are sticky; the destructor closes.
 */
class FArchiveFileWriterGeneric final : public FArchive
{
public:
	/** InPos is the handle's current position (the end of the file when appending). */
	FArchiveFileWriterGeneric(std::unique_ptr<FStandinFileHandle> InHandle, const FString& InFilename, int64 InPos);
	virtual ~FArchiveFileWriterGeneric() override;

	//~ Begin FArchive Interface
	virtual void Serialize(void* Data, int64 Length) override;
	virtual int64 Tell() override;
	virtual int64 TotalSize() override;
	virtual void Seek(int64 InPos) override;
	virtual void Flush() override;
	virtual bool Close() override;
	virtual FString GetArchiveName() const override;
	//~ End FArchive Interface

private:
	/** Writes the buffer out; sets the error flag on failure (the buffered bytes are dropped either way). */
	void FlushBuffer();

	std::unique_ptr<FStandinFileHandle> Handle;
	FString Filename;
	/** Logical position: the handle's position plus the buffered bytes. */
	int64 Pos;
	std::vector<uint8> Buffer;
	bool bLoggedFailure = false;
};
