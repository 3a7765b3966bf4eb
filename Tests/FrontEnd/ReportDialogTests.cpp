// The report window: what it refuses, what it sends, how it answers each outcome, and that an outcome arriving after
// the window closed is dropped.

#include "Async/Async.h"
#include "Dom/JsonObject.h"
#include "KolvexControllerHarness.h"
#include "Common/KolvexJson.h"
#include "KolvexSettings.h"
#include "Standin/StandinSlate.h"
#include "Standin/StandinSlateCore.h"
#include "UI/KolvexReportDialog.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Input/SMultiLineEditableTextBox.h"
#include "Widgets/Layout/SExpandableArea.h"
#include "Widgets/SWindow.h"

#include <gtest/gtest.h>

#include <string>

using KolvexTestUtil::ToStd;

namespace
{
	const TCHAR* const ReportWindowTitle = TEXT("Kolvex - Report a problem");
	const char* const TooShortText = "Please describe the problem in a few words first.";
	const char* const SendingText = "Sending...";
	const char* const SentText = "Thank you. Your report has been sent.";
	const char* const RateLimitedText = "Many reports were sent from here recently. Please try again later.";
	const char* const FailedText = "The report could not be sent. Check your connection and try again.";

	/**
	 * A controller on the scripted service and the report windows it opens, with English texts. Slate is reset on
	 * both ends; the test holds the window, never the form, so closing the window really destroys the form.
	 */
	class FReportDialogHarness
	{
	public:
		FReportDialogHarness()
			: SavedLanguage(GetDefault<UKolvexSettings>()->Language)
		{
			StandinSlate::Reset();
			SetLanguage(TEXT("en"));
			Controller = Harness.Make();
			Harness.Controller = Controller;
		}

		~FReportDialogHarness()
		{
			StandinSlate::Reset();
			Controller.Reset();
			GetMutableDefault<UKolvexSettings>()->Language = SavedLanguage;
		}

		void SetLanguage(const TCHAR* Language)
		{
			GetMutableDefault<UKolvexSettings>()->Language = Language;
		}

		/** Opens a report window and returns it (the last one opened with the report's title). */
		TSharedRef<SWindow> Open()
		{
			KolvexReportDialog::Open(Controller.ToSharedRef());
			TSharedPtr<SWindow> Found;
			for (const TSharedRef<SWindow>& Window : StandinSlateCore::GetWindows())
			{
				if (Window->GetTitle().ToString().Equals(ReportWindowTitle, ESearchCase::CaseSensitive))
				{
					Found = Window;
				}
			}
			check(Found.IsValid());
			return Found.ToSharedRef();
		}

		/** The form inside a window. */
		static TSharedRef<SKolvexReport> Form(const TSharedRef<SWindow>& Window)
		{
			return StaticCastSharedRef<SKolvexReport>(Window->GetContent());
		}

		static TSharedRef<SWidget> Description(const TSharedRef<SWindow>& Window)
		{
			return StandinSlateCore::FindWidgetsOfType(Window, TEXT("SMultiLineEditableTextBox"))[0];
		}

		static TSharedRef<SWidget> Email(const TSharedRef<SWindow>& Window)
		{
			return StandinSlateCore::FindWidgetsOfType(Window, TEXT("SEditableTextBox"))[0];
		}

		static TSharedRef<SWidget> Preview(const TSharedRef<SWindow>& Window)
		{
			return StandinSlateCore::FindWidgetsOfType(Window, TEXT("SMultiLineEditableTextBox"))[1];
		}

		static bool ClickButton(const TSharedRef<SWindow>& Window, const TCHAR* Text)
		{
			const TSharedPtr<SWidget> Button = StandinSlateCore::FindWidgetByText(Window, Text, TEXT("SButton"));
			return Button.IsValid() && StandinSlate::Click(Button.ToSharedRef());
		}

		/** Types a description and presses Send. */
		static bool Send(const TSharedRef<SWindow>& Window, const TCHAR* Text)
		{
			return StandinSlate::Type(Description(Window), Text) && ClickButton(Window, TEXT("Send"));
		}

		static std::string Status(const TSharedRef<SWindow>& Window)
		{
			return ToStd(Form(Window)->GetStatus().ToString());
		}

		/** Runs frames until the outcome of every report sent so far has been handed to the game thread's queue. */
		void SettleOutcome() const
		{
			Harness.Settle();
			// Tasks for the game thread run in order: once this marker ran, so did every outcome posted before it.
			const TSharedRef<bool> bMarkerRan = MakeShared<bool>(false);
			AsyncTask(ENamedThreads::GameThread, [bMarkerRan]() { *bMarkerRan = true; });
			EXPECT_TRUE(KolvexTestUtil::WaitUntil([bMarkerRan]() { return *bMarkerRan; }));
		}

		TArray<FKolvexScriptedRequest> Reports() const
		{
			return Harness.Service->RequestsTo(FKolvexScriptedService::FeedbackRoute);
		}

		/** The body of the last report the service received. */
		TSharedPtr<FJsonObject> LastReport() const
		{
			const TArray<FKolvexScriptedRequest> Sent = Reports();
			return Sent.Num() > 0 ? KolvexJson::Parse(Sent.Last().Body) : TSharedPtr<FJsonObject>();
		}

		FControllerHarness Harness;
		TSharedPtr<FKolvexController, ESPMode::ThreadSafe> Controller;

	private:
		FString SavedLanguage;
	};
}

TEST(KolvexReportDialog, OpensAWindowOfItsOwnWithTheFormAndThePreviewCollapsed)
{
	FReportDialogHarness Test;
	const TSharedRef<SWindow> Window = Test.Open();
	EXPECT_EQ(Window->GetClientSizeInScreen(), FVector2D(560.0f, 520.0f));
	EXPECT_FALSE(Window->HasMaximizeBox());
	EXPECT_FALSE(Window->HasMinimizeBox());
	EXPECT_EQ(StandinSlateCore::GetWindows().Num(), 1);
	Test.Open();
	EXPECT_EQ(StandinSlateCore::GetWindows().Num(), 2) << "every call opens a new window";

	const TSharedRef<SWidget> Description = FReportDialogHarness::Description(Window);
	EXPECT_EQ(ToStd(StaticCastSharedRef<SMultiLineEditableTextBox>(Description)->GetHintText().ToString()), "Describe the problem");
	const TSharedPtr<SCheckBox> Attach = StandinSlateCore::FindFirst<SCheckBox>(Window, TEXT("SCheckBox"));
	ASSERT_TRUE(Attach.IsValid());
	EXPECT_TRUE(Attach->IsChecked());

	// The preview is the controller's diagnostics as readable JSON, behind a collapsed area, and cannot be edited.
	const TSharedRef<SWidget> Preview = FReportDialogHarness::Preview(Window);
	EXPECT_FALSE(StandinSlateCore::IsShown(Preview));
	const TSharedPtr<SExpandableArea> Area = StandinSlateCore::FindFirst<SExpandableArea>(Window, TEXT("SExpandableArea"));
	ASSERT_TRUE(Area.IsValid());
	EXPECT_EQ(ToStd(Area->GetDisplayText().ToString()), "See exactly what is sent");
	ASSERT_TRUE(StandinSlate::SetExpanded(Area.ToSharedRef(), true));
	EXPECT_TRUE(StandinSlateCore::IsShown(Preview));
	EXPECT_FALSE(StandinSlate::Type(Preview, TEXT("edited")));
	const FString PreviewText = Preview->GetDisplayText().ToString();
	EXPECT_TRUE(PreviewText.Contains(TEXT("\n"))) << "pretty-printed";
	const TSharedPtr<FJsonObject> Parsed = KolvexJson::Parse(PreviewText);
	ASSERT_TRUE(Parsed.IsValid()) << ToStd(PreviewText);
	EXPECT_EQ(KolvexJson::Write(Parsed.ToSharedRef()), KolvexJson::Write(Test.Controller->BuildDiagnostics()));
}

TEST(KolvexReportDialog, DescriptionNeedsFiveCharactersAfterTrimming)
{
	const struct
	{
		const TCHAR* Typed;
		const char* Sent;
	} Cases[] = {
		{ TEXT("  abcd  "), nullptr },
		{ TEXT("\t\n    \n"), nullptr },
		{ TEXT("  abcde  "), "abcde" },
		{ TEXT("ab cd"), "ab cd" },
	};
	FReportDialogHarness Test;
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(ToStd(Case.Typed));
		const int32 Before = Test.Reports().Num();
		Test.Harness.Service->Script(FKolvexScriptedService::FeedbackRoute, 201, TEXT("{\"id\":\"1\"}"));
		const TSharedRef<SWindow> Window = Test.Open();
		ASSERT_TRUE(FReportDialogHarness::Send(Window, Case.Typed));
		if (Case.Sent == nullptr)
		{
			EXPECT_EQ(FReportDialogHarness::Status(Window), TooShortText);
			EXPECT_FALSE(FReportDialogHarness::Form(Window)->IsSending());
			Test.SettleOutcome();
			EXPECT_EQ(Test.Reports().Num(), Before);
			// The unused answer stays queued for the next case's report.
			continue;
		}
		EXPECT_EQ(FReportDialogHarness::Status(Window), SendingText);
		Test.SettleOutcome();
		ASSERT_EQ(Test.Reports().Num(), Before + 1);
		EXPECT_EQ(ToStd(Test.LastReport()->GetStringField(TEXT("message"))), Case.Sent);
	}
}

TEST(KolvexReportDialog, SendIsRefusedWhileSendingAndSuccessClosesWithASixSecondThankYou)
{
	FReportDialogHarness Test;
	Test.Harness.Service->ScriptHeld(FKolvexScriptedService::FeedbackRoute, 201, TEXT("{\"id\":\"1\"}"));
	const TSharedRef<SWindow> Window = Test.Open();
	ASSERT_TRUE(FReportDialogHarness::Send(Window, TEXT("The import hangs")));
	ASSERT_TRUE(KolvexTestUtil::WaitUntil([&Test]() { return Test.Harness.Service->NumHeld() == 1; }));

	EXPECT_TRUE(FReportDialogHarness::Form(Window)->IsSending());
	EXPECT_EQ(FReportDialogHarness::Status(Window), SendingText);
	EXPECT_FALSE(FReportDialogHarness::ClickButton(Window, TEXT("Send"))) << "the Send button is disabled";
	FReportDialogHarness::Form(Window)->OnSendClicked();
	Test.SettleOutcome();
	EXPECT_EQ(Test.Reports().Num(), 1) << "a second send while one is on its way goes nowhere";
	EXPECT_TRUE(StandinSlate::GetNotifications().Num() == 0);

	ASSERT_EQ(Test.Harness.Service->ReleaseHeld(), 1);
	Test.SettleOutcome();
	const TArray<TSharedRef<SNotificationItem>> Notifications = StandinSlate::GetNotifications();
	ASSERT_EQ(Notifications.Num(), 1);
	EXPECT_EQ(ToStd(Notifications[0]->GetText().ToString()), SentText);
	EXPECT_FLOAT_EQ(Notifications[0]->GetInfo().ExpireDuration, 6.0f);
	EXPECT_FLOAT_EQ(Notifications[0]->GetInfo().FadeOutDuration, FNotificationInfo(FText()).FadeOutDuration);
	EXPECT_TRUE(Window->IsDestroyRequested());
	StandinSlate::PumpSlate();
	EXPECT_EQ(StandinSlateCore::GetWindows().Num(), 0);
}

TEST(KolvexReportDialog, FailuresKeepTheWindowAndWhatWasTyped)
{
	const struct
	{
		const TCHAR* Code;
		const char* Expected;
	} Cases[] = {
		{ TEXT("rate_limited"), RateLimitedText },
		{ TEXT("RATE_LIMITED"), RateLimitedText },
		{ TEXT("Rate_Limited"), RateLimitedText },
		{ TEXT("rate_limited_x"), FailedText },
		{ TEXT("network"), FailedText },
		{ TEXT("server"), FailedText },
		{ TEXT("not_logged_in"), FailedText },
	};
	FReportDialogHarness Test;
	const TSharedRef<SWindow> Window = Test.Open();
	ASSERT_TRUE(StandinSlate::Type(FReportDialogHarness::Email(Window), TEXT("me@example.com")));
	ASSERT_TRUE(StandinSlate::Type(FReportDialogHarness::Description(Window), TEXT("The import hangs")));
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(ToStd(Case.Code));
		FReportDialogHarness::Form(Window)->OnSendFinished(Case.Code);
		EXPECT_EQ(FReportDialogHarness::Status(Window), Case.Expected);
		EXPECT_TRUE(StandinSlateCore::FindWidgetByText(Window, UTF8_TO_TCHAR(Case.Expected), TEXT("STextBlock")).IsValid()) << "the status line shows it";
		EXPECT_TRUE(StandinSlateCore::CanInteract(StandinSlateCore::FindWidgetByText(Window, TEXT("Send"), TEXT("SButton")).ToSharedRef()));
		EXPECT_FALSE(Window->IsDestroyRequested());
		EXPECT_EQ(ToStd(FReportDialogHarness::Description(Window)->GetDisplayText().ToString()), "The import hangs");
		EXPECT_EQ(ToStd(FReportDialogHarness::Email(Window)->GetDisplayText().ToString()), "me@example.com");
	}
	EXPECT_EQ(StandinSlate::GetNotifications().Num(), 0);

	// The service's refusal, end to end; Send works again afterwards.
	Test.Harness.Service->Script(FKolvexScriptedService::FeedbackRoute, 429, TEXT("{}"));
	Test.Harness.Service->Script(FKolvexScriptedService::FeedbackRoute, 500, TEXT("{}"));
	ASSERT_TRUE(FReportDialogHarness::ClickButton(Window, TEXT("Send")));
	Test.SettleOutcome();
	EXPECT_EQ(FReportDialogHarness::Status(Window), RateLimitedText);
	ASSERT_TRUE(FReportDialogHarness::ClickButton(Window, TEXT("Send")));
	Test.SettleOutcome();
	EXPECT_EQ(FReportDialogHarness::Status(Window), FailedText);
	EXPECT_EQ(Test.Reports().Num(), 2);
	EXPECT_FALSE(Window->IsDestroyRequested());
}

TEST(KolvexReportDialog, ContactGroupAndDiagnosticsFollowTheUser)
{
	const struct
	{
		const char* Name;
		bool bSignedIn;
		bool bUntick;
		const char* Email;
		bool bDiagnostics;
	} Cases[] = {
		{ "signed out", false, false, "me@example.com", true },
		{ "signed in", true, false, nullptr, true },
		{ "diagnostics unticked", false, true, "me@example.com", false },
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FReportDialogHarness Test;
		if (Case.bSignedIn)
		{
			Test.Controller->SetAccount(TEXT("acct-1"), false);
		}
		Test.Harness.Service->Script(FKolvexScriptedService::FeedbackRoute, 201, TEXT("{\"id\":\"1\"}"));
		const TSharedRef<SWindow> Window = Test.Open();

		const TSharedRef<SWidget> Email = FReportDialogHarness::Email(Window);
		EXPECT_EQ(StandinSlateCore::IsShown(Email), !Case.bSignedIn);
		const TSharedPtr<SWidget> Label = StandinSlateCore::FindWidgetByText(Window, TEXT("Your email, if you would like a reply (optional)"));
		ASSERT_TRUE(Label.IsValid());
		EXPECT_EQ(StandinSlateCore::IsShown(Label.ToSharedRef()), !Case.bSignedIn);
		EXPECT_EQ(StandinSlate::Type(Email, TEXT("  me@example.com ")), !Case.bSignedIn);
		if (Case.bUntick)
		{
			const TSharedPtr<SCheckBox> Attach = StandinSlateCore::FindFirst<SCheckBox>(Window, TEXT("SCheckBox"));
			ASSERT_TRUE(StandinSlate::Toggle(Attach.ToSharedRef()));
			EXPECT_FALSE(Attach->IsChecked());
			EXPECT_FALSE(FReportDialogHarness::Preview(Window)->GetDisplayText().IsEmpty()) << "the preview stays";
		}

		ASSERT_TRUE(FReportDialogHarness::Send(Window, TEXT("The import hangs")));
		Test.SettleOutcome();
		const TSharedPtr<FJsonObject> Report = Test.LastReport();
		ASSERT_TRUE(Report.IsValid());
		if (Case.Email == nullptr)
		{
			EXPECT_FALSE(Report->HasField(TEXT("email")));
		}
		else
		{
			EXPECT_EQ(ToStd(Report->GetStringField(TEXT("email"))), Case.Email);
		}
		EXPECT_EQ(Report->HasField(TEXT("diagnostics")), Case.bDiagnostics);
	}
}

TEST(KolvexReportDialog, OutcomeAfterTheWindowClosedIsDropped)
{
	FReportDialogHarness Test;
	Test.Harness.Service->ScriptHeld(FKolvexScriptedService::FeedbackRoute, 201, TEXT("{\"id\":\"1\"}"));
	TWeakPtr<SKolvexReport> WeakForm;
	{
		const TSharedRef<SWindow> Window = Test.Open();
		WeakForm = FReportDialogHarness::Form(Window);
		ASSERT_TRUE(FReportDialogHarness::Send(Window, TEXT("The import hangs")));
		ASSERT_TRUE(KolvexTestUtil::WaitUntil([&Test]() { return Test.Harness.Service->NumHeld() == 1; }));
		ASSERT_TRUE(FReportDialogHarness::ClickButton(Window, TEXT("Cancel")));
		StandinSlate::PumpSlate();
	}
	EXPECT_EQ(StandinSlateCore::GetWindows().Num(), 0);
	EXPECT_FALSE(WeakForm.IsValid()) << "the form went with its window";

	// The report still reaches the service; its outcome finds no form and shows nothing.
	ASSERT_EQ(Test.Harness.Service->ReleaseHeld(), 1);
	Test.SettleOutcome();
	EXPECT_EQ(Test.Reports().Num(), 1);
	EXPECT_EQ(StandinSlate::GetNotifications().Num(), 0);
}

TEST(KolvexReportDialog, FormWithoutAControllerOnlyChecksTheLength)
{
	FReportDialogHarness Test;
	const TSharedRef<SWindow> Window = SNew(SWindow);
	const TSharedRef<SKolvexReport> Form = SNew(SKolvexReport).Window(Window);
	Window->SetContent(Form);
	EXPECT_EQ(ToStd(Form->GetDiagnosticsPreview()), "");

	ASSERT_TRUE(FReportDialogHarness::Send(Window, TEXT("abc")));
	EXPECT_EQ(FReportDialogHarness::Status(Window), TooShortText);
	ASSERT_TRUE(FReportDialogHarness::Send(Window, TEXT("The import hangs")));
	EXPECT_EQ(FReportDialogHarness::Status(Window), TooShortText) << "nothing happens beyond the length test";
	EXPECT_FALSE(Form->IsSending());
	EXPECT_FALSE(Window->IsDestroyRequested());
}

TEST(KolvexReportDialog, TextsFollowTheLanguage)
{
	FReportDialogHarness Test;
	Test.SetLanguage(TEXT("zh"));
	KolvexReportDialog::Open(Test.Controller.ToSharedRef());
	const TSharedPtr<SWindow> Window = StandinSlateCore::FindWindowByTitle(TEXT("Kolvex - 报告问题"));
	ASSERT_TRUE(Window.IsValid());
	for (const TCHAR* const Text : { TEXT("如需回复，请留下邮箱（可不填）"), TEXT("附带诊断信息（版本、下载状态、最近的插件日志；不含路径、令牌和邮箱）"), TEXT("取消") })
	{
		EXPECT_TRUE(StandinSlateCore::FindWidgetByText(Window.ToSharedRef(), Text).IsValid()) << ToStd(Text);
	}
	ASSERT_TRUE(StandinSlate::Type(FReportDialogHarness::Description(Window.ToSharedRef()), TEXT("abc")));
	ASSERT_TRUE(FReportDialogHarness::ClickButton(Window.ToSharedRef(), TEXT("发送")));
	EXPECT_EQ(FReportDialogHarness::Status(Window.ToSharedRef()), "请先用几句话描述问题。");
	FReportDialogHarness::Form(Window.ToSharedRef())->OnSendFinished(TEXT("rate_limited"));
	EXPECT_EQ(FReportDialogHarness::Status(Window.ToSharedRef()), "近期发送的反馈较多，请稍后再试。");
	FReportDialogHarness::Form(Window.ToSharedRef())->OnSendFinished(TEXT("network"));
	EXPECT_EQ(FReportDialogHarness::Status(Window.ToSharedRef()), "反馈发送失败，请检查网络后重试。");
}
