#pragma once

#include "CoreMinimal.h"

/** Stand-in hooks for FScopedSlowTask: what each task showed, and the user's cancel. Game thread only. */
namespace StandinSlowTask
{
	/** One progress frame. */
	struct FFrameRecord
	{
		float Amount = 0.f;
		FText Text;
	};

	/** One task, from its construction to its destruction. */
	struct FTaskRecord
	{
		float AmountOfWork = 0.f;
		FText DefaultMessage;
		bool bEnabled = true;
		/** MakeDialog was called, with these flags. */
		bool bDialog = false;
		bool bShowCancelButton = false;
		bool bAllowInPIE = false;
		TArray<FFrameRecord> Frames;
		bool bClosed = false;
	};

	/** Every task since the last reset, in the order they were opened. */
	CORE_API TArray<FTaskRecord> GetTasks();

	/**
	 * From now on ShouldCancel of a task whose dialog has a cancel button answers true once the task has entered
	 * FrameCount frames (0: at once), as if the user pressed Cancel then.
	 */
	CORE_API void CancelFromFrame(int32 FrameCount);

	/** Forgets the tasks and the cancel. */
	CORE_API void Reset();
}
