#pragma once

#include "CoreMinimal.h"

/** What an active timer's delegate answers: keep ticking, or end the timer. */
enum class EActiveTimerReturnType : uint8
{
	Stop,
	Continue,
};

/** An active timer's delegate: the Slate time now and the time since its previous call (or its registration). */
DECLARE_DELEGATE_RetVal_TwoParams(EActiveTimerReturnType, FWidgetActiveTimerDelegate, double, float);

/** One registered active timer of a widget. */
class SLATECORE_API FActiveTimerHandle
{
public:
	FActiveTimerHandle(float InTickPeriod, FWidgetActiveTimerDelegate InTimerFunction, double InRegisteredTime);

	/** Whether the timer still runs (it has not returned Stop and was not unregistered). */
	bool IsActive() const
	{
		return bActive;
	}

	/** The Slate time at which the timer falls due next. */
	double GetNextExecutionTime() const
	{
		return NextExecutionTime;
	}

	float GetTickPeriod() const
	{
		return TickPeriod;
	}

	/** Calls the delegate when the timer is due at CurrentTime; returns whether it was called. */
	bool ExecuteIfDue(double CurrentTime);

	/** Ends the timer; it is never called again. */
	void Deactivate()
	{
		bActive = false;
	}

private:
	float TickPeriod;
	FWidgetActiveTimerDelegate TimerFunction;
	double NextExecutionTime;
	double LastExecutionTime;
	bool bActive = true;
};
