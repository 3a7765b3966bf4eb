#pragma once

#include "CoreMinimal.h"
#include "Widgets/Notifications/SNotificationList.h"

/** The editor's notification list. Game thread. */
class SLATE_API FSlateNotificationManager
{
public:
	static FSlateNotificationManager& Get();

	/**
	 * Appends an item made from a copy of Info (state CS_None) and returns it; logs its text. Returns null when a
	 * test switched the list to refuse.
	 */
	TSharedPtr<SNotificationItem> AddNotification(const FNotificationInfo& Info);

private:
	FSlateNotificationManager() = default;
};
