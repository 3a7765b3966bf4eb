#include "KolvexEditorEnvironment.h"

#include "HAL/PlatformProcess.h"
#include "KolvexJson.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

namespace KolvexDetect
{
	FString GetModulesFilePath(const FString& Folder)
	{
		return FPaths::Combine(Folder, TEXT("Binaries"), FPlatformProcess::GetBinariesSubdirectory(), TEXT("UE4Editor.modules"));
	}

	FString ReadModulesBuildId(const FString& ManifestPath)
	{
		const TSharedPtr<FJsonObject> Manifest = LoadJsonFile(ManifestPath);
		FString BuildId;
		if (!Manifest.IsValid() || !Manifest->TryGetStringField(TEXT("BuildId"), BuildId))
		{
			return FString();
		}
		return BuildId;
	}

	bool ParseMajorMinor(const FString& Text, int32& OutMajor, int32& OutMinor)
	{
		TArray<FString> Parts;
		Text.ParseIntoArray(Parts, TEXT("."), true);
		if (Parts.Num() < 2 || !Parts[0].IsNumeric())
		{
			return false;
		}
		OutMajor = FCString::Atoi(*Parts[0]);
		OutMinor = FCString::Atoi(*Parts[1]);
		return Parts[1].Len() > 0 && FChar::IsDigit(Parts[1][0]);
	}

	TSharedPtr<FJsonObject> LoadJsonFile(const FString& Path)
	{
		FString Text;
		if (!FFileHelper::LoadFileToString(Text, *Path))
		{
			return nullptr;
		}
		return KolvexJson::Parse(Text);
	}
}
