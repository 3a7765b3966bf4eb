#pragma once

#include "CoreMinimal.h"
#include "Framework/Docking/TabManager.h"
#include "Input/Reply.h"
#include "Widgets/Docking/SDockTab.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "Widgets/SWidget.h"

/**
 * Stand-in hooks for Slate: act on widgets as a user would, the application switch, the notification list, the tab
 * manager's records and the Slate step. The plugin never includes this header. Game thread only.
 *
 * Every action is refused (false) for a widget that is not shown (it or an ancestor collapsed or hidden) or not
 * enabled (it or an ancestor disabled), and for a widget of the wrong kind.
 */
namespace StandinSlate
{
	// Actions.

	/** Clicks a button: runs its OnClicked, holding the button during the call. OutReply gets the handler's reply. */
	SLATE_API bool Click(const TSharedRef<SWidget>& Button, FReply* OutReply = nullptr);

	/** Toggles a check box: OnCheckStateChanged with the opposite of its current state. */
	SLATE_API bool Toggle(const TSharedRef<SWidget>& CheckBox);

	/** Types into a text box (replacing its text); also refused for a read-only box. */
	SLATE_API bool Type(const TSharedRef<SWidget>& TextBox, const FString& Text);

	/** Expands or collapses an expandable area. */
	SLATE_API bool SetExpanded(const TSharedRef<SWidget>& ExpandableArea, bool bExpanded);

	// The application.

	/** What FSlateApplication::IsInitialized answers. */
	SLATE_API void SetInitialized(bool bInitialized);

	// Notifications.

	/** Every notification added since the last reset, in order. */
	SLATE_API TArray<TSharedRef<SNotificationItem>> GetNotifications();

	/** Makes AddNotification return null (and list nothing) while set. */
	SLATE_API void SetAddNotificationReturnsNull(bool bReturnsNull);

	// The global tab manager.

	/** What the tab manager recorded for one tab id. */
	struct FTabRecord
	{
		FName TabId;
		bool bRegistered = false;
		FText DisplayName;
		FSlateIcon Icon;
		ETabSpawnerMenuType::Type MenuType = ETabSpawnerMenuType::Enabled;
		int32 SpawnCount = 0;
		int32 InvokeCount = 0;
		TSharedPtr<SDockTab> LiveTab;
	};

	/** The record of a tab id (an empty record for an id never seen). */
	SLATE_API FTabRecord GetTabRecord(const FName& TabId);

	/** The live tabs, in order of spawning. */
	SLATE_API TArray<TSharedRef<SDockTab>> GetLiveTabs();

	/** Closes the live tab of that id (as its close button would). False when none is live. */
	SLATE_API bool CloseTab(const FName& TabId);

	// The frame.

	/** One Slate step: destroys the queued windows, then ticks the due timers of open windows and live tabs. */
	SLATE_API void PumpSlate();

	/**
	 * What closing the editor does to its user interface: every open window is destroyed (its closed callback runs)
	 * and every live tab is closed, so their widgets go before the modules that made them shut down.
	 */
	SLATE_API void CloseEverything();

	/**
	 * Everything back to the defaults: windows and tabs forgotten (without callbacks), spawners, counts and
	 * notifications emptied, Slate initialised, notifications allowed, the clock back to real time.
	 */
	SLATE_API void Reset();
}
