#include "Service/KolvexJsonFile.h"

#include "HAL/FileManager.h"
#include "Service/KolvexJson.h"
#include "Misc/FileHelper.h"
#include "Policies/PrettyJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

FString KolvexJsonFile::GetTempPath(const FString& Path)
{
	return Path + TEXT(".tmp");
}

bool KolvexJsonFile::SaveTextReplacing(const FString& Text, const FString& Path)
{
	const FString TempPath = GetTempPath(Path);
	IFileManager& FileManager = IFileManager::Get();
	// Move refuses to replace a read-only file, so a protected target stays as it is.
	if (FFileHelper::SaveStringToFile(Text, *TempPath, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM)
		&& FileManager.Move(*Path, *TempPath, true, false, false, true))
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
