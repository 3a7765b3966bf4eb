#include "EditorModelTestSupport.h"

#include "Framework/Notifications/NotificationManager.h"
#include "Misc/MessageDialog.h"
#include "Standin/StandinMessageDialog.h"
#include "Standin/StandinSlate.h"
#include "Widgets/Notifications/SNotificationList.h"

namespace
{
	class NotificationTest : public FEditorModelTest
	{
	};

	class MessageDialogTest : public FEditorModelTest
	{
	};
}

TEST_F(NotificationTest, InfoHasTheEngineDefaults)
{
	const FNotificationInfo Info(FText::FromString(TEXT("Installed.")));
	EXPECT_EQ(Info.Text.Get().ToString(), TEXT("Installed."));
	EXPECT_FLOAT_EQ(Info.FadeInDuration, 0.5f);
	EXPECT_FLOAT_EQ(Info.FadeOutDuration, 2.0f);
	EXPECT_FLOAT_EQ(Info.ExpireDuration, 1.0f);
	EXPECT_TRUE(Info.bUseThrobber);
	EXPECT_TRUE(Info.bUseSuccessFailIcons);
	EXPECT_TRUE(Info.bUseLargeFont);
	EXPECT_TRUE(Info.bFireAndForget);
	EXPECT_EQ(Info.Image, nullptr);
	EXPECT_FALSE(Info.WidthOverride.IsSet());
	EXPECT_FALSE(Info.Hyperlink.IsBound());
	EXPECT_FALSE(Info.CheckBoxState.IsSet());
}

TEST_F(NotificationTest, ListKeepsEachItemWithItsTextStatesAndExpiry)
{
	FNotificationInfo Info(FText::FromString(TEXT("Extracting Rocks...")));
	Info.FadeOutDuration = 0.5f;
	Info.bFireAndForget = false;
	const TSharedPtr<SNotificationItem> Item = FSlateNotificationManager::Get().AddNotification(Info);
	ASSERT_TRUE(Item.IsValid());
	Info.FadeOutDuration = 9.0f;
	EXPECT_EQ(Item->GetCompletionState(), SNotificationItem::CS_None);
	Item->SetCompletionState(SNotificationItem::CS_Pending);
	Item->SetText(FText::FromString(TEXT("Checking Rocks...")));
	Item->SetCompletionState(SNotificationItem::CS_None);
	Item->ExpireAndFadeout();

	const TArray<TSharedRef<SNotificationItem>> Listed = StandinSlate::GetNotifications();
	ASSERT_EQ(Listed.Num(), 1);
	EXPECT_EQ(Listed[0], Item.ToSharedRef());
	EXPECT_EQ(Listed[0]->GetText().ToString(), TEXT("Checking Rocks..."));
	EXPECT_EQ(Listed[0]->GetInfo().Text.Get().ToString(), TEXT("Extracting Rocks..."));
	EXPECT_FLOAT_EQ(Listed[0]->GetInfo().FadeOutDuration, 0.5f) << "the item keeps a copy of the info";
	EXPECT_EQ(Listed[0]->GetCompletionStateHistory(), TArray<SNotificationItem::ECompletionState>({SNotificationItem::CS_Pending, SNotificationItem::CS_None}));
	EXPECT_TRUE(Listed[0]->IsExpired());
}

TEST_F(NotificationTest, NullSwitchReturnsNothingAndListsNothing)
{
	StandinSlate::SetAddNotificationReturnsNull(true);
	EXPECT_FALSE(FSlateNotificationManager::Get().AddNotification(FNotificationInfo(FText::FromString(TEXT("x")))).IsValid());
	EXPECT_TRUE(StandinSlate::GetNotifications().IsEmpty());
	StandinSlate::SetAddNotificationReturnsNull(false);
	EXPECT_TRUE(FSlateNotificationManager::Get().AddNotification(FNotificationInfo(FText::FromString(TEXT("x")))).IsValid());
}

TEST_F(MessageDialogTest, AnswersComeFromTheQueueThenTheResponderThenTheUnattendedDefault)
{
	StandinMessageDialog::QueueAnswer(EAppReturnType::Yes);
	StandinMessageDialog::SetResponder([](EAppMsgType::Type, const FText& Message)
	{
		return Message.ToString().StartsWith(TEXT("Restart")) ? EAppReturnType::Yes : EAppReturnType::No;
	});
	const FText Title = FText::FromString(TEXT("Title"));
	EXPECT_EQ(FMessageDialog::Open(EAppMsgType::YesNo, FText::FromString(TEXT("Open it?"))), EAppReturnType::Yes);
	EXPECT_EQ(FMessageDialog::Open(EAppMsgType::YesNo, FText::FromString(TEXT("Restart now?")), &Title), EAppReturnType::Yes);
	EXPECT_EQ(FMessageDialog::Open(EAppMsgType::YesNo, FText::FromString(TEXT("Continue them?"))), EAppReturnType::No);

	const TArray<StandinMessageDialog::FQuestion> Questions = StandinMessageDialog::GetQuestions();
	ASSERT_EQ(Questions.Num(), 3);
	EXPECT_EQ(Questions[0].Message.ToString(), TEXT("Open it?"));
	EXPECT_EQ(Questions[0].Type, EAppMsgType::YesNo);
	EXPECT_FALSE(Questions[0].bTitleGiven);
	EXPECT_TRUE(Questions[1].bTitleGiven);
	EXPECT_EQ(Questions[2].Answer, EAppReturnType::No);

	StandinMessageDialog::SetResponder(nullptr);
	const struct
	{
		EAppMsgType::Type Type;
		EAppReturnType::Type Expected;
	} Unattended[] = {
		{EAppMsgType::YesNo, EAppReturnType::No},
		{EAppMsgType::YesNoCancel, EAppReturnType::No},
		{EAppMsgType::OkCancel, EAppReturnType::Cancel},
		{EAppMsgType::Ok, EAppReturnType::Ok},
	};
	FEditorModelLogCapture Log;
	for (const auto& Case : Unattended)
	{
		EXPECT_EQ(FMessageDialog::Open(Case.Type, FText::FromString(TEXT("Nobody answers"))), Case.Expected) << (int)Case.Type;
	}
	EXPECT_TRUE(Log.Contains(TEXT("LogStandin: Message dialog: \"Nobody answers\" answered No")));
}
