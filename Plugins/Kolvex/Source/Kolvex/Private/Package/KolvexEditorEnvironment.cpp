// What this editor is, for the compatibility check: its engine version, its build id, and whether the project has code.

#include "Package/KolvexEditorEnvironment.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Common/KolvexJsonFile.h"
#include "Misc/Paths.h"

FKolvexEditorEnvironment FKolvexEditorEnvironment::Detect(const FString& ProjectDir)
{
	FKolvexEditorEnvironment Environment;
	Environment.Version = FEngineVersion::Current();
	Environment.BuildId = KolvexDetect::ReadModulesBuildId(KolvexDetect::GetModulesFilePath(FPaths::EngineDir()));
	Environment.bCodeProject = KolvexDetect::IsCodeProject(ProjectDir);
	return Environment;
}

bool KolvexDetect::IsCodeProject(const FString& ProjectDir)
{
	TArray<FString> ProjectFiles;
	IFileManager::Get().FindFiles(ProjectFiles, *FPaths::Combine(ProjectDir, TEXT("*.uproject")), true, false);
	if (ProjectFiles.Num() == 0)
	{
		return false;
	}
	const TSharedPtr<FJsonObject> Project = LoadJsonFile(FPaths::Combine(ProjectDir, ProjectFiles[0]));
	const TArray<TSharedPtr<FJsonValue>>* Modules = nullptr;
	return Project.IsValid() && Project->TryGetArrayField(TEXT("Modules"), Modules) && Modules->Num() > 0;
}

FString KolvexDetect::GetModulesFilePath(const FString& Dir)
{
	return FPaths::Combine(Dir, TEXT("Binaries"), FPlatformProcess::GetBinariesSubdirectory(), TEXT("UE4Editor.modules"));
}

FString KolvexDetect::ReadModulesBuildId(const FString& ManifestPath)
{
	const TSharedPtr<FJsonObject> Manifest = LoadJsonFile(ManifestPath);
	FString BuildId;
	if (!Manifest.IsValid() || !Manifest->TryGetStringField(TEXT("BuildId"), BuildId))
	{
		return FString();
	}
	return BuildId;
}
