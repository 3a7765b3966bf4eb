#include "HAL/ArchiveFileReaderGeneric.h"

#include "HAL/FileManagerLog.h"

#include <cstring>

namespace
{
	constexpr int64 ReaderBufferBytes = 64 * 1024;

	/**
	 * The first fill reads less: many readers only look at a file's header, and copying the whole buffer from the
	 * page cache would then cost more than the header's parsing. Later fills take the whole buffer.
	 */
	constexpr int64 ReaderFirstFillBytes = 16 * 1024;
}

FArchiveFileReaderGeneric::FArchiveFileReaderGeneric(std::unique_ptr<FStandinFileHandle> InHandle, const FString& InFilename, int64 InSize)
	: Handle(std::move(InHandle))
	, Filename(InFilename)
	, Size(InSize)
{
	SetIsLoading(true);
	SetIsPersistent(true);
}

FArchiveFileReaderGeneric::~FArchiveFileReaderGeneric()
{
	Close();
}

bool FArchiveFileReaderGeneric::ReadAt(int64 Offset, uint8* Destination, int64 Length)
{
	return Handle && Handle->ReadAt(Destination, Length, Offset);
}

void FArchiveFileReaderGeneric::Serialize(void* Data, int64 Length)
{
	uint8* Destination = static_cast<uint8*>(Data);
	if (Handle && Length > 0 && Pos >= BufferBase && Pos + Length <= BufferBase + BufferCount)
	{
		// Most calls are small reads from the buffer (a field, a name): they take no other step.
		std::memcpy(Destination, Buffer.get() + (Pos - BufferBase), size_t(Length));
		Pos += Length;
		return;
	}
	checkf(Length >= 0, TEXT("Negative read length %lld"), Length);
	if (Length == 0)
	{
		return;
	}
	if (!Handle || Pos + Length > Size)
	{
		// A short file is an outcome callers handle, so this is a warning and never an error line.
		UE_LOG(LogFileManager, Warning, TEXT("Requested read of %lld bytes when %lld bytes remain"), Length, Size - Pos);
		std::memset(Destination, 0, size_t(Length));
		SetError();
		return;
	}

	while (Length > 0)
	{
		if (Pos >= BufferBase && Pos < BufferBase + BufferCount)
		{
			const int64 Available = BufferBase + BufferCount - Pos;
			const int64 Count = Length < Available ? Length : Available;
			std::memcpy(Destination, Buffer.get() + (Pos - BufferBase), size_t(Count));
			Destination += Count;
			Pos += Count;
			Length -= Count;
			continue;
		}
		if (Length >= ReaderBufferBytes)
		{
			// Large reads go straight to the caller's memory.
			if (!ReadAt(Pos, Destination, Length))
			{
				break;
			}
			Pos += Length;
			Length = 0;
			continue;
		}
		const int64 Remaining = Size - Pos;
		const int64 Wanted = Buffer ? ReaderBufferBytes : ReaderFirstFillBytes;
		const int64 Fill = Remaining < Wanted ? Remaining : Wanted;
		if (!Buffer)
		{
			// Never zeroed: only the bytes read into it are ever copied out.
			Buffer.reset(new uint8[size_t(ReaderBufferBytes)]);
		}
		BufferCount = 0;
		if (!ReadAt(Pos, Buffer.get(), Fill))
		{
			break;
		}
		BufferBase = Pos;
		BufferCount = Fill;
	}

	if (Length > 0)
	{
		// The file shrank since it was opened, or the device failed.
		UE_LOG(LogFileManager, Warning, TEXT("Read of %lld bytes failed at offset %lld"), Length, Pos);
		std::memset(Destination, 0, size_t(Length));
		SetError();
	}
}

int64 FArchiveFileReaderGeneric::Tell()
{
	return Pos;
}

int64 FArchiveFileReaderGeneric::TotalSize()
{
	return Size;
}

void FArchiveFileReaderGeneric::Seek(int64 InPos)
{
	checkf(InPos >= 0 && InPos <= Size, TEXT("Seek to %lld outside a file of %lld bytes"), InPos, Size);
	Pos = InPos;
}

bool FArchiveFileReaderGeneric::Close()
{
	if (Handle)
	{
		Handle->Close();
		Handle.reset();
	}
	return !IsError();
}

FString FArchiveFileReaderGeneric::GetArchiveName() const
{
	return Filename;
}
