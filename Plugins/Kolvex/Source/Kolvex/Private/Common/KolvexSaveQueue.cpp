// The files written off the game thread: one writer per file, in order, the newest save winning.

#include "Common/KolvexSaveQueue.h"

#include "Async/Async.h"
#include "Misc/ScopeLock.h"

namespace
{
	typedef TArray<TSharedRef<TPromise<void>, ESPMode::ThreadSafe>> FQueueWaiters;

	void WakeAll(FQueueWaiters& Waiters)
	{
		for (const TSharedRef<TPromise<void>, ESPMode::ThreadSafe>& Waiter : Waiters)
		{
			Waiter->SetValue();
		}
	}

	TFuture<void> AddWaiter(FQueueWaiters& Waiters)
	{
		const TSharedRef<TPromise<void>, ESPMode::ThreadSafe> Waiter = MakeShared<TPromise<void>, ESPMode::ThreadSafe>();
		Waiters.Add(Waiter);
		return Waiter->GetFuture();
	}
}

void FKolvexSaveQueue::Save(const FString& Path, TUniqueFunction<void()> Work)
{
	Add(Path, EKind::Save, MoveTemp(Work));
}

void FKolvexSaveQueue::Delete(const FString& Path, TUniqueFunction<void()> Work)
{
	Add(Path, EKind::Delete, MoveTemp(Work));
}

void FKolvexSaveQueue::Then(const FString& Path, TUniqueFunction<void()> Work)
{
	Add(Path, EKind::Then, MoveTemp(Work));
}

void FKolvexSaveQueue::Add(const FString& Path, EKind Kind, TUniqueFunction<void()> Work)
{
	bool bStart = false;
	// A dropped or replaced save's work goes after the lock is let go: what it holds may take time to let go of.
	TArray<FRequest> Dropped;
	{
		FScopeLock ScopeLock(&Lock);
		FFile* File = Files.Find(Path);
		if (File == nullptr)
		{
			// Nothing of this file waits or runs: it needs a worker of its own.
			bStart = true;
			File = &Files.Add(Path);
		}
		TArray<FRequest>& Requests = File->Requests;
		if (Kind == EKind::Delete)
		{
			for (int32 Index = Requests.Num() - 1; Index >= 0; --Index)
			{
				if (Requests[Index].Kind == EKind::Save)
				{
					Dropped.Add(MoveTemp(Requests[Index]));
					Requests.RemoveAt(Index);
				}
			}
			Outstanding -= Dropped.Num();
		}
		else if (Kind == EKind::Save && Requests.Num() > 0 && Requests.Last().Kind == EKind::Save)
		{
			// The waiting save would write a state that is already out of date.
			Swap(Requests.Last().Work, Work);
			Dropped.Add(FRequest{ EKind::Save, MoveTemp(Work) });
			return;
		}
		Requests.Add(FRequest{ Kind, MoveTemp(Work) });
		++Outstanding;
	}
	if (bStart)
	{
		// When the pool is gone (the editor's exit) the task never runs, and the requests wait for Drain.
		Async(EAsyncExecution::ThreadPool, [This = AsShared(), Path]()
			{
				This->RunFileOnWorker(Path);
			});
	}
}

void FKolvexSaveQueue::RunFileOnWorker(const FString& Path)
{
	{
		FScopeLock ScopeLock(&Lock);
		FFile* File = Files.Find(Path);
		if (File == nullptr || File->bClaimed)
		{
			// Drain ran the requests this task was started for, or someone is running the file's newer ones.
			return;
		}
		File->bClaimed = true;
	}
	RunClaimedFile(Path);
}

void FKolvexSaveQueue::RunClaimedFile(const FString& Path)
{
	for (;;)
	{
		FRequest Request;
		FQueueWaiters Woken;
		bool bFileDone = false;
		{
			FScopeLock ScopeLock(&Lock);
			FFile& File = Files.FindChecked(Path);
			bFileDone = File.Requests.Num() == 0;
			if (bFileDone)
			{
				// The next request of this file starts a worker again.
				Files.Remove(Path);
				Woken = MoveTemp(FileWaiters);
				FileWaiters.Reset();
			}
			else
			{
				Request = MoveTemp(File.Requests[0]);
				File.Requests.RemoveAt(0);
			}
		}
		if (bFileDone)
		{
			WakeAll(Woken);
			return;
		}

		Request.Work();
		// Whatever the work holds goes before the request counts as done.
		Request.Work = nullptr;

		{
			FScopeLock ScopeLock(&Lock);
			--Outstanding;
			if (Outstanding == 0)
			{
				Woken = MoveTemp(IdleWaiters);
				IdleWaiters.Reset();
			}
		}
		WakeAll(Woken);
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
		Idle = AddWaiter(IdleWaiters);
	}
	Idle.Wait();
}

void FKolvexSaveQueue::Drain()
{
	for (;;)
	{
		FString Path;
		bool bClaimed = false;
		TFuture<void> FileDone;
		{
			FScopeLock ScopeLock(&Lock);
			if (Files.Num() == 0)
			{
				return;
			}
			for (TPair<FString, FFile>& Pair : Files)
			{
				if (!Pair.Value.bClaimed)
				{
					Pair.Value.bClaimed = true;
					Path = Pair.Key;
					bClaimed = true;
					break;
				}
			}
			if (!bClaimed)
			{
				// Every file left is being written by a worker, which finishes it even while the pool is destroyed.
				FileDone = AddWaiter(FileWaiters);
			}
		}
		if (bClaimed)
		{
			RunClaimedFile(Path);
		}
		else
		{
			FileDone.Wait();
		}
	}
}
