#include "KolvexPartFileWriter.h"

#include "GenericPlatform/GenericPlatformFile.h"
#include "Misc/ScopeLock.h"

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
	if (FileHandle != nullptr && Length >= 0 && FileHandle->Write(static_cast<const uint8*>(Data), Length))
	{
		BytesWritten.fetch_add(Length);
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
	return BytesWritten.load();
}

int64 FKolvexPartFileWriter::GetBytesReceived() const
{
	return BytesReceived.load();
}

void FKolvexPartFileWriter::NoteBytesReceived(int64 Count)
{
	int64 Seen = BytesReceived.load();
	while (Count > Seen && !BytesReceived.compare_exchange_weak(Seen, Count))
	{
	}
}
