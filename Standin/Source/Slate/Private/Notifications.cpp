#include "CoreGlobals.h"
#include "Framework/Notifications/NotificationManager.h"
#include "SlateModuleState.h"
#include "Widgets/Notifications/SNotificationList.h"

DEFINE_LOG_CATEGORY_STATIC(LogStandin, Log, All);

SNotificationItem::SNotificationItem(const FNotificationInfo& InInfo)
	: Info(InInfo)
	, Text(InInfo.Text)
{
	SetTypeName(FName(TEXT("SNotificationItem")));
}

void SNotificationItem::SetText(const TAttribute<FText>& InText)
{
	checkf(IsInGameThread(), TEXT("notifications change on the game thread"));
	Text = InText;
}

void SNotificationItem::SetCompletionState(ECompletionState InState)
{
	checkf(IsInGameThread(), TEXT("notifications change on the game thread"));
	CompletionState = InState;
	StateHistory.Add(InState);
}

SNotificationItem::ECompletionState SNotificationItem::GetCompletionState() const
{
	return CompletionState;
}

void SNotificationItem::ExpireAndFadeout()
{
	checkf(IsInGameThread(), TEXT("notifications change on the game thread"));
	bExpired = true;
}

void SNotificationItem::Fadeout()
{
	checkf(IsInGameThread(), TEXT("notifications change on the game thread"));
	bExpired = true;
}

FText SNotificationItem::GetText() const
{
	return Text.Get(FText::GetEmpty());
}

FText SNotificationItem::GetDisplayText() const
{
	return GetText();
}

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
