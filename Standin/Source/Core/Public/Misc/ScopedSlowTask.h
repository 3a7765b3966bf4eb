#pragma once

#include "CoreMinimal.h"
#include "Templates/SharedPointer.h"

namespace StandinSlowTask
{
	struct FTaskRecord;
}

/**
 * A long operation on the game thread, shown as a progress dialog while it lives. The stand-in shows nothing: it
 * records the amount of work, the messages, the dialog's flags and each frame (Standin/StandinSlowTask.h), and answers
 * ShouldCancel as a test told it to. Game thread only.
 */
class CORE_API FScopedSlowTask
{
public:
	FScopedSlowTask(float InAmountOfWork, const FText& InDefaultMessage = FText(), bool bInEnabled = true);
	~FScopedSlowTask();

	FScopedSlowTask(const FScopedSlowTask&) = delete;
	FScopedSlowTask& operator=(const FScopedSlowTask&) = delete;

	/** Shows the task as a modal dialog, with a cancel button when asked. */
	void MakeDialog(bool bShowCancelButton = false, bool bAllowInPIE = false);

	/** Completes the previous frame and starts one of ExpectedWorkThisFrame units, shown with Text. */
	void EnterProgressFrame(float ExpectedWorkThisFrame = 1.f, const FText& Text = FText());

	/** True once the user pressed the dialog's cancel button. */
	bool ShouldCancel() const;

	/** The message shown when a frame has none. */
	FText DefaultMessage;

	/** The message of the current frame. */
	FText FrameMessage;

	/** The units of work of the whole task. */
	float TotalAmountOfWork;

	/** The units completed by earlier frames. */
	float CompletedWork;

	/** The units of the current frame. */
	float CurrentFrameScope;

private:
	bool bEnabled;
	TSharedPtr<StandinSlowTask::FTaskRecord> Record;
};
