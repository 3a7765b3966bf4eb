// Import of source media (images, sounds, models) into the project through the editor's asset tools.

#include "Install/KolvexSourceImport.h"

#include "AssetToolsModule.h"
#include "AutomatedAssetImportData.h"
#include "FileHelpers.h"
#include "IAssetTools.h"
#include "Common/KolvexText.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Misc/ScopedSlowTask.h"
#include "Modules/ModuleManager.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <cwctype>

namespace KolvexInstall
{
	FString MakeImportFolderName(const FString& Name)
	{
		FString Folder;
		Folder.Reserve(Name.Len());
		for (const TCHAR Character : Name)
		{
			// Every character above 127 stays, whatever the C library makes of it: names in any script survive.
			const bool bKeep = Character > 127 || Character == TEXT('_') || Character == TEXT('-')
				|| std::iswalnum(static_cast<wint_t>(Character)) != 0;
			if (bKeep)
			{
				Folder.AppendChar(Character);
			}
			else if (!Folder.EndsWith(TEXT("_")))
			{
				Folder.AppendChar(TEXT('_'));
			}
		}
		int32 First = 0;
		int32 End = Folder.Len();
		while (First < End && Folder[First] == TEXT('_'))
		{
			++First;
		}
		while (End > First && Folder[End - 1] == TEXT('_'))
		{
			--End;
		}
		Folder = Folder.Mid(First, End - First);
		if (Folder.IsEmpty() || !FPackageName::IsValidLongPackageName(TEXT("/Game/") + Folder))
		{
			return TEXT("KolvexImport");
		}
		return Folder;
	}

	FKolvexImportResult ImportSourceMedia(const TArray<FString>& MediaFiles, const FString& Name)
	{
		FKolvexImportResult Result;
		Result.DestinationPath = TEXT("/Game/") + MakeImportFolderName(Name);

		IAssetTools& AssetTools = FModuleManager::LoadModuleChecked<FAssetToolsModule>(TEXT("AssetTools")).Get();

		const int32 Count = MediaFiles.Num();
		FScopedSlowTask SlowTask(float(Count + 1), KolvexText::Get(TEXT("Importing media into Unreal..."), TEXT("正在导入媒体资源…")));
		SlowTask.MakeDialog(true, false);

		const FText FileFormat = KolvexText::Get(TEXT("Importing {0} ({1}/{2})..."), TEXT("正在导入 {0} ({1}/{2})…"));
		TArray<UPackage*> Packages;
		for (int32 Index = 0; Index < Count; ++Index)
		{
			if (SlowTask.ShouldCancel())
			{
				break;
			}
			const FString& File = MediaFiles[Index];
			SlowTask.EnterProgressFrame(1.f,
				FText::Format(FileFormat, FText::FromString(FPaths::GetCleanFilename(File)), Index + 1, Count));

			UAutomatedAssetImportData* const ImportData = NewObject<UAutomatedAssetImportData>(GetTransientPackage());
			ImportData->Filenames = { File };
			ImportData->DestinationPath = Result.DestinationPath;
			ImportData->bReplaceExisting = false;
			const TArray<UObject*> Imported = AssetTools.ImportAssetsAutomated(ImportData);
			if (Imported.Num() == 0)
			{
				Result.FailedFiles.Add(File);
			}
			for (const UObject* Object : Imported)
			{
				UPackage* const Package = Object != nullptr ? Object->GetOutermost() : nullptr;
				if (Package != nullptr && !Packages.Contains(Package))
				{
					Packages.Add(Package);
					Result.ImportedPackages.Add(Package->GetName());
				}
			}
		}

		if (Packages.Num() > 0)
		{
			SlowTask.EnterProgressFrame(1.f, KolvexText::Get(TEXT("Saving imported assets..."), TEXT("正在保存导入的资产…")));
			// Unsaved assets would vanish with the editor while the caller deletes the archive they came from.
			Result.bSaveFailed = !UEditorLoadingAndSavingUtils::SavePackages(Packages, false);
		}
		return Result;
	}
}
