#pragma once

#include "CoreTypes.h"
#include "Misc/OutputDevice.h"

class FText;

/**
 * The feedback context: GWarn. Text written to it goes to the log. Its user-facing parts (questions, slow-task
 * progress) answer as an unattended editor does: no, never cancelled, nothing shown.
 */
class CORE_API FFeedbackContext : public FOutputDevice
{
public:
	/** Asks a yes/no question; unattended, the answer is no. */
	virtual bool YesNof(const FText& Question) { return false; }

	/** Whether the user asked to cancel the current slow task. */
	virtual bool ReceivedUserCancel() { return false; }

	virtual void BeginSlowTask(const FText& Task, bool ShowProgressDialog, bool bShowCancelButton = false) {}
	virtual void UpdateProgress(int32 Numerator, int32 Denominator) {}
	virtual void EndSlowTask() {}

	//~ Begin FOutputDevice Interface
	virtual void Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category) override;
	virtual bool CanBeUsedOnAnyThread() const override { return true; }
	//~ End FOutputDevice Interface

	/** Whether warnings count as errors; kept for engine callers. */
	bool TreatWarningsAsErrors = false;
};

CORE_API extern FFeedbackContext* GWarn;
