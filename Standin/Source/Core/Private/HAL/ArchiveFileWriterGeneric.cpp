#include "HAL/ArchiveFileWriterGeneric.h"

#include "HAL/FileManagerLog.h"

#include <cstring>

namespace
{
	constexpr size_t WriterBufferBytes = 64 * 1024;
}

FArchiveFileWriterGeneric::FArchiveFileWriterGeneric(std::unique_ptr<FStandinFileHandle> InHandle, const FString& InFilename, int64 InPos)
	: Handle(std::move(InHandle))
	, Filename(InFilename)
	, Pos(InPos)
{
	SetIsSaving(true);
	SetIsPersistent(true);
	Buffer.reserve(WriterBufferBytes);
}

FArchiveFileWriterGeneric::~FArchiveFileWriterGeneric()
{
	Close();
}

void FArchiveFileWriterGeneric::FlushBuffer()
{
	if (Buffer.empty())
	{
		return;
	}
	const bool bWritten = Handle && Handle->Write(Buffer.data(), int64(Buffer.size()));
	Buffer.clear();
	if (!bWritten)
	{
		if (!bLoggedFailure)
		{
			// One line per file is enough; the caller learns of the failure from Close() or IsError().
			UE_LOG(LogFileManager, Warning, TEXT("Write to a file failed; its data is incomplete"));
			bLoggedFailure = true;
		}
		SetError();
	}
}

void FArchiveFileWriterGeneric::Serialize(void* Data, int64 Length)
{
	checkf(Length >= 0, TEXT("Negative write length %lld"), Length);
	if (Length == 0)
	{
		return;
	}
	const uint8* Source = static_cast<const uint8*>(Data);
	Pos += Length;
	if (Buffer.size() + size_t(Length) <= WriterBufferBytes)
	{
		Buffer.insert(Buffer.end(), Source, Source + Length);
		return;
	}
	FlushBuffer();
	if (size_t(Length) < WriterBufferBytes)
	{
		Buffer.insert(Buffer.end(), Source, Source + Length);
		return;
	}
	// Large writes go straight to the file.
	if (!Handle || !Handle->Write(Source, Length))
	{
		if (!bLoggedFailure)
		{
			UE_LOG(LogFileManager, Warning, TEXT("Write to a file failed; its data is incomplete"));
			bLoggedFailure = true;
		}
		SetError();
	}
}

int64 FArchiveFileWriterGeneric::Tell()
{
	return Pos;
}

int64 FArchiveFileWriterGeneric::TotalSize()
{
	FlushBuffer();
	return Handle ? Handle->Size() : INDEX_NONE;
}

void FArchiveFileWriterGeneric::Seek(int64 InPos)
{
	FlushBuffer();
	checkf(InPos >= 0, TEXT("Seek to negative position %lld"), InPos);
	if (!Handle || !Handle->Seek(InPos))
	{
		SetError();
		return;
	}
	Pos = InPos;
}

void FArchiveFileWriterGeneric::Flush()
{
	FlushBuffer();
}

bool FArchiveFileWriterGeneric::Close()
{
	if (Handle)
	{
		FlushBuffer();
		if (!Handle->Close())
		{
			SetError();
		}
		Handle.reset();
	}
	return !IsError();
}

FString FArchiveFileWriterGeneric::GetArchiveName() const
{
	return Filename;
}
