/*
 * Answers message dialogs without showing them and records each one. Open takes its answer from
 * the queue first, then from the responder, and otherwise from GetUnattendedAnswer, then stores
 * the question and logs it. All of this shares one static state without a lock, which is why the
 * functions that touch it require the game thread. Reset returns that state to its initial
 * condition, so that one user's answers do not reach the next.
 */
#include "Misc/MessageDialog.h"

#include "Containers/Array.h"
#include "CoreGlobals.h"
#include "Logging/LogMacros.h"
#include "Misc/AssertionMacros.h"
#include "Standin/StandinMessageDialog.h"

DEFINE_LOG_CATEGORY_STATIC(LogStandin, Log, All);

namespace
{
	struct FMessageDialogState
	{
		TArray<StandinMessageDialog::FQuestion> Questions;
		// Used up from the front, one per dialog, in the order QueueAnswer added them.
		TArray<EAppReturnType::Type> Answers;
		StandinMessageDialog::FResponder Responder;
	};

	FMessageDialogState& GetMessageDialogState()
	{
		static FMessageDialogState State;
		return State;
	}

	const TCHAR* MessageDialogAnswerName(EAppReturnType::Type Answer)
	{
		switch (Answer)
		{
		case EAppReturnType::No: return TEXT("No");
		case EAppReturnType::Yes: return TEXT("Yes");
		case EAppReturnType::YesAll: return TEXT("Yes to all");
		case EAppReturnType::NoAll: return TEXT("No to all");
		case EAppReturnType::Cancel: return TEXT("Cancel");
		case EAppReturnType::Ok: return TEXT("Ok");
		case EAppReturnType::Retry: return TEXT("Retry");
		case EAppReturnType::Continue: return TEXT("Continue");
		}
		// Reached only by a value outside the listed enumerators.
		return TEXT("?");
	}
}

EAppReturnType::Type FMessageDialog::Open(EAppMsgType::Type MessageType, const FText& Message, const FText* OptTitle)
{
	checkf(IsInGameThread(), TEXT("FMessageDialog::Open is called on the game thread only"));
	FMessageDialogState& State = GetMessageDialogState();
	EAppReturnType::Type Answer;
	const TCHAR* Source;
	if (State.Answers.Num() > 0)
	{
		Answer = State.Answers[0];
		State.Answers.RemoveAt(0);
		Source = TEXT("scripted");
	}
	else if (State.Responder)
	{
		// Runs before the question is recorded, so a responder that calls GetQuestions does not
		// yet find the current one.
		Answer = State.Responder(MessageType, Message);
		Source = TEXT("responder");
	}
	else
	{
		Answer = StandinMessageDialog::GetUnattendedAnswer(MessageType);
		Source = TEXT("unattended");
	}

	StandinMessageDialog::FQuestion Question;
	Question.Type = MessageType;
	Question.Message = Message;
	// Tells a missing title apart from one that was given but is empty, since both store an empty
	// text.
	Question.bTitleGiven = OptTitle != nullptr;
	Question.Title = OptTitle != nullptr ? *OptTitle : FText::GetEmpty();
	Question.Answer = Answer;
	State.Questions.Add(Question);

	// Nobody sees a box here, so the log is where a waiting run shows what it asked.
	UE_LOG(LogStandin, Display, TEXT("Message dialog: \"%s\" answered %s (%s)"), *Message.ToString(), MessageDialogAnswerName(Answer), Source);
	return Answer;
}

TArray<StandinMessageDialog::FQuestion> StandinMessageDialog::GetQuestions()
{
	check(IsInGameThread());
	// Returned by value, so the caller's list does not change when later dialogs open or Reset
	// runs.
	return GetMessageDialogState().Questions;
}

void StandinMessageDialog::QueueAnswer(EAppReturnType::Type Answer)
{
	check(IsInGameThread());
	GetMessageDialogState().Answers.Add(Answer);
}

void StandinMessageDialog::SetResponder(FResponder Responder)
{
	check(IsInGameThread());
	// An empty responder is allowed and brings back the unattended answers.
	GetMessageDialogState().Responder = MoveTemp(Responder);
}

EAppReturnType::Type StandinMessageDialog::GetUnattendedAnswer(EAppMsgType::Type Type)
{
	switch (Type)
	{
	case EAppMsgType::Ok:
		return EAppReturnType::Ok;
	// Cancel is chosen where the box offers it without a No; the types not listed fall through to
	// No.
	case EAppMsgType::OkCancel:
	case EAppMsgType::CancelRetryContinue:
		return EAppReturnType::Cancel;
	default:
		return EAppReturnType::No;
	}
}

void StandinMessageDialog::Reset()
{
	check(IsInGameThread());
	FMessageDialogState& State = GetMessageDialogState();
	State.Questions.Empty();
	State.Answers.Empty();
	State.Responder = nullptr;
}
