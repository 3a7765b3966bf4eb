// The write-beside helper: a file saved under a temporary name and moved over the old one, so a crash leaves one whole.

#include "Common/KolvexJsonFile.h"

#include "HAL/FileManager.h"
#include "Common/KolvexJson.h"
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
		&& MoveFileExW(*FullTempPath, *FullPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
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
