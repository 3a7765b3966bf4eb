#pragma once

#include "GenericPlatform/GenericPlatformFile.h"

#include <memory>
#include <string>

/**
 * IFileHandle over a POSIX descriptor: unbuffered, one owner at a time. A handle made by Open holds its file in the
 * table of held files (Standin/StandinFileHolds.h) with the access and sharing the engine's Windows layer asks for, so
 * it refuses what that handle would refuse (a delete, a replacing rename, an open that does not share its access)
 * until it is closed.
 */
class FStandinFileHandle final : public IFileHandle
{
public:
	/** Takes ownership of Fd; the file is not held. */
	explicit FStandinFileHandle(int InFd);

	/**
	 * Opens Native with the open(2) Flags and holds it with Access and Share (StandinFileHolds bits). Null, with errno
	 * set, when it cannot be opened, is a folder, or a hold already on it conflicts (errno EBUSY). O_TRUNC empties
	 * the file only once the hold is taken, so a refused open leaves it as it was.
	 */
	static std::unique_ptr<FStandinFileHandle> Open(const std::string& Native, int Flags, uint32 Access, uint32 Share);

	/** Opens for reading as the engine does: shared for reading, and for writing with bAllowWrite; never for deletion. */
	static std::unique_ptr<FStandinFileHandle> OpenForRead(const std::string& Native, bool bAllowWrite);

	/**
	 * Opens for writing as the engine does (Flags add O_CREAT, O_TRUNC, O_EXCL as the caller needs): shared with
	 * nobody, or with readers only when bAllowRead, which also lets the handle read.
	 */
	static std::unique_ptr<FStandinFileHandle> OpenForWrite(const std::string& Native, int Flags, bool bAllowRead);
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
	/** The file's entry in the table of held files; 0 when it holds nothing. */
	uint64 HoldId = 0;
};
