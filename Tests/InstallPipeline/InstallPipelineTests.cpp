// The controller's way from a finished download to the installed package, with a real controller against the
// in-process fake service: extraction and check, the confirmation, the install queue, imports, clean-up, the page
// events and notices, the throttled progress and shut-down during an install.

#include "InstallPipelineTestSupport.h"

#include "HAL/PlatformProcess.h"
#include "Download/KolvexDownloadManager.h"
#include "Install/KolvexInstallRecords.h"
#include "KolvexSettings.h"
#include "Common/KolvexText.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Standin/StandinAssetTools.h"
#include "Standin/StandinEditorSaving.h"
#include "Standin/StandinFileFaults.h"
#include "Standin/StandinFrame.h"
#include "Standin/StandinLog.h"
#include "Standin/StandinSlate.h"
#include "Standin/StandinSlateCore.h"
#include "Standin/StandinSlowTask.h"
#include "SourceMediaTestSupport.h"
#include "Standin/StandinTime.h"
#include "Widgets/SWindow.h"

#include <atomic>
#include <mutex>
#include <regex>
#include <vector>

namespace
{
	const FPipelineFiles PipelineAlphaPack = {
		{"Pack/Content/Alpha/Rock.txt", "rock"},
		{"Pack/Content/Alpha/Tree.txt", "tree"},
	};

	/** The phases (as numbers, for readable failures) a job went through, in order, as the host was told. */
	std::vector<int> PipelinePhasesOf(const FPipelineRig& Rig, const FGuid& Id)
	{
		std::vector<int> Phases;
		for (const TPair<FGuid, FKolvexItemState>& Change : Rig.States)
		{
			const int Phase = static_cast<int>(Change.Value.Phase);
			if (Change.Key == Id && (Phases.empty() || Phases.back() != Phase))
			{
				Phases.push_back(Phase);
			}
		}
		return Phases;
	}

	/** The Done of every progress post of a job that counted its steps. */
	std::vector<int> PipelineProgressOf(const FPipelineRig& Rig, const FGuid& Id)
	{
		std::vector<int> Posts;
		for (const TPair<FGuid, FKolvexItemState>& Change : Rig.States)
		{
			if (Change.Key == Id && Change.Value.Phase == EKolvexInstallPhase::Installing && Change.Value.Total > 0)
			{
				Posts.push_back(Change.Value.Done);
			}
		}
		return Posts;
	}

	/** The plan item whose destination is Dest. */
	FString PipelineSourceOf(const FKolvexPackageReport& Report, const FString& Dest)
	{
		for (const FKolvexPlanItem& Item : Report.Plan.Items)
		{
			if (Item.Dest == Dest)
			{
				return Item.Source;
			}
		}
		ADD_FAILURE() << "no plan item for " << ToStd(Dest);
		return FString();
	}

	/** The Display lines of LogKolvex written while it lives, from any thread. */
	struct FPipelineDisplayLines
	{
		FPipelineDisplayLines()
		{
			Handle = StandinLog::AddListener([this](const TCHAR* Category, ELogVerbosity::Type Verbosity, const FString& Message)
			{
				if (FString(Category) == TEXT("LogKolvex") && Verbosity == ELogVerbosity::Display)
				{
					const std::lock_guard<std::mutex> Lock(Mutex);
					Lines.push_back(ToStd(Message));
				}
			});
		}

		~FPipelineDisplayLines()
		{
			StandinLog::RemoveListener(Handle);
		}

		/** How many lines match Pattern as a whole. */
		int Count(const std::string& Pattern)
		{
			const std::regex Expression(Pattern);
			const std::lock_guard<std::mutex> Lock(Mutex);
			int Found = 0;
			for (const std::string& Line : Lines)
			{
				Found += std::regex_match(Line, Expression) ? 1 : 0;
			}
			return Found;
		}

		int32 Handle = 0;
		std::mutex Mutex;
		std::vector<std::string> Lines;
	};

	/** Holds the install worker at the start of a folder's copy until released. */
	struct FPipelineGate
	{
		std::atomic<bool> bReached{false};
		std::atomic<bool> bReleased{false};

		void HoldAt(const FString& Folder, const FKolvexStopFlag& StopFlag)
		{
			StandinFileFaults::SetOnWalkStart(Folder, [this, StopFlag]()
			{
				bReached = true;
				while (!bReleased && !StopFlag.IsRaised())
				{
					FPlatformProcess::Sleep(0.001f);
				}
				if (!bReleased)
				{
					// Let go by a shut-down: linger, so a shut-down that did not wait for the worker would be over first.
					FPlatformProcess::Sleep(0.05f);
				}
			});
		}
	};
}

// One resource from its download to the install record, with the archive deleted or kept as configured.
TEST(KolvexInstallPipeline, DownloadedResourceIsInstalledAndCleanedUp)
{
	for (const bool bKeep : {false, true})
	{
		SCOPED_TRACE(bKeep ? "keep archives" : "delete archives");
		FPipelineDisplayLines Log;
		FPipelineRig Rig;
		Rig.Start(bKeep);
		bool bWaitingAfterAnswer = false;
		int32 FinishedAfterAnswer = -1;
		Rig.Confirm = [&Rig, &bWaitingAfterAnswer, &FinishedAfterAnswer](const FKolvexPackageReport& Report, const FKolvexDownloadJob&, FPipelineRig::FDone Done)
		{
			Done(KolvexInstallDialog::MakeDefaultChoices(Report));
			// Answering only queues the install and starts it off the game thread.
			bWaitingAfterAnswer = Rig.Controller().bInstallRunning;
			FinishedAfterAnswer = Rig.Finished.Num();
		};
		const FGuid Id = Rig.Request(TEXT("forest-pack"), Rig.Zip(PipelineAlphaPack));
		ASSERT_TRUE(Rig.WaitFinished(1));

		const FKolvexInstallResult& Result = Rig.Finished[0];
		EXPECT_TRUE(Result.bOk) << ToStd(Result.Execute.Error);
		EXPECT_EQ(ToStd(Result.Code), "");
		EXPECT_EQ(Result.Execute.Files.Num(), 2);
		EXPECT_TRUE(bWaitingAfterAnswer);
		EXPECT_EQ(FinishedAfterAnswer, 0);
		ASSERT_EQ(Rig.PhaseAtConfirm.Num(), 1);
		EXPECT_EQ(Rig.PhaseAtConfirm[0], EKolvexInstallPhase::ReadyToInstall);
		const std::vector<int> Expected = {int(EKolvexInstallPhase::Extracting), int(EKolvexInstallPhase::Checking),
			int(EKolvexInstallPhase::ReadyToInstall), int(EKolvexInstallPhase::WaitingToInstall),
			int(EKolvexInstallPhase::Installing), int(EKolvexInstallPhase::None)};
		EXPECT_EQ(PipelinePhasesOf(Rig, Id), Expected);
		EXPECT_EQ(Rig.States[0].Value.Name, TEXT("Pack"));

		EXPECT_EQ(Rig.Harness.Temp.Read("Project/Content/Alpha/Rock.txt"), "rock");
		const TArray<FKolvexInstallRecord> Records = KolvexInstall::LoadInstallRecords(Rig.Harness.ProjectDir);
		ASSERT_EQ(Records.Num(), 1);
		EXPECT_EQ(Records[0].ResourceId, TEXT("forest-pack"));
		EXPECT_EQ(Records[0].Version, TEXT("2026-10-01T00:00:00Z"));
		EXPECT_EQ(Rig.Events(TEXT("installed")), TArray<FString>{TEXT("{\"slug\":\"forest-pack\"}")});
		EXPECT_TRUE(Rig.Events(TEXT("installFailed")).IsEmpty());
		EXPECT_TRUE(Rig.Notices.IsEmpty());
		EXPECT_TRUE(FPipelineRig::FilesBelow(Rig.Harness.Temp.Path("Staging")).IsEmpty());
		EXPECT_TRUE(Rig.Controller().ItemStates.Num() == 0);
		EXPECT_FALSE(Rig.Controller().bInstallRunning);

		ASSERT_EQ(Rig.ConfirmedJobs.Num(), 1);
		const FString Archive = Rig.ConfirmedJobs[0].File;
		ASSERT_FALSE(Archive.IsEmpty());
		EXPECT_EQ(FPaths::FileExists(Archive), bKeep);
		EXPECT_EQ(Rig.Controller().Downloads->FindJob(Id) != nullptr, bKeep);

		// One timing line for each step, naming the resource.
		const std::string Items = std::to_string(Rig.ConfirmedReports[0].Plan.Items.Num());
		EXPECT_EQ(Log.Count("Prepared forest-pack off-thread: extract=\\d+ms prepare=\\d+ms items=" + Items + " problems=0"), 1);
		EXPECT_EQ(Log.Count("Installed forest-pack off-thread: ok=1 files=2 copy=\\d+ms cleanup=\\d+ms"), 1);
		EXPECT_EQ(Log.Count("FinishInstall forest-pack on GameThread: dispatchDelay=\\d+ms"), 1);
	}
}

// Without a confirmation hook the controller opens the install window: Install goes on to the install, closing the
// window cancels it and keeps the download for another try.
TEST(KolvexInstallPipeline, InstallWindowAnswersWhenNoHookIsSet)
{
	const FString SavedLanguage = GetDefault<UKolvexSettings>()->Language;
	GetMutableDefault<UKolvexSettings>()->Language = TEXT("en");
	const FString WindowTitle = TEXT("Install with Kolvex");
	for (const bool bInstall : {true, false})
	{
		SCOPED_TRACE(bInstall ? "Install clicked" : "window closed");
		FPipelineRig Rig;
		Rig.Start(false, false);
		const FGuid Id = Rig.Request(TEXT("window-pack"), Rig.Zip(PipelineAlphaPack));
		ASSERT_TRUE(KolvexTestUtil::WaitUntil([&WindowTitle]() { return StandinSlateCore::FindWindowByTitle(WindowTitle).IsValid(); }));
		EXPECT_EQ(Rig.Controller().GetItemState(Id).Phase, EKolvexInstallPhase::ReadyToInstall);
		const FKolvexDownloadJob* Job = Rig.Controller().Downloads->FindJob(Id);
		ASSERT_NE(Job, nullptr);
		const FString Archive = Job->File;
		const TSharedRef<SWindow> Window = StandinSlateCore::FindWindowByTitle(WindowTitle).ToSharedRef();

		if (bInstall)
		{
			const TSharedPtr<SWidget> Button = StandinSlateCore::FindWidgetByText(Window, TEXT("Install"), TEXT("SButton"));
			ASSERT_TRUE(Button.IsValid()) << ToStd(StandinSlateCore::DumpTree(Window));
			ASSERT_TRUE(StandinSlate::Click(Button.ToSharedRef()));
		}
		else
		{
			StandinSlateCore::CloseWindow(Window);
		}
		ASSERT_TRUE(Rig.WaitFinished(1));
		StandinSlate::PumpSlate();
		EXPECT_FALSE(StandinSlateCore::FindWindowByTitle(WindowTitle).IsValid());
		ASSERT_EQ(Rig.Finished.Num(), 1);
		EXPECT_EQ(Rig.Finished[0].bOk, bInstall);
		EXPECT_EQ(Rig.Finished[0].bCancelled, !bInstall);
		EXPECT_TRUE(Rig.Events(TEXT("installFailed")).IsEmpty());
		EXPECT_TRUE(Rig.Notices.IsEmpty());
		EXPECT_TRUE(KolvexTestUtil::WaitUntil([&Rig]() { return FPipelineRig::FilesBelow(Rig.Harness.Temp.Path("Staging")).IsEmpty(); }));
		EXPECT_TRUE(Rig.Controller().ItemStates.Num() == 0);
		if (bInstall)
		{
			EXPECT_EQ(Rig.Events(TEXT("installed")), TArray<FString>{TEXT("{\"slug\":\"window-pack\"}")});
			EXPECT_EQ(Rig.Harness.Temp.Read("Project/Content/Alpha/Tree.txt"), "tree");
			EXPECT_EQ(KolvexInstall::LoadInstallRecords(Rig.Harness.ProjectDir).Num(), 1);
			EXPECT_FALSE(FPaths::FileExists(Archive));
		}
		else
		{
			EXPECT_TRUE(Rig.Events(TEXT("installed")).IsEmpty());
			EXPECT_FALSE(Rig.Harness.Temp.Exists("Project/Content"));
			EXPECT_TRUE(FPaths::FileExists(Archive));
			EXPECT_NE(Rig.Controller().Downloads->FindJob(Id), nullptr);
		}
	}
	GetMutableDefault<UKolvexSettings>()->Language = SavedLanguage;
}

TEST(KolvexInstallPipeline, EncryptedArchiveFailsWithoutStateOrStage)
{
	FPipelineRig Rig;
	Rig.Start();
	TArray<uint8> Encrypted;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Encrypted, TEXT(KOLVEX_ARCHIVE_FIXTURE_DIR "/7z-encrypted.7z")));
	const FGuid Id = Rig.Request(TEXT("locked-pack"), Encrypted);
	ASSERT_TRUE(KolvexTestUtil::WaitUntil([&Rig]() { return Rig.Events(TEXT("installFailed")).Num() > 0; }));

	EXPECT_EQ(Rig.Events(TEXT("installFailed")), TArray<FString>{TEXT("{\"slug\":\"locked-pack\",\"code\":\"archive_encrypted\"}")});
	EXPECT_EQ(Rig.Notices, TArray<FString>{KolvexText::ErrorText(TEXT("archive_encrypted")).ToString()});
	EXPECT_TRUE(Rig.ConfirmedJobs.IsEmpty());
	EXPECT_TRUE(Rig.Controller().ItemStates.Num() == 0);
	EXPECT_EQ(PipelinePhasesOf(Rig, Id).back(), int(EKolvexInstallPhase::None));
	EXPECT_TRUE(KolvexTestUtil::WaitUntil([&Rig, &Id]() { return !FPaths::DirectoryExists(Rig.StageOf(Id)); }));
	// The download itself stays for another try.
	EXPECT_NE(Rig.Controller().Downloads->FindJob(Id), nullptr);
}

// Every way an extraction fails reaches the page as its own code; the reader's status decides only for an archive
// that could not be read.
TEST(KolvexInstallPipeline, ExtractionFailuresMapToTheirCodes)
{
	struct FCase
	{
		EKolvexExtractError Error;
		EKolvexArchiveStatus Status;
		const char* Code;
	};
	const FCase Cases[] = {
		{EKolvexExtractError::UnsafePath, EKolvexArchiveStatus::Encrypted, "archive_unsafe"},
		{EKolvexExtractError::Link, EKolvexArchiveStatus::Ok, "archive_unsafe"},
		{EKolvexExtractError::TooLarge, EKolvexArchiveStatus::Unrecognized, "archive_too_large"},
		{EKolvexExtractError::WriteFailed, EKolvexArchiveStatus::Ok, "write_failed"},
		{EKolvexExtractError::Archive, EKolvexArchiveStatus::Unrecognized, "archive_unrecognized"},
		{EKolvexExtractError::Archive, EKolvexArchiveStatus::Encrypted, "archive_encrypted"},
		{EKolvexExtractError::Archive, EKolvexArchiveStatus::MissingVolume, "archive_corrupt"},
		{EKolvexExtractError::Archive, EKolvexArchiveStatus::Failed, "archive_corrupt"},
	};
	for (const FCase& Case : Cases)
	{
		FKolvexExtractResult Extract;
		Extract.Error = Case.Error;
		Extract.ArchiveStatus = Case.Status;
		EXPECT_EQ(ToStd(GetExtractErrorCode(Extract)), Case.Code) << int(Case.Error) << "/" << int(Case.Status);
	}
}

// A report with problems is refused before the confirmation: the user reads the problems, the page only the code.
TEST(KolvexInstallPipeline, PlanProblemsAreNoticedLineByLine)
{
	FPipelineRig Rig;
	Rig.Start();
	const FGuid Id = Rig.Request(TEXT("twin-tools"), Rig.Zip({
		{"Pack/A/Tree/Tree.uplugin", "{ \"FileVersion\": 3 }"},
		{"Pack/B/Tree/Tree.uplugin", "{ \"FileVersion\": 3 }"},
	}));
	ASSERT_TRUE(KolvexTestUtil::WaitUntil([&Rig]() { return Rig.Notices.Num() > 0; }));

	EXPECT_EQ(Rig.Events(TEXT("installFailed")), TArray<FString>{TEXT("{\"slug\":\"twin-tools\",\"code\":\"install_problems\"}")});
	TArray<FString> Lines;
	Rig.Notices[0].ParseIntoArray(Lines, TEXT("\n"), false);
	ASSERT_EQ(Lines.Num(), 3) << ToStd(Rig.Notices[0]);
	EXPECT_EQ(Lines[0], KolvexText::ErrorText(TEXT("install_problems")).ToString());
	EXPECT_TRUE(Lines[1].Contains(TEXT("a second plugin named Tree"))) << ToStd(Lines[1]);
	EXPECT_TRUE(Lines[2].Contains(TEXT("two files in the package go to the same place"))) << ToStd(Lines[2]);
	EXPECT_TRUE(Rig.ConfirmedJobs.IsEmpty());
	EXPECT_TRUE(Rig.Controller().ItemStates.Num() == 0);
	EXPECT_TRUE(KolvexTestUtil::WaitUntil([&Rig, &Id]() { return !FPaths::DirectoryExists(Rig.StageOf(Id)); }));
}

// A host that answers the confirmation twice, at once or after the install, gets one install and no failure.
TEST(KolvexInstallPipeline, OnlyTheFirstAnswerToAConfirmationCounts)
{
	for (const bool bAgainAfterInstall : {false, true})
	{
		SCOPED_TRACE(bAgainAfterInstall ? "again after the install" : "twice at once");
		std::atomic<int> Warnings{0};
		const int32 Listener = StandinLog::AddListener([&Warnings](const TCHAR* Category, ELogVerbosity::Type Verbosity, const FString& Message)
		{
			if (FString(Category) == TEXT("LogKolvex") && Verbosity == ELogVerbosity::Warning
				&& Message.Contains(TEXT("answered again")))
			{
				++Warnings;
			}
		});
		FPipelineRig Rig;
		Rig.Start();
		FPipelineRig::FDone Kept;
		FKolvexInstallChoices KeptChoices;
		Rig.Confirm = [&Kept, &KeptChoices, bAgainAfterInstall](const FKolvexPackageReport& Report, const FKolvexDownloadJob&, FPipelineRig::FDone Done)
		{
			KeptChoices = KolvexInstallDialog::MakeDefaultChoices(Report);
			Done(KeptChoices);
			if (bAgainAfterInstall)
			{
				Kept = MoveTemp(Done);
			}
			else
			{
				Done(KeptChoices);
			}
		};
		Rig.Request(TEXT("forest-pack"), Rig.Zip(PipelineAlphaPack));
		ASSERT_TRUE(Rig.WaitFinished(1));
		if (bAgainAfterInstall)
		{
			ASSERT_TRUE(Kept);
			Kept(KeptChoices);
		}
		// Time for a second install to run and fail, had it been queued.
		EXPECT_FALSE(StandinFrame::RunUntil([&Rig]() { return Rig.Finished.Num() > 1 || Rig.Notices.Num() > 0; }, 1.0));

		StandinLog::RemoveListener(Listener);
		EXPECT_EQ(Rig.Finished.Num(), 1);
		EXPECT_TRUE(Rig.Finished[0].bOk) << ToStd(Rig.Finished[0].Execute.Error);
		EXPECT_EQ(Rig.Events(TEXT("installed")), TArray<FString>{TEXT("{\"slug\":\"forest-pack\"}")});
		EXPECT_TRUE(Rig.Events(TEXT("installFailed")).IsEmpty());
		EXPECT_TRUE(Rig.Notices.IsEmpty());
		EXPECT_TRUE(Rig.Controller().ItemStates.Num() == 0);
		EXPECT_FALSE(Rig.Controller().bInstallRunning);
		EXPECT_EQ(Warnings.load(), 1);
	}
}

// The second confirmed install waits for the first; the status row shows the one being installed.
TEST(KolvexInstallPipeline, ConfirmedInstallsQueueOneAtATime)
{
	FPipelineRig Rig;
	Rig.Start();
	FPipelineGate Gate;
	Rig.Confirm = [&Rig, &Gate](const FKolvexPackageReport& Report, const FKolvexDownloadJob&, FPipelineRig::FDone Done)
	{
		if (Rig.ConfirmedJobs.Num() == 1)
		{
			Gate.HoldAt(PipelineSourceOf(Report, TEXT("Content/Alpha")), Rig.Controller().StopFlag);
		}
		Done(KolvexInstallDialog::MakeDefaultChoices(Report));
	};
	const FGuid First = Rig.Request(TEXT("alpha-pack"), Rig.Zip(PipelineAlphaPack));
	ASSERT_TRUE(KolvexTestUtil::WaitUntil([&Gate]() { return Gate.bReached.load(); }));
	const FGuid Second = Rig.Request(TEXT("beta-pack"), Rig.Zip({{"Pack/Content/Beta/Moss.txt", "moss"}}));
	ASSERT_TRUE(KolvexTestUtil::WaitUntil([&Rig, &Second]()
	{
		return Rig.Controller().GetItemState(Second).Phase == EKolvexInstallPhase::WaitingToInstall;
	}));

	EXPECT_EQ(Rig.Controller().GetItemState(First).Phase, EKolvexInstallPhase::Installing);
	EXPECT_EQ(Rig.Controller().GetCurrentItemState().Phase, EKolvexInstallPhase::Installing);
	EXPECT_EQ(Rig.Controller().PendingInstalls.Num(), 1);
	EXPECT_TRUE(Rig.Finished.IsEmpty());

	Gate.bReleased = true;
	ASSERT_TRUE(Rig.WaitFinished(2));
	StandinFileFaults::Reset();
	EXPECT_TRUE(Rig.Finished[0].bOk);
	EXPECT_TRUE(Rig.Finished[1].bOk);
	EXPECT_EQ(Rig.Events(TEXT("installed")), (TArray<FString>{TEXT("{\"slug\":\"alpha-pack\"}"), TEXT("{\"slug\":\"beta-pack\"}")}));
	EXPECT_EQ(Rig.Harness.Temp.Read("Project/Content/Beta/Moss.txt"), "moss");
	// The second only started once the first had finished.
	const int32 FirstDone = Rig.States.IndexOfByPredicate([&First](const TPair<FGuid, FKolvexItemState>& Change)
	{
		return Change.Key == First && Change.Value.Phase == EKolvexInstallPhase::None;
	});
	const int32 SecondStarted = Rig.States.IndexOfByPredicate([&Second](const TPair<FGuid, FKolvexItemState>& Change)
	{
		return Change.Key == Second && Change.Value.Phase == EKolvexInstallPhase::Installing;
	});
	ASSERT_NE(FirstDone, INDEX_NONE);
	EXPECT_GT(SecondStarted, FirstDone);
}

// Loose source media are imported on the game thread; an import that yields nothing, or whose assets could not be
// saved, is a failure that keeps the archive.
TEST(KolvexInstallPipeline, SourceMediaAreImportedAndFailuresKeepTheArchive)
{
	struct FCase
	{
		const char* Name;
		bool bRefuseAll;
		bool bSaveFails;
		bool bOk;
		const TCHAR* Slug;
	};
	const FCase Cases[] = {
		{"imported and saved", false, false, true, TEXT("stone-scans")},
		{"nothing imports", true, false, false, TEXT("moss-scans")},
		{"the save fails", false, true, false, TEXT("cliff-scans")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FPipelineRig Rig;
		FPaths::SetProjectFilePath(Rig.Harness.ProjectDir / TEXT("Project.uproject"));
		KolvexSourceMediaTest::PrepareImport(Case.bRefuseAll, Case.bSaveFails);
		Rig.Start();
		const FGuid Id = Rig.Request(Case.Slug, Rig.Zip({{"Media/cliff.png", KolvexSourceMediaTest::PngBytes}, {"Media/moss.png", KolvexSourceMediaTest::PngBytes}}));
		ASSERT_TRUE(Rig.WaitFinished(1));

		const FKolvexInstallResult& Result = Rig.Finished[0];
		EXPECT_EQ(Result.bOk, Case.bOk);
		EXPECT_EQ(ToStd(Result.Code), Case.bOk ? "" : "import_failed");
		EXPECT_EQ(Result.DestinationPath, FString(TEXT("/Game/")) + Case.Slug);
		const TPair<FGuid, FKolvexItemState>* Importing = Rig.States.FindByPredicate([](const TPair<FGuid, FKolvexItemState>& Change)
		{
			return Change.Value.Phase == EKolvexInstallPhase::Importing;
		});
		ASSERT_NE(Importing, nullptr);
		EXPECT_EQ(Importing->Value.Done, 0);
		EXPECT_EQ(Importing->Value.Total, 2);
		EXPECT_TRUE(FPipelineRig::FilesBelow(Rig.Harness.Temp.Path("Staging")).IsEmpty());
		const FString Archive = Rig.ConfirmedJobs[0].File;
		EXPECT_EQ(FPaths::FileExists(Archive), !Case.bOk);
		if (Case.bOk)
		{
			EXPECT_EQ(Rig.Events(TEXT("installed")).Num(), 1);
		}
		else
		{
			EXPECT_EQ(Rig.Events(TEXT("installFailed")), TArray<FString>{FString::Printf(TEXT("{\"slug\":\"%s\",\"code\":\"import_failed\"}"), Case.Slug)});
			EXPECT_NE(Rig.Controller().Downloads->FindJob(Id), nullptr);
		}
		EXPECT_TRUE(KolvexInstall::LoadInstallRecords(Rig.Harness.ProjectDir).IsEmpty());
	}
	StandinAssetTools::Reset();
	StandinEditorSaving::Reset();
	StandinSlowTask::Reset();
	FPaths::SetProjectFilePath(FString());
}

// A refused ticket for an outdated plugin sends the version request before the failure reaches the page.
TEST(KolvexInstallPipeline, OutdatedPluginForcesAnUpdateCheckBeforeTheFailure)
{
	FControllerHarness Harness;
	Harness.Controller = Harness.Make();
	FKolvexController& Controller = *Harness.Controller;
	Harness.Service->Script(FKolvexScriptedService::TicketRoute, 426, TEXT("{\"error\":\"plugin_outdated\"}"));
	Harness.Service->Script(FKolvexScriptedService::VersionRoute, 200, TEXT("{\"latestVersion\":\"9.0.0\",\"minimumVersion\":\"9.0.0\"}"));
	bool bCheckingAtFailure = false;
	const TFunction<void(const FString&, const FString&)> Record = Controller.OnPageEvent;
	Controller.OnPageEvent = [&Controller, &bCheckingAtFailure, Record](const FString& Name, const FString& Json)
	{
		if (Name == TEXT("installFailed"))
		{
			bCheckingAtFailure = Controller.bCheckInFlight;
		}
		Record(Name, Json);
	};

	EXPECT_EQ(ToStd(Controller.RequestInstall(TEXT("new-pack"), TEXT("device-0001"))), "queued");
	ASSERT_TRUE(KolvexTestUtil::WaitUntil([&Harness]() { return Harness.Recorder->EventsNamed(TEXT("installFailed")).Num() > 0; }));
	EXPECT_EQ(Harness.Recorder->EventsNamed(TEXT("installFailed")), TArray<FString>{TEXT("{\"slug\":\"new-pack\",\"code\":\"plugin_outdated\"}")});
	EXPECT_TRUE(bCheckingAtFailure);
	Harness.Settle();
	EXPECT_EQ(Harness.Service->RequestsTo(FKolvexScriptedService::VersionRoute).Num(), 1);
}

// A completion for a job the download manager no longer knows starts nothing; one removed while its package is
// being prepared is dropped quietly with its staging folder.
TEST(KolvexInstallPipeline, CompletionOfARemovedJobStartsNothing)
{
	FPipelineRig Rig;
	Rig.Start();
	const FGuid Unknown = FGuid::NewGuid();
	Rig.Controller().Downloads->OnJobCompleted.Broadcast(Unknown, Rig.Harness.Temp.Path("nowhere.zip"));
	EXPECT_TRUE(Rig.States.IsEmpty());

	Rig.Controller().OnItemStateChanged = [&Rig](const FGuid& Id, const FKolvexItemState& State)
	{
		Rig.States.Emplace(Id, State);
		if (State.Phase == EKolvexInstallPhase::Extracting)
		{
			Rig.Controller().Downloads->Remove(Id);
		}
	};
	const FGuid Id = Rig.Request(TEXT("gone-pack"), Rig.Zip(PipelineAlphaPack));
	ASSERT_TRUE(KolvexTestUtil::WaitUntil([&Rig, &Id]()
	{
		return PipelinePhasesOf(Rig, Id).size() >= 2 && !FPaths::DirectoryExists(Rig.StageOf(Id));
	}));
	Rig.Harness.Settle();

	EXPECT_EQ(PipelinePhasesOf(Rig, Id).back(), int(EKolvexInstallPhase::None));
	EXPECT_TRUE(PipelinePhasesOf(Rig, Unknown).empty());
	EXPECT_TRUE(Rig.ConfirmedJobs.IsEmpty());
	EXPECT_TRUE(Rig.Finished.IsEmpty());
	EXPECT_TRUE(Rig.Events(TEXT("installFailed")).IsEmpty());
	EXPECT_TRUE(Rig.Notices.IsEmpty());
	EXPECT_FALSE(Rig.Harness.Temp.Exists("Project/Content"));
}

// The confirmation shows the job whose package was prepared, also when the host changes the download table while the
// item becomes ready (here the job is removed, so its install goes on without one).
TEST(KolvexInstallPipeline, ConfirmationShowsTheJobAHostRemovesAsItOpens)
{
	FPipelineRig Rig;
	Rig.Start();
	Rig.Controller().OnItemStateChanged = [&Rig](const FGuid& Id, const FKolvexItemState& State)
	{
		Rig.States.Emplace(Id, State);
		if (State.Phase == EKolvexInstallPhase::ReadyToInstall)
		{
			Rig.Controller().Downloads->Remove(Id);
		}
	};
	const FGuid Id = Rig.Request(TEXT("vanishing-pack"), Rig.Zip(PipelineAlphaPack));
	ASSERT_TRUE(Rig.WaitFinished(1));

	ASSERT_EQ(Rig.ConfirmedJobs.Num(), 1);
	EXPECT_EQ(Rig.ConfirmedJobs[0].Id, Id);
	EXPECT_EQ(ToStd(Rig.ConfirmedJobs[0].Slug), "vanishing-pack");
	EXPECT_EQ(Rig.Controller().Downloads->FindJob(Id), nullptr);
	EXPECT_TRUE(Rig.Finished[0].bOk) << ToStd(Rig.Finished[0].Execute.Error);
}

// Steps that come quickly are posted only first and last; a step after a tenth of a second is posted again.
TEST(KolvexInstallPipeline, ProgressPostsAreThrottled)
{
	for (const bool bPause : {false, true})
	{
		SCOPED_TRACE(bPause ? "paused before the second item" : "all quick");
		// The install journal is written through to the disk before each step; on a busy disk that alone can take
		// longer than the throttle's tenth of a second, which is not what this test is about.
		StandinFileFaults::SetSkipWriteThrough(true);
		FPipelineRig Rig;
		Rig.Start();
		Rig.Confirm = [bPause](const FKolvexPackageReport& Report, const FKolvexDownloadJob&, FPipelineRig::FDone Done)
		{
			if (bPause)
			{
				StandinFileFaults::SetOnWalkStart(PipelineSourceOf(Report, TEXT("Content/Beta")), []()
				{
					StandinTime::AddOffsetSeconds(0.2);
				});
			}
			Done(KolvexInstallDialog::MakeDefaultChoices(Report));
		};
		const FGuid Id = Rig.Request(TEXT("steps-pack"), Rig.Zip({
			{"Pack/Content/Alpha/One.txt", "1"},
			{"Pack/Content/Beta/Two.txt", "2"},
			{"Pack/Content/Beta/Three.txt", "3"},
		}));
		ASSERT_TRUE(Rig.WaitFinished(1));
		StandinFileFaults::Reset();
		ASSERT_TRUE(Rig.Finished[0].bOk);

		// Alpha's one file is step 1 and comes at once after step 0; Beta's two follow, after the pause if any.
		const std::vector<int> Expected = bPause ? std::vector<int>{0, 2, 3} : std::vector<int>{0, 3};
		EXPECT_EQ(PipelineProgressOf(Rig, Id), Expected);
	}
}

// Shutting down during an install: the worker sees the stop flag, rolls back and leaves its staging folder, and nothing
// it posts runs any more. Either the controller goes while the thread pool runs (it waits for the worker), or the
// editor exits as the engine does: the pre-exit event stops the controller's work (as the module asks it to), then the
// engine destroys the pool, which waits for the worker, and only then does the controller go.
TEST(KolvexInstallPipeline, ShuttingDownDuringAnInstallRollsItBack)
{
	for (const bool bEngineExit : {false, true})
	{
		SCOPED_TRACE(bEngineExit ? "the engine's exit" : "the controller goes");
		FPipelineDisplayLines Log;
		FPipelineRig Rig;
		KolvexTestUtil::FEngineExitPool ExitPool;
		Rig.Start();
		FPipelineGate Gate;
		Rig.Confirm = [&Rig, &Gate](const FKolvexPackageReport& Report, const FKolvexDownloadJob&, FPipelineRig::FDone Done)
		{
			Gate.HoldAt(PipelineSourceOf(Report, TEXT("Content/Alpha")), Rig.Controller().StopFlag);
			Done(KolvexInstallDialog::MakeDefaultChoices(Report));
		};
		const FGuid Id = Rig.Request(TEXT("late-pack"), Rig.Zip(PipelineAlphaPack));
		ASSERT_TRUE(KolvexTestUtil::WaitUntil([&Gate]() { return Gate.bReached.load(); }));
		const FString Archive = Rig.ConfirmedJobs[0].File;

		// The worker is held until the stop flag rises and lingers after it, so it can only have written its line by
		// the time the call returns if that call waited for it.
		if (bEngineExit)
		{
			Rig.Controller().StopForExit();
			KolvexTestUtil::RunOrEndHung("destroying the pool while an install runs", 20.0, [&ExitPool]() { ExitPool.DestroyPool(); });
			EXPECT_EQ(Log.Count("Installed late-pack off-thread: ok=0 files=\\d+ copy=\\d+ms cleanup=\\d+ms"), 1);
		}
		KolvexTestUtil::RunOrEndHung("closing the controller while an install runs", 20.0, [&Rig]() { Rig.Harness.Controller.Reset(); });
		EXPECT_EQ(Log.Count("Installed late-pack off-thread: ok=0 files=\\d+ copy=\\d+ms cleanup=\\d+ms"), 1);
		StandinFileFaults::Reset();
		EXPECT_TRUE(FPipelineRig::FilesBelow(Rig.Harness.ProjectDir / TEXT("Content")).IsEmpty());
		Rig.Harness.Settle();
		EXPECT_EQ(Log.Count("FinishInstall late-pack.*"), 0);

		EXPECT_TRUE(Rig.Finished.IsEmpty());
		EXPECT_TRUE(Rig.Events(TEXT("installed")).IsEmpty());
		EXPECT_TRUE(Rig.Events(TEXT("installFailed")).IsEmpty());
		EXPECT_TRUE(FPaths::DirectoryExists(Rig.StageOf(Id)));
		EXPECT_TRUE(FPaths::FileExists(Archive));
		EXPECT_FALSE(Rig.Harness.Temp.Exists("Project/Content/Alpha/Rock.txt"));
	}
}

// The user confirms an install while every worker of the pool is busy, and the editor exits before one is free: the
// engine's destruction of the pool abandons the install, and closing the controller does not wait for it. It never
// touched the project. At the next start the staging folder is a leftover that goes, and the download is still there,
// finished.
TEST(KolvexInstallPipeline, AnInstallNoWorkerStartedIsNotRunAtTheEnginesExit)
{
	FPipelineDisplayLines Log;
	FPipelineRig Rig;
	TUniquePtr<KolvexTestUtil::FEngineExitPool> ExitPool = MakeUnique<KolvexTestUtil::FEngineExitPool>();
	Rig.Start();
	Rig.Confirm = [](const FKolvexPackageReport& Report, const FKolvexDownloadJob&, FPipelineRig::FDone Done)
	{
		KolvexTestUtil::OccupyPool(2.0);
		Done(KolvexInstallDialog::MakeDefaultChoices(Report));
	};
	const FGuid Id = Rig.Request(TEXT("queued-pack"), Rig.Zip(PipelineAlphaPack));
	ASSERT_TRUE(KolvexTestUtil::WaitUntil([&Rig]() { return Rig.Controller().bInstallRunning; }));
	ASSERT_TRUE(FPaths::DirectoryExists(Rig.StageOf(Id)));
	const FString Archive = Rig.ConfirmedJobs[0].File;

	Rig.Controller().StopForExit();
	ExitPool->DestroyPool();
	KolvexTestUtil::RunOrEndHung("closing the controller with an install no worker started", 20.0, [&Rig]() { Rig.Harness.Controller.Reset(); });
	ExitPool.Reset();
	Rig.Harness.Settle();

	EXPECT_EQ(Log.Count("Installed queued-pack.*"), 0);
	EXPECT_TRUE(Rig.Finished.IsEmpty());
	EXPECT_TRUE(Rig.Events(TEXT("installed")).IsEmpty());
	EXPECT_TRUE(Rig.Events(TEXT("installFailed")).IsEmpty());
	EXPECT_TRUE(FPipelineRig::FilesBelow(Rig.Harness.ProjectDir / TEXT("Content")).IsEmpty());
	EXPECT_TRUE(FPaths::DirectoryExists(Rig.StageOf(Id)));
	EXPECT_TRUE(FPaths::FileExists(Archive));

	// The next start.
	Rig.Harness.Controller = Rig.Harness.Make();
	FKolvexController& Next = *Rig.Harness.Controller;
	Next.RemoveStagingLeftovers();
	for (const FKolvexPoolTask& Task : Next.BackgroundTasks)
	{
		Task.Wait();
	}
	EXPECT_FALSE(FPaths::DirectoryExists(Rig.StageOf(Id)));
	Next.OfferResume();
	const FKolvexDownloadJob* Job = Next.Downloads->FindJob(Id);
	ASSERT_NE(Job, nullptr);
	EXPECT_EQ(Job->State, EKolvexDownloadState::Completed);
	EXPECT_TRUE(FPaths::FileExists(Archive));
}
