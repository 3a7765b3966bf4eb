#pragma once

#include "CoreMinimal.h"
#include "Misc/EngineVersion.h"

/** The header facts of one package file with the long names it mentions. A plain value. */
struct FKolvexPackageDetails
{
	/** A package name starting with "/" was found. */
	bool bValid = false;

	/** The file's engine file version is beyond what this editor reads. */
	bool bNewerEngine = false;

	/** The long package name (/Game/Props/Rock), or empty. */
	FString PackageName;

	/** The engine version recorded as having saved the file; zero when not read. */
	FEngineVersion SavedBy;

	/**
	 * Every name of the file's name table that starts with "/", in table order (/Script/Engine, /Game/Props/Rock,
	 * /TreeTools/Meshes/Oak, the package's own name among them). Filled only when references were asked for.
	 */
	TArray<FString> References;
};
