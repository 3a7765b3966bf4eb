#include "Containers/Ticker.h"

#include "CoreGlobals.h"
#include "HAL/PlatformTime.h"
#include "Logging/LogMacros.h"
#include "Containers/TickerActivity.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

DEFINE_LOG_CATEGORY_STATIC(LogTicker, Log, All);

namespace
{
	std::atomic<uint64> GTickerCalls{0};
}

uint64 StandinTickerActivity::GetCallCount()
{
	return GTickerCalls.load(std::memory_order_relaxed);
}

struct FTicker::FImpl
{
	struct FElement
	{
		FDelegateHandle Handle;
		FTickerDelegate Delegate;
		double FireTime = 0.0;
		float Delay = 0.0f;
		std::atomic<bool> bRemoved{false};
	};

	/** Registrations in the order they were made. Guarded, although 4.26 allows only the game thread here. */
	std::mutex Mutex;
	std::vector<std::shared_ptr<FElement>> Elements;

	void WarnIfNotGameThread(const TCHAR* Operation)
	{
		// Before process start-up no game thread is recorded yet (static registrations).
		if (GGameThreadId != 0 && !IsInGameThread())
		{
			UE_LOG(LogTicker, Error, TEXT("FTicker::%s called outside the game thread"), Operation);
		}
	}

	void Remove(const std::shared_ptr<FElement>& Element)
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		Element->bRemoved.store(true);
		Elements.erase(std::remove(Elements.begin(), Elements.end(), Element), Elements.end());
	}
};

FTicker& FTicker::GetCoreTicker()
{
	// Never destroyed: owners in other libraries remove their registrations from static destructors at exit.
	static FTicker* CoreTicker = new FTicker;
	return *CoreTicker;
}

FTicker::FTicker()
	: Impl(new FImpl)
{
}

FTicker::~FTicker() = default;

FDelegateHandle FTicker::AddTicker(const FTickerDelegate& InDelegate, float InDelay)
{
	Impl->WarnIfNotGameThread(TEXT("AddTicker"));
	std::shared_ptr<FImpl::FElement> Element = std::make_shared<FImpl::FElement>();
	Element->Handle = FDelegateHandle(FDelegateHandle::GenerateNewHandle);
	Element->Delegate = InDelegate;
	Element->Delay = InDelay;
	Element->FireTime = FPlatformTime::Seconds() + InDelay;
	const FDelegateHandle Handle = Element->Handle;
	std::lock_guard<std::mutex> Lock(Impl->Mutex);
	Impl->Elements.push_back(MoveTemp(Element));
	return Handle;
}

FDelegateHandle FTicker::AddTicker(const TCHAR* InName, float InDelay, TFunction<bool(float)> Function)
{
	return AddTicker(FTickerDelegate::CreateLambda(MoveTemp(Function)), InDelay);
}

void FTicker::RemoveTicker(FDelegateHandle Handle)
{
	Impl->WarnIfNotGameThread(TEXT("RemoveTicker"));
	if (!Handle.IsValid())
	{
		return;
	}
	std::lock_guard<std::mutex> Lock(Impl->Mutex);
	for (auto It = Impl->Elements.begin(); It != Impl->Elements.end(); ++It)
	{
		if ((*It)->Handle == Handle)
		{
			(*It)->bRemoved.store(true);
			Impl->Elements.erase(It);
			return;
		}
	}
}

void FTicker::Tick(float DeltaTime)
{
	Impl->WarnIfNotGameThread(TEXT("Tick"));
	const double CurrentTime = FPlatformTime::Seconds();

	// The snapshot decides who is considered in this tick (later additions wait) and keeps each element, and so its
	// delegate, alive while it runs even if it is removed or its owner destroyed meanwhile.
	std::vector<std::shared_ptr<FImpl::FElement>> Snapshot;
	{
		std::lock_guard<std::mutex> Lock(Impl->Mutex);
		if (Impl->Elements.empty())
		{
			return;
		}
		Snapshot = Impl->Elements;
	}
	for (const std::shared_ptr<FImpl::FElement>& Element : Snapshot)
	{
		if (Element->bRemoved.load() || Element->FireTime > CurrentTime)
		{
			continue;
		}
		if (!Element->Delegate.IsBound())
		{
			Impl->Remove(Element);
			continue;
		}
		GTickerCalls.fetch_add(1, std::memory_order_relaxed);
		const bool bKeep = Element->Delegate.Execute(DeltaTime);
		if (Element->bRemoved.load())
		{
			continue;
		}
		if (bKeep)
		{
			Element->FireTime = CurrentTime + Element->Delay;
		}
		else
		{
			Impl->Remove(Element);
		}
	}
}

FTickerObjectBase::FTickerObjectBase(float InDelay, FTicker& InTicker)
	: Ticker(InTicker)
{
	TickHandle = Ticker.AddTicker(FTickerDelegate::CreateRaw(this, &FTickerObjectBase::Tick), InDelay);
}

FTickerObjectBase::~FTickerObjectBase()
{
	Ticker.RemoveTicker(TickHandle);
}
