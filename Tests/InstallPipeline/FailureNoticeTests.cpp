// Why an install failed, as the user reads it: the executor's reason in both languages under the failure message,
// for each way a confirmed install can fail, and through the pipeline with the page still getting only the code.

#include "InstallPipelineTestSupport.h"

#include "Internationalization/Internationalization.h"
#include "KolvexSettings.h"
#include "KolvexTestSupport.h"
#include "Misc/Paths.h"
#include "Install/KolvexInstallExecutor.h"
#include "Common/KolvexText.h"
#include "Standin/StandinFileFaults.h"
#include "Standin/StandinFrame.h"
#include "KolvexModule.h"
#include "Standin/StandinTime.h"
#include "Common/KolvexFileLock.h"
#include "UI/KolvexInstallDialog.h"
#include "UI/KolvexInstallFailureNotice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <functional>
#include <string>

using KolvexTestUtil::FTempFolder;
using KolvexTestUtil::ToStd;

namespace
{
	/** The language setting for one test, put back afterwards. */
	class FNoticeLanguage
	{
	public:
		FNoticeLanguage()
			: Saved(GetDefault<UKolvexSettings>()->Language)
		{
		}

		~FNoticeLanguage()
		{
			GetMutableDefault<UKolvexSettings>()->Language = Saved;
		}

		void Use(const TCHAR* Language)
		{
			GetMutableDefault<UKolvexSettings>()->Language = Language;
		}

	private:
		FString Saved;
	};

	/** A package "pkg" with Big (a folder of one file) and Small.txt, and an empty project "proj". */
	class KolvexFailureNotice : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			Root.Write("pkg/Big/Mesh.uasset", "mesh");
			Root.Write("pkg/Small.txt", "small");
			Root.Write("proj/Config/DefaultGame.ini", "[x]");
		}

		void TearDown() override
		{
			StandinFileFaults::Reset();
		}

		FKolvexInstallPlan MakePlan(const TArray<TPair<FString, FString>>& Items) const
		{
			FKolvexInstallPlan Plan;
			Plan.PackageDir = Root.Path("pkg");
			Plan.ProjectDir = Root.Path("proj");
			for (const TPair<FString, FString>& Item : Items)
			{
				Plan.Items.Add({Root.Path("pkg") / Item.Key, Item.Value});
			}
			return Plan;
		}

		FKolvexExecuteResult Run(const FKolvexInstallPlan& Plan, const FKolvexConflictChoices& Choices = {}) const
		{
			return KolvexInstall::Execute(Plan, Choices, FKolvexInstallOrigin{TEXT("big-pack"), TEXT("1")}, nullptr, FKolvexStopFlag());
		}

		FKolvexPackageReport MakeReport(const TArray<TPair<FString, FString>>& Items) const
		{
			FKolvexPackageReport Report;
			Report.Plan = MakePlan(Items);
			return Report;
		}

		/** The install of a confirmed package as the install worker runs it. */
		FKolvexExecuteResult RunConfirmed(const FKolvexPackageReport& Report, const FKolvexInstallChoices& Choices) const
		{
			return KolvexInstallDialog::InstallWithChoices(Report, Choices, FKolvexInstallOrigin{TEXT("big-pack"), TEXT("1")},
				FEngineVersion::Current(), nullptr, FKolvexStopFlag()).Execute;
		}

		FTempFolder Root{"kolvex-notice"};
	};
}

// Each way a confirmed install fails names its reason, and a kept backup its folder, in English and in Chinese.
TEST_F(KolvexFailureNotice, NamesTheExecutorsReasonInBothLanguages)
{
	struct FCase
	{
		const char* Name;
		/** Runs the failing install. */
		std::function<FKolvexExecuteResult()> Fail;
		std::string English;
		std::string Chinese;
	};
	const FCase Cases[] = {
		{"a full disk",
			[this]()
			{
				StandinFileFaults::SetDiskFullAt(Root.Path("proj/Content"));
				return Run(MakePlan({{TEXT("Small.txt"), TEXT("Content/Small.txt")}, {TEXT("Big"), TEXT("Content/Big")}}));
			},
			"cannot copy: Content/Small.txt", "无法复制：Content/Small.txt"},
		{"a folder that cannot be written: neither the staged move nor the direct copy gets into it",
			[this]()
			{
				Root.Write("proj/Content/Keep.txt", "keep");
				StandinFileFaults::SetDiskFullAt(Root.Path("proj/Content"));
				StandinFileFaults::SetFailMovesInto(Root.Path("proj/Content"));
				return Run(MakePlan({{TEXT("Small.txt"), TEXT("Saved/Small.txt")}, {TEXT("Big"), TEXT("Content/Big")}}));
			},
			"cannot copy: Content/Big", "无法复制：Content/Big"},
		{"the install record cannot be written",
			[this]()
			{
				StandinFileFaults::SetFailMovesInto(Root.Path("proj/Saved/Kolvex/installed.json"));
				return Run(MakePlan({{TEXT("Big"), TEXT("Content/Big")}}));
			},
			"cannot write the install record", "无法写入安装记录"},
		{"a destination made after the window opened",
			[this]()
			{
				const FKolvexPackageReport Report = MakeReport({{TEXT("Big"), TEXT("Content/Big")}, {TEXT("Small.txt"), TEXT("Content/Small.txt")}});
				const FKolvexInstallChoices Confirmed = KolvexInstallDialog::MakeDefaultChoices(Report);
				Root.Write("proj/Content/Big/Other.uasset", "made meanwhile");
				return RunConfirmed(Report, Confirmed);
			},
			"the project changed after you confirmed; these now exist:\nContent/Big", "确认安装后工程有了改动，新出现了以下内容：\nContent/Big"},
		{"two confirmed packages that write the same file",
			[this]()
			{
				const FKolvexPackageReport First = MakeReport({{TEXT("Small.txt"), TEXT("Content/Small.txt")}});
				const FKolvexPackageReport Second = MakeReport({{TEXT("Big"), TEXT("Content/Big")}, {TEXT("Small.txt"), TEXT("Content/Small.txt")}});
				// Both were confirmed before either ran.
				const FKolvexInstallChoices FirstChoices = KolvexInstallDialog::MakeDefaultChoices(First);
				const FKolvexInstallChoices SecondChoices = KolvexInstallDialog::MakeDefaultChoices(Second);
				EXPECT_TRUE(RunConfirmed(First, FirstChoices).bOk);
				return RunConfirmed(Second, SecondChoices);
			},
			"the project changed after you confirmed; these now exist:\nContent/Small.txt", "确认安装后工程有了改动，新出现了以下内容：\nContent/Small.txt"},
		{"a read-only install lock in the project's Saved/Kolvex",
			[this]()
			{
				Root.Write("proj/Saved/Kolvex/install.lock", "");
				std::filesystem::permissions(ToStd(Root.Path("proj/Saved/Kolvex/install.lock")), std::filesystem::perms::owner_read);
				return Run(MakePlan({{TEXT("Big"), TEXT("Content/Big")}}));
			},
			"cannot write to <kolvex>", "无法写入：<kolvex>"},
		{"a roll-back that cannot put the user's files back",
			[this]()
			{
				Root.Write("proj/Content/Big/Mine.uasset", "mine");
				StandinFileFaults::SetFailMovesInto(Root.Path("proj/Content"));
				return Run(MakePlan({{TEXT("Big"), TEXT("Content/Big")}, {TEXT("Gone.txt"), TEXT("Content/Gone.txt")}}),
					{{TEXT("Content/Big"), EKolvexConflictChoice::Replace}});
			},
			"cannot copy: Content/Gone.txt\nbackup kept: <backup>", "无法复制：Content/Gone.txt\n备份已保留：<backup>"},
	};
	FNoticeLanguage Language;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TearDown();
		std::filesystem::remove_all(ToStd(Root.Path("proj/Content")));
		std::filesystem::remove_all(ToStd(Root.Path("proj/Saved")));
		const FKolvexExecuteResult Result = Case.Fail();
		ASSERT_FALSE(Result.bOk);
		const std::string Backup = ToStd(Result.BackupDir);
		for (const bool bChinese : {false, true})
		{
			Language.Use(bChinese ? TEXT("zh") : TEXT("en"));
			std::string Expected = bChinese ? Case.Chinese : Case.English;
			const size_t Slot = Expected.find("<backup>");
			if (Slot != std::string::npos)
			{
				ASSERT_FALSE(Backup.empty());
				Expected.replace(Slot, 8, Backup);
			}
			const size_t KolvexSlot = Expected.find("<kolvex>");
			if (KolvexSlot != std::string::npos)
			{
				Expected.replace(KolvexSlot, 8, ToStd(Root.Path("proj/Saved/Kolvex")));
			}
			const FText Message = KolvexText::ErrorText(TEXT("install_problems"));
			EXPECT_EQ(ToStd(KolvexInstallFailureNotice::MakeExecuteNotice(Message, Result).ToString()),
				ToStd(Message.ToString()) + "\n" + Expected);
		}
	}
}

// Every other reason has its text in both languages too; long lists stop at the plan-problem notice's length.
TEST_F(KolvexFailureNotice, ListsAtMostAsManyLinesAsThePlanProblemNotice)
{
	FKolvexExecuteResult Refused;
	TArray<FString> Problems;
	for (int32 Index = 0; Index < 52; ++Index)
	{
		Refused.Conflicts.Add(FString::Printf(TEXT("Content/F%02d.txt"), Index));
		Problems.Add(FString::Printf(TEXT("P%02d"), Index));
	}
	FNoticeLanguage Language;
	Language.Use(TEXT("en"));
	for (const EKolvexExecuteFailure Failure : {EKolvexExecuteFailure::Conflicts, EKolvexExecuteFailure::ProjectChanged})
	{
		Refused.Failure = Failure;
		TArray<FString> Lines = KolvexInstallFailureNotice::DescribeFailure(Refused);
		ASSERT_EQ(Lines.Num(), 52) << int(Failure);
		EXPECT_EQ(Lines[1], TEXT("Content/F00.txt"));
		EXPECT_EQ(Lines[50], TEXT("Content/F49.txt"));
		EXPECT_EQ(Lines[51], TEXT("\u2026 +2"));
	}
	TArray<FString> PlanNotice;
	KolvexInstallFailureNotice::MakeListNotice(FText::FromString(TEXT("M")), Problems).ToString().ParseIntoArray(PlanNotice, TEXT("\n"), false);
	ASSERT_EQ(PlanNotice.Num(), 52);
	EXPECT_EQ(PlanNotice[50], TEXT("P49"));
	EXPECT_EQ(PlanNotice[51], TEXT("\u2026 +2"));

	struct FCase
	{
		EKolvexExecuteFailure Failure;
		const char* English;
		const char* Chinese;
	};
	const FCase Cases[] = {
		{EKolvexExecuteFailure::Cancelled, "cancelled", "已取消"},
		{EKolvexExecuteFailure::PlanProblems, "the package has problems:\nGame/.uproject: unusable project name ",
			"资源存在以下问题：\nGame/.uproject: unusable project name "},
		{EKolvexExecuteFailure::NothingToInstall, "nothing to install", "没有可安装的内容"},
		{EKolvexExecuteFailure::OutsideProject, "outside the project: ../Up.txt", "超出工程目录：../Up.txt"},
		{EKolvexExecuteFailure::ReadOnly, "read-only:\nContent/Locked.txt", "以下文件为只读：\nContent/Locked.txt"},
		{EKolvexExecuteFailure::PathTooLong, "path too long:\nC:/Long/Path.txt", "以下路径过长：\nC:/Long/Path.txt"},
		{EKolvexExecuteFailure::CannotMoveToBackup, "cannot move to the backup: ../Up.txt", "无法移入备份：../Up.txt"},
		{EKolvexExecuteFailure::OtherInstallRunning, "Another editor is installing into this project. Try again when it has finished.",
			"另一个编辑器正在向本工程安装资源，请等其完成后再试。"},
		{EKolvexExecuteFailure::CannotWriteTo, "cannot write to ../Up.txt", "无法写入：../Up.txt"},
	};
	for (const FCase& Case : Cases)
	{
		FKolvexExecuteResult Result;
		Result.Failure = Case.Failure;
		Result.FailedDest = TEXT("../Up.txt");
		Result.Problems = {TEXT("Game/.uproject: unusable project name ")};
		Result.ReadOnlyFiles = {TEXT("Content/Locked.txt")};
		Result.TooLongPaths = {TEXT("C:/Long/Path.txt")};
		for (const bool bChinese : {false, true})
		{
			Language.Use(bChinese ? TEXT("zh") : TEXT("en"));
			EXPECT_EQ(ToStd(FString::Join(KolvexInstallFailureNotice::DescribeFailure(Result), TEXT("\n"))),
				bChinese ? Case.Chinese : Case.English) << int(Case.Failure);
		}
	}
	EXPECT_TRUE(KolvexInstallFailureNotice::DescribeFailure(FKolvexExecuteResult()).IsEmpty());
}

// Through the pipeline: a destination that appeared while the window was open fails the install; the notice says the
// project changed and names it, the page gets only the code, and the install window is not offered again.
TEST(KolvexFailureNoticePipeline, TheNoticeNamesTheConflictThePageOnlyTheCode)
{
	FNoticeLanguage Language;
	Language.Use(TEXT("en"));
	FPipelineRig Rig;
	Rig.Start();
	Rig.Confirm = [&Rig](const FKolvexPackageReport& Report, const FKolvexDownloadJob&, FPipelineRig::FDone Done)
	{
		const FKolvexInstallChoices Choices = KolvexInstallDialog::MakeDefaultChoices(Report);
		Rig.Harness.Temp.Write("Project/Content/Alpha/Other.txt", "made meanwhile");
		Done(Choices);
	};
	Rig.Request(TEXT("forest-pack"), Rig.Zip({{"Pack/Content/Alpha/Rock.txt", "rock"}}));
	ASSERT_TRUE(Rig.WaitFinished(1));

	EXPECT_FALSE(Rig.Finished[0].bOk);
	EXPECT_EQ(Rig.Events(TEXT("installFailed")), TArray<FString>{TEXT("{\"slug\":\"forest-pack\",\"code\":\"install_problems\"}")});
	ASSERT_EQ(Rig.Notices.Num(), 1);
	EXPECT_EQ(ToStd(Rig.Notices[0]),
		"This package cannot be installed automatically:\nthe project changed after you confirmed; these now exist:\nContent/Alpha");
	EXPECT_EQ(Rig.Harness.Temp.Read("Project/Content/Alpha/Other.txt"), "made meanwhile");
	StandinFrame::RunUntil([]() { return false; }, 0.3);
	EXPECT_EQ(Rig.ConfirmedJobs.Num(), 1) << "no second confirmation";
	EXPECT_TRUE(Rig.Controller().GetCurrentItemState().Phase == EKolvexInstallPhase::None);
}

// Two editors on one project: while the other editor's install holds the project's install lock, this editor's install
// shows that it waits for it (job notice, and the same state the tab and the downloads panel read); when the other
// lets go it installs, and when the other still holds the lock after 10 s it fails with its own text, the project as
// it was and the page told only the code. A read-only lock file is no other editor: it fails at once, naming the
// folder that cannot be written.
TEST(KolvexFailureNoticePipeline, AnInstallBesideAnotherEditorsWaitsOrSaysWhyItCannot)
{
	enum class EOther
	{
		HoldsPastTheLimit,
		LetsGo,
		ReadOnlyLockFile,
	};
	struct FCase
	{
		const char* Name;
		EOther Other;
		bool bWaits;
		std::string English;
		std::string Chinese;
	};
	const FCase Cases[] = {
		{"the other editor's install outlasts the wait", EOther::HoldsPastTheLimit, true,
			"This package cannot be installed automatically:\nAnother editor is installing into this project. Try again when it has finished.",
			"该资源无法自动安装：\n另一个编辑器正在向本工程安装资源，请等其完成后再试。"},
		{"the other editor's install ends during the wait", EOther::LetsGo, true, "", ""},
		{"the project's Saved/Kolvex cannot be written", EOther::ReadOnlyLockFile, false,
			"This package cannot be installed automatically:\ncannot write to <kolvex>", "该资源无法自动安装：\n无法写入：<kolvex>"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FNoticeLanguage Language;
		Language.Use(TEXT("en"));
		FPipelineRig Rig;
		Rig.Start();
		const FString LockPath = Rig.Harness.ProjectDir / TEXT("Saved/Kolvex/install.lock");
		TUniquePtr<FKolvexFileLock> OtherEditor;
		if (Case.Other == EOther::ReadOnlyLockFile)
		{
			Rig.Harness.Temp.Write("Project/Saved/Kolvex/install.lock", "");
			std::filesystem::permissions(ToStd(LockPath), std::filesystem::perms::owner_read);
		}
		else
		{
			OtherEditor = FKolvexFileLock::Acquire(LockPath, 0.0);
			ASSERT_TRUE(OtherEditor.IsValid());
		}

		const auto T0 = std::chrono::steady_clock::now();
		const FGuid Id = Rig.Request(TEXT("forest-pack"), Rig.Zip({{"Pack/Content/Alpha/Rock.txt", "rock"}}));
		if (Case.bWaits)
		{
			ASSERT_TRUE(KolvexTestUtil::WaitUntil([&Rig, &Id]() { return Rig.Controller().GetItemState(Id).Phase == EKolvexInstallPhase::WaitingForOtherInstall; }));
			const FKolvexItemState Waiting = Rig.Controller().GetCurrentItemState();
			EXPECT_EQ(Waiting.Phase, EKolvexInstallPhase::WaitingForOtherInstall) << "the running install is the item shown";
			EXPECT_EQ(ToStd(MakeJobProgressText(Waiting).ToString()), "Waiting for another install into this project before installing Pack...");
			Language.Use(TEXT("zh"));
			EXPECT_EQ(ToStd(MakeJobProgressText(Waiting).ToString()), "等待本工程的另一项安装结束后再安装「Pack」…");
			Language.Use(TEXT("en"));
			EXPECT_FALSE(Rig.Harness.Temp.Exists("Project/Content/Alpha"));
			if (Case.Other == EOther::HoldsPastTheLimit)
			{
				// The wait is measured on the engine's clock, so moving it on ends the wait without 10 s of real time.
				StandinTime::AddOffsetSeconds(KolvexInstall::InstallLockWaitSeconds + 1.0);
			}
			else
			{
				OtherEditor.Reset();
			}
		}
		const bool bFinished = Rig.WaitFinished(1);
		EXPECT_LT(std::chrono::steady_clock::now() - T0, std::chrono::seconds(5)) << "no real 10 s wait";
		if (Case.Other == EOther::HoldsPastTheLimit)
		{
			StandinTime::AddOffsetSeconds(-(KolvexInstall::InstallLockWaitSeconds + 1.0));
		}
		ASSERT_TRUE(bFinished);

		// Waiting, then (once the lock was had) installing again: the job's phases in order, without repeats.
		TArray<EKolvexInstallPhase> Phases;
		for (const TPair<FGuid, FKolvexItemState>& Change : Rig.States)
		{
			if (Change.Key == Id && (Phases.Num() == 0 || Phases.Last() != Change.Value.Phase))
			{
				Phases.Add(Change.Value.Phase);
			}
		}
		const int32 WaitAt = Phases.Find(EKolvexInstallPhase::WaitingForOtherInstall);
		EXPECT_EQ(WaitAt != INDEX_NONE, Case.bWaits);
		if (WaitAt != INDEX_NONE)
		{
			EXPECT_EQ(Phases[WaitAt - 1], EKolvexInstallPhase::Installing);
			EXPECT_EQ(Phases[WaitAt + 1], Case.Other == EOther::LetsGo ? EKolvexInstallPhase::Installing : EKolvexInstallPhase::None);
		}
		EXPECT_EQ(Rig.Controller().GetItemState(Id).Phase, EKolvexInstallPhase::None);

		if (Case.English.empty())
		{
			EXPECT_TRUE(Rig.Finished[0].bOk);
			EXPECT_EQ(Rig.Harness.Temp.Read("Project/Content/Alpha/Rock.txt"), "rock");
			continue;
		}
		EXPECT_FALSE(Rig.Finished[0].bOk);
		EXPECT_FALSE(Rig.Harness.Temp.Exists("Project/Content/Alpha"));
		EXPECT_EQ(Rig.Events(TEXT("installFailed")), TArray<FString>{TEXT("{\"slug\":\"forest-pack\",\"code\":\"install_problems\"}")});
		const std::string KolvexDir = ToStd(Rig.Harness.ProjectDir / TEXT("Saved/Kolvex"));
		const auto WithFolder = [&KolvexDir](std::string Text)
		{
			const size_t Slot = Text.find("<kolvex>");
			return Slot == std::string::npos ? Text : Text.replace(Slot, 8, KolvexDir);
		};
		ASSERT_EQ(Rig.Notices.Num(), 1);
		EXPECT_EQ(ToStd(Rig.Notices[0]), WithFolder(Case.English));
		Language.Use(TEXT("zh"));
		EXPECT_EQ(ToStd(KolvexInstallFailureNotice::MakeExecuteNotice(KolvexText::ErrorText(Rig.Finished[0].Code), Rig.Finished[0].Execute).ToString()),
			WithFolder(Case.Chinese));
	}
}
