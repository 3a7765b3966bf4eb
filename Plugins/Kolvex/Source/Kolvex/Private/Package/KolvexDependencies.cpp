// The dependency scan: the plugins and modules a package needs, from its own plugins, its project file and its packages.

#include "Package/KolvexDependencies.h"

#include "HAL/FileManager.h"
#include "Interfaces/IPluginManager.h"
#include "Interfaces/IProjectManager.h"
#include "Package/KolvexInstallBackup.h"
#include "Package/KolvexPackageHeaders.h"
#include "Common/KolvexFileCopy.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "PluginDescriptor.h"
#include "ProjectDescriptor.h"

namespace
{
	/** A requirement keeps at most this many samples. */
	constexpr int32 DependencyMaxSamples = 5;

	/** The sample of a plugin that the package brings itself and that starts disabled. */
	const TCHAR* const DependencyThisPackageSample = TEXT("this package");

	/**
	 * Whether the editor has the module Name. The module manager takes a name as a pattern of its module files, so a
	 * package naming "Core*" would pass for a module the editor has; no module's name holds "*" or "?".
	 */
	bool DependencyModuleExists(const FString& Name)
	{
		int32 Unused = INDEX_NONE;
		if (Name.FindChar(TEXT('*'), Unused) || Name.FindChar(TEXT('?'), Unused))
		{
			return false;
		}
		return FModuleManager::Get().ModuleExists(*Name);
	}

	/** One of the package's own plugins with its descriptor. */
	struct FDependencyOwnPlugin
	{
		FString Name;
		FPluginDescriptor Descriptor;
	};

	bool DependencyContains(const TArray<FString>& Names, const FString& Name)
	{
		return Names.ContainsByPredicate([&Name](const FString& Each)
			{
				return Each.Equals(Name, ESearchCase::IgnoreCase);
			});
	}

	EKolvexRequirementState DependencyStateOf(const TArray<FKolvexProjectPlugin>& ProjectPlugins, const FString& Name)
	{
		const FKolvexProjectPlugin* Plugin = ProjectPlugins.FindByPredicate([&Name](const FKolvexProjectPlugin& Each)
			{
				return Each.Name.Equals(Name, ESearchCase::IgnoreCase);
			});
		if (Plugin == nullptr)
		{
			return EKolvexRequirementState::Missing;
		}
		return Plugin->bEnabled ? EKolvexRequirementState::Enabled : EKolvexRequirementState::Disabled;
	}

	/** The requirement Name, appended as {Name, State, bModule} when new; a plugin need outranks a module need. */
	FKolvexRequirement& DependencyFindOrAdd(FKolvexDependencies& Dependencies, const FString& Name,
		EKolvexRequirementState State, bool bModule)
	{
		FKolvexRequirement* Existing = Dependencies.Requirements.FindByPredicate([&Name](const FKolvexRequirement& Each)
			{
				return Each.Name.Equals(Name, ESearchCase::IgnoreCase);
			});
		if (Existing != nullptr)
		{
			if (!bModule)
			{
				Existing->bModule = false;
			}
			return *Existing;
		}
		FKolvexRequirement& Added = Dependencies.Requirements.AddDefaulted_GetRef();
		Added.Name = Name;
		Added.State = State;
		Added.bModule = bModule;
		return Added;
	}

	void DependencyAddSample(FKolvexRequirement& Requirement, const FString& Sample)
	{
		if (Requirement.Samples.Num() < DependencyMaxSamples && !DependencyContains(Requirement.Samples, Sample))
		{
			Requirement.Samples.Add(Sample);
		}
	}

	TArray<FString> DependencyNamesInState(const TArray<FKolvexRequirement>& Requirements, EKolvexRequirementState State)
	{
		TArray<FString> Names;
		for (const FKolvexRequirement& Requirement : Requirements)
		{
			if (Requirement.State == State)
			{
				Names.Add(Requirement.Name);
			}
		}
		return Names;
	}

	/** X of a package file: its path below the package folder, or the whole path when it lies elsewhere. */
	FString DependencySampleOf(const FKolvexInstallPlan& Plan, const FString& File)
	{
		const FString Prefix = Plan.PackageDir + TEXT("/");
		return File.StartsWith(Prefix) ? File.Mid(Prefix.Len()) : File;
	}

	/** One scan's inputs, what the package and the project bring themselves, and the requirements found so far. */
	struct FDependencyScan
	{
		FDependencyScan(const FKolvexInstallPlan& InPlan, const TArray<FKolvexProjectPlugin>& InProjectPlugins,
			bool bInCheckModules)
			: Plan(InPlan)
			, ProjectPlugins(InProjectPlugins)
			, bCheckModules(bInCheckModules)
		{
		}

		const FKolvexInstallPlan& Plan;
		const TArray<FKolvexProjectPlugin>& ProjectPlugins;
		bool bCheckModules;
		FKolvexDependencies Result;
		/** The package's own plugins, in the order their descriptors were found, and their names. */
		TArray<FDependencyOwnPlugin> OwnPlugins;
		TArray<FString> OwnNames;
		/** A complete project's own code modules. */
		TArray<FString> ProjectModules;
	};

	void DependencyAddPlugin(FDependencyScan& Scan, const FString& PluginName, const FString& Sample)
	{
		KolvexDetect::AddRequirement(Scan.Result, Scan.ProjectPlugins, Scan.OwnNames, PluginName, Sample, false);
	}

	/** The package's own plugins: the plan's plugin folders whose descriptor loads. */
	void DependencyFindOwnPlugins(FDependencyScan& Scan)
	{
		for (const FKolvexPlanItem& Item : Scan.Plan.Items)
		{
			if (!Item.Dest.StartsWith(TEXT("Plugins/")))
			{
				continue;
			}
			const FString Name = Item.Dest.Mid(8);
			if (!DependencyContains(Scan.Plan.PluginNames, Name))
			{
				continue;
			}
			FDependencyOwnPlugin Own;
			FText FailReason;
			if (Own.Descriptor.Load(Item.Source / (Name + TEXT(".uplugin")), FailReason))
			{
				Own.Name = Name;
				Scan.OwnNames.Add(Name);
				Scan.OwnPlugins.Add(MoveTemp(Own));
			}
		}
	}

	/** An own plugin that starts disabled, and the plugins the own plugins' descriptors require. */
	void DependencyAddOwnPluginNeeds(FDependencyScan& Scan)
	{
		for (const FDependencyOwnPlugin& Own : Scan.OwnPlugins)
		{
			if (Own.Descriptor.EnabledByDefault == EPluginEnabledByDefault::Disabled)
			{
				FKolvexRequirement& Requirement = DependencyFindOrAdd(Scan.Result, Own.Name,
					EKolvexRequirementState::Disabled, false);
				if (!DependencyContains(Requirement.Samples, DependencyThisPackageSample))
				{
					Requirement.Samples.Add(DependencyThisPackageSample);
				}
			}
			for (const FPluginReferenceDescriptor& Reference : Own.Descriptor.Plugins)
			{
				if (Reference.bEnabled && !Reference.bOptional)
				{
					DependencyAddPlugin(Scan, Reference.Name, Own.Name);
				}
			}
		}
	}

	/** A complete project: the plugins its project file enables, and its own code modules. */
	void DependencyAddProjectNeeds(FDependencyScan& Scan)
	{
		if (Scan.Plan.ProjectFile.IsEmpty())
		{
			return;
		}
		FProjectDescriptor Project;
		FText FailReason;
		if (!Project.Load(Scan.Plan.ProjectFile, FailReason))
		{
			return;
		}
		const FString ProjectFileName = FPaths::GetCleanFilename(Scan.Plan.ProjectFile);
		for (const FPluginReferenceDescriptor& Reference : Project.Plugins)
		{
			if (Reference.bEnabled && !Reference.bOptional)
			{
				DependencyAddPlugin(Scan, Reference.Name, ProjectFileName);
			}
		}
		for (const FModuleDescriptor& Module : Project.Modules)
		{
			Scan.ProjectModules.Add(Module.Name.ToString());
		}
	}

	/**
	 * Who provides a "/Script/<Module>" reference, first match wins: the project's own code; an own plugin, then a
	 * project plugin with that module (a plugin requirement); a module the engine has (with bCheckModules); else the
	 * module itself is required, unless an own plugin bears its name.
	 */
	void DependencyAddScriptModule(FDependencyScan& Scan, const FString& Module, const FString& Sample)
	{
		if (DependencyContains(Scan.ProjectModules, Module))
		{
			return;
		}
		const FDependencyOwnPlugin* OwnProvider = Scan.OwnPlugins.FindByPredicate([&Module](const FDependencyOwnPlugin& Own)
			{
				return Own.Descriptor.Modules.ContainsByPredicate([&Module](const FModuleDescriptor& Each)
					{
						return Module.Equals(Each.Name.ToString(), ESearchCase::IgnoreCase);
					});
			});
		if (OwnProvider != nullptr)
		{
			DependencyAddPlugin(Scan, OwnProvider->Name, Sample);
			return;
		}
		const FKolvexProjectPlugin* Provider = Scan.ProjectPlugins.FindByPredicate([&Module](const FKolvexProjectPlugin& Plugin)
			{
				return DependencyContains(Plugin.Modules, Module);
			});
		if (Provider != nullptr)
		{
			DependencyAddPlugin(Scan, Provider->Name, Sample);
			return;
		}
		if (Scan.bCheckModules && DependencyModuleExists(Module))
		{
			return;
		}
		if (!DependencyContains(Scan.OwnNames, Module))
		{
			FKolvexRequirement& Requirement = DependencyFindOrAdd(Scan.Result, Module,
				DependencyStateOf(Scan.ProjectPlugins, Module), true);
			DependencyAddSample(Requirement, Sample);
		}
	}

	/** One long name a package file mentions: "/Script/<Module>.<Object>" or "/<MountRoot>/<Path>". */
	void DependencyAddReference(FDependencyScan& Scan, const FString& Reference, const FString& Sample)
	{
		FString Root;
		FString Rest;
		if (!Reference.Mid(1).Split(TEXT("/"), &Root, &Rest))
		{
			return;
		}
		if (!Root.Equals(TEXT("Script"), ESearchCase::IgnoreCase))
		{
			if (!KolvexDetect::ReservedMountRoots.Contains(Root) && !DependencyContains(Scan.OwnNames, Root))
			{
				DependencyAddPlugin(Scan, Root, Sample);
			}
			return;
		}
		FString Module = Rest;
		Rest.Split(TEXT("."), &Module, nullptr);
		DependencyAddScriptModule(Scan, Module, Sample);
	}

	/** The long names the package files mention; read from the plan's package files when Packages is null. */
	void DependencyAddPackageNeeds(FDependencyScan& Scan, const TArray<FKolvexPackageEntry>* Packages)
	{
		TArray<FKolvexPackageEntry> ReadEntries;
		if (Packages == nullptr)
		{
			for (const FString& File : KolvexInstall::ListAssetFiles(Scan.Plan))
			{
				ReadEntries.Add({ File, KolvexDetect::ReadPackageDetails(File, true) });
			}
			Packages = &ReadEntries;
		}
		for (const FKolvexPackageEntry& Package : *Packages)
		{
			const FString Sample = DependencySampleOf(Scan.Plan, Package.File);
			for (const FString& Reference : Package.Details.References)
			{
				DependencyAddReference(Scan, Reference, Sample);
			}
		}
	}
}

TArray<FString> FKolvexDependencies::GetPluginsToEnable() const
{
	return DependencyNamesInState(Requirements, EKolvexRequirementState::Disabled);
}

TArray<FString> FKolvexDependencies::GetMissing() const
{
	return DependencyNamesInState(Requirements, EKolvexRequirementState::Missing);
}

int32 FKolvexDependencies::DropAvailableModules()
{
	return Requirements.RemoveAll([](const FKolvexRequirement& Requirement)
		{
			return Requirement.bModule && Requirement.State == EKolvexRequirementState::Missing
				&& DependencyModuleExists(Requirement.Name);
		});
}

namespace KolvexDetect
{
	const TSet<FString> ReservedMountRoots = { TEXT("Game"), TEXT("Engine"), TEXT("Temp"), TEXT("Memory"),
		TEXT("Config"), TEXT("Extra"), TEXT("Transient") };

	TArray<FKolvexProjectPlugin> ListProjectPlugins()
	{
		TArray<FKolvexProjectPlugin> Plugins;
		for (const TSharedRef<IPlugin>& Plugin : IPluginManager::Get().GetDiscoveredPlugins())
		{
			FKolvexProjectPlugin& Entry = Plugins.AddDefaulted_GetRef();
			Entry.Name = Plugin->GetName();
			Entry.bEnabled = Plugin->IsEnabled();
			for (const FModuleDescriptor& Module : Plugin->GetDescriptor().Modules)
			{
				Entry.Modules.Add(Module.Name.ToString());
			}
		}
		return Plugins;
	}

	void AddRequirement(FKolvexDependencies& Dependencies, const TArray<FKolvexProjectPlugin>& ProjectPlugins,
		const TArray<FString>& OwnPlugins, const FString& PluginName, const FString& Sample, bool bModule)
	{
		if (DependencyContains(OwnPlugins, PluginName))
		{
			return;
		}
		FKolvexRequirement& Requirement = DependencyFindOrAdd(Dependencies, PluginName,
			DependencyStateOf(ProjectPlugins, PluginName), bModule);
		DependencyAddSample(Requirement, Sample);
	}

	FKolvexDependencies ScanDependencies(const FKolvexInstallPlan& Plan, const TArray<FKolvexProjectPlugin>& ProjectPlugins,
		bool bCheckModules, const TArray<FKolvexPackageEntry>* Packages)
	{
		FDependencyScan Scan(Plan, ProjectPlugins, bCheckModules);
		DependencyFindOwnPlugins(Scan);
		DependencyAddOwnPluginNeeds(Scan);
		DependencyAddProjectNeeds(Scan);
		DependencyAddPackageNeeds(Scan, Packages);
		return MoveTemp(Scan.Result);
	}

	bool EnablePlugins(const TArray<FString>& Names, FString& OutBackupFile, FString& OutError)
	{
		const FString ProjectFile = FPaths::ConvertRelativePathToFull(FPaths::GetProjectFilePath());
		OutBackupFile = KolvexInstall::MakeBackupDir(FPaths::GetPath(ProjectFile)) / FPaths::GetCleanFilename(ProjectFile);
		if (!IFileManager::Get().MakeDirectory(*FPaths::GetPath(OutBackupFile), true) || !KolvexFileCopy::CopyFile(OutBackupFile, ProjectFile))
		{
			OutError = TEXT("cannot back up the project file");
			return false;
		}

		IProjectManager& ProjectManager = IProjectManager::Get();
		for (int32 Index = 0; Index < Names.Num(); ++Index)
		{
			FText Reason;
			if (!ProjectManager.SetPluginEnabled(Names[Index], true, Reason))
			{
				// Leave this call's plugins as they were; the file on disk was never written.
				for (int32 Undo = 0; Undo < Index; ++Undo)
				{
					FText Ignored;
					ProjectManager.SetPluginEnabled(Names[Undo], false, Ignored);
				}
				OutError = Names[Index] + TEXT(": ") + Reason.ToString();
				return false;
			}
		}

		FText SaveReason;
		if (!ProjectManager.SaveCurrentProjectToDisk(SaveReason))
		{
			OutError = SaveReason.ToString();
			return false;
		}
		return true;
	}
}
