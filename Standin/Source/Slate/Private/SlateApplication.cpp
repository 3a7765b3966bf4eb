#include "Framework/Application/SlateApplication.h"

#include "CoreGlobals.h"
#include "SlateModuleState.h"
#include "Standin/StandinSlateCore.h"

bool FSlateApplication::IsInitialized()
{
	return FStandinSlateState::Get().bInitialized;
}

FSlateApplication& FSlateApplication::Get()
{
	static FSlateApplication Application;
	return Application;
}

TSharedRef<SWindow> FSlateApplication::AddWindow(TSharedRef<SWindow> InSlateWindow, const bool bShowImmediately)
{
	checkf(IsInGameThread(), TEXT("windows are added on the game thread"));
	StandinSlateCore::AddWindow(InSlateWindow);
	return InSlateWindow;
}

const void* FSlateApplication::FindBestParentWindowHandleForDialogs(const TSharedPtr<SWidget>& InWidget, const ESlateParentWindowSearchMethod ParentWindowSearchMethod)
{
	return nullptr;
}

double FSlateApplication::GetCurrentTime() const
{
	return StandinSlateCore::GetCurrentTime();
}
