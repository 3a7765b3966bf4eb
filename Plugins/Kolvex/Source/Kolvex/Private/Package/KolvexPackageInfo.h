#pragma once

#include "CoreMinimal.h"
#include "Misc/EngineVersion.h"

/** The header facts of one package file (.uasset or .umap). A plain value. */
struct FKolvexPackageInfo
{
	/** A package name starting with "/" was found. */
	bool bValid = false;

	/** The file's engine file version is beyond what this editor reads. */
	bool bNewerEngine = false;

	/** The long package name (/Game/Props/Rock), or empty. */
	FString PackageName;

	/** The engine version recorded as having saved the file; zero when not read. */
	FEngineVersion SavedBy;
};
