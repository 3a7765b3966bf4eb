// The compatibility check of a package against this editor: engine versions, binaries, plugins and the findings.

#include "Package/KolvexCompatibility.h"

#include "HAL/FileManager.h"
#include "Package/KolvexEngineAssociation.h"
#include "Package/KolvexPackageHeaders.h"
#include "Misc/Paths.h"
#include "PluginDescriptor.h"

bool FKolvexCompatibility::HasBlocking() const
{
	return Findings.ContainsByPredicate([](const FKolvexFinding& Finding)
		{
			return Finding.Kind == EKolvexFindingKind::Blocking;
		});
}

namespace KolvexDetect
{
	FKolvexCompatibility CheckCompatibility(const FKolvexInstallPlan& Plan, const FKolvexEditorEnvironment& Environment,
		const TArray<FKolvexPackageEntry>* Entries)
	{
		FKolvexCompatibility Result;
		CheckAssetEngines(Result, Plan, Environment, Entries);
		for (const FKolvexPlanItem& Item : Plan.Items)
		{
			if (!Item.Dest.StartsWith(TEXT("Plugins/")))
			{
				continue;
			}
			const FString Name = Item.Dest.Mid(8);
			const bool bOwnPlugin = Plan.PluginNames.ContainsByPredicate([&Name](const FString& Each)
				{
					return Each.Equals(Name, ESearchCase::IgnoreCase);
				});
			if (bOwnPlugin)
			{
				CheckPluginBinaries(Result, Environment, Name, Item.Source);
			}
		}
		return Result;
	}

	void CheckAssetEngines(FKolvexCompatibility& Result, const FKolvexInstallPlan& Plan,
		const FKolvexEditorEnvironment& Environment, const TArray<FKolvexPackageEntry>* Entries)
	{
		int32 NewestMajor = 0;
		int32 NewestMinor = 0;
		if (Entries != nullptr)
		{
			for (const FKolvexPackageEntry& Entry : *Entries)
			{
				FKolvexPackageInfo Info;
				Info.bValid = Entry.Details.bValid;
				Info.bNewerEngine = Entry.Details.bNewerEngine;
				Info.SavedBy = Entry.Details.SavedBy;
				CheckAssetEngine(Result, Plan, Environment, Entry.File, Info, NewestMajor, NewestMinor);
			}
		}
		else
		{
			for (const FString& File : KolvexInstall::ListAssetFiles(Plan))
			{
				CheckAssetEngine(Result, Plan, Environment, File, ReadPackageInfo(File), NewestMajor, NewestMinor);
			}
		}
		if (NewestMajor > 0)
		{
			Result.RequiredEngine = FString::Printf(TEXT("%d.%d"), NewestMajor, NewestMinor);
		}
	}

	void CheckAssetEngine(FKolvexCompatibility& Result, const FKolvexInstallPlan& Plan,
		const FKolvexEditorEnvironment& Environment, const FString& File, const FKolvexPackageInfo& Info,
		int32& InOutNewestMajor, int32& InOutNewestMinor)
	{
		const int32 Major = Info.SavedBy.GetMajor();
		const int32 Minor = Info.SavedBy.GetMinor();
		const int32 EditorMajor = Environment.Version.GetMajor();
		const int32 EditorMinor = Environment.Version.GetMinor();
		const bool bNewer = Info.bValid && Major != 0
			&& (Major > EditorMajor || (Major == EditorMajor && Minor > EditorMinor));
		if (!bNewer && !Info.bNewerEngine)
		{
			return;
		}

		const FString Prefix = Plan.PackageDir + TEXT("/");
		FKolvexFinding& Finding = Result.Findings.AddDefaulted_GetRef();
		Finding.Kind = EKolvexFindingKind::Blocking;
		Finding.File = File.StartsWith(Prefix) ? File.Mid(Prefix.Len()) : File;
		Finding.Message = TEXT("saved by a newer engine");
		if (bNewer)
		{
			Finding.Message = FString::Printf(TEXT("saved by UE %d.%d"), Major, Minor);
			if (Major > InOutNewestMajor || (Major == InOutNewestMajor && Minor > InOutNewestMinor))
			{
				InOutNewestMajor = Major;
				InOutNewestMinor = Minor;
			}
		}
	}

	void CheckPluginBinaries(FKolvexCompatibility& Result, const FKolvexEditorEnvironment& Environment,
		const FString& PluginName, const FString& Folder)
	{
		FPluginDescriptor Descriptor;
		FText FailReason;
		if (!Descriptor.Load(Folder / (PluginName + TEXT(".uplugin")), FailReason))
		{
			return;
		}

		const auto AddFinding = [&Result, &PluginName](EKolvexFindingKind Kind, const FString& Message)
		{
			Result.Findings.Add({ Kind, PluginName, Message });
		};

		int32 Major = 0;
		int32 Minor = 0;
		if (ParseMajorMinor(Descriptor.EngineVersion, Major, Minor)
			&& (Major != Environment.Version.GetMajor() || Minor != Environment.Version.GetMinor()))
		{
			AddFinding(EKolvexFindingKind::OtherEngineVersion, TEXT("made for UE ") + Descriptor.EngineVersion);
		}
		if (Descriptor.Modules.Num() == 0)
		{
			// Content only: nothing to compile or load.
			return;
		}
		if (!Environment.BuildId.IsEmpty()
			&& Environment.BuildId.Equals(ReadModulesBuildId(GetModulesFilePath(Folder)), ESearchCase::IgnoreCase))
		{
			return;
		}
		if (!IFileManager::Get().DirectoryExists(*(Folder / TEXT("Source"))))
		{
			AddFinding(EKolvexFindingKind::IncompatibleBinaries, TEXT("compiled for another engine, without source"));
		}
		else if (!Environment.bCodeProject)
		{
			AddFinding(EKolvexFindingKind::NeedsCompiler, TEXT("needs Visual Studio to compile"));
		}
		else
		{
			AddFinding(EKolvexFindingKind::CompilesOnRestart, TEXT("the editor will offer to compile it on restart"));
		}
	}
}
