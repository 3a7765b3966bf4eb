#pragma once

#include "CoreMinimal.h"

/**
 * Stand-in hooks for the desktop platform: no dialog opens. Each folder-picker call is recorded and answered from a
 * queue (a folder, or a cancel); an empty queue answers cancel. The plugin never includes this header. Game thread.
 */
namespace StandinDesktopPlatform
{
	/** One folder-picker call as it was made, with its answer. */
	struct FDirectoryDialogCall
	{
		const void* ParentWindowHandle = nullptr;
		FString Title;
		FString DefaultPath;
		bool bChosen = false;
		FString ChosenFolder;
	};

	/** Queues the choice of Folder for a later call. */
	DESKTOPPLATFORM_API void QueueFolder(const FString& Folder);

	/** Queues a cancel for a later call. */
	DESKTOPPLATFORM_API void QueueCancel();

	/** Every call since the last reset, in order. */
	DESKTOPPLATFORM_API TArray<FDirectoryDialogCall> GetDirectoryDialogCalls();

	/** Makes FDesktopPlatformModule::Get() return null while set. */
	DESKTOPPLATFORM_API void SetUnavailable(bool bUnavailable);

	/** Forgets calls and queued answers; the platform available again. */
	DESKTOPPLATFORM_API void Reset();
}
