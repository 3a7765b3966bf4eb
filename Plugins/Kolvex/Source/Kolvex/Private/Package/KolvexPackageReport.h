#pragma once

#include "CoreMinimal.h"
#include "Package/KolvexCompatibility.h"
#include "Package/KolvexDependencies.h"
#include "Package/KolvexEditorEnvironment.h"
#include "Package/KolvexInstallPlan.h"
#include "Package/KolvexProjectPlugin.h"
#include "Common/KolvexStopFlag.h"

/** The one verdict on an extracted package: its plan, its compatibility and its needs. A plain value moved between threads. */
struct FKolvexPackageReport
{
	FKolvexInstallPlan Plan;
	FKolvexCompatibility Compatibility;
	FKolvexDependencies Dependencies;
};

namespace KolvexDetect
{
	/**
	 * Plans the package in StageDir for ProjectDir, reads each package file's header once, checks compatibility and
	 * scans dependencies; blocking findings are added to the plan's problems. A raised StopFlag
	 * gives a report that holds the plan alone. Thread-pool worker.
	 */
	FKolvexPackageReport CheckPackage(const FString& StageDir, const FString& ProjectDir,
		const FKolvexEditorEnvironment& Environment, const TArray<FKolvexProjectPlugin>& ProjectPlugins,
		bool bCheckModules, const FKolvexStopFlag& StopFlag);
}
