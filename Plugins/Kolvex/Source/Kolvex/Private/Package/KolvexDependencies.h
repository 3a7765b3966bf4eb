#pragma once

#include "CoreMinimal.h"
#include "Package/KolvexInstallPlan.h"
#include "Package/KolvexPackageEntry.h"
#include "Package/KolvexProjectPlugin.h"
#include "Package/KolvexRequirement.h"

/** What a package needs of plugins and code modules. A plain value. */
struct FKolvexDependencies
{
	/** In the order each name was first added; names unique ignoring case. */
	TArray<FKolvexRequirement> Requirements;

	/** The names of the requirements in state Disabled, in order. */
	TArray<FString> GetPluginsToEnable() const;

	/** The names of the requirements in state Missing, in order. */
	TArray<FString> GetMissing() const;

	/**
	 * Removes, keeping the order of the others, every missing module need whose module the engine's module manager
	 * knows. Returns how many were removed. Game thread.
	 */
	int32 DropAvailableModules();
};

namespace KolvexDetect
{
	/** The engine's own mount roots, which never name a plugin: Game, Engine, Temp, Memory, Config, Extra, Transient. */
	extern const TSet<FString> ReservedMountRoots;

	/**
	 * Adds the plugin requirement PluginName, in the state ProjectPlugins give it, with Sample, unless it is one of
	 * OwnPlugins (the package's own). An existing requirement of that name is reused: a plugin need outranks a
	 * module need and its state stays; at most five distinct samples are kept.
	 */
	void AddRequirement(FKolvexDependencies& Dependencies, const TArray<FKolvexProjectPlugin>& ProjectPlugins,
		const TArray<FString>& OwnPlugins, const FString& PluginName, const FString& Sample, bool bModule);

	/**
	 * What the package of Plan needs: the references of its own plugins' descriptors, of a complete project's file,
	 * and of its package files. With Packages given no package file is read; else the plan's package files are read
	 * with references. With bCheckModules the module manager is asked (game thread); without it, any thread.
	 */
	FKolvexDependencies ScanDependencies(const FKolvexInstallPlan& Plan,
		const TArray<FKolvexProjectPlugin>& ProjectPlugins, bool bCheckModules,
		const TArray<FKolvexPackageEntry>* Packages = nullptr);

	/**
	 * Backs up the open project's file to a new backup folder (OutBackupFile, handed out even on failure), then
	 * enables Names in order and saves the project file. At the first refusal the names enabled so far are
	 * disabled again, OutError is "<name>: <reason>" and the file is not written. Game thread.
	 */
	bool EnablePlugins(const TArray<FString>& Names, FString& OutBackupFile, FString& OutError);
}
