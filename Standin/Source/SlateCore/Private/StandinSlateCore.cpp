#include "Standin/StandinSlateCore.h"

#include "CoreGlobals.h"
#include "HAL/PlatformTime.h"
#include "Widgets/SWindow.h"

DEFINE_LOG_CATEGORY_STATIC(LogStandin, Log, All);

namespace
{
	struct FSlateCoreState
	{
		TArray<TSharedRef<SWindow>> Windows;
		TArray<TSharedRef<SWindow>> DestroyQueue;
		TArray<FString> ClosedTitles;
		bool bTimeFixed = false;
		double FixedTime = 0.0;
	};

	FSlateCoreState& GetSlateCoreState()
	{
		static FSlateCoreState State;
		return State;
	}

	void SlateCoreCollect(const TSharedRef<SWidget>& Widget, TArray<TSharedRef<SWidget>>& Out)
	{
		Out.Add(Widget);
		TArray<TSharedRef<SWidget>> Children;
		Widget->GetChildWidgets(Children);
		for (const TSharedRef<SWidget>& Child : Children)
		{
			SlateCoreCollect(Child, Out);
		}
	}

	void SlateCoreCollectShown(const TSharedRef<SWidget>& Widget, TArray<TSharedRef<SWidget>>& Out)
	{
		if (!Widget->GetVisibility().IsVisible())
		{
			return;
		}
		Out.Add(Widget);
		TArray<TSharedRef<SWidget>> Children;
		Widget->GetChildWidgets(Children);
		for (const TSharedRef<SWidget>& Child : Children)
		{
			SlateCoreCollectShown(Child, Out);
		}
	}

	void SlateCoreDump(const TSharedRef<SWidget>& Widget, int32 Depth, FString& Out)
	{
		for (int32 Index = 0; Index < Depth; ++Index)
		{
			Out += TEXT("  ");
		}
		Out += Widget->GetTypeAsString();
		const FText Text = Widget->GetDisplayText();
		if (!Text.IsEmpty())
		{
			Out += FString::Printf(TEXT(" \"%s\""), *Text.ToString());
		}
		const EVisibility Visibility = Widget->GetVisibility();
		if (Visibility != EVisibility::Visible)
		{
			Out += TEXT(" [") + Visibility.ToString() + TEXT("]");
		}
		if (!Widget->IsEnabled())
		{
			Out += TEXT(" [disabled]");
		}
		const FString Details = Widget->GetDumpDetails();
		if (!Details.IsEmpty())
		{
			Out += TEXT(" ") + Details;
		}
		Out += TEXT("\n");
		TArray<TSharedRef<SWidget>> Children;
		Widget->GetChildWidgets(Children);
		for (const TSharedRef<SWidget>& Child : Children)
		{
			SlateCoreDump(Child, Depth + 1, Out);
		}
	}
}

void StandinSlateCore::AddWindow(const TSharedRef<SWindow>& Window)
{
	checkf(IsInGameThread(), TEXT("windows are added on the game thread"));
	FSlateCoreState& State = GetSlateCoreState();
	if (!State.Windows.Contains(Window))
	{
		State.Windows.Add(Window);
		UE_LOG(LogStandin, Display, TEXT("Window opened: \"%s\""), *Window->GetTitle().ToString());
	}
}

TArray<TSharedRef<SWindow>> StandinSlateCore::GetWindows()
{
	check(IsInGameThread());
	return GetSlateCoreState().Windows;
}

TSharedPtr<SWindow> StandinSlateCore::FindWindowByTitle(const FString& Title)
{
	check(IsInGameThread());
	for (const TSharedRef<SWindow>& Window : GetSlateCoreState().Windows)
	{
		if (Window->GetTitle().ToString().Equals(Title, ESearchCase::CaseSensitive))
		{
			return Window;
		}
	}
	return nullptr;
}

void StandinSlateCore::QueueWindowDestruction(const TSharedRef<SWindow>& Window)
{
	checkf(IsInGameThread(), TEXT("windows are destroyed on the game thread"));
	FSlateCoreState& State = GetSlateCoreState();
	if (!State.DestroyQueue.Contains(Window))
	{
		State.DestroyQueue.Add(Window);
	}
}

int32 StandinSlateCore::DestroyQueuedWindows()
{
	checkf(IsInGameThread(), TEXT("windows are destroyed on the game thread"));
	FSlateCoreState& State = GetSlateCoreState();
	int32 Destroyed = 0;
	// A closed callback may queue further windows: they are handled in this same pass.
	while (State.DestroyQueue.Num() > 0)
	{
		const TSharedRef<SWindow> Window = State.DestroyQueue[0];
		State.DestroyQueue.RemoveAt(0);
		const FString Title = Window->GetTitle().ToString();
		Window->StandinDestroyNow();
		State.Windows.Remove(Window);
		State.ClosedTitles.Add(Title);
		UE_LOG(LogStandin, Display, TEXT("Window closed: \"%s\""), *Title);
		++Destroyed;
	}
	return Destroyed;
}

void StandinSlateCore::CloseWindow(const TSharedRef<SWindow>& Window)
{
	Window->RequestDestroyWindow();
	DestroyQueuedWindows();
}

TArray<FString> StandinSlateCore::GetClosedWindowTitles()
{
	check(IsInGameThread());
	return GetSlateCoreState().ClosedTitles;
}

void StandinSlateCore::ResetWindows()
{
	check(IsInGameThread());
	FSlateCoreState& State = GetSlateCoreState();
	// Moved out first: releasing a window may run destructors that look at the lists.
	TArray<TSharedRef<SWindow>> Windows = MoveTemp(State.Windows);
	TArray<TSharedRef<SWindow>> Queue = MoveTemp(State.DestroyQueue);
	State.Windows.Empty();
	State.DestroyQueue.Empty();
	State.ClosedTitles.Empty();
}

double StandinSlateCore::GetCurrentTime()
{
	const FSlateCoreState& State = GetSlateCoreState();
	return State.bTimeFixed ? State.FixedTime : FPlatformTime::Seconds();
}

void StandinSlateCore::SetCurrentTime(double Seconds)
{
	check(IsInGameThread());
	FSlateCoreState& State = GetSlateCoreState();
	State.bTimeFixed = true;
	State.FixedTime = Seconds;
}

void StandinSlateCore::ClearCurrentTime()
{
	check(IsInGameThread());
	GetSlateCoreState().bTimeFixed = false;
}

TArray<TSharedRef<SWidget>> StandinSlateCore::GetChildren(const TSharedRef<SWidget>& Widget)
{
	TArray<TSharedRef<SWidget>> Children;
	Widget->GetChildWidgets(Children);
	return Children;
}

TArray<TSharedRef<SWidget>> StandinSlateCore::GetAllWidgets(const TSharedRef<SWidget>& Root)
{
	TArray<TSharedRef<SWidget>> All;
	SlateCoreCollect(Root, All);
	return All;
}

bool StandinSlateCore::IsOfType(const TSharedRef<SWidget>& Widget, const FString& TypeName)
{
	const FString Type = Widget->GetTypeAsString();
	if (Type.Equals(TypeName, ESearchCase::CaseSensitive))
	{
		return true;
	}
	int32 TemplateStart = INDEX_NONE;
	return Type.FindChar(TEXT('<'), TemplateStart) && Type.Left(TemplateStart).Equals(TypeName, ESearchCase::CaseSensitive);
}

TArray<TSharedRef<SWidget>> StandinSlateCore::FindWidgetsOfType(const TSharedRef<SWidget>& Root, const FString& TypeName)
{
	TArray<TSharedRef<SWidget>> Found;
	for (const TSharedRef<SWidget>& Widget : GetAllWidgets(Root))
	{
		if (IsOfType(Widget, TypeName))
		{
			Found.Add(Widget);
		}
	}
	return Found;
}

TSharedPtr<SWidget> StandinSlateCore::FindWidgetByText(const TSharedRef<SWidget>& Root, const FString& Text, const FString& TypeName)
{
	for (const TSharedRef<SWidget>& Widget : GetAllWidgets(Root))
	{
		if ((TypeName.IsEmpty() || IsOfType(Widget, TypeName)) && Widget->GetDisplayText().ToString().Equals(Text, ESearchCase::CaseSensitive))
		{
			return Widget;
		}
	}
	return nullptr;
}

bool StandinSlateCore::IsShown(const TSharedRef<SWidget>& Widget)
{
	for (TSharedPtr<SWidget> Current = Widget; Current.IsValid(); Current = Current->GetParentWidget())
	{
		if (!Current->GetVisibility().IsVisible())
		{
			return false;
		}
	}
	return true;
}

bool StandinSlateCore::CanInteract(const TSharedRef<SWidget>& Widget)
{
	return IsShown(Widget) && Widget->IsEnabled();
}

FString StandinSlateCore::DumpTree(const TSharedRef<SWidget>& Root)
{
	FString Out;
	SlateCoreDump(Root, 0, Out);
	return Out;
}

void StandinSlateCore::TickActiveTimers(const TSharedRef<SWidget>& Root, double CurrentTime)
{
	checkf(IsInGameThread(), TEXT("active timers tick on the game thread"));
	TArray<TSharedRef<SWidget>> Shown;
	SlateCoreCollectShown(Root, Shown);
	for (const TSharedRef<SWidget>& Widget : Shown)
	{
		Widget->ExecuteActiveTimers(CurrentTime);
	}
}
