// The file kinds install planning sorts by (packages, their side files, source media, folders a project skips) and the package files of a plan.

#include "Package/KolvexInstallPlan.h"

#include "HAL/FileManager.h"
#include "Misc/Paths.h"

namespace KolvexInstall
{
	const TSet<FString> PackageExtensions = { TEXT("uasset"), TEXT("umap") };

	const TArray<FString> PackageSideExtensions = { TEXT("uexp"), TEXT("ubulk"), TEXT("uptnl") };

	const TSet<FString> SourceMediaExtensions = {
		TEXT("fbx"), TEXT("obj"), TEXT("gltf"), TEXT("glb"), TEXT("usd"), TEXT("usda"), TEXT("usdc"), TEXT("usdz"),
		TEXT("abc"), TEXT("png"), TEXT("jpg"), TEXT("jpeg"), TEXT("tga"), TEXT("exr"), TEXT("hdr"), TEXT("tif"),
		TEXT("tiff"), TEXT("psd"), TEXT("bmp"), TEXT("wav"), TEXT("mp3"), TEXT("ogg"), TEXT("flac")
	};

	const TSet<FString> ProjectSkipFolders = { TEXT("Saved"), TEXT("Intermediate"), TEXT("DerivedDataCache") };

	TArray<FString> ListAssetFiles(const FKolvexInstallPlan& Plan)
	{
		TArray<FString> Files;
		IFileManager& FileManager = IFileManager::Get();
		for (const FKolvexPlanItem& Item : Plan.Items)
		{
			if (FileManager.DirectoryExists(*Item.Source))
			{
				TArray<FString> Found;
				FileManager.FindFilesRecursive(Found, *Item.Source, TEXT("*"), true, false);
				for (FString& File : Found)
				{
					if (PackageExtensions.Contains(FPaths::GetExtension(File).ToLower()))
					{
						Files.Add(MoveTemp(File));
					}
				}
			}
			else if (PackageExtensions.Contains(FPaths::GetExtension(Item.Source).ToLower()))
			{
				Files.Add(Item.Source);
			}
		}
		return Files;
	}
}
