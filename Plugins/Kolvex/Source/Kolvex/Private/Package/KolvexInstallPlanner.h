#pragma once

#include "CoreMinimal.h"
#include "Package/KolvexInstallPlan.h"

/**
 * The install planner: decides, without writing anything, what an extracted package holds and where each piece goes
 * in a project. Stateless; runs on whatever thread calls it (a thread-pool worker in practice).
 */
namespace KolvexInstall
{
	/**
	 * The plan for installing the extracted package in StageDir into the project in ProjectDir. Reads the package's
	 * files, the headers of its loose package files, its project's config files and whether plugin folders exist in
	 * the project. Never fails: whatever blocks the install is reported in the plan's Problems.
	 */
	FKolvexInstallPlan Classify(const FString& StageDir, const FString& ProjectDir);

	/**
	 * Turns the plan of a complete project into a plan that makes that project a folder of its own in ParentDir,
	 * named after its .uproject file: every top-level entry of the packaged project except Saved, Intermediate and
	 * DerivedDataCache. Keeps the source plan's problems and adds its own.
	 */
	FKolvexInstallPlan ClassifyAsNewProject(const FKolvexInstallPlan& Plan, const FString& ParentDir);
}
