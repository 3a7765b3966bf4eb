#pragma once

#include "CoreMinimal.h"
#include "Misc/MessageDialog.h"

/**
 * Stand-in hooks for FMessageDialog: every question is recorded and answered at once, from a queue of scripted
 * answers, else by a responder, else with the unattended answer (No where offered, else Cancel, else Ok), which is
 * logged. The plugin never includes this header. Game thread only.
 */
namespace StandinMessageDialog
{
	/** One question as it was asked. */
	struct FQuestion
	{
		EAppMsgType::Type Type = EAppMsgType::Ok;
		FText Message;
		bool bTitleGiven = false;
		FText Title;
		EAppReturnType::Type Answer = EAppReturnType::Ok;
	};

	/** Decides an answer when the queue is empty. */
	typedef TFunction<EAppReturnType::Type(EAppMsgType::Type, const FText&)> FResponder;

	/** Every question since the last Reset, in order. */
	CORE_API TArray<FQuestion> GetQuestions();

	/** Appends an answer for a later question; answers are used first in, first out. */
	CORE_API void QueueAnswer(EAppReturnType::Type Answer);

	/** Installs (or, with an empty function, removes) the responder. */
	CORE_API void SetResponder(FResponder Responder);

	/** The answer given to a question nobody scripted. */
	CORE_API EAppReturnType::Type GetUnattendedAnswer(EAppMsgType::Type Type);

	/** Forgets the questions, the queued answers and the responder. */
	CORE_API void Reset();
}
