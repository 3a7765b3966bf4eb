#pragma once

#include "CoreMinimal.h"

class FText;
class UPackage;
struct FGuid;

/**
 * Long package names ("/Game/Props/Rock") and the mount table that maps their roots onto content folders. At start
 * "/Game/" maps onto the project's Content folder and "/Engine/" onto the engine's; "/Script/" and "/Memory/" are
 * read-only roots without a folder. Lookups are thread-safe; mounting happens on the game thread.
 */
class COREUOBJECT_API FPackageName
{
public:
	/** Maps RootPath ("/TreeTools/") onto ContentPath (ending in "/"), replacing an existing mapping of that root. */
	static void RegisterMountPoint(const FString& RootPath, const FString& ContentPath);

	/** Removes the mapping of RootPath onto ContentPath. */
	static void UnRegisterMountPoint(const FString& RootPath, const FString& ContentPath);

	/** Whether RootPath is mapped, ignoring case. */
	static bool MountPointExists(const FString& RootPath);

	/**
	 * True when InLongPackageName starts with a mapped root (or a read-only one when bIncludeReadOnlyRoots), does
	 * not end with "/", has no "//" and none of the characters \ : * ? " < > | ' , . & ! ~ @ #, blanks, tabs or line
	 * breaks. OutReason receives a short English reason on failure.
	 */
	static bool IsValidLongPackageName(const FString& InLongPackageName, bool bIncludeReadOnlyRoots = false,
		FText* OutReason = nullptr);

	/** The text after the last "/" ("Oak" for "/Game/Trees/Oak"); the whole text without one. */
	static FString GetShortName(const FString& LongName);
	static FString GetShortName(const UPackage* Package);
	static FString GetShortName(const FName& LongName);
	static FString GetShortName(const TCHAR* LongName);

	/** The file of a long package name under the longest mapped root it starts with; false for unmapped or read-only roots. */
	static bool TryConvertLongPackageNameToFilename(const FString& InLongPackageName, FString& OutFilename,
		const FString& InExtension = TEXT(""));

	/** As TryConvertLongPackageNameToFilename; an unmapped root is a fatal error. */
	static FString LongPackageNameToFilename(const FString& InLongPackageName, const FString& InExtension = TEXT(""));

	/**
	 * Whether a package file exists for LongPackageName: ".uasset", then ".umap" (then ".utxt" and ".utxtmap" when
	 * bAllowTextFormats). OutFilename receives the first found. False for an invalid name or a read-only root.
	 */
	static bool DoesPackageExist(const FString& LongPackageName, const FGuid* Guid = nullptr,
		FString* OutFilename = nullptr, bool bAllowTextFormats = true);
};
