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
#include "Platform/KolvexPlatformFiles.h"
#include "Policies/PrettyJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

namespace
{
	/** How long a replace or delete off the game thread waits for whoever has the file open, and how often it tries. */
	constexpr double OpenElsewhereWaitSeconds = 2.0;
	constexpr float OpenElsewhereRetrySeconds = 0.2f;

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
	bool RenameOverTarget(const FString& TempPath, const FString& Path)
	{
		return RetryWhileOpenElsewhere([&TempPath, &Path](bool& bOutOpenElsewhere)
			{
				const EKolvexFileReplace Replace = KolvexPlatformFiles::ReplaceFileByRename(TempPath, Path);
				bOutOpenElsewhere = Replace == EKolvexFileReplace::OpenElsewhere;
				return Replace == EKolvexFileReplace::Replaced;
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
	// One rename that replaces the target; Windows refuses a read-only target, so a protected file stays as it is.
	if (FFileHelper::SaveStringToFile(Text, *TempPath, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM)
		&& KolvexPlatformFiles::FlushFileToDisk(TempPath)
		&& RenameOverTarget(TempPath, Path))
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
