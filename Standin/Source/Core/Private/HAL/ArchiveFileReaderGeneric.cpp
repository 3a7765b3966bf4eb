#include "HAL/ArchiveFileReaderGeneric.h"

#include "HAL/FileManagerLog.h"

#include <cstring>

namespace
{
	constexpr int64 ReaderBufferBytes = 64 * 1024;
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
	return Handle && Handle->Seek(Offset) && Handle->Read(Destination, Length);
}

void FArchiveFileReaderGeneric::Serialize(void* Data, int64 Length)
{
	checkf(Length >= 0, TEXT("Negative read length %lld"), Length);
	if (Length == 0)
	{
		return;
	}
	uint8* Destination = static_cast<uint8*>(Data);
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
			std::memcpy(Destination, Buffer.data() + (Pos - BufferBase), size_t(Count));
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
		const int64 Fill = Remaining < ReaderBufferBytes ? Remaining : ReaderBufferBytes;
		Buffer.resize(size_t(ReaderBufferBytes));
		BufferCount = 0;
		if (!ReadAt(Pos, Buffer.data(), Fill))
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
