#include "Async/Async.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "KolvexStopGate.h"
#include "KolvexTestSupport.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Misc/ScopeExit.h"
#include "Standin/StandinFrame.h"
#include "Tests/KolvexFakeServer.h"
#include "Tests/KolvexUITest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using KolvexTestUtil::ToStd;

namespace
{
	/** Each test's harness puts its tree under the Saved folder of a project in a fresh temporary folder. */
	class KolvexUITestHarnessTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			FPaths::SetProjectFilePath(Temp.Path("Proj/Proj.uproject"));
		}

		void TearDown() override
		{
			FPaths::SetProjectFilePath(FString());
		}

		KolvexTestUtil::FTempFolder Temp{"kolvex-ui-harness"};
	};

	bool FolderExists(const FString& Path)
	{
		return IFileManager::Get().DirectoryExists(*Path);
	}
}

TEST_F(KolvexUITestHarnessTest, TreeIsMadeUnderSavedWithAnEmptyContentFolderAndDeletedWithEverythingInIt)
{
	FString Root;
	{
		FKolvexTempProjectTree Tree = KolvexTest::MakeTempProjectTree();
		Root = Tree.Root;
		EXPECT_TRUE(Root.StartsWith(FPaths::ConvertRelativePathToFull(Temp.Path("Proj/Saved/KolvexTests/")))) << ToStd(Root);
		EXPECT_EQ(ToStd(Tree.Stage), ToStd(Root + TEXT("/stage")));
		EXPECT_EQ(ToStd(Tree.Project), ToStd(Root + TEXT("/project")));
		EXPECT_TRUE(FolderExists(Tree.Project + TEXT("/Content")));
		EXPECT_FALSE(FolderExists(Tree.Stage));

		// A moved tree has one owner: the moved-from one deletes nothing.
		FKolvexTempProjectTree Moved = MoveTemp(Tree);
		{
			FKolvexTempProjectTree Gone = MoveTemp(Tree);
		}
		EXPECT_TRUE(FolderExists(Moved.Project + TEXT("/Content")));
		ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("a"), *(Moved.Stage + TEXT("/Content/a.uasset"))));
		EXPECT_NE(ToStd(KolvexTest::MakeTempProjectTree().Root), ToStd(Moved.Root));
	}
	EXPECT_FALSE(FolderExists(Root));
}

TEST_F(KolvexUITestHarnessTest, ProvidersDescribeTheTestEditorAndAProjectWithoutPlugins)
{
	const FKolvexEditorEnvironment Environment = KolvexTest::MakeTestEnvironment();
	EXPECT_EQ(ToStd(Environment.BuildId), "test-build");
	EXPECT_FALSE(Environment.bCodeProject);
	EXPECT_TRUE(Environment.Version == FEngineVersion::Current());

	const TSharedRef<FKolvexUITestHarness> Harness = MakeShared<FKolvexUITestHarness>();
	ASSERT_TRUE(Harness->Controller.IsValid());
	EXPECT_EQ(ToStd(Harness->Controller->GetEnvironment().BuildId), "test-build");
	EXPECT_EQ(Harness->Controller->GetPluginInventory().Num(), 0);
	EXPECT_EQ(ToStd(Harness->Controller->Config.ProjectDir), ToStd(Harness->Tree.Project));
	EXPECT_EQ(ToStd(Harness->Controller->Config.DownloadDir), ToStd(Harness->Tree.Root + TEXT("/downloads")));
	EXPECT_EQ(ToStd(Harness->Controller->Config.StagingRoot), ToStd(Harness->Tree.Root + TEXT("/s")));
	EXPECT_EQ(ToStd(Harness->Controller->Config.SiteBaseUrl), ToStd(Harness->Server->BaseUrl()));
}

TEST_F(KolvexUITestHarnessTest, ConfirmationsAreAnsweredWithTheDefaultsBeforeTheHookReturns)
{
	const TSharedRef<FKolvexUITestHarness> Harness = MakeShared<FKolvexUITestHarness>();
	FKolvexPackageReport Report;
	Report.Plan.Items.AddDefaulted_GetRef().Dest = TEXT("Content/Trees");
	Report.Plan.Items.AddDefaulted_GetRef().Dest = TEXT("Content/Rocks");

	TArray<FKolvexInstallChoices> Answers;
	const auto Done = [&Answers](const FKolvexInstallChoices& Choices) { Answers.Add(Choices); };
	Harness->Controller->OnConfirmInstall(Report, FKolvexDownloadJob(), Done);
	ASSERT_EQ(Answers.Num(), 1);
	EXPECT_FALSE(Answers[0].bCancelled);
	EXPECT_TRUE(Answers[0].Target == EKolvexInstallTarget::AddToThisProject);
	EXPECT_FALSE(Answers[0].bSwitchEngine);

	// A second confirmation appends its destinations behind the first one's.
	FKolvexPackageReport Second;
	Second.Plan.Items.AddDefaulted_GetRef().Dest = TEXT("Plugins/TreeTools");
	Harness->Controller->OnConfirmInstall(Second, FKolvexDownloadJob(), Done);
	EXPECT_EQ(Answers.Num(), 2);
	const TArray<FString> Expected = {TEXT("Content/Trees"), TEXT("Content/Rocks"), TEXT("Plugins/TreeTools")};
	EXPECT_TRUE(Harness->ConfirmedDests == Expected);
}

TEST_F(KolvexUITestHarnessTest, OpenerRecordsEveryAddressAndSignsInOnlyThroughTheSignInPage)
{
	const TSharedRef<FKolvexUITestHarness> Harness = MakeShared<FKolvexUITestHarness>();

	// Not a sign-in address: recorded, and the fake service issues no code for it.
	Harness->Controller->Config.OpenUrl(TEXT("https://elsewhere.test/account/"));
	ASSERT_EQ(Harness->OpenedUrls.Num(), 1);
	EXPECT_EQ(ToStd(Harness->OpenedUrls[0]), "https://elsewhere.test/account/");
	EXPECT_EQ(Harness->Server->AuthCodes.Num(), 0);

	TFuture<bool> Login = Harness->Controller->Login();
	ASSERT_TRUE(StandinFrame::RunUntil([&Login]() { return Login.IsValid() && Login.IsReady(); }, 20.0));
	EXPECT_TRUE(Login.Get());
	EXPECT_EQ(ToStd(Harness->Controller->AccountId), "acct-1");
	ASSERT_EQ(Harness->OpenedUrls.Num(), 2);
	EXPECT_TRUE(Harness->OpenedUrls[1].StartsWith(Harness->Server->BaseUrl() + TEXT("/oauth/plugin/authorize/")))
		<< ToStd(Harness->OpenedUrls[1]);
	EXPECT_TRUE(Harness->PageEvents.Contains(TEXT("account")));
	EXPECT_EQ(Harness->Notices.Num(), 0);
}

// The controller is released before the tree is deleted: an install still running when the harness goes finishes
// into a project folder that still exists, and what it posts back reaches no hook, since the lists are gone by then.
TEST_F(KolvexUITestHarnessTest, DestroyedWhileAnInstallRunsWaitsForItAndThenDeletesItsTree)
{
	TSharedPtr<FKolvexUITestHarness> Harness = MakeShared<FKolvexUITestHarness>();
	const FString Root = Harness->Tree.Root;
	const FString Project = Harness->Tree.Project;
	const TSharedRef<std::atomic<int32>, ESPMode::ThreadSafe> HookCalls = MakeShared<std::atomic<int32>, ESPMode::ThreadSafe>(0);
	const TFunction<void(const FKolvexInstallResult&)> Recording = Harness->Controller->OnInstallFinished;
	Harness->Controller->OnInstallFinished = [HookCalls, Recording](const FKolvexInstallResult& Result)
	{
		++*HookCalls;
		Recording(Result);
	};

	// The install stands in for the controller's worker: it waits for a gate, writes into the project, then posts its
	// outcome back to the game thread through the controller's weak pointer, as the worker does.
	KolvexTestUtil::FStopGate Gate;
	const std::shared_future<void> GateOpen = Gate.GetOpened();
	const TSharedRef<std::atomic<bool>, ESPMode::ThreadSafe> bProjectThereWhenReleased = MakeShared<std::atomic<bool>, ESPMode::ThreadSafe>(false);
	const TSharedRef<std::atomic<bool>, ESPMode::ThreadSafe> bPostedBack = MakeShared<std::atomic<bool>, ESPMode::ThreadSafe>(false);
	const TSharedRef<std::atomic<bool>, ESPMode::ThreadSafe> bStarted = MakeShared<std::atomic<bool>, ESPMode::ThreadSafe>(false);
	const FKolvexController::FWeakController WeakController = Harness->Controller;
	Harness->Controller->bInstallRunning = true;
	Harness->Controller->CurrentInstall = FKolvexPoolTask::Start(
		[GateOpen, Project, bProjectThereWhenReleased, bPostedBack, bStarted, WeakController]()
	{
		*bStarted = true;
		GateOpen.wait();
		*bProjectThereWhenReleased = IFileManager::Get().DirectoryExists(*(Project + TEXT("/Content")));
		FFileHelper::SaveStringToFile(TEXT("installed"), *(Project + TEXT("/Content/Trees/oak.uasset")));
		AsyncTask(ENamedThreads::GameThread, [bPostedBack, WeakController]()
		{
			if (const TSharedPtr<FKolvexController, ESPMode::ThreadSafe> Controller = WeakController.Pin())
			{
				FKolvexInstallResult Result;
				Result.bOk = true;
				const TFunction<void(const FKolvexInstallResult&)> Hook = Controller->OnInstallFinished;
				if (Hook)
				{
					Hook(Result);
				}
			}
			*bPostedBack = true;
		});
	});

	// Under way, so the destructor waits for it rather than taking it back.
	ASSERT_TRUE(StandinFrame::RunUntil([&bStarted]() { return bStarted->load(); }, 20.0));
	// The gate opens only once the controller's destructor has begun (its stop flag is raised), from another thread.
	const FKolvexStopFlag StopFlag = Harness->Controller->StopFlag;
	Gate.OpenWhenStopped(StopFlag);

	Harness.Reset();
	EXPECT_TRUE(Gate.JoinWatcher());
	EXPECT_TRUE(bProjectThereWhenReleased->load()) << "the tree was deleted before the install ended";
	EXPECT_FALSE(FolderExists(Root)) << "the install's file outlived the tree";

	ASSERT_TRUE(StandinFrame::RunUntil([&bPostedBack]() { return bPostedBack->load(); }, 20.0));
	EXPECT_EQ(HookCalls->load(), 0);
}
