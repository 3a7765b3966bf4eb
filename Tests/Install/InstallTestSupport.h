#pragma once

#include "CoreMinimal.h"
#include "DetectTestSupport.h"
#include "Package/KolvexInstallPlan.h"

#include <string>
#include <vector>

// Packages laid out on disk for the planner and the package check, and plans written out for exact comparison.
namespace KolvexInstallTest
{
	/**
	 * Lays out Entries below Root: "A/B.txt" a small text file, "A/B/" an empty folder, "A/Rock.uasset=/Game/Props/Rock"
	 * a package file saved by the package writer under that package name (any extension and letter case, ".umap" too).
	 */
	void LayOut(const FString& Root, const TArray<FString>& Entries);

	/** "<Source relative to the package folder, "." for the folder itself> -> <Dest>" per item. */
	std::vector<std::string> Items(const FKolvexInstallPlan& Plan);

	/** The strings as they are, for exact comparison (TArray<FString> equality ignores case). */
	std::vector<std::string> Exact(const TArray<FString>& Strings);

	/** Paths below Plan.PackageDir made package-relative. */
	std::vector<std::string> Relative(const FKolvexInstallPlan& Plan, const TArray<FString>& Paths);
}
