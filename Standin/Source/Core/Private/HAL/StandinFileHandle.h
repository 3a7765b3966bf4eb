#pragma once

#include "GenericPlatform/GenericPlatformFile.h"

/** IFileHandle over a POSIX descriptor: unbuffered, never locks the file. One owner at a time. */
class FStandinFileHandle final : public IFileHandle
{
public:
	/** Takes ownership of Fd. */
	explicit FStandinFileHandle(int InFd);
	virtual ~FStandinFileHandle() override;

	//~ Begin IFileHandle Interface
	virtual int64 Tell() override;
	virtual bool Seek(int64 NewPosition) override;
	virtual bool SeekFromEnd(int64 NewPositionRelativeToEnd = 0) override;
	virtual bool Read(uint8* Destination, int64 BytesToRead) override;
	virtual bool Write(const uint8* Source, int64 BytesToWrite) override;
	virtual bool Flush(const bool bFullFlush = false) override;
	virtual bool Truncate(int64 NewSize) override;
	virtual int64 Size() override;
	//~ End IFileHandle Interface

	/** Reads exactly BytesToRead bytes at Offset without moving the position; false on a short read or an error. */
	bool ReadAt(uint8* Destination, int64 BytesToRead, int64 Offset);

	/** Closes the descriptor; false when the close reported a deferred write error. Later calls return true. */
	bool Close();

private:
	int Fd;
};
