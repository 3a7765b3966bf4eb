#pragma once

#include "CoreMinimal.h"
#include "Package/KolvexEditorEnvironment.h"
#include "Package/KolvexFinding.h"
#include "Package/KolvexInstallPlan.h"
#include "Package/KolvexPackageEntry.h"
#include "Package/KolvexPackageInfo.h"

/** The compatibility of a package with the running editor. A plain value. */
struct FKolvexCompatibility
{
	/** In the order found. */
	TArray<FKolvexFinding> Findings;

	/** "%d.%d" of the newest saved-by version among the files that a newer engine saved, or empty. */
	FString RequiredEngine;

	/** Some finding is of kind Blocking. */
	bool HasBlocking() const;
};

namespace KolvexDetect
{
	/**
	 * Checks the plan's package files and its own plugins against Environment. With Entries given no package file
	 * is read; else the headers are read here. Never fails: unreadable headers, descriptors and manifests give no
	 * finding. Touches only the file system and the descriptor loader; any thread.
	 */
	FKolvexCompatibility CheckCompatibility(const FKolvexInstallPlan& Plan,
		const FKolvexEditorEnvironment& Environment, const TArray<FKolvexPackageEntry>* Entries = nullptr);

	/** Runs CheckAssetEngine over every package file of the plan and sets RequiredEngine. */
	void CheckAssetEngines(FKolvexCompatibility& Result, const FKolvexInstallPlan& Plan,
		const FKolvexEditorEnvironment& Environment, const TArray<FKolvexPackageEntry>* Entries);

	/**
	 * Adds a Blocking finding when File was saved by a newer engine than Environment's; raises InOutNewestMajor and
	 * InOutNewestMinor to its saved-by version when that is known and newer.
	 */
	void CheckAssetEngine(FKolvexCompatibility& Result, const FKolvexInstallPlan& Plan,
		const FKolvexEditorEnvironment& Environment, const FString& File, const FKolvexPackageInfo& Info,
		int32& InOutNewestMajor, int32& InOutNewestMinor);

	/** Adds the findings of the package's plugin PluginName in Folder (engine version and binaries). */
	void CheckPluginBinaries(FKolvexCompatibility& Result, const FKolvexEditorEnvironment& Environment,
		const FString& PluginName, const FString& Folder);
}
