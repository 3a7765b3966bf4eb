#include "Types/WidgetActiveTimerDelegate.h"

FActiveTimerHandle::FActiveTimerHandle(float InTickPeriod, FWidgetActiveTimerDelegate InTimerFunction, double InRegisteredTime)
	: TickPeriod(InTickPeriod)
	, TimerFunction(MoveTemp(InTimerFunction))
	, NextExecutionTime(InRegisteredTime + InTickPeriod)
	, LastExecutionTime(InRegisteredTime)
{
}

bool FActiveTimerHandle::ExecuteIfDue(double CurrentTime)
{
	// A little tolerance, so a tick at exactly the due time counts despite rounding of the period's float.
	if (!bActive || CurrentTime + 1e-6 < NextExecutionTime)
	{
		return false;
	}
	const float DeltaTime = (float)(CurrentTime - LastExecutionTime);
	LastExecutionTime = CurrentTime;
	NextExecutionTime = CurrentTime + TickPeriod;
	const EActiveTimerReturnType Result = TimerFunction.IsBound() ? TimerFunction.Execute(CurrentTime, DeltaTime) : EActiveTimerReturnType::Stop;
	if (Result == EActiveTimerReturnType::Stop)
	{
		bActive = false;
	}
	return true;
}
