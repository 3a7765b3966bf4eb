// The files written off the game thread: one writer per file, in order, the newest save winning.

#include "Common/KolvexSaveQueue.h"

#include "Async/Async.h"
#include "CoreGlobals.h"
#include "Misc/ScopeLock.h"

void FKolvexSaveQueue::Save(const FString& Path, TUniqueFunction<void()> Work)
{
	Add(Path, false, MoveTemp(Work));
}

void FKolvexSaveQueue::Delete(const FString& Path, TUniqueFunction<void()> Work)
{
	Add(Path, true, MoveTemp(Work));
}

void FKolvexSaveQueue::Add(const FString& Path, bool bDelete, TUniqueFunction<void()> Work)
{
	bool bStart = false;
	{
		FScopeLock ScopeLock(&Lock);
		TArray<FRequest>* Requests = Waiting.Find(Path);
		if (Requests == nullptr)
		{
			// Nothing of this file waits or runs: it needs a worker of its own.
			bStart = true;
			Requests = &Waiting.Add(Path);
		}
		if (bDelete)
		{
			const int32 Dropped = Requests->RemoveAll([](const FRequest& Request)
				{
					return !Request.bDelete;
				});
			Outstanding -= Dropped;
		}
		else if (Requests->Num() > 0 && !Requests->Last().bDelete)
		{
			// The waiting save would write a state that is already out of date.
			Requests->Last().Work = MoveTemp(Work);
			return;
		}
		Requests->Add(FRequest{ bDelete, MoveTemp(Work) });
		++Outstanding;
	}
	if (bStart)
	{
		Async(EAsyncExecution::ThreadPool, [This = AsShared(), Path]()
			{
				This->RunFile(Path);
			});
	}
}

void FKolvexSaveQueue::RunFile(const FString& Path)
{
	check(!IsInGameThread());
	for (;;)
	{
		FRequest Request;
		{
			FScopeLock ScopeLock(&Lock);
			TArray<FRequest>& Requests = Waiting.FindChecked(Path);
			if (Requests.Num() == 0)
			{
				// The next request of this file starts a worker again.
				Waiting.Remove(Path);
				return;
			}
			Request = MoveTemp(Requests[0]);
			Requests.RemoveAt(0);
		}

		Request.Work();

		TArray<TSharedRef<TPromise<void>, ESPMode::ThreadSafe>> Woken;
		{
			FScopeLock ScopeLock(&Lock);
			--Outstanding;
			if (Outstanding == 0)
			{
				Woken = MoveTemp(IdleWaiters);
				IdleWaiters.Reset();
			}
		}
		for (const TSharedRef<TPromise<void>, ESPMode::ThreadSafe>& Waiter : Woken)
		{
			Waiter->SetValue();
		}
	}
}

void FKolvexSaveQueue::Flush()
{
	TFuture<void> Idle;
	{
		FScopeLock ScopeLock(&Lock);
		if (Outstanding == 0)
		{
			return;
		}
		const TSharedRef<TPromise<void>, ESPMode::ThreadSafe> Waiter = MakeShared<TPromise<void>, ESPMode::ThreadSafe>();
		Idle = Waiter->GetFuture();
		IdleWaiters.Add(Waiter);
	}
	Idle.Wait();
}
