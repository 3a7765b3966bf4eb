#pragma once

#include "CoreMinimal.h"

/** The desktop's own dialogs. Game thread. */
class IDesktopPlatform
{
public:
	virtual ~IDesktopPlatform() = default;

	/** Lets the user pick a folder; true with the folder in OutFolderName, false (OutFolderName untouched) when cancelled. */
	virtual bool OpenDirectoryDialog(const void* ParentWindowHandle, const FString& DialogTitle, const FString& DefaultPath, FString& OutFolderName) = 0;
};
