// The part file of a running download: appends each range's bytes, counting what reached the disk.

#include "Download/KolvexPartFileWriter.h"

#include "GenericPlatform/GenericPlatformFile.h"
#include "Misc/ScopeLock.h"

namespace
{
	/**
	 * A range's body goes to the part file in writes of this size. One write of 8 or 16 MiB into the page cache stalls
	 * erratically on a busy machine (the kernel throttles a writer that dirties many pages at once), while moderate
	 * writes stream steadily; larger pieces measured no faster, and 64 KiB pieces no better than these.
	 */
	constexpr int64 PartFileWritePieceBytes = 256 * 1024;
}

FKolvexPartFileWriter::FKolvexPartFileWriter(IFileHandle* InFileHandle)
	: FileHandle(InFileHandle)
{
	SetIsSaving(true);
}

FKolvexPartFileWriter::~FKolvexPartFileWriter()
{
	Close();
}

void FKolvexPartFileWriter::Serialize(void* Data, int64 Length)
{
	FScopeLock ScopeLock(&Lock);
	bool bWritten = FileHandle != nullptr && Length >= 0;
	const uint8* Bytes = static_cast<const uint8*>(Data);
	for (int64 Offset = 0; bWritten && Offset < Length; Offset += PartFileWritePieceBytes)
	{
		bWritten = FileHandle->Write(Bytes + Offset, FMath::Min(PartFileWritePieceBytes, Length - Offset));
	}
	// A write that fails part-way counts nothing: the caller cuts the part file back to the bytes it has confirmed.
	if (bWritten)
	{
		BytesWritten.AddExchange(Length);
	}
	else
	{
		SetError();
	}
}

bool FKolvexPartFileWriter::Close()
{
	FScopeLock ScopeLock(&Lock);
	if (FileHandle != nullptr)
	{
		delete FileHandle;
		FileHandle = nullptr;
	}
	return !IsError();
}

int64 FKolvexPartFileWriter::GetBytesWritten() const
{
	return BytesWritten.Load();
}

int64 FKolvexPartFileWriter::GetBytesReceived() const
{
	return BytesReceived.Load();
}

void FKolvexPartFileWriter::NoteBytesReceived(int64 Count)
{
	int64 Seen = BytesReceived.Load();
	while (Count > Seen && !BytesReceived.CompareExchange(Seen, Count))
	{
	}
}
