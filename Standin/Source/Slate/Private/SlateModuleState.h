#pragma once

#include "CoreMinimal.h"
#include "Framework/Docking/TabManager.h"
#include "Widgets/Notifications/SNotificationList.h"

/** What the Slate module keeps for the process: the switches, the notification list and the tab manager's records. */
struct FStandinSlateState
{
	struct FTabEntry
	{
		TSharedPtr<FTabSpawnerEntry> Spawner;
		int32 SpawnCount = 0;
		int32 InvokeCount = 0;
		TSharedPtr<SDockTab> LiveTab;
	};

	bool bInitialized = true;
	bool bAddNotificationReturnsNull = false;
	TArray<TSharedRef<SNotificationItem>> Notifications;
	TMap<FName, FTabEntry> Tabs;

	/** The live tabs in order of spawning. */
	TArray<TSharedRef<SDockTab>> LiveTabOrder;

	static FStandinSlateState& Get();
};
