#include "Standin/StandinGameThread.h"

#include "Standin/StandinFrame.h"

#include <mutex>
#include <vector>

namespace
{
	struct FGameThreadQueue
	{
		std::mutex Mutex;
		std::vector<TUniqueFunction<void()>> Tasks;
		bool bAccepting = true;
	};

	FGameThreadQueue& GetQueue()
	{
		// Never destroyed: tasks may be posted from static destructors of other libraries at exit.
		static FGameThreadQueue* Queue = new FGameThreadQueue;
		return *Queue;
	}
}

void StandinGameThread::Post(TUniqueFunction<void()>&& Task)
{
	FGameThreadQueue& Queue = GetQueue();
	{
		std::lock_guard<std::mutex> Lock(Queue.Mutex);
		if (Queue.bAccepting)
		{
			Queue.Tasks.push_back(MoveTemp(Task));
			Task = nullptr;
		}
	}
	// A refused task is destroyed here, outside the lock, since its captures may post again.
	Task = nullptr;
	StandinFrame::Wake();
}

int32 StandinGameThread::RunQueued()
{
	FGameThreadQueue& Queue = GetQueue();
	std::vector<TUniqueFunction<void()>> Batch;
	{
		std::lock_guard<std::mutex> Lock(Queue.Mutex);
		if (Queue.Tasks.empty())
		{
			return 0;
		}
		Batch.swap(Queue.Tasks);
	}
	// Each task is released right after it ran, so its captures go in order too.
	for (TUniqueFunction<void()>& Task : Batch)
	{
		TUniqueFunction<void()> Running = MoveTemp(Task);
		Running();
	}
	return (int32)Batch.size();
}

void StandinGameThread::DropAll(bool bStopAccepting)
{
	FGameThreadQueue& Queue = GetQueue();
	// Destroying a task may post another (a promise's captures, a destructor); repeat until the queue stays empty.
	while (true)
	{
		std::vector<TUniqueFunction<void()>> Dropped;
		{
			std::lock_guard<std::mutex> Lock(Queue.Mutex);
			if (bStopAccepting)
			{
				Queue.bAccepting = false;
			}
			if (Queue.Tasks.empty())
			{
				return;
			}
			Dropped.swap(Queue.Tasks);
		}
	}
}

void StandinGameThread::Reopen()
{
	FGameThreadQueue& Queue = GetQueue();
	std::lock_guard<std::mutex> Lock(Queue.Mutex);
	Queue.bAccepting = true;
}
