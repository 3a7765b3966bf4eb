#include "StandinHttpManager.h"

#include "CurlHttpRequest.h"
#include "CurlHttpWorker.h"
#include "HttpLog.h"
#include "Standin/StandinFrame.h"

FStandinHttpManager::FStandinHttpManager()
	: bRunning(false)
	, FrameStepHandle(INDEX_NONE)
{
}

FStandinHttpManager::~FStandinHttpManager()
{
	Shutdown();
}

bool FStandinHttpManager::Startup()
{
	Worker = MakeUnique<FCurlHttpWorker>(*this);
	if (!Worker->Start())
	{
		UE_LOG(LogHttp, Error, TEXT("The HTTP worker could not start"));
		Worker.Reset();
		return false;
	}
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		bRunning = true;
	}
	// The step holds the manager weakly: the module's shut-down removes it, but a frame already running must not
	// reach a destroyed manager either.
	TWeakPtr<FStandinHttpManager, ESPMode::ThreadSafe> WeakThis = AsShared();
	FrameStepHandle = StandinFrame::AddStep(EStandinFrameStep::Http, [WeakThis]()
	{
		if (TSharedPtr<FStandinHttpManager, ESPMode::ThreadSafe> Pinned = WeakThis.Pin())
		{
			Pinned->Tick();
		}
	});
	return true;
}

void FStandinHttpManager::Shutdown()
{
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		if (!bRunning && !Worker.IsValid())
		{
			return;
		}
		bRunning = false;
	}
	if (FrameStepHandle != INDEX_NONE)
	{
		StandinFrame::RemoveStep(FrameStepHandle);
		FrameStepHandle = INDEX_NONE;
	}
	if (Worker.IsValid())
	{
		// Joins the worker, which releases every easy handle without reporting.
		Worker->Stop();
		Worker.Reset();
	}
	TArray<TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>> Released;
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		Released = MoveTemp(Active);
		Active.Reset();
		Ended.Reset();
		Released.Append(ToRelease);
		ToRelease.Reset();
	}
	// Dropped outside the lock: a request's delegates may own objects whose destructors do anything.
	Released.Reset();
}

bool FStandinHttpManager::IsRunning() const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	return bRunning;
}

void FStandinHttpManager::SetProxyAddress(const FString& InProxyAddress)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	ProxyAddress = InProxyAddress;
}

FString FStandinHttpManager::GetProxyAddress() const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	return ProxyAddress;
}

bool FStandinHttpManager::StartRequest(const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>& Request)
{
	// Under the lock, so shut-down (which clears bRunning under it before stopping the worker) cannot race a start.
	std::lock_guard<std::mutex> Lock(Mutex);
	if (!bRunning)
	{
		return false;
	}
	Active.Add(Request);
	Worker->AddRequest(Request);
	return true;
}

void FStandinHttpManager::EndWithoutTransfer(const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>& Request, FCurlTransferOutcome&& Outcome)
{
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		if (!bRunning)
		{
			return;
		}
		Active.Add(Request);
	}
	if (Request->MarkEnded())
	{
		Request->SetOutcome(MoveTemp(Outcome));
		NotifyEnded(Request);
	}
}

void FStandinHttpManager::CancelRequest(const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>& Request)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	if (bRunning)
	{
		Worker->CancelRequest(Request);
	}
}

void FStandinHttpManager::NotifyEnded(const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>& Request)
{
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		if (!bRunning)
		{
			return;
		}
		Ended.Add(Request);
	}
	// No wake: as in the engine, a finished request waits for the next frame's HTTP step, however long the frame's
	// sleep still has to run.
}

void FStandinHttpManager::ReleaseOnGameThread(TArray<TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>>&& Requests)
{
	// Kept even after shut-down began: Shutdown drops them on the game thread once the worker has been joined.
	std::lock_guard<std::mutex> Lock(Mutex);
	ToRelease.Append(MoveTemp(Requests));
	Requests.Reset();
}

void FStandinHttpManager::Tick()
{
	// Only what was there when the step began: requests started, cancelled or ended during the delegates below
	// are delivered on a later frame (bar the two that complete inside the call on the game thread: a refused
	// start and a cancel before processing, which never enter these lists).
	TArray<TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>> ActiveSnapshot;
	TArray<TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>> EndedSnapshot;
	TArray<TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>> Released;
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		Released = MoveTemp(ToRelease);
		ToRelease.Reset();
		if (Active.Num() == 0)
		{
			return;
		}
		ActiveSnapshot = Active;
		EndedSnapshot = MoveTemp(Ended);
		Ended.Reset();
	}

	for (const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>& Request : ActiveSnapshot)
	{
		int32 Sent = 0;
		int32 Received = 0;
		if (Request->TakeProgress(Sent, Received))
		{
			FHttpRequestProgressDelegate Delegate = Request->OnRequestProgress();
			Delegate.ExecuteIfBound(Request, Sent, Received);
		}
	}

	for (const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>& Request : EndedSnapshot)
	{
		Request->DeliverCompletion();
		std::lock_guard<std::mutex> Lock(Mutex);
		const int32 Index = Active.IndexOfByPredicate([&Request](const TSharedRef<FCurlHttpRequest, ESPMode::ThreadSafe>& Item)
		{
			return &Item.Get() == &Request.Get();
		});
		if (Index != INDEX_NONE)
		{
			Active.RemoveAt(Index);
		}
	}
}
