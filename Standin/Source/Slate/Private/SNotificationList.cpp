#include "Widgets/Notifications/SNotificationList.h"

#include "CoreGlobals.h"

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
