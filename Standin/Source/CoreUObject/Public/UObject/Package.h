#pragma once

#include "CoreMinimal.h"
#include "Misc/DateTime.h"
#include "Misc/OutputDeviceError.h"
#include "UObject/Object.h"

class FArchiveDiffMap;
class FLinkerNull;
class FOutputDevice;
class FSavePackageContext;
class ITargetPlatform;

/** A package: the outermost object of everything in it. Its name is its path ("/Engine/Transient", "/Script/Kolvex"). */
class COREUOBJECT_API UPackage : public UObject
{
public:
	UPackage();
	UPackage(const FObjectInitializer& ObjectInitializer);

	/** Marks the package as changed since it was last saved, or not. */
	void SetDirtyFlag(bool bIsDirty);

	bool IsDirty() const;

	/**
	 * Writes InOuter's objects to Filename as a package file: the summary, then the name table (plain names, each
	 * once ignoring case), little-endian, written to a temporary file beside Filename and renamed over it. Base,
	 * when given, must lie in InOuter. Byte swapping and target platforms are not supported and fail the save. On
	 * failure, unless SaveFlags has SAVE_NoError, one warning goes to Error. Clears the dirty flag on success.
	 * Game thread.
	 */
	static bool SavePackage(UPackage* InOuter, UObject* Base, EObjectFlags TopLevelFlags, const TCHAR* Filename,
		FOutputDevice* Error = GError, FLinkerNull* Conform = nullptr, bool bForceByteSwapping = false,
		bool bWarnOfLongFilename = true, uint32 SaveFlags = SAVE_None, const ITargetPlatform* TargetPlatform = nullptr,
		const FDateTime& FinalTimeStamp = FDateTime::MinValue(), bool bSlowTask = true,
		FArchiveDiffMap* InOutDiffMap = nullptr, FSavePackageContext* SavePackageContext = nullptr);

private:
	bool bDirty = false;
};
