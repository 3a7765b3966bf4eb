#include "ToolMenusState.h"

#include "Framework/Application/SlateApplication.h"

FToolMenusState& FToolMenusState::Get()
{
	static FToolMenusState State;
	return State;
}

void FToolMenusState::RunStartupCallbacks()
{
	if (!bReady || !FSlateApplication::IsInitialized())
	{
		return;
	}
	while (StartupCallbacks.Num() > 0)
	{
		const FToolMenusStartupCallback Callback = StartupCallbacks[0];
		StartupCallbacks.RemoveAt(0);
		Callback.Delegate.ExecuteIfBound();
	}
}
