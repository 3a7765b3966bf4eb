// The write-beside helper: a file saved under a temporary name and moved over the old one, so a crash leaves one whole.

#include "Common/KolvexJsonFile.h"

#include "CoreGlobals.h"
#include "HAL/FileManager.h"
#include "Common/KolvexJson.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Platform/KolvexLongPath.h"
#include "Policies/PrettyJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

#include "Windows/AllowWindowsPlatformTypes.h"
#include "Windows/WindowsHWrapper.h"
#include "Windows/HideWindowsPlatformTypes.h"
// Windows BOOL results are compared with 0: the bracket above takes TRUE and FALSE away again in the engine.

namespace
{
	/**
	 * Writes the file's cached data to the disk. The rename does not: without this a power cut soon after the rename
	 * can leave the new name on a file whose content never reached the disk, in place of the old file.
	 */
	bool FlushTempFileToDisk(const FString& FullPath)
	{
		const HANDLE File = CreateFileW(*FullPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
		if (File == INVALID_HANDLE_VALUE)
		{
			return false;
		}
		const bool bFlushed = FlushFileBuffers(File) != 0;
		CloseHandle(File);
		return bFlushed;
	}

	/** How long a replace or delete off the game thread waits for whoever has the file open, and how often it tries. */
	constexpr double OpenElsewhereWaitSeconds = 2.0;
	constexpr float OpenElsewhereRetrySeconds = 0.2f;

	/**
	 * Whether a refused replace may go through once another program closes the target: a reader that does not share
	 * deletion gives a sharing violation, one that does gives access denied, as a read-only target or a folder does
	 * for good.
	 */
	bool IsTargetOpenElsewhere(const FString& FullPath, DWORD Error)
	{
		if (Error == ERROR_SHARING_VIOLATION)
		{
			return true;
		}
		const DWORD Attributes = Error == ERROR_ACCESS_DENIED ? GetFileAttributesW(*FullPath) : INVALID_FILE_ATTRIBUTES;
		return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == 0;
	}

	/**
	 * Runs Attempt until it succeeds. Another editor, a virus scanner or a load on another thread may have the file
	 * open at that moment, and Windows refuses to replace or delete a file open that way; off the game thread Attempt
	 * runs again every 0.2 s for about two seconds while it reports the file open elsewhere. The game thread never
	 * waits for another program: it makes one try.
	 */
	bool RetryWhileOpenElsewhere(TFunctionRef<bool(bool& bOutOpenElsewhere)> Attempt)
	{
		const double Deadline = FPlatformTime::Seconds() + OpenElsewhereWaitSeconds;
		for (;;)
		{
			bool bOpenElsewhere = false;
			if (Attempt(bOpenElsewhere))
			{
				return true;
			}
			if (IsInGameThread() || !bOpenElsewhere || FPlatformTime::Seconds() + OpenElsewhereRetrySeconds > Deadline)
			{
				return false;
			}
			FPlatformProcess::Sleep(OpenElsewhereRetrySeconds);
		}
	}

	/** Renames the temporary file over the target in one step. */
	bool RenameOverTarget(const FString& FullTempPath, const FString& FullPath)
	{
		return RetryWhileOpenElsewhere([&FullTempPath, &FullPath](bool& bOutOpenElsewhere)
			{
				if (MoveFileExW(*FullTempPath, *FullPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
				{
					return true;
				}
				bOutOpenElsewhere = IsTargetOpenElsewhere(FullPath, GetLastError());
				return false;
			});
	}
}

FString KolvexJsonFile::GetFixedTempPath(const FString& Path)
{
	return Path + TEXT(".tmp");
}

FString KolvexJsonFile::MakeWriterTempPath(const FString& Path)
{
	return Path + TEXT(".") + FGuid::NewGuid().ToString(EGuidFormats::Digits) + TEXT(".tmp");
}

FString KolvexJsonFile::GetWriterTempWildcard(const FString& Path)
{
	return FPaths::GetCleanFilename(Path) + TEXT(".*.tmp");
}

bool KolvexJsonFile::DeleteWaiting(const FString& Path)
{
	IFileManager& FileManager = IFileManager::Get();
	return RetryWhileOpenElsewhere([&FileManager, &Path](bool& bOutOpenElsewhere)
		{
			// Read-only files are deleted too, so a file still there is open elsewhere. A folder is never deleted
			// here and is no file: it counts as gone.
			const bool bGone = FileManager.Delete(*Path, false, true, true) || !FileManager.FileExists(*Path);
			bOutOpenElsewhere = !bGone;
			return bGone;
		});
}

bool KolvexJsonFile::SaveTextReplacing(const FString& Text, const FString& Path, EKolvexTempName TempName)
{
	const FString TempPath = TempName == EKolvexTempName::WriterUnique ? MakeWriterTempPath(Path) : GetFixedTempPath(Path);
	IFileManager& FileManager = IFileManager::Get();
	// The engine's file layer reads relative paths from the base folder and takes long paths; Windows needs both spelt out.
	const FString FullTempPath = KolvexLongPath::ToWin32(TempPath);
	const FString FullPath = KolvexLongPath::ToWin32(Path);
	// One rename that replaces the target; Windows refuses a read-only target, so a protected file stays as it is.
	if (FFileHelper::SaveStringToFile(Text, *TempPath, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM)
		&& FlushTempFileToDisk(FullTempPath)
		&& RenameOverTarget(FullTempPath, FullPath))
	{
		return true;
	}
	// Delete removes files only: a folder in the temporary file's place is left alone.
	FileManager.Delete(*TempPath, false, true, true);
	return false;
}

TSharedPtr<FJsonObject> KolvexDetect::LoadJsonFile(const FString& Path)
{
	FString Text;
	if (!FFileHelper::LoadFileToString(Text, *Path))
	{
		return nullptr;
	}
	return KolvexJson::Parse(Text);
}

bool KolvexDetect::SaveJsonFile(const TSharedPtr<FJsonObject>& Object, const FString& Path)
{
	if (!Object.IsValid())
	{
		return false;
	}
	FString Text;
	const TSharedRef<TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>> Writer = TJsonWriterFactory<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::Create(&Text);
	if (!FJsonSerializer::Serialize(Object.ToSharedRef(), Writer))
	{
		return false;
	}
	return KolvexJsonFile::SaveTextReplacing(Text, Path);
}
