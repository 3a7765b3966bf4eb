#include "Service/KolvexJsonFile.h"

#include "HAL/FileManager.h"
#include "Service/KolvexJson.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Policies/PrettyJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

#include "Windows/AllowWindowsPlatformTypes.h"
#include "Windows/WindowsHWrapper.h"
#include "Windows/HideWindowsPlatformTypes.h"

FString KolvexJsonFile::GetTempPath(const FString& Path)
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
	const FString TempPath = TempName == EKolvexTempName::WriterUnique ? MakeWriterTempPath(Path) : GetTempPath(Path);
	IFileManager& FileManager = IFileManager::Get();
	// The engine's file layer reads relative paths from the base folder, Windows from the working folder.
	const FString FullTempPath = FPaths::ConvertRelativePathToFull(TempPath);
	const FString FullPath = FPaths::ConvertRelativePathToFull(Path);
	// One rename that replaces the target; Windows refuses a read-only target, so a protected file stays as it is.
	if (FFileHelper::SaveStringToFile(Text, *TempPath, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM)
		&& MoveFileExW(*FullTempPath, *FullPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE)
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
