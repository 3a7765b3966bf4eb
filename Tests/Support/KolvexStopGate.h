#pragma once

#include "CoreMinimal.h"
#include "HAL/PlatformProcess.h"
#include "Common/KolvexStopFlag.h"

#include <atomic>
#include <future>
#include <thread>

namespace KolvexTestUtil
{
	/**
	 * A gate that thread-pool work waits on (Opened()), opened once the controller's destructor has begun: a thread of
	 * its own watches the stop flag and opens the gate when it rises. The gate is opened at the latest when this goes,
	 * so a failed test never leaves a worker waiting.
	 */
	class FStopGate
	{
	public:
		FStopGate()
			: Opened(Promise.get_future().share())
		{
		}

		~FStopGate()
		{
			Open();
			if (Watcher.joinable())
			{
				Watcher.join();
			}
		}

		FStopGate(const FStopGate&) = delete;
		FStopGate& operator=(const FStopGate&) = delete;

		/** What the waiting work holds (by copy) and waits on. */
		std::shared_future<void> GetOpened() const
		{
			return Opened;
		}

		/** Opens the gate as soon as StopFlag rises, from a thread of its own. */
		void OpenWhenStopped(const FKolvexStopFlag& StopFlag)
		{
			Watcher = std::thread([this, StopFlag]()
			{
				while (!StopFlag.IsRaised())
				{
					FPlatformProcess::Sleep(0.001f);
				}
				bStopSeen = true;
				Open();
			});
		}

		/** Waits for the watching thread; whether it saw the stop flag rise (and so opened the gate). */
		bool JoinWatcher()
		{
			if (Watcher.joinable())
			{
				Watcher.join();
			}
			return bStopSeen.load();
		}

	private:
		void Open()
		{
			if (!bOpen.exchange(true))
			{
				Promise.set_value();
			}
		}

		std::promise<void> Promise;
		std::shared_future<void> Opened;
		std::atomic<bool> bOpen{false};
		std::atomic<bool> bStopSeen{false};
		std::thread Watcher;
	};
}
