#pragma once

#include "CoreMinimal.h"
#include "Package/KolvexPackageDetails.h"

/** One package file of a package with its header read once, shared by the compatibility check and the dependency scan. */
struct FKolvexPackageEntry
{
	/** Absolute path of the package file. */
	FString File;

	/** Its details, read with references. */
	FKolvexPackageDetails Details;
};
