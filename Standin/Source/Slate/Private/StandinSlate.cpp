/*
 * Drives widgets, tabs and windows from code in place of a user. The widget actions share one
 * path: cast to the expected class, ask SlateCanAct whether the widget can be used, then call the
 * widget's own method; a refusal at either check returns false. The other functions mostly read or
 * change the FStandinSlateState that the tab manager also works on, so a record read here reflects
 * what that manager did last. CloseEverything goes through the normal close requests, while Reset
 * drops the state without them.
 */
#include "Standin/StandinSlate.h"

#include "CoreGlobals.h"
#include "SlateModuleState.h"
#include "Standin/StandinSlateCore.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Layout/SExpandableArea.h"
#include "Widgets/SWindow.h"

DEFINE_LOG_CATEGORY_STATIC(LogStandin, Log, All);

namespace
{
	// Gate shared by the four widget actions. It logs the action and the widget's type on refusal,
	// because the caller only gets false.
	bool SlateCanAct(const TSharedRef<SWidget>& Widget, const TCHAR* Action)
	{
		checkf(IsInGameThread(), TEXT("widgets are used on the game thread"));
		if (!StandinSlateCore::CanInteract(Widget))
		{
			UE_LOG(LogStandin, Display, TEXT("%s refused: %s is not shown or not enabled"), Action, *Widget->GetTypeAsString());
			return false;
		}
		return true;
	}
}

bool StandinSlate::Click(const TSharedRef<SWidget>& Button, FReply* OutReply)
{
	SButton* AsButton = dynamic_cast<SButton*>(&Button.Get());
	// The cast is tested first, so a widget of another class is refused without a log line and
	// never reaches the gate.
	if (AsButton == nullptr || !SlateCanAct(Button, TEXT("Click")))
	{
		return false;
	}
	// True means the click ran, whatever the handler replied; a caller that cares whether it was
	// handled must look at OutReply.
	const FReply Reply = AsButton->StandinExecuteClick();
	if (OutReply != nullptr)
	{
		*OutReply = Reply;
	}
	return true;
}

bool StandinSlate::Toggle(const TSharedRef<SWidget>& CheckBox)
{
	SCheckBox* AsCheckBox = dynamic_cast<SCheckBox*>(&CheckBox.Get());
	if (AsCheckBox == nullptr || !SlateCanAct(CheckBox, TEXT("Toggle")))
	{
		return false;
	}
	AsCheckBox->StandinToggle();
	return true;
}

bool StandinSlate::Type(const TSharedRef<SWidget>& TextBox, const FString& Text)
{
	// A multi-line box derives from SEditableTextBox, so this cast accepts it too.
	SEditableTextBox* AsTextBox = dynamic_cast<SEditableTextBox*>(&TextBox.Get());
	if (AsTextBox == nullptr || !SlateCanAct(TextBox, TEXT("Typing")))
	{
		return false;
	}
	if (AsTextBox->IsReadOnly())
	{
		UE_LOG(LogStandin, Display, TEXT("Typing refused: the text box is read-only"));
		return false;
	}
	AsTextBox->StandinType(FText::FromString(Text));
	return true;
}

bool StandinSlate::SetExpanded(const TSharedRef<SWidget>& ExpandableArea, bool bExpanded)
{
	SExpandableArea* AsArea = dynamic_cast<SExpandableArea*>(&ExpandableArea.Get());
	if (AsArea == nullptr || !SlateCanAct(ExpandableArea, TEXT("Expanding")))
	{
		return false;
	}
	// Sets the state rather than flipping it: expanding an area that is already expanded still
	// returns true.
	AsArea->SetExpanded(bExpanded);
	return true;
}

void StandinSlate::SetInitialized(bool bInitialized)
{
	check(IsInGameThread());
	FStandinSlateState::Get().bInitialized = bInitialized;
}

TArray<TSharedRef<SNotificationItem>> StandinSlate::GetNotifications()
{
	check(IsInGameThread());
	// Returns a copy of the list, so a caller's array keeps its items alive across a later Reset.
	return FStandinSlateState::Get().Notifications;
}

void StandinSlate::SetAddNotificationReturnsNull(bool bReturnsNull)
{
	check(IsInGameThread());
	FStandinSlateState::Get().bAddNotificationReturnsNull = bReturnsNull;
}

StandinSlate::FTabRecord StandinSlate::GetTabRecord(const FName& TabId)
{
	check(IsInGameThread());
	FTabRecord Record;
	Record.TabId = TabId;
	// Find, not FindOrAdd: asking about an unknown id must not create an entry for it.
	if (const FStandinSlateState::FTabEntry* Entry = FStandinSlateState::Get().Tabs.Find(TabId))
	{
		Record.bRegistered = Entry->Spawner.IsValid();
		if (Entry->Spawner.IsValid())
		{
			Record.DisplayName = Entry->Spawner->GetDisplayName();
			Record.Icon = Entry->Spawner->GetIcon();
			Record.MenuType = Entry->Spawner->GetMenuType();
		}
		// Copied even without a spawner, since these outlive unregistering. An id invoked twice
		// while its first tab stays live gives InvokeCount 2 and SpawnCount 1.
		Record.SpawnCount = Entry->SpawnCount;
		Record.InvokeCount = Entry->InvokeCount;
		Record.LiveTab = Entry->LiveTab;
	}
	return Record;
}

TArray<TSharedRef<SDockTab>> StandinSlate::GetLiveTabs()
{
	check(IsInGameThread());
	return FStandinSlateState::Get().LiveTabOrder;
}

bool StandinSlate::CloseTab(const FName& TabId)
{
	check(IsInGameThread());
	const FStandinSlateState::FTabEntry* Entry = FStandinSlateState::Get().Tabs.Find(TabId);
	if (Entry == nullptr || !Entry->LiveTab.IsValid())
	{
		return false;
	}
	// A reference of its own keeps the tab alive while closing removes it from the shared state.
	const TSharedRef<SDockTab> Tab = Entry->LiveTab.ToSharedRef();
	return Tab->RequestCloseTab();
}

void StandinSlate::PumpSlate()
{
	checkf(IsInGameThread(), TEXT("the Slate step runs on the game thread"));
	StandinSlateCore::DestroyQueuedWindows();
	const double Now = StandinSlateCore::GetCurrentTime();
	// The roots are gathered before any timer runs, because a timer may open or close windows and
	// tabs and so change the lists being walked. A tab spawned by a timer is first ticked in the
	// next step.
	TArray<TSharedRef<SWidget>> Roots;
	for (const TSharedRef<SWindow>& Window : StandinSlateCore::GetWindows())
	{
		Roots.Add(Window);
	}
	for (const TSharedRef<SDockTab>& Tab : FStandinSlateState::Get().LiveTabOrder)
	{
		Roots.Add(Tab);
	}
	for (const TSharedRef<SWidget>& Root : Roots)
	{
		StandinSlateCore::TickActiveTimers(Root, Now);
	}
}

void StandinSlate::CloseEverything()
{
	checkf(IsInGameThread(), TEXT("the user interface closes on the game thread"));
	for (const TSharedRef<SWindow>& Window : StandinSlateCore::GetWindows())
	{
		Window->RequestDestroyWindow();
	}
	// The requests above only queue the windows; this destroys them now instead of at the next
	// PumpSlate.
	StandinSlateCore::DestroyQueuedWindows();
	// Walks a copy, since each closed tab leaves LiveTabOrder.
	const TArray<TSharedRef<SDockTab>> LiveTabs = FStandinSlateState::Get().LiveTabOrder;
	for (const TSharedRef<SDockTab>& Tab : LiveTabs)
	{
		Tab->RequestCloseTab();
	}
}

void StandinSlate::Reset()
{
	check(IsInGameThread());
	StandinSlateCore::ResetWindows();
	StandinSlateCore::ClearCurrentTime();
	FStandinSlateState& State = FStandinSlateState::Get();
	// Moved out first: releasing tabs and notifications may run destructors that look at the state.
	TMap<FName, FStandinSlateState::FTabEntry> Tabs = MoveTemp(State.Tabs);
	TArray<TSharedRef<SDockTab>> LiveTabs = MoveTemp(State.LiveTabOrder);
	TArray<TSharedRef<SNotificationItem>> Notifications = MoveTemp(State.Notifications);
	State.Tabs.Empty();
	State.LiveTabOrder.Empty();
	State.Notifications.Empty();
	// The moved-out locals are released when the function returns, so those destructors already
	// find an empty state with these defaults.
	State.bInitialized = true;
	State.bAddNotificationReturnsNull = false;
}
