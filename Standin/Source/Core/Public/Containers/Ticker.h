#pragma once

#include "CoreTypes.h"
#include "Delegates/Delegate.h"
#include "Templates/Function.h"

#include <memory>

/** A ticker callback: receives the frame's delta time; true keeps the registration, false removes it. */
DECLARE_DELEGATE_RetVal_OneParam(bool, FTickerDelegate, float);

/**
 * Calls registered delegates from the frame loop. A registration made at time t with delay D is first called in the
 * first tick at or after t + D (the next tick when D is 0), then after each call that returned true, in the first
 * tick at or after that call's time + D; at most once per tick. The clock is FPlatformTime::Seconds, test offset
 * included.
 *
 * Delegates may, while they run, remove their own or another registration, add registrations, and destroy the object
 * that owns them: a registration removed during a tick is not called later in it, one added during a tick is first
 * considered in the next, and the running delegate is kept alive until it returns. A registration bound weakly to an
 * object that is gone is removed without a call. Game thread only.
 */
class CORE_API FTicker
{
public:
	/** The ticker the frame loop ticks (step 2 of every frame). Never destroyed. */
	static FTicker& GetCoreTicker();

	FTicker();
	~FTicker();
	FTicker(const FTicker&) = delete;
	FTicker& operator=(const FTicker&) = delete;

	/** Registers InDelegate; returns the handle RemoveTicker takes. */
	FDelegateHandle AddTicker(const FTickerDelegate& InDelegate, float InDelay = 0.0f);

	/** Registers a function under a name (kept for diagnostics). */
	FDelegateHandle AddTicker(const TCHAR* InName, float InDelay, TFunction<bool(float)> Function);

	/** Removes a registration at once, also during a tick; an unknown or unset handle is ignored. */
	void RemoveTicker(FDelegateHandle Handle);

	/** Calls what is due. Called by the frame loop (and by tests driving a ticker of their own). */
	void Tick(float DeltaTime);

private:
	struct FImpl;
	std::unique_ptr<FImpl> Impl;
};

/** An object ticked by a ticker for as long as it lives. */
class CORE_API FTickerObjectBase
{
public:
	/** Registers with InTicker; the first tick comes after InDelay seconds. */
	FTickerObjectBase(float InDelay = 0.0f, FTicker& InTicker = FTicker::GetCoreTicker());

	/** Removes the registration. */
	virtual ~FTickerObjectBase();

	/** Called by the ticker; returning false stops further ticks. */
	virtual bool Tick(float DeltaTime) = 0;

private:
	FTicker& Ticker;
	FDelegateHandle TickHandle;
};
