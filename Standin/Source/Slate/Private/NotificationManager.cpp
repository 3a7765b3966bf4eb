#include "Framework/Notifications/NotificationManager.h"

#include "CoreGlobals.h"
#include "SlateModuleState.h"

DEFINE_LOG_CATEGORY_STATIC(LogStandin, Log, All);

FSlateNotificationManager& FSlateNotificationManager::Get()
{
	static FSlateNotificationManager Manager;
	return Manager;
}

TSharedPtr<SNotificationItem> FSlateNotificationManager::AddNotification(const FNotificationInfo& Info)
{
	checkf(IsInGameThread(), TEXT("notifications are added on the game thread"));
	FStandinSlateState& State = FStandinSlateState::Get();
	if (State.bAddNotificationReturnsNull)
	{
		UE_LOG(LogStandin, Display, TEXT("Notification refused (test switch): \"%s\""), *Info.Text.Get(FText::GetEmpty()).ToString());
		return nullptr;
	}
	TSharedRef<SNotificationItem> Item = MakeShared<SNotificationItem>(Info);
	State.Notifications.Add(Item);
	UE_LOG(LogStandin, Display, TEXT("Notification: \"%s\""), *Item->GetText().ToString());
	return Item;
}
