/*
 * Starts both global package file versions at their latest-version constants.
 */
#include "UObject/ObjectVersion.h"

int32 GPackageFileUE4Version = VER_LATEST_ENGINE_UE4;
int32 GPackageFileLicenseeUE4Version = VER_LATEST_ENGINE_LICENSEEUE4;
