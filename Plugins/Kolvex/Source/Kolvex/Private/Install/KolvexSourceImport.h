#pragma once

#include "CoreMinimal.h"
#include "Install/KolvexImportResult.h"

/** The import of packages that hold only source media (models, images, sound) through the editor's asset tools. */
namespace KolvexInstall
{
	/**
	 * Imports MediaFiles (absolute paths) into the content folder "/Game/" + MakeImportFolderName(Name) and saves
	 * the resulting packages. Shows a modal progress dialog with a cancel button; after a cancel the remaining files
	 * are left alone and what was imported is still saved. Game thread only. Writes no install record.
	 */
	FKolvexImportResult ImportSourceMedia(const TArray<FString>& MediaFiles, const FString& Name);

	/**
	 * A content folder name made from Name: letters, digits, "_", "-" and non-ASCII characters stay, every run of
	 * other characters becomes one "_", "_" is trimmed at both ends; "KolvexImport" when nothing usable is left.
	 */
	FString MakeImportFolderName(const FString& Name);
}
