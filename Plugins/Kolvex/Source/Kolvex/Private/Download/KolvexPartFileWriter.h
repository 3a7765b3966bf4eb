#pragma once

#include "CoreMinimal.h"
#include "HAL/CriticalSection.h"
#include "Serialization/Archive.h"
#include "Templates/Atomic.h"

class IFileHandle;

/**
 * Appends one range's body to a job's part file. One writer per range request, shared (thread-safe pointer) between
 * the job's slot and the request's progress callback, so a late progress report still finds a live object.
 * The file handle is touched only under the lock; the two byte counts are atomics that readers take without it.
 */
class FKolvexPartFileWriter : public FArchive
{
public:
	/** Takes ownership of an open handle of the part file (opened for appending); both counts start at 0. */
	explicit FKolvexPartFileWriter(IFileHandle* InFileHandle);

	FKolvexPartFileWriter(const FKolvexPartFileWriter&) = delete;
	FKolvexPartFileWriter& operator=(const FKolvexPartFileWriter&) = delete;

	//~ Begin FArchive Interface
	/** Closes the file. */
	virtual ~FKolvexPartFileWriter() override;

	/**
	 * Appends Length bytes (in moderate pieces, all under the lock) and adds them to BytesWritten. A closed file or a
	 * failed write marks the archive as failed (IsError) and counts nothing. Any thread.
	 */
	virtual void Serialize(void* Data, int64 Length) override;

	/** Closes the file; later writes fail. Returns false when any write failed. Any thread; closing twice is harmless. */
	virtual bool Close() override;
	//~ End FArchive Interface

	/** Bytes of this range written to the part file so far. */
	int64 GetBytesWritten() const;

	/** The largest body byte count that the request's progress reports gave for this range. */
	int64 GetBytesReceived() const;

	/** Raises the received count to Count when that is larger; never lowers it. Any thread, lock-free. */
	void NoteBytesReceived(int64 Count);

private:
	FCriticalSection Lock;
	IFileHandle* FileHandle = nullptr;
	TAtomic<int64> BytesWritten{ 0 };
	TAtomic<int64> BytesReceived{ 0 };
};
