#include "Misc/QueuedThreadPool.h"

#include "HAL/PlatformMisc.h"
#include "Misc/AssertionMacros.h"
#include "StandinThreadPools.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

FQueuedThreadPool* GThreadPool = nullptr;

namespace
{
	/** Work made of a function; deletes itself whichever way it ends. */
	class FFunctionWork final : public IQueuedWork
	{
	public:
		explicit FFunctionWork(TUniqueFunction<void()>&& InFunction)
			: Function(MoveTemp(InFunction))
		{
		}

		virtual void DoThreadedWork() override
		{
			Function();
			delete this;
		}

		virtual void Abandon() override
		{
			delete this;
		}

	private:
		TUniqueFunction<void()> Function;
	};

	std::string ToThreadName(const TCHAR* Name, int32 Index)
	{
		std::string Result;
		for (const TCHAR* Cursor = Name; Cursor && *Cursor && Result.size() < 11; ++Cursor)
		{
			Result += (*Cursor < 128) ? (char)*Cursor : '?';
		}
		return Result + "-" + std::to_string(Index);
	}

	class FQueuedThreadPoolImpl final : public FQueuedThreadPool
	{
	public:
		virtual ~FQueuedThreadPoolImpl() override
		{
			Destroy();
		}

		virtual bool Create(uint32 InNumQueuedThreads, uint32 StackSize, EThreadPriority ThreadPriority, const TCHAR* Name) override
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			if (!Workers.empty() || InNumQueuedThreads == 0)
			{
				return false;
			}
			bStopping = false;
			bDraining = false;
			for (uint32 Index = 0; Index < InNumQueuedThreads; ++Index)
			{
				Workers.emplace_back([this]() { WorkerLoop(); });
				pthread_setname_np(Workers.back().native_handle(), ToThreadName(Name, (int32)Index).c_str());
			}
			return true;
		}

		virtual void Destroy() override
		{
			Stop(false);
		}

		/** Stops taking work; with bDrain runs what is queued first, otherwise abandons it. Joins the workers. */
		void Stop(bool bDrain)
		{
			std::deque<IQueuedWork*> Abandoned;
			std::vector<std::thread> ToJoin;
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				for (const std::thread& Worker : Workers)
				{
					checkf(Worker.get_id() != std::this_thread::get_id(), TEXT("a thread pool cannot be stopped from one of its own workers"));
				}
				bStopping = true;
				bDraining = bDrain;
				if (!bDrain)
				{
					Abandoned.swap(Queue);
				}
				ToJoin.swap(Workers);
			}
			Condition.notify_all();
			for (IQueuedWork* Work : Abandoned)
			{
				Work->Abandon();
			}
			for (std::thread& Worker : ToJoin)
			{
				Worker.join();
			}
			// Whatever a last running job queued while the workers were leaving is abandoned too.
			std::deque<IQueuedWork*> Leftover;
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				Leftover.swap(Queue);
			}
			for (IQueuedWork* Work : Leftover)
			{
				Work->Abandon();
			}
		}

		virtual void AddQueuedWork(IQueuedWork* InQueuedWork) override
		{
			check(InQueuedWork != nullptr);
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				if (!bStopping && !Workers.empty())
				{
					Queue.push_back(InQueuedWork);
					Condition.notify_one();
					return;
				}
			}
			InQueuedWork->Abandon();
		}

		virtual bool RetractQueuedWork(IQueuedWork* InQueuedWork) override
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			const auto Found = std::find(Queue.begin(), Queue.end(), InQueuedWork);
			if (Found == Queue.end())
			{
				return false;
			}
			Queue.erase(Found);
			return true;
		}

		virtual int32 GetNumThreads() const override
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			return (int32)Workers.size();
		}

	private:
		void WorkerLoop()
		{
			while (true)
			{
				IQueuedWork* Work = nullptr;
				{
					std::unique_lock<std::mutex> Lock(Mutex);
					Condition.wait(Lock, [this]() { return !Queue.empty() || bStopping; });
					if (Queue.empty() || (bStopping && !bDraining))
					{
						return;
					}
					Work = Queue.front();
					Queue.pop_front();
				}
				Work->DoThreadedWork();
			}
		}

		mutable std::mutex Mutex;
		std::condition_variable Condition;
		std::deque<IQueuedWork*> Queue;
		std::vector<std::thread> Workers;
		bool bStopping = false;
		bool bDraining = false;
	};

	FQueuedThreadPoolImpl* GTaskGraphPool = nullptr;

	/** Threads of EAsyncExecution::Thread; finished ones are joined when the next one starts and at shut-down. */
	struct FOwnThreads
	{
		std::mutex Mutex;
		struct FEntry
		{
			std::thread Thread;
			std::shared_ptr<std::atomic<bool>> bFinished;
		};
		std::list<FEntry> Threads;
		bool bStopped = false;
	};

	FOwnThreads& GetOwnThreads()
	{
		static FOwnThreads* OwnThreads = new FOwnThreads;
		return *OwnThreads;
	}
}

FQueuedThreadPool* FQueuedThreadPool::Allocate()
{
	return new FQueuedThreadPoolImpl;
}

void StandinThreadPools::Start()
{
	if (GThreadPool != nullptr)
	{
		return;
	}
	// The pool has the cores less one, and at least four, so long jobs (extraction, installs) never starve it.
	const int32 Cores = FPlatformMisc::NumberOfCoresIncludingHyperthreads();
	FQueuedThreadPoolImpl* Pool = new FQueuedThreadPoolImpl;
	verify(Pool->Create((uint32)std::max(4, Cores - 1), 32 * 1024, TPri_Normal, TEXT("ThreadPool")));
	GThreadPool = Pool;

	// Task-graph work has its own small set so it never waits behind long pool jobs.
	GTaskGraphPool = new FQueuedThreadPoolImpl;
	verify(GTaskGraphPool->Create(4, 32 * 1024, TPri_Normal, TEXT("TaskGraph")));

	FOwnThreads& OwnThreads = GetOwnThreads();
	std::lock_guard<std::mutex> Lock(OwnThreads.Mutex);
	OwnThreads.bStopped = false;
}

void StandinThreadPools::Shutdown()
{
	FOwnThreads& OwnThreads = GetOwnThreads();
	std::list<FOwnThreads::FEntry> Threads;
	{
		std::lock_guard<std::mutex> Lock(OwnThreads.Mutex);
		OwnThreads.bStopped = true;
		Threads.swap(OwnThreads.Threads);
	}
	for (FOwnThreads::FEntry& Entry : Threads)
	{
		Entry.Thread.join();
	}

	if (GTaskGraphPool != nullptr)
	{
		GTaskGraphPool->Stop(true);
	}
	if (GThreadPool != nullptr)
	{
		static_cast<FQueuedThreadPoolImpl*>(GThreadPool)->Stop(true);
	}
	// The pool objects stay allocated: a late AddQueuedWork from a static destructor finds a stopped pool and abandons
	// its work instead of touching freed memory.
}

void StandinThreadPools::DispatchToTaskGraph(TUniqueFunction<void()>&& Work)
{
	FFunctionWork* Wrapped = new FFunctionWork(MoveTemp(Work));
	if (GTaskGraphPool == nullptr)
	{
		Wrapped->Abandon();
		return;
	}
	GTaskGraphPool->AddQueuedWork(Wrapped);
}

void StandinThreadPools::DispatchToThreadPool(TUniqueFunction<void()>&& Work)
{
	FFunctionWork* Wrapped = new FFunctionWork(MoveTemp(Work));
	if (GThreadPool == nullptr)
	{
		Wrapped->Abandon();
		return;
	}
	GThreadPool->AddQueuedWork(Wrapped);
}

void StandinThreadPools::DispatchToOwnThread(TUniqueFunction<void()>&& Work)
{
	FOwnThreads& OwnThreads = GetOwnThreads();
	std::list<FOwnThreads::FEntry> Finished;
	{
		std::lock_guard<std::mutex> Lock(OwnThreads.Mutex);
		if (OwnThreads.bStopped || GThreadPool == nullptr)
		{
			return; // Work is destroyed unrun as it goes out of scope.
		}
		for (auto It = OwnThreads.Threads.begin(); It != OwnThreads.Threads.end();)
		{
			auto Next = std::next(It);
			if (It->bFinished->load())
			{
				Finished.splice(Finished.end(), OwnThreads.Threads, It);
			}
			It = Next;
		}
		FOwnThreads::FEntry Entry;
		Entry.bFinished = std::make_shared<std::atomic<bool>>(false);
		Entry.Thread = std::thread(
			[Work = MoveTemp(Work), bFinished = Entry.bFinished]() mutable
			{
				Work();
				Work = nullptr;
				bFinished->store(true);
			});
		pthread_setname_np(Entry.Thread.native_handle(), "AsyncThread");
		OwnThreads.Threads.push_back(MoveTemp(Entry));
	}
	for (FOwnThreads::FEntry& Entry : Finished)
	{
		Entry.Thread.join();
	}
}
