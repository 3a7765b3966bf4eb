// The downloads panel: which jobs it lists, what each row shows and offers, the speed it measures on the Slate clock,
// and what is left when the controller goes.

#include "Dom/JsonObject.h"
#include "KolvexControllerHarness.h"
#include "Download/KolvexDownloadManager.h"
#include "Common/KolvexJson.h"
#include "KolvexSettings.h"
#include "Common/KolvexText.h"
#include "Misc/FileHelper.h"
#include "Standin/StandinSlate.h"
#include "Standin/StandinSlateCore.h"
#include "UI/KolvexDownloadsPanel.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Notifications/SProgressBar.h"
#include "Widgets/Text/STextBlock.h"

#include <gtest/gtest.h>

#include <string>

using KolvexTestUtil::ToStd;

namespace
{
	typedef SKolvexDownloadsPanel::FRow FRow;
	typedef SKolvexDownloadsPanel::FRowPtr FRowPtr;

	/** A job record as an earlier editor run leaves it in the download folder. */
	struct FJobRecord
	{
		const TCHAR* Slug;
		const TCHAR* AccountId;
		const TCHAR* DeviceId;
		const TCHAR* State;
		int64 Size = 1000;
		int64 Received = 0;
		const TCHAR* Tier = TEXT("");
		const TCHAR* Error = TEXT("");
	};

	/** What one row shows, read from its widgets. */
	struct FRowWidgets
	{
		FString Name;
		FString Badge;
		FString BadgeToolTip;
		bool bBadgeShown = false;
		FString Status;
		TOptional<float> Fraction;
		/** The texts of the buttons a user can see, comma-separated, left to right. */
		std::string ShownButtons;
	};

	/**
	 * A controller on the scripted service with its own download folder, and panels made on a fixed Slate clock.
	 * Texts are English unless a test switches; the clock, windows and notifications are reset on both ends.
	 */
	class FDownloadsPanelHarness
	{
	public:
		FDownloadsPanelHarness()
			: SavedLanguage(GetDefault<UKolvexSettings>()->Language)
		{
			StandinSlate::Reset();
			SetLanguage(TEXT("en"));
		}

		~FDownloadsPanelHarness()
		{
			Controller.Reset();
			GetMutableDefault<UKolvexSettings>()->Language = SavedLanguage;
			StandinSlate::Reset();
		}

		void SetUpController()
		{
			Controller = Harness.Make();
			Harness.Controller = Controller;
		}

		void SetLanguage(const TCHAR* Language)
		{
			GetMutableDefault<UKolvexSettings>()->Language = Language;
		}

		/**
		 * Writes the record and a part file holding its received bytes; returns the job's id. Records are loaded in
		 * the order of their names, so ids count up and the queue follows the order of writing. Id: reuse an id.
		 */
		FGuid WriteJob(const FJobRecord& Job, FGuid Id = FGuid())
		{
			if (!Id.IsValid())
			{
				Id = FGuid(0, 0, 0, ++LastJobNumber);
			}
			const FString Name = Id.ToString(EGuidFormats::Digits);
			const TSharedRef<FJsonObject> Record = MakeShared<FJsonObject>();
			Record->SetStringField(TEXT("id"), Name);
			Record->SetStringField(TEXT("slug"), Job.Slug);
			Record->SetStringField(TEXT("accountId"), Job.AccountId);
			Record->SetStringField(TEXT("deviceId"), Job.DeviceId);
			Record->SetStringField(TEXT("state"), Job.State);
			Record->SetNumberField(TEXT("size"), static_cast<double>(Job.Size));
			Record->SetNumberField(TEXT("received"), static_cast<double>(Job.Received));
			Record->SetStringField(TEXT("tier"), Job.Tier);
			Record->SetStringField(TEXT("error"), Job.Error);
			if (FString(Job.State) == TEXT("completed"))
			{
				// A completed job has its archive; one without it is removed at load.
				Record->SetStringField(TEXT("file"), Harness.Temp.Write(ToStd(FString(TEXT("Downloads/")) + Name + TEXT("-pack.zip")), "archive"));
			}
			EXPECT_TRUE(FFileHelper::SaveStringToFile(KolvexJson::Write(Record), *(Harness.DownloadDir / (Name + TEXT(".json")))));
			Harness.Temp.Write(ToStd(FString(TEXT("Downloads/")) + Name + TEXT(".part")), std::string(static_cast<size_t>(Job.Received), 'x'));
			return Id;
		}

		/** A panel whose controller was gone before it was made. */
		TSharedRef<SKolvexDownloadsPanel> MakePanelWithoutController(double Now) const
		{
			StandinSlateCore::SetCurrentTime(Now);
			return SNew(SKolvexDownloadsPanel);
		}

		void LoadJobs() const
		{
			Controller->Downloads->LoadJobs();
		}

		/** A panel on the controller, made with the Slate clock at Now (its first refresh is due half a second later). */
		TSharedRef<SKolvexDownloadsPanel> MakePanel(double Now) const
		{
			StandinSlateCore::SetCurrentTime(Now);
			return SNew(SKolvexDownloadsPanel).Controller(Controller);
		}

		/** Moves the Slate clock to Now and runs the panel's timers that are due. */
		void Tick(const TSharedRef<SKolvexDownloadsPanel>& Panel, double Now) const
		{
			StandinSlateCore::SetCurrentTime(Now);
			StandinSlateCore::TickActiveTimers(Panel, Now);
		}

		FControllerHarness Harness;
		TSharedPtr<FKolvexController, ESPMode::ThreadSafe> Controller;

	private:
		FString SavedLanguage;
		uint32 LastJobNumber = 0;
	};

	/** The slugs of the panel's rows, comma-separated, in order. */
	std::string RowSlugs(const SKolvexDownloadsPanel& Panel)
	{
		std::string Slugs;
		for (const FRowPtr& Row : Panel.GetRows())
		{
			Slugs += (Slugs.empty() ? "" : ",") + ToStd(Row->Job.Slug);
		}
		return Slugs;
	}

	/** The widget of the panel's row at Index, as the list made it. */
	TSharedRef<SWidget> RowWidget(const TSharedRef<SKolvexDownloadsPanel>& Panel, int32 Index)
	{
		const TArray<TSharedRef<SWidget>> Rows = StandinSlateCore::FindWidgetsOfType(Panel, TEXT("STableRow"));
		check(Rows.IsValidIndex(Index));
		return Rows[Index];
	}

	/** Reads a row's widgets: the name and badge, the progress bar, the status text, then the three buttons. */
	FRowWidgets ReadRow(const TSharedRef<SWidget>& Row)
	{
		FRowWidgets Read;
		const TArray<TSharedRef<SWidget>> Texts = StandinSlateCore::FindWidgetsOfType(Row, TEXT("STextBlock"));
		const TSharedPtr<SProgressBar> Bar = StandinSlateCore::FindFirst<SProgressBar>(Row, TEXT("SProgressBar"));
		EXPECT_GE(Texts.Num(), 3);
		EXPECT_TRUE(Bar.IsValid());
		if (Texts.Num() < 3 || !Bar.IsValid())
		{
			return Read;
		}
		Read.Name = Texts[0]->GetDisplayText().ToString();
		Read.Badge = Texts[1]->GetDisplayText().ToString();
		Read.BadgeToolTip = Texts[1]->GetToolTipText().ToString();
		Read.bBadgeShown = StandinSlateCore::IsShown(Texts[1]);
		Read.Status = Texts[2]->GetDisplayText().ToString();
		Read.Fraction = Bar->GetPercent();
		const TArray<TSharedRef<SWidget>> Buttons = StandinSlateCore::FindWidgetsOfType(Row, TEXT("SButton"));
		EXPECT_EQ(Buttons.Num(), 3);
		for (const TSharedRef<SWidget>& Button : Buttons)
		{
			if (StandinSlateCore::CanInteract(Button))
			{
				Read.ShownButtons += (Read.ShownButtons.empty() ? "" : ",") + ToStd(Button->GetDisplayText().ToString());
			}
		}
		return Read;
	}

	FRowWidgets RowTexts(const TSharedRef<SKolvexDownloadsPanel>& Panel, int32 Index)
	{
		return ReadRow(RowWidget(Panel, Index));
	}

	/** The widgets the panel makes for Row, in a list of its own. */
	FRowWidgets GenerateRow(const TSharedRef<SKolvexDownloadsPanel>& Panel, const FRowPtr& Row)
	{
		const TSharedRef<SListView<FRowPtr>> Owner = SNew(SListView<FRowPtr>);
		return ReadRow(Panel->OnGenerateRow(Row, Owner)->AsWidget());
	}

	/** Clicks the row's button with Text as a user would; false when it cannot be clicked. */
	bool ClickRowButton(const TSharedRef<SKolvexDownloadsPanel>& Panel, int32 Index, const TCHAR* Text)
	{
		const TSharedPtr<SWidget> Button = StandinSlateCore::FindWidgetByText(RowWidget(Panel, Index), Text, TEXT("SButton"));
		return Button.IsValid() && StandinSlate::Click(Button.ToSharedRef());
	}

	FKolvexItemState MakeItem(EKolvexInstallPhase Phase, int32 Done = 0, int32 Total = 0)
	{
		FKolvexItemState Item;
		Item.Phase = Phase;
		Item.Name = TEXT("Pack");
		Item.Done = Done;
		Item.Total = Total;
		return Item;
	}
}

TEST(KolvexDownloadsPanel, ListsTheAccountsJobsAndKeyedJobsButNeverCancelledOnes)
{
	const struct
	{
		const TCHAR* Account;
		const char* Expected;
	} Scenarios[] = {
		// Account ids compare ignoring case; a keyed job shows whoever is signed in.
		{ TEXT("acct-1"), "own-paused,keyed-other,own-done,own-failed" },
		// Signed out, the jobs queued while signed out are the user's own.
		{ TEXT(""), "keyed-other,anonymous" },
	};
	for (const auto& Scenario : Scenarios)
	{
		SCOPED_TRACE(ToStd(Scenario.Account));
		FDownloadsPanelHarness Test;
		Test.SetUpController();
		Test.Controller->SetAccount(Scenario.Account, false);
		Test.WriteJob({ TEXT("own-paused"), TEXT("ACCT-1"), TEXT(""), TEXT("paused") });
		Test.WriteJob({ TEXT("other-paused"), TEXT("acct-2"), TEXT(""), TEXT("paused") });
		Test.WriteJob({ TEXT("keyed-other"), TEXT("acct-2"), TEXT("device-key-1"), TEXT("paused") });
		Test.WriteJob({ TEXT("own-cancelled"), TEXT("acct-1"), TEXT(""), TEXT("cancelled") });
		Test.WriteJob({ TEXT("own-done"), TEXT("acct-1"), TEXT(""), TEXT("completed") });
		Test.WriteJob({ TEXT("own-failed"), TEXT("acct-1"), TEXT(""), TEXT("failed"), 0, 0, TEXT(""), TEXT("disk_space") });
		Test.WriteJob({ TEXT("anonymous"), TEXT(""), TEXT(""), TEXT("paused") });
		Test.LoadJobs();

		const TSharedRef<SKolvexDownloadsPanel> Panel = Test.MakePanel(10.0);
		EXPECT_EQ(Panel->GetRows().Num(), 0) << "the first rows come with the first refresh";
		Test.Tick(Panel, 10.5);
		EXPECT_EQ(RowSlugs(*Panel), Scenario.Expected);
		EXPECT_EQ(StandinSlateCore::FindWidgetsOfType(Panel, TEXT("STableRow")).Num(), Panel->GetRows().Num());
	}
}

TEST(KolvexDownloadsPanel, RowButtonsCallTheDownloadManagerAndACancelledJobLeavesAtTheNextRefresh)
{
	FDownloadsPanelHarness Test;
	Test.SetUpController();
	Test.WriteJob({ TEXT("first"), TEXT(""), TEXT(""), TEXT("paused"), 1000, 400 });
	Test.WriteJob({ TEXT("second"), TEXT(""), TEXT(""), TEXT("paused"), 1000, 0 });
	Test.LoadJobs();
	// A continued job asks for its ticket; the answer stays back so the job stays where the click put it.
	Test.Harness.Service->ScriptHeld(FKolvexScriptedService::TicketRoute, 404, TEXT("{\"error\":\"not_found\"}"));

	const TSharedRef<SKolvexDownloadsPanel> Panel = Test.MakePanel(10.0);
	Test.Tick(Panel, 10.5);
	ASSERT_EQ(RowSlugs(*Panel), "first,second");

	ASSERT_TRUE(ClickRowButton(Panel, 1, TEXT("Cancel")));
	EXPECT_EQ(RowSlugs(*Panel), "first,second") << "rows change only at the next refresh";
	Test.Tick(Panel, 11.0);
	EXPECT_EQ(RowSlugs(*Panel), "first");

	ASSERT_TRUE(ClickRowButton(Panel, 0, TEXT("Continue")));
	Test.Tick(Panel, 11.5);
	ASSERT_EQ(Panel->GetRows().Num(), 1);
	EXPECT_EQ(Panel->GetRows()[0]->Job.State, EKolvexDownloadState::Downloading);
	EXPECT_EQ(ToStd(RowTexts(Panel, 0).Status), "0 KB/s");

	ASSERT_TRUE(ClickRowButton(Panel, 0, TEXT("Pause")));
	Test.Tick(Panel, 12.0);
	EXPECT_EQ(Panel->GetRows()[0]->Job.State, EKolvexDownloadState::Paused);
	EXPECT_EQ(ToStd(RowTexts(Panel, 0).Status), "Paused");
}

// A refresh updates each job's row where it stands: the row widget stays the same object (an open tooltip or a press
// on a button outlives the refresh) while what it shows follows the job; rows come for new jobs and go with cancelled
// ones, in queue order; a button taken before a refresh still acts on its own job after it.
TEST(KolvexDownloadsPanel, RowsStayTheSameWidgetsAcrossRefreshesWhileTheirFieldsChange)
{
	FDownloadsPanelHarness Test;
	Test.SetUpController();
	const FGuid First = Test.WriteJob({ TEXT("first"), TEXT(""), TEXT(""), TEXT("paused"), 1000, 400 });
	Test.WriteJob({ TEXT("second"), TEXT(""), TEXT(""), TEXT("paused"), 1000, 0 });
	Test.LoadJobs();
	// A continued job asks for its ticket; the answer stays back so the job stays where the click put it.
	Test.Harness.Service->ScriptHeld(FKolvexScriptedService::TicketRoute, 404, TEXT("{\"error\":\"not_found\"}"));

	const TSharedRef<SKolvexDownloadsPanel> Panel = Test.MakePanel(10.0);
	Test.Tick(Panel, 10.5);
	ASSERT_EQ(RowSlugs(*Panel), "first,second");
	const TSharedRef<SWidget> FirstRow = RowWidget(Panel, 0);
	const TSharedRef<SWidget> SecondRow = RowWidget(Panel, 1);
	const TSharedPtr<SWidget> Continue = StandinSlateCore::FindWidgetByText(SecondRow, TEXT("Continue"), TEXT("SButton"));
	const TSharedPtr<SWidget> Pause = StandinSlateCore::FindWidgetByText(SecondRow, TEXT("Pause"), TEXT("SButton"));
	ASSERT_TRUE(Continue.IsValid() && Pause.IsValid());
	EXPECT_EQ(ToStd(RowTexts(Panel, 0).Status), "Paused");
	EXPECT_FLOAT_EQ(RowTexts(Panel, 0).Fraction.Get(-1.0f), 0.4f);

	// The first job's phase changes between two refreshes: the same widgets show it.
	Test.Controller->SetItemState(First, MakeItem(EKolvexInstallPhase::Installing, 2, 5));
	Test.Tick(Panel, 11.0);
	EXPECT_TRUE(RowWidget(Panel, 0) == FirstRow) << "the first job's row was made anew";
	EXPECT_TRUE(RowWidget(Panel, 1) == SecondRow) << "the second job's row was made anew";
	EXPECT_EQ(ToStd(ReadRow(FirstRow).Status), "Installing (2/5)");
	EXPECT_FLOAT_EQ(ReadRow(FirstRow).Fraction.Get(-1.0f), 0.4f);

	// Buttons taken before that refresh act on their job: Continue, then Pause once the row offers it.
	ASSERT_TRUE(StandinSlate::Click(Continue.ToSharedRef()));
	Test.Tick(Panel, 11.5);
	EXPECT_TRUE(RowWidget(Panel, 1) == SecondRow);
	EXPECT_EQ(Panel->GetRows()[1]->Job.State, EKolvexDownloadState::Downloading);
	EXPECT_EQ(ToStd(ReadRow(SecondRow).Status), "0 KB/s");
	EXPECT_EQ(ReadRow(SecondRow).ShownButtons, "Pause,Cancel");
	ASSERT_TRUE(StandinSlate::Click(Pause.ToSharedRef()));
	Test.Tick(Panel, 12.0);
	EXPECT_EQ(Panel->GetRows()[1]->Job.State, EKolvexDownloadState::Paused);
	EXPECT_EQ(ReadRow(SecondRow).ShownButtons, "Continue,Cancel");

	// A new job gets a row at the end; a cancelled one loses its row; the others keep theirs.
	Test.WriteJob({ TEXT("third"), TEXT(""), TEXT(""), TEXT("paused"), 1000, 0 });
	Test.LoadJobs();
	Test.Controller->Downloads->Cancel(First);
	Test.Tick(Panel, 12.5);
	ASSERT_EQ(RowSlugs(*Panel), "second,third");
	EXPECT_EQ(StandinSlateCore::FindWidgetsOfType(Panel, TEXT("STableRow")).Num(), 2);
	EXPECT_TRUE(RowWidget(Panel, 0) == SecondRow);
	EXPECT_TRUE(RowWidget(Panel, 1) != FirstRow);
	EXPECT_EQ(ToStd(ReadRow(RowWidget(Panel, 1)).Name), "third");
}

TEST(KolvexDownloadsPanel, SpeedIsMeasuredOnTheSlateClockOverWindowsOfTwoSeconds)
{
	FDownloadsPanelHarness Test;
	const struct
	{
		double Now;
		int64 Bytes;
		double Expected;
	} Steps[] = {
		{ 10.0, 0, 0.0 },
		{ 10.5, 1000, 0.0 },
		{ 12.0, 4000, 2000.0 },
		{ 12.5, 4000, 2000.0 },
		{ 14.0, 10000, 3000.0 },
		{ 16.0, 10000, 0.0 },
		{ 18.0, 0, 0.0 },
		// A window of 1.5 s is still too short; the speed shown waits for the full two seconds.
		{ 19.5, 1500, 0.0 },
		{ 20.0, 4000, 2000.0 },
	};

	// The rule on its own, each sample fed with the one before.
	FKolvexSpeedSample Sample;
	for (const auto& Step : Steps)
	{
		SCOPED_TRACE(Step.Now);
		Sample = SampleDownloadSpeed(Sample, Step.Now, Step.Bytes);
		EXPECT_DOUBLE_EQ(Sample.BytesPerSecond, Step.Expected);
	}

	// The same figures through the panel: the job's received bytes as the snapshot gives them at each refresh.
	Test.SetUpController();
	const TSharedRef<SKolvexDownloadsPanel> Panel = Test.MakePanel(9.5);
	FGuid Id;
	for (const auto& Step : Steps)
	{
		SCOPED_TRACE(Step.Now);
		// The same job, its record rewritten with the bytes of this step and read again.
		if (Id.IsValid())
		{
			// The removal deletes the files on the manager's worker: done before they are written again.
			Test.Controller->Downloads->Remove(Id);
			Test.Controller->Downloads->FlushSaves();
		}
		Id = Test.WriteJob({ TEXT("pack"), TEXT(""), TEXT(""), TEXT("paused"), 10000, Step.Bytes }, Id);
		Test.LoadJobs();
		Test.Tick(Panel, Step.Now);
		ASSERT_EQ(Panel->GetRows().Num(), 1);
		EXPECT_EQ(Panel->GetRows()[0]->Job.Received, Step.Bytes);
		EXPECT_DOUBLE_EQ(Panel->GetRows()[0]->BytesPerSecond, Step.Expected);
	}
}

TEST(KolvexDownloadsPanel, RowShowsStatusFractionAndButtonsByStateAndPhase)
{
	FDownloadsPanelHarness Test;
	const FString Network = KolvexText::ErrorText(TEXT("network")).ToString();
	const FString DiskSpace = KolvexText::ErrorText(TEXT("disk_space")).ToString();
	const FString Unknown = KolvexText::ErrorText(TEXT("no_such_code")).ToString();
	ASSERT_NE(Network, DiskSpace);
	ASSERT_FALSE(KolvexText::IsKnownError(TEXT("no_such_code")));

	const TOptional<float> Marquee = TOptional<float>();
	const struct
	{
		const char* Name;
		EKolvexDownloadState State;
		const TCHAR* Error;
		int64 Size;
		int64 Received;
		double BytesPerSecond;
		FKolvexItemState Item;
		FString Status;
		TOptional<float> Fraction;
		const char* Buttons;
	} Cases[] = {
		{ "queued", EKolvexDownloadState::Queued, TEXT(""), 1000, 250, 0.0, MakeItem(EKolvexInstallPhase::None), TEXT("Waiting"), 0.25f, "Pause,Cancel" },
		{ "downloading, no size yet", EKolvexDownloadState::Downloading, TEXT(""), 0, 0, 0.0, MakeItem(EKolvexInstallPhase::None), TEXT("0 KB/s"), 0.0f, "Pause,Cancel" },
		{ "downloading below 1 MiB/s", EKolvexDownloadState::Downloading, TEXT(""), 4000, 1000, 1048575.0, MakeItem(EKolvexInstallPhase::None), TEXT("1024 KB/s"), 0.25f, "Pause,Cancel" },
		{ "downloading at 1 MiB/s", EKolvexDownloadState::Downloading, TEXT(""), 4000, 1000, 1048576.0, MakeItem(EKolvexInstallPhase::None), TEXT("1.0 MB/s"), 0.25f, "Pause,Cancel" },
		{ "downloading fast", EKolvexDownloadState::Downloading, TEXT(""), 4000, 1000, 2.5 * 1048576.0, MakeItem(EKolvexInstallPhase::None), TEXT("2.5 MB/s"), 0.25f, "Pause,Cancel" },
		{ "paused by the user", EKolvexDownloadState::Paused, TEXT(""), 1000, 500, 0.0, MakeItem(EKolvexInstallPhase::None), TEXT("Paused"), 0.5f, "Continue,Cancel" },
		{ "paused by network failures", EKolvexDownloadState::Paused, TEXT("network"), 1000, 500, 0.0, MakeItem(EKolvexInstallPhase::None), Network, 0.5f, "Continue,Cancel" },
		{ "failed", EKolvexDownloadState::Failed, TEXT("disk_space"), 1000, 0, 0.0, MakeItem(EKolvexInstallPhase::None), DiskSpace, 0.0f, "Continue,Cancel" },
		{ "failed with an unknown code", EKolvexDownloadState::Failed, TEXT("no_such_code"), 1000, 0, 0.0, MakeItem(EKolvexInstallPhase::None), Unknown, 0.0f, "Continue,Cancel" },
		{ "downloaded", EKolvexDownloadState::Completed, TEXT(""), 1000, 1000, 0.0, MakeItem(EKolvexInstallPhase::None), TEXT("Downloaded"), 1.0f, "" },
		{ "extracting", EKolvexDownloadState::Completed, TEXT(""), 1000, 1000, 0.0, MakeItem(EKolvexInstallPhase::Extracting), TEXT("Extracting..."), Marquee, "" },
		{ "checking", EKolvexDownloadState::Completed, TEXT(""), 1000, 1000, 0.0, MakeItem(EKolvexInstallPhase::Checking), TEXT("Checking..."), Marquee, "" },
		{ "ready", EKolvexDownloadState::Completed, TEXT(""), 1000, 1000, 0.0, MakeItem(EKolvexInstallPhase::ReadyToInstall), TEXT("Ready to install"), 1.0f, "" },
		{ "waiting to install", EKolvexDownloadState::Completed, TEXT(""), 1000, 1000, 0.0, MakeItem(EKolvexInstallPhase::WaitingToInstall), TEXT("Waiting to install"), Marquee, "" },
		{ "installing, steps unknown", EKolvexDownloadState::Completed, TEXT(""), 1000, 1000, 0.0, MakeItem(EKolvexInstallPhase::Installing), TEXT("Installing..."), Marquee, "" },
		{ "installing 2 of 5", EKolvexDownloadState::Completed, TEXT(""), 1000, 1000, 0.0, MakeItem(EKolvexInstallPhase::Installing, 2, 5), TEXT("Installing (2/5)"), 0.4f, "" },
		{ "installing 1 of 1", EKolvexDownloadState::Completed, TEXT(""), 1000, 1000, 0.0, MakeItem(EKolvexInstallPhase::Installing, 1, 1), TEXT("Installing (1/1)"), 1.0f, "" },
		{ "installing past its count", EKolvexDownloadState::Completed, TEXT(""), 1000, 1000, 0.0, MakeItem(EKolvexInstallPhase::Installing, 7, 5), TEXT("Installing (7/5)"), 1.0f, "" },
		{ "importing", EKolvexDownloadState::Completed, TEXT(""), 1000, 1000, 0.0, MakeItem(EKolvexInstallPhase::Importing, 0, 3), TEXT("Importing..."), Marquee, "" },
		{ "waiting for another editor's install", EKolvexDownloadState::Completed, TEXT(""), 1000, 1000, 0.0, MakeItem(EKolvexInstallPhase::WaitingForOtherInstall),
			TEXT("Waiting for another install into this project"), Marquee, "" },
	};

	Test.SetUpController();
	const TSharedRef<SKolvexDownloadsPanel> Panel = Test.MakePanel(10.0);
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FRowPtr Row = MakeShared<FRow>();
		Row->Job.Id = FGuid::NewGuid();
		Row->Job.Slug = TEXT("pack");
		Row->Job.State = Case.State;
		Row->Job.Error = Case.Error;
		Row->Job.Size = Case.Size;
		Row->Job.Received = Case.Received;
		Row->Item = Case.Item;
		Row->BytesPerSecond = Case.BytesPerSecond;

		const FRowWidgets Widgets = GenerateRow(Panel, Row);
		EXPECT_EQ(ToStd(Widgets.Status), ToStd(Case.Status));
		EXPECT_EQ(Widgets.Fraction.IsSet(), Case.Fraction.IsSet());
		if (Widgets.Fraction.IsSet() && Case.Fraction.IsSet())
		{
			EXPECT_FLOAT_EQ(Widgets.Fraction.GetValue(), Case.Fraction.GetValue());
		}
		EXPECT_EQ(Widgets.ShownButtons, Case.Buttons);
	}
}

TEST(KolvexDownloadsPanel, RowTextsFollowTheLanguage)
{
	FDownloadsPanelHarness Test;
	const struct
	{
		const TCHAR* Language;
		EKolvexDownloadState State;
		FKolvexItemState Item;
		const char* Status;
		const char* Buttons;
		const char* Badge;
	} Cases[] = {
		{ TEXT("zh"), EKolvexDownloadState::Queued, MakeItem(EKolvexInstallPhase::None), "排队中", "暂停,取消", "受限下载" },
		{ TEXT("zh"), EKolvexDownloadState::Paused, MakeItem(EKolvexInstallPhase::None), "已暂停", "继续,取消", "受限下载" },
		{ TEXT("zh"), EKolvexDownloadState::Completed, MakeItem(EKolvexInstallPhase::None), "已下载", "", "受限下载" },
		{ TEXT("zh"), EKolvexDownloadState::Completed, MakeItem(EKolvexInstallPhase::Installing, 2, 5), "正在安装 (2/5)", "", "受限下载" },
		{ TEXT("zh"), EKolvexDownloadState::Completed, MakeItem(EKolvexInstallPhase::Checking), "检查资产…", "", "受限下载" },
		{ TEXT("zh"), EKolvexDownloadState::Completed, MakeItem(EKolvexInstallPhase::Extracting), "解压中…", "", "受限下载" },
		{ TEXT("zh"), EKolvexDownloadState::Completed, MakeItem(EKolvexInstallPhase::ReadyToInstall), "等待确认", "", "受限下载" },
		{ TEXT("zh"), EKolvexDownloadState::Completed, MakeItem(EKolvexInstallPhase::WaitingToInstall), "排队安装中", "", "受限下载" },
		{ TEXT("zh"), EKolvexDownloadState::Completed, MakeItem(EKolvexInstallPhase::Installing), "正在安装…", "", "受限下载" },
		{ TEXT("zh"), EKolvexDownloadState::Completed, MakeItem(EKolvexInstallPhase::WaitingForOtherInstall), "等待本工程的另一项安装结束", "", "受限下载" },
		{ TEXT("en"), EKolvexDownloadState::Queued, MakeItem(EKolvexInstallPhase::None), "Waiting", "Pause,Cancel", "Limited speed" },
	};

	Test.SetUpController();
	const TSharedRef<SKolvexDownloadsPanel> Panel = Test.MakePanel(10.0);
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(ToStd(Case.Language) + " " + Case.Status);
		Test.SetLanguage(Case.Language);
		const FRowPtr Row = MakeShared<FRow>();
		Row->Job.Slug = TEXT("pack");
		Row->Job.State = Case.State;
		Row->Item = Case.Item;
		Row->bLimited = true;
		const FRowWidgets Widgets = GenerateRow(Panel, Row);
		EXPECT_EQ(ToStd(Widgets.Status), Case.Status);
		EXPECT_EQ(Widgets.ShownButtons, Case.Buttons);
		EXPECT_EQ(ToStd(Widgets.Badge), Case.Badge);
	}

	// The tooltip and the phase labels of the check helpers.
	Test.SetLanguage(TEXT("zh"));
	const FRowPtr Row = MakeShared<FRow>();
	Row->bLimited = true;
	EXPECT_EQ(ToStd(GenerateRow(Panel, Row).BadgeToolTip), "免费下载会限速，配置你自己的云加速密钥即可高速下载。");
	Test.SetLanguage(TEXT("en"));
	EXPECT_EQ(ToStd(GenerateRow(Panel, Row).BadgeToolTip), "Free downloads run at a limited speed. Add your own cloud accelerator key for full speed.");
	EXPECT_EQ(ToStd(GetInstallPhaseLabel(MakeItem(EKolvexInstallPhase::Importing), true).ToString()), "正在导入…");
	EXPECT_EQ(ToStd(GetInstallPhaseLabel(MakeItem(EKolvexInstallPhase::None), false).ToString()), "");
}

TEST(KolvexDownloadsPanel, BadgeFollowsTheTierAndTheMembership)
{
	const struct
	{
		bool bMember;
		const TCHAR* Tier;
		bool bLimited;
	} Cases[] = {
		{ false, TEXT("free"), true },
		{ false, TEXT(""), true },
		{ false, TEXT("premium"), false },
		{ true, TEXT("PREMIUM"), false },
		{ true, TEXT(""), false },
		{ true, TEXT("free"), true },
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(ToStd(FString(Case.Tier)) + (Case.bMember ? " member" : " not a member"));
		FDownloadsPanelHarness Test;
		Test.SetUpController();
		Test.Controller->SetAccount(TEXT("acct-1"), Case.bMember);
		Test.WriteJob({ TEXT("pack"), TEXT("acct-1"), TEXT(""), TEXT("paused"), 1000, 0, Case.Tier });
		Test.LoadJobs();
		const TSharedRef<SKolvexDownloadsPanel> Panel = Test.MakePanel(10.0);
		Test.Tick(Panel, 10.5);
		ASSERT_EQ(Panel->GetRows().Num(), 1);
		EXPECT_EQ(Panel->GetRows()[0]->bLimited, Case.bLimited);
		EXPECT_EQ(RowTexts(Panel, 0).bBadgeShown, Case.bLimited);
	}
}

TEST(KolvexDownloadsPanel, RowsTakeTheInstallPhaseFromTheController)
{
	FDownloadsPanelHarness Test;
	Test.SetUpController();
	const FGuid Installing = Test.WriteJob({ TEXT("installing"), TEXT(""), TEXT(""), TEXT("completed"), 1000, 1000 });
	Test.WriteJob({ TEXT("plain"), TEXT(""), TEXT(""), TEXT("completed"), 1000, 1000 });
	Test.LoadJobs();
	Test.Controller->SetItemState(Installing, MakeItem(EKolvexInstallPhase::Installing, 2, 5));

	const TSharedRef<SKolvexDownloadsPanel> Panel = Test.MakePanel(10.0);
	Test.Tick(Panel, 10.5);
	ASSERT_EQ(RowSlugs(*Panel), "installing,plain");
	EXPECT_EQ(ToStd(RowTexts(Panel, 0).Status), "Installing (2/5)");
	EXPECT_FLOAT_EQ(RowTexts(Panel, 0).Fraction.Get(-1.0f), 0.4f);
	EXPECT_EQ(ToStd(RowTexts(Panel, 1).Status), "Downloaded");

	Test.Controller->SetItemState(Installing, MakeItem(EKolvexInstallPhase::Extracting));
	Test.Tick(Panel, 11.0);
	EXPECT_EQ(ToStd(RowTexts(Panel, 0).Status), "Extracting...");
	EXPECT_FALSE(RowTexts(Panel, 0).Fraction.IsSet()) << "an extraction shows the marquee";
}

TEST(KolvexDownloadsPanel, TimerStopsWithTheControllerAndTheLastRowsStay)
{
	FDownloadsPanelHarness Test;
	Test.SetUpController();
	Test.WriteJob({ TEXT("pack"), TEXT(""), TEXT(""), TEXT("paused"), 1000, 500 });
	Test.LoadJobs();
	const TSharedRef<SKolvexDownloadsPanel> Panel = Test.MakePanel(10.0);
	Test.Tick(Panel, 10.5);
	ASSERT_EQ(Panel->GetRows().Num(), 1);
	ASSERT_EQ(Panel->GetActiveTimers().Num(), 1);
	const TSharedRef<FActiveTimerHandle> Timer = Panel->GetActiveTimers()[0];
	EXPECT_FLOAT_EQ(Timer->GetTickPeriod(), 0.5f);

	Test.Controller.Reset();
	Test.Harness.Controller.Reset();
	Test.Tick(Panel, 11.0);
	EXPECT_FALSE(Timer->IsActive());
	EXPECT_EQ(Panel->GetActiveTimers().Num(), 0);
	EXPECT_EQ(RowSlugs(*Panel), "pack");
	EXPECT_EQ(ToStd(RowTexts(Panel, 0).Status), "Paused");

	// A click on a row whose controller is gone is still answered, and changes nothing.
	FReply Reply = FReply::Unhandled();
	const TSharedPtr<SWidget> Continue = StandinSlateCore::FindWidgetByText(RowWidget(Panel, 0), TEXT("Continue"), TEXT("SButton"));
	ASSERT_TRUE(Continue.IsValid());
	ASSERT_TRUE(StandinSlate::Click(Continue.ToSharedRef(), &Reply));
	EXPECT_TRUE(Reply.IsEventHandled());
	Test.Tick(Panel, 12.0);
	EXPECT_EQ(RowSlugs(*Panel), "pack");
}

TEST(KolvexDownloadsPanel, PanelWithoutAControllerShowsNothingAndStops)
{
	FDownloadsPanelHarness Test;
	const TSharedRef<SKolvexDownloadsPanel> Panel = Test.MakePanelWithoutController(10.0);
	Test.Tick(Panel, 10.5);
	EXPECT_EQ(Panel->GetRows().Num(), 0);
	EXPECT_EQ(Panel->GetActiveTimers().Num(), 0);
}
