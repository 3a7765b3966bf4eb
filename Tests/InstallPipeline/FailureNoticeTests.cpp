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
#include "UI/KolvexInstallDialog.h"
#include "UI/KolvexInstallFailureNotice.h"

#include <gtest/gtest.h>

#include <filesystem>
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
				const FKolvexInstallPlan Plan = MakePlan({{TEXT("Big"), TEXT("Content/Big")}, {TEXT("Small.txt"), TEXT("Content/Small.txt")}});
				const TArray<FString> Seen = KolvexInstall::FindConflicts(Plan);
				EXPECT_TRUE(Seen.IsEmpty());
				Root.Write("proj/Content/Big/Other.uasset", "made meanwhile");
				return Run(Plan);
			},
			"conflicts without a choice:\nContent/Big", "以下内容在工程中已存在，但未选择如何处理：\nContent/Big"},
		{"two confirmed packages that write the same file",
			[this]()
			{
				const FKolvexInstallPlan First = MakePlan({{TEXT("Small.txt"), TEXT("Content/Small.txt")}});
				const FKolvexInstallPlan Second = MakePlan({{TEXT("Big"), TEXT("Content/Big")}, {TEXT("Small.txt"), TEXT("Content/Small.txt")}});
				EXPECT_TRUE(KolvexInstall::FindConflicts(Second).IsEmpty()) << "both were confirmed before either ran";
				EXPECT_TRUE(Run(First).bOk);
				return Run(Second);
			},
			"conflicts without a choice:\nContent/Small.txt", "以下内容在工程中已存在，但未选择如何处理：\nContent/Small.txt"},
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
	Refused.Failure = EKolvexExecuteFailure::Conflicts;
	TArray<FString> Problems;
	for (int32 Index = 0; Index < 52; ++Index)
	{
		Refused.Conflicts.Add(FString::Printf(TEXT("Content/F%02d.txt"), Index));
		Problems.Add(FString::Printf(TEXT("P%02d"), Index));
	}
	FNoticeLanguage Language;
	Language.Use(TEXT("en"));
	TArray<FString> Lines = KolvexInstallFailureNotice::DescribeFailure(Refused);
	ASSERT_EQ(Lines.Num(), 52);
	EXPECT_EQ(Lines[1], TEXT("Content/F00.txt"));
	EXPECT_EQ(Lines[50], TEXT("Content/F49.txt"));
	EXPECT_EQ(Lines[51], TEXT("\u2026 +2"));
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

// Through the pipeline: a destination that appeared while the window was open fails the install; the notice says
// which, the page gets only the code.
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
		"This package cannot be installed automatically:\nconflicts without a choice:\nContent/Alpha");
	EXPECT_EQ(Rig.Harness.Temp.Read("Project/Content/Alpha/Other.txt"), "made meanwhile");
}
