// Background work that its owner can take back from the thread pool while no worker has started it.

#include "Common/KolvexPoolTask.h"

FKolvexPoolTask::FKolvexPoolTask(TFuture<void> InDone, TSharedPtr<TAtomic<bool>, ESPMode::ThreadSafe> InClaimed)
	: Done(MoveTemp(InDone))
	, Claimed(MoveTemp(InClaimed))
{
}

FKolvexPoolTask FKolvexPoolTask::Adopt(TFuture<void> InDone)
{
	return FKolvexPoolTask(MoveTemp(InDone), nullptr);
}

bool FKolvexPoolTask::IsValid() const
{
	return Done.IsValid();
}

bool FKolvexPoolTask::IsReady() const
{
	return Done.IsValid() && Done.IsReady();
}

void FKolvexPoolTask::Wait() const
{
	if (Done.IsValid())
	{
		Done.Wait();
	}
}

bool FKolvexPoolTask::TakeBackOrWait()
{
	if (!Done.IsValid())
	{
		return false;
	}
	if (Claimed.IsValid() && !Claimed->Exchange(true))
	{
		return true;
	}
	Done.Wait();
	return false;
}
