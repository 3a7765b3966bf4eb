#include "Misc/ScopedSlowTask.h"

#include "CoreGlobals.h"
#include "Standin/StandinSlowTask.h"

DEFINE_LOG_CATEGORY_STATIC(LogStandin, Log, All);

namespace
{
	struct FSlowTaskState
	{
		TArray<TSharedPtr<StandinSlowTask::FTaskRecord>> Tasks;
		/** Frames after which ShouldCancel answers true; negative: never. */
		int32 CancelFromFrame = -1;
	};

	FSlowTaskState& GetSlowTaskState()
	{
		static FSlowTaskState State;
		return State;
	}
}

FScopedSlowTask::FScopedSlowTask(float InAmountOfWork, const FText& InDefaultMessage, bool bInEnabled)
	: DefaultMessage(InDefaultMessage)
	, TotalAmountOfWork(InAmountOfWork)
	, CompletedWork(0.f)
	, CurrentFrameScope(0.f)
	, bEnabled(bInEnabled)
	, Record(MakeShared<StandinSlowTask::FTaskRecord>())
{
	checkf(IsInGameThread(), TEXT("slow tasks run on the game thread"));
	Record->AmountOfWork = InAmountOfWork;
	Record->DefaultMessage = InDefaultMessage;
	Record->bEnabled = bInEnabled;
	GetSlowTaskState().Tasks.Add(Record);
}

FScopedSlowTask::~FScopedSlowTask()
{
	Record->bClosed = true;
}

void FScopedSlowTask::MakeDialog(bool bShowCancelButton, bool bAllowInPIE)
{
	check(IsInGameThread());
	Record->bDialog = true;
	Record->bShowCancelButton = bShowCancelButton;
	Record->bAllowInPIE = bAllowInPIE;
	UE_LOG(LogStandin, Display, TEXT("Progress dialog (not shown): %s"), *DefaultMessage.ToString());
}

void FScopedSlowTask::EnterProgressFrame(float ExpectedWorkThisFrame, const FText& Text)
{
	check(IsInGameThread());
	CompletedWork += CurrentFrameScope;
	CurrentFrameScope = ExpectedWorkThisFrame;
	FrameMessage = Text;
	StandinSlowTask::FFrameRecord Frame;
	Frame.Amount = ExpectedWorkThisFrame;
	Frame.Text = Text;
	Record->Frames.Add(Frame);
}

bool FScopedSlowTask::ShouldCancel() const
{
	check(IsInGameThread());
	const int32 CancelFrom = GetSlowTaskState().CancelFromFrame;
	return bEnabled && Record->bDialog && Record->bShowCancelButton && CancelFrom >= 0 && Record->Frames.Num() >= CancelFrom;
}

TArray<StandinSlowTask::FTaskRecord> StandinSlowTask::GetTasks()
{
	check(IsInGameThread());
	TArray<FTaskRecord> Tasks;
	for (const TSharedPtr<FTaskRecord>& Task : GetSlowTaskState().Tasks)
	{
		Tasks.Add(*Task);
	}
	return Tasks;
}

void StandinSlowTask::CancelFromFrame(int32 FrameCount)
{
	check(IsInGameThread());
	GetSlowTaskState().CancelFromFrame = FrameCount;
}

void StandinSlowTask::Reset()
{
	check(IsInGameThread());
	GetSlowTaskState() = FSlowTaskState();
}
