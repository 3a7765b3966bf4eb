// A file copy that checks every read and write, so that a full disk is a failed copy and not a short file.

#include "Common/KolvexFileCopy.h"

#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/PlatformFilemanager.h"
#include "KolvexLog.h"
#include "Templates/UniquePtr.h"

namespace KolvexFileCopyPrivate
{
	/** Bytes per read and write: big enough for few system calls, small enough to hold for any file. */
	constexpr int64 PieceBytes = 1024 * 1024;

	/** Moves every byte of FromHandle to ToHandle; false at the first read or write that fails or falls short. */
	bool CopyBytes(IFileHandle& FromHandle, IFileHandle& ToHandle)
	{
		int64 Left = FromHandle.Size();
		if (Left < 0)
		{
			return false;
		}
		TArray<uint8> Piece;
		Piece.SetNumUninitialized(static_cast<int32>(FMath::Min(Left, PieceBytes)));
		while (Left > 0)
		{
			const int64 Count = FMath::Min(Left, PieceBytes);
			if (!FromHandle.Read(Piece.GetData(), Count) || !ToHandle.Write(Piece.GetData(), Count))
			{
				return false;
			}
			Left -= Count;
		}
		return true;
	}
}

bool KolvexFileCopy::CopyFile(const FString& To, const FString& From, bool bEvenIfReadOnly)
{
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	const TUniquePtr<IFileHandle> FromHandle(PlatformFile.OpenRead(*From));
	if (!FromHandle.IsValid())
	{
		return false;
	}
	if (bEvenIfReadOnly && PlatformFile.FileExists(*To) && PlatformFile.IsReadOnly(*To))
	{
		PlatformFile.SetReadOnly(*To, false);
	}
	bool bCopied = false;
	{
		const TUniquePtr<IFileHandle> ToHandle(PlatformFile.OpenWrite(*To));
		if (!ToHandle.IsValid())
		{
			return false;
		}
		bCopied = KolvexFileCopyPrivate::CopyBytes(*FromHandle, *ToHandle);
	}
	if (!bCopied)
	{
		// The handle is closed above: Windows deletes no file that is still open.
		PlatformFile.DeleteFile(*To);
		UE_LOG(LogKolvex, Warning, TEXT("Could not copy %s to %s: a read or a write failed (is the disk full?)."), *From, *To);
	}
	return bCopied;
}
