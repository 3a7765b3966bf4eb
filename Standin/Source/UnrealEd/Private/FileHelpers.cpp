#include "FileHelpers.h"

#include "CoreGlobals.h"
#include "HAL/FileManager.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Standin/StandinEditorSaving.h"
#include "UObject/Package.h"

DEFINE_LOG_CATEGORY_STATIC(LogStandin, Log, All);

namespace
{
	struct FEditorSavingState
	{
		TArray<StandinEditorSaving::FSaveRecord> Saves;
		bool bSaveFails = false;
	};

	FEditorSavingState& GetEditorSavingState()
	{
		static FEditorSavingState State;
		return State;
	}
}

bool UEditorLoadingAndSavingUtils::SavePackages(const TArray<UPackage*>& PackagesToSave, bool bOnlyDirty)
{
	checkf(IsInGameThread(), TEXT("packages are saved on the game thread"));
	FEditorSavingState& State = GetEditorSavingState();
	StandinEditorSaving::FSaveRecord Record;
	Record.bOnlyDirty = bOnlyDirty;
	bool bAllSaved = !State.bSaveFails;
	for (UPackage* Package : PackagesToSave)
	{
		if (Package == nullptr)
		{
			continue;
		}
		Record.PackageNames.Add(Package->GetName());
		if (State.bSaveFails || (bOnlyDirty && !Package->IsDirty()))
		{
			continue;
		}
		FString Filename;
		if (!FPackageName::TryConvertLongPackageNameToFilename(Package->GetName(), Filename, TEXT(".uasset"))
			|| !IFileManager::Get().MakeDirectory(*FPaths::GetPath(Filename), true)
			|| !UPackage::SavePackage(Package, nullptr, RF_Standalone, *Filename))
		{
			UE_LOG(LogStandin, Warning, TEXT("Could not save package %s"), *Package->GetName());
			bAllSaved = false;
		}
	}
	Record.bResult = bAllSaved;
	State.Saves.Add(Record);
	return bAllSaved;
}

TArray<StandinEditorSaving::FSaveRecord> StandinEditorSaving::GetSaves()
{
	check(IsInGameThread());
	return GetEditorSavingState().Saves;
}

void StandinEditorSaving::SetSaveFails(bool bFails)
{
	check(IsInGameThread());
	GetEditorSavingState().bSaveFails = bFails;
}

void StandinEditorSaving::Reset()
{
	check(IsInGameThread());
	GetEditorSavingState() = FEditorSavingState();
}
