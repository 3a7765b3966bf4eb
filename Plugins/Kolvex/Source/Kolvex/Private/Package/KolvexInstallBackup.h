#pragma once

#include "CoreMinimal.h"

namespace KolvexInstall
{
	/**
	 * The path of a new backup folder of ProjectDir: Saved/Kolvex/Backups/<local time as %Y%m%d-%H%M%S>-<six
	 * characters of a new GUID in short form>. Creates nothing: the first move or copy into it makes the folders.
	 * Any thread.
	 */
	FString MakeBackupDir(const FString& ProjectDir);
}
