#pragma once

#include "CoreMinimal.h"
#include "Misc/EnumClassFlags.h"

/** What a package holds, as bit flags in FKolvexInstallPlan::Contents. */
enum class EKolvexPackageContent : uint8
{
	None = 0,
	/** At least one plugin folder (a folder holding a .uplugin file) was placed under "Plugins/". */
	Plugins = 1,
	/** At least one folder named "Content" was mapped onto the project's Content folder. */
	Content = 2,
	/** At least one loose package file (.uasset or .umap) was placed by its package name. */
	LooseAssets = 4,
	/** The package holds nothing else that can be placed and has media files to import. */
	SourceMedia = 8,
	/** The package holds exactly one .uproject file. */
	CompleteProject = 16,
	/** Nothing at all could be placed and no problem was found; then the only flag set. */
	Unsupported = 32,
};
ENUM_CLASS_FLAGS(EKolvexPackageContent);

/** One planned copy. A plain value. */
struct FKolvexPlanItem
{
	/** Absolute path of a file or folder inside the package folder. */
	FString Source;
	/** Destination relative to the project folder, "/" separators (Content/Props, Plugins/TreeTools, ...). */
	FString Dest;
};

/**
 * The single description of an install: what the package holds and where each piece goes in the project. A plain
 * value, copied and moved whole between threads. A plan with problems is never executed.
 */
struct FKolvexInstallPlan
{
	/** EKolvexPackageContent flags; 0 until something is mapped. */
	uint8 Contents = 0;

	/** Absolute, normalised package folder (no trailing separator). */
	FString PackageDir;

	/** Absolute, normalised target project folder. */
	FString ProjectDir;

	/** Everything that will be copied, in planning order. */
	TArray<FKolvexPlanItem> Items;

	/** Plugins the package brings, in the order they were mapped (a repeated name is listed twice). */
	TArray<FString> PluginNames;

	/** Absolute paths of media files to import; filled only together with EKolvexPackageContent::SourceMedia. */
	TArray<FString> SourceMedia;

	/** Absolute path of the package's .uproject; empty unless EKolvexPackageContent::CompleteProject is set. */
	FString ProjectFile;

	/** For a complete project: "<ini file name> [<section>]" per section header of its Default*.ini files. */
	TArray<FString> ConfigSections;

	/** Package-relative paths that no rule placed; they are not installed. */
	TArray<FString> Leftovers;

	/** One human-readable line per problem; any problem blocks the install. */
	TArray<FString> Problems;

	bool HasContent(EKolvexPackageContent Flag) const
	{
		return (Contents & static_cast<uint8>(Flag)) != 0;
	}
};

namespace KolvexInstall
{
	/** Extensions of package files: "uasset", "umap". Compared ignoring case, without the dot. */
	extern const TSet<FString> PackageExtensions;

	/** Side files that follow a package file, in the order they are tried: "uexp", "ubulk", "uptnl". */
	extern const TArray<FString> PackageSideExtensions;

	/** Extensions of source media that can be imported (23 members). */
	extern const TSet<FString> SourceMediaExtensions;

	/** Folders of a packaged project that a new project does not receive: "Saved", "Intermediate", "DerivedDataCache". */
	extern const TSet<FString> ProjectSkipFolders;

	/**
	 * Absolute paths of every package file (.uasset, .umap) that the plan's items will copy: for a folder item each
	 * such file below it, recursively; for a file item the file itself. Folder items list in path order, items in
	 * plan order. Reads only the file system; any thread.
	 */
	TArray<FString> ListAssetFiles(const FKolvexInstallPlan& Plan);
}
