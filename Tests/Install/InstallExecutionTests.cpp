// Carrying an install plan out: refusals that leave the project untouched, copies, backups, progress, the roll-back
// after every kind of failure and after a cancel, and the install record.

#include "HAL/PlatformFilemanager.h"
#include "Install/KolvexInstallExecutor.h"
#include "Install/KolvexInstallRecords.h"
#include "KolvexTestSupport.h"
#include "Misc/Paths.h"
#include "Common/KolvexFileLock.h"
#include "Standin/StandinFileFaults.h"
#include "Standin/StandinTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using KolvexTestUtil::FTempFolder;
using KolvexTestUtil::ToStd;

namespace
{
	/** Every file below Root with its bytes, and every folder (value "<dir>"), by relative path. */
	std::map<std::string, std::string> SnapshotTree(const FTempFolder& Folder, const std::string& Relative)
	{
		std::map<std::string, std::string> Tree;
		const std::filesystem::path Root = ToStd(Folder.Path(Relative));
		std::error_code Ignored;
		if (!std::filesystem::exists(Root, Ignored))
		{
			return Tree;
		}
		for (const auto& Entry : std::filesystem::recursive_directory_iterator(Root))
		{
			const std::string Path = std::filesystem::relative(Entry.path(), Root).string();
			Tree[Path] = Entry.is_directory() ? std::string("<dir>") : Folder.Read(Relative + "/" + Path);
		}
		return Tree;
	}

	std::string Joined(const TArray<FString>& List)
	{
		return ToStd(FString::Join(List, TEXT("|")));
	}

	/**
	 * A package folder "pkg" with a folder Props (three files) and a file Readme.txt, and a project folder "proj"
	 * that already holds Content/Old/Keep.txt.
	 */
	class KolvexInstallExecution : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			Root.Write("pkg/Props/A.uasset", "a");
			Root.Write("pkg/Props/B.uasset", "bb");
			Root.Write("pkg/Props/Deep/C.uasset", "ccc");
			Root.Write("pkg/Readme.txt", "read me");
			Root.Write("proj/Content/Old/Keep.txt", "keep");
		}

		void TearDown() override
		{
			StandinFileFaults::Reset();
		}

		FKolvexInstallPlan MakePlan(std::vector<std::pair<std::string, std::string>> Items, const std::string& Project = "proj") const
		{
			FKolvexInstallPlan Plan;
			Plan.PackageDir = Root.Path("pkg");
			Plan.ProjectDir = Root.Path(Project);
			for (const auto& Item : Items)
			{
				Plan.Items.Add({Root.Path("pkg/" + Item.first), FString(UTF8_TO_TCHAR(Item.second.c_str()))});
			}
			return Plan;
		}

		FKolvexExecuteResult Run(const FKolvexInstallPlan& Plan, const FKolvexConflictChoices& Choices = {},
			const FKolvexStopFlag& CancelFlag = FKolvexStopFlag(), FKolvexInstallProgress Progress = nullptr)
		{
			FKolvexInstallOrigin Origin{TEXT("forest-pack"), TEXT("1.4.0")};
			return KolvexInstall::Execute(Plan, Choices, Origin, Progress, CancelFlag);
		}

		FTempFolder Root{"kolvex-execute"};
	};
}

TEST_F(KolvexInstallExecution, RefusalsWriteNothing)
{
	FKolvexInstallPlan WithProblems = MakePlan({{"Props", "Content/Props"}});
	WithProblems.Problems = {TEXT("A.uasset: saved by a newer engine"), TEXT("B.uasset: its package name cannot be read")};
	FKolvexInstallPlan NoProject = MakePlan({{"Props", "Content/Props"}});
	NoProject.ProjectDir.Empty();
	Root.Write("proj/Content/Locked/Old.txt", "locked");
	std::filesystem::permissions(ToStd(Root.Path("proj/Content/Locked/Old.txt")), std::filesystem::perms::owner_read);
	// More ".." than the project path has folders: the text cannot be resolved, but the system climbs to "/" and
	// back down into the scratch folder.
	const std::string ScratchRoot = ToStd(Root.Path());
	std::string AboveRoot = "Content/../../../";
	for (const char Char : ScratchRoot)
	{
		AboveRoot += Char == '/' ? "../" : "";
	}
	AboveRoot += ScratchRoot.substr(1) + "/elsewhere/Readme.txt";

	struct FCase
	{
		const char* Name;
		FKolvexInstallPlan Plan;
		FKolvexConflictChoices Choices;
		int32 CancelFlag;
		std::string Error;
		std::string Conflicts;
		std::string ReadOnly;
	};
	const std::vector<FCase> Cases = {
		{"cancelled before the run", MakePlan({{"Props", "Content/Props"}}), {}, 1, "cancelled", "", ""},
		{"problems", WithProblems, {}, 0,
			"the package has problems: A.uasset: saved by a newer engine; B.uasset: its package name cannot be read", "", ""},
		{"no items", MakePlan({}), {}, 0, "nothing to install", "", ""},
		{"no project", NoProject, {}, 0, "nothing to install", "", ""},
		{"leaves the project", MakePlan({{"Readme.txt", "Content/../../elsewhere/Readme.txt"}}), {}, 0,
			"outside the project: Content/../../elsewhere/Readme.txt", "", ""},
		{"leaves the project after a conflict", MakePlan({{"Props", "Content/Old"}, {"Readme.txt", "../Readme.txt"}}), {}, 0,
			"outside the project: ../Readme.txt", "", ""},
		{"climbs above the root", MakePlan({{"Readme.txt", AboveRoot}}), {}, 0, "outside the project: " + AboveRoot, "", ""},
		{"conflict without a choice", MakePlan({{"Props", "Content/Props"}, {"Props", "Content/Old"}}), {}, 0,
			"conflicts without a choice", "Content/Old", ""},
		{"read-only file in a replaced folder", MakePlan({{"Props", "Content/Locked"}}),
			{{TEXT("content/locked"), EKolvexConflictChoice::Replace}}, 0, "read-only: Content/Locked/Old.txt", "",
			"Content/Locked/Old.txt"},
	};
	const std::map<std::string, std::string> Before = SnapshotTree(Root, "proj");
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FKolvexStopFlag Flag;
		if (Case.CancelFlag != 0)
		{
			Flag.Raise();
		}
		const FKolvexExecuteResult Result = Run(Case.Plan, Case.Choices, Flag);
		EXPECT_FALSE(Result.bOk);
		EXPECT_EQ(Result.bCancelled, Case.CancelFlag != 0);
		EXPECT_EQ(ToStd(Result.Error), Case.Error);
		EXPECT_EQ(Joined(Result.Conflicts), Case.Conflicts);
		EXPECT_EQ(Joined(Result.ReadOnlyFiles), Case.ReadOnly);
		EXPECT_TRUE(Result.BackupDir.IsEmpty());
		EXPECT_EQ(Result.Files.Num(), 0);
		// Not even the Saved/Kolvex folder that the run made for its lock is left.
		EXPECT_EQ(SnapshotTree(Root, "proj"), Before);
		EXPECT_FALSE(Root.Exists("elsewhere"));
	}
}

// Where the journal cannot be saved (a file where the user's data folder belongs), start-up could not undo a crashed
// run, so the run does not start, and takes away the Saved/Kolvex folder it made for its lock.
TEST_F(KolvexInstallExecution, RunWhoseJournalCannotBeSavedWritesNothing)
{
	const char* Previous = std::getenv("XDG_DATA_HOME");
	const std::string SavedDataHome = Previous != nullptr ? Previous : "";
	Root.Write("UserData/Kolvex", "a file, not a folder");
	setenv("XDG_DATA_HOME", ToStd(Root.Path("UserData")).c_str(), 1);
	const std::map<std::string, std::string> Before = SnapshotTree(Root, "proj");

	const FKolvexExecuteResult Result = Run(MakePlan({{"Props", "Content/Props"}, {"Readme.txt", "Content/Old/Keep.txt"}}),
		{{TEXT("content/old/keep.txt"), EKolvexConflictChoice::Replace}});

	if (Previous != nullptr)
	{
		setenv("XDG_DATA_HOME", SavedDataHome.c_str(), 1);
	}
	else
	{
		unsetenv("XDG_DATA_HOME");
	}
	EXPECT_FALSE(Result.bOk);
	EXPECT_EQ(Result.Failure, EKolvexExecuteFailure::CannotWriteRecord);
	EXPECT_EQ(SnapshotTree(Root, "proj"), Before);
	EXPECT_EQ(Root.Read("UserData/Kolvex"), "a file, not a folder");
}

// A package of so many files that the run's journal would pass its limit is refused before the first change; a
// smaller one of the same names installs.
TEST_F(KolvexInstallExecution, RunWhoseJournalWouldPassItsLimitIsRefusedBeforeAnyChange)
{
	// Long names make a large journal from few files: some 240 bytes of journal each.
	const std::string Pad(190, 'n');
	const auto MakeFiles = [this, &Pad](const std::string& Folder, int32 Count)
	{
		std::filesystem::create_directories(ToStd(Root.Path("pkg/" + Folder)));
		for (int32 Index = 0; Index < Count; ++Index)
		{
			std::ofstream(ToStd(Root.Path("pkg/" + Folder + "/" + std::to_string(Index) + Pad)));
		}
	};
	MakeFiles("Many", 72000);
	MakeFiles("Fewer", 2000);
	const std::map<std::string, std::string> Before = SnapshotTree(Root, "proj");

	const FKolvexExecuteResult Refused = Run(MakePlan({{"Many", "Content/M"}}));
	EXPECT_FALSE(Refused.bOk);
	EXPECT_EQ(Refused.Failure, EKolvexExecuteFailure::JournalTooLarge);
	EXPECT_EQ(ToStd(Refused.Error), "too many files for one install");
	EXPECT_EQ(SnapshotTree(Root, "proj"), Before);

	const FKolvexExecuteResult Installed = Run(MakePlan({{"Fewer", "Content/F"}}));
	EXPECT_TRUE(Installed.bOk) << ToStd(Installed.Error);
	EXPECT_EQ(Installed.Files.Num(), 2000);
}

TEST_F(KolvexInstallExecution, CopiesItemsReportsProgressAndRecordsTheInstall)
{
	std::vector<std::pair<int32, int32>> Calls;
	const FKolvexExecuteResult Result = Run(MakePlan({{"Props", "Content/Props"}, {"Readme.txt", "Content/Readme.txt"}}), {},
		FKolvexStopFlag(), [&Calls](int32 Done, int32 Total) { Calls.emplace_back(Done, Total); });

	ASSERT_TRUE(Result.bOk) << ToStd(Result.Error);
	EXPECT_EQ(ToStd(Result.Error), "");
	EXPECT_EQ(Joined(Result.Files),
		"Content/Props/A.uasset|Content/Props/B.uasset|Content/Props/Deep/C.uasset|Content/Readme.txt");
	EXPECT_EQ(Calls, (std::vector<std::pair<int32, int32>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}));
	EXPECT_EQ(Root.Read("proj/Content/Props/Deep/C.uasset"), "ccc");
	EXPECT_EQ(Root.Read("proj/Content/Readme.txt"), "read me");
	EXPECT_TRUE(Result.BackupDir.IsEmpty());
	EXPECT_FALSE(Root.Exists("proj/Saved/Kolvex/t")) << "the temporary folder and its empty parent are removed";

	const TArray<FKolvexInstallRecord> Records = KolvexInstall::LoadInstallRecords(Root.Path("proj"));
	ASSERT_EQ(Records.Num(), 1);
	EXPECT_EQ(ToStd(Records[0].ResourceId), "forest-pack");
	EXPECT_EQ(ToStd(Records[0].Version), "1.4.0");
	EXPECT_EQ(Joined(Records[0].Files), Joined(Result.Files));
	EXPECT_EQ(ToStd(Records[0].BackupDir), "");
}

TEST_F(KolvexInstallExecution, ReplacesIntoTheBackupAndSkipsWhatTheUserKeeps)
{
	Root.Write("proj/Content/Props/Mine.uasset", "mine");
	Root.Write("proj/Content/Readme.txt", "old readme");
	std::vector<std::pair<int32, int32>> Calls;
	const FKolvexExecuteResult Result = Run(MakePlan({{"Props", "Content/Props"}, {"Readme.txt", "Content/Readme.txt"}}),
		{{TEXT("CONTENT/PROPS"), EKolvexConflictChoice::Replace}, {TEXT("Content/Readme.txt"), EKolvexConflictChoice::Skip}},
		FKolvexStopFlag(), [&Calls](int32 Done, int32 Total) { Calls.emplace_back(Done, Total); });

	ASSERT_TRUE(Result.bOk) << ToStd(Result.Error);
	EXPECT_EQ(Calls.back(), std::make_pair(3, 3)) << "the skipped file is not counted";
	EXPECT_FALSE(Root.Exists("proj/Content/Props/Mine.uasset"));
	EXPECT_EQ(Root.Read("proj/Content/Props/A.uasset"), "a");
	EXPECT_EQ(Root.Read("proj/Content/Readme.txt"), "old readme");
	const std::string Backups = ToStd(Root.Path("proj/Saved/Kolvex/Backups/"));
	ASSERT_EQ(ToStd(Result.BackupDir).rfind(Backups, 0), 0u) << ToStd(Result.BackupDir);
	const std::string Kept = ToStd(Result.BackupDir).substr(ToStd(Root.Path()).size() + 1) + "/Content/Props/Mine.uasset";
	EXPECT_EQ(Root.Read(Kept), "mine") << "the backup stays after success";

	// Skipping the only item is a successful install of nothing, still recorded.
	const FKolvexExecuteResult Nothing =
		Run(MakePlan({{"Readme.txt", "Content/Readme.txt"}}), {{TEXT("Content/Readme.txt"), EKolvexConflictChoice::Skip}});
	EXPECT_TRUE(Nothing.bOk) << ToStd(Nothing.Error);
	EXPECT_EQ(Nothing.Files.Num(), 0);
	EXPECT_TRUE(Nothing.BackupDir.IsEmpty());
	EXPECT_EQ(KolvexInstall::LoadInstallRecords(Root.Path("proj")).Num(), 2);
}

TEST_F(KolvexInstallExecution, DestinationsFrom260CharactersAreRefused)
{
	const int32 ProjectPrefix = Root.Path("proj").Len() + 1;
	for (const int32 Length : {259, 260})
	{
		const std::string Dest = "Content/" + std::string(size_t(Length - ProjectPrefix - 8 - 4), 'x') + ".txt";
		const FKolvexExecuteResult Result = Run(MakePlan({{"Readme.txt", Dest}}));
		const std::string Target = ToStd(Root.Path("proj/" + Dest));
		ASSERT_EQ(Target.size(), size_t(Length));
		if (Length == 259)
		{
			EXPECT_TRUE(Result.bOk) << ToStd(Result.Error);
			EXPECT_TRUE(Root.Exists("proj/" + Dest));
		}
		else
		{
			EXPECT_FALSE(Result.bOk);
			EXPECT_EQ(ToStd(Result.Error), "path too long: " + Target);
			EXPECT_EQ(Joined(Result.TooLongPaths), Target);
			EXPECT_FALSE(Root.Exists("proj/" + Dest));
		}
	}
}

TEST_F(KolvexInstallExecution, FailuresRollEverythingBack)
{
	Root.Write("proj/Content/Props/Mine.uasset", "mine");
	struct FCase
	{
		const char* Name;
		std::vector<std::pair<std::string, std::string>> Items;
		std::string FailMovesInto;
		std::string Error;
		int32 Files;
		/** A folder whose disk fills once DiskRoom more bytes are written there. */
		std::string DiskFullAt;
		int64 DiskRoom;
	};
	const std::vector<FCase> Cases = {
		{"missing source", {{"Props", "Content/Props"}, {"Readme.txt", "Content/New/Readme.txt"}, {"Gone.txt", "Content/Gone.txt"}},
			"", "cannot copy: Content/Gone.txt", 4},
		{"record cannot be written", {{"Props", "Content/Props"}, {"Readme.txt", "Content/New/Readme.txt"}},
			"proj/Saved/Kolvex/installed.json", "cannot write the install record", 4},
		{"move to the backup fails", {{"Readme.txt", "Content/New/Readme.txt"}, {"Props", "Content/Props"}},
			"proj/Saved/Kolvex/Backups", "cannot move to the backup: Content/Props", 1},
		// Only the destination's disk is full (the journal and the record beside it could still be written): 3 of the
		// readme's 7 bytes fit.
		{"the disk fills during a copy", {{"Props", "Content/Props"}, {"Readme.txt", "Content/New/Readme.txt"}},
			"", "cannot copy: Content/New/Readme.txt", 3, "proj/Content/New", 3},
	};
	const std::map<std::string, std::string> Before = SnapshotTree(Root, "proj");
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		StandinFileFaults::Reset();
		if (!Case.FailMovesInto.empty())
		{
			StandinFileFaults::SetFailMovesInto(Root.Path(Case.FailMovesInto));
		}
		if (!Case.DiskFullAt.empty())
		{
			StandinFileFaults::SetDiskFullAt(Root.Path(Case.DiskFullAt), Case.DiskRoom);
		}
		const FKolvexExecuteResult Result = Run(MakePlan(Case.Items), {{TEXT("Content/Props"), EKolvexConflictChoice::Replace}});
		EXPECT_FALSE(Result.bOk);
		EXPECT_FALSE(Result.bCancelled);
		EXPECT_EQ(ToStd(Result.Error), Case.Error);
		EXPECT_EQ(Result.Files.Num(), Case.Files) << "what was written before the failure stays listed";
		EXPECT_FALSE(Result.BackupDir.IsEmpty());
		// Saved/Kolvex may remain (empty); everything else is as before, the backup folder gone.
		std::map<std::string, std::string> After = SnapshotTree(Root, "proj");
		After.erase("Saved/Kolvex/Backups");
		After.erase("Saved/Kolvex");
		After.erase("Saved");
		EXPECT_EQ(After, Before);
		EXPECT_FALSE(Root.Exists("proj/Saved/Kolvex/Backups/" + ToStd(FPaths::GetCleanFilename(Result.BackupDir))));
		EXPECT_EQ(KolvexInstall::LoadInstallRecords(Root.Path("proj")).Num(), 0);
	}
}

TEST_F(KolvexInstallExecution, FailedMoveBackKeepsTheBackupAndSaysWhere)
{
	Root.Write("proj/Content/Props/Mine.uasset", "mine");
	// Moves into Content fail: the staged folder falls back to a direct copy, and the roll-back cannot move back.
	StandinFileFaults::SetFailMovesInto(Root.Path("proj/Content"));
	const FKolvexExecuteResult Result = Run(MakePlan({{"Props", "Content/Props"}, {"Gone.txt", "Content/Gone.txt"}}),
		{{TEXT("Content/Props"), EKolvexConflictChoice::Replace}});

	EXPECT_FALSE(Result.bOk);
	ASSERT_FALSE(Result.BackupDir.IsEmpty());
	EXPECT_EQ(ToStd(Result.Error), "cannot copy: Content/Gone.txt; backup kept: " + ToStd(Result.BackupDir));
	const std::string Kept = ToStd(Result.BackupDir).substr(ToStd(Root.Path()).size() + 1) + "/Content/Props/Mine.uasset";
	EXPECT_EQ(Root.Read(Kept), "mine");
	EXPECT_FALSE(Root.Exists("proj/Content/Props")) << "the new copy is removed all the same";
	EXPECT_EQ(KolvexInstall::LoadInstallRecords(Root.Path("proj")).Num(), 0);
}

TEST_F(KolvexInstallExecution, FailedStagedMoveCopiesDirectlyAndCountsAgain)
{
	StandinFileFaults::SetFailMovesInto(Root.Path("proj/Content"));
	std::vector<std::pair<int32, int32>> Calls;
	const FKolvexExecuteResult Result = Run(MakePlan({{"Props", "Content/Props"}}), {}, FKolvexStopFlag(),
		[&Calls](int32 Done, int32 Total) { Calls.emplace_back(Done, Total); });

	ASSERT_TRUE(Result.bOk) << ToStd(Result.Error);
	EXPECT_EQ(Joined(Result.Files), "Content/Props/A.uasset|Content/Props/B.uasset|Content/Props/Deep/C.uasset");
	EXPECT_EQ(Calls, (std::vector<std::pair<int32, int32>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}, {1, 3}, {2, 3}, {3, 3}}));
	EXPECT_EQ(Root.Read("proj/Content/Props/Deep/C.uasset"), "ccc");
	EXPECT_FALSE(Root.Exists("proj/Saved/Kolvex/t"));
}

TEST_F(KolvexInstallExecution, OwnProjectCopiesDirectlyAndRemovesTheNewFolderOnFailure)
{
	Root.Write("pkg/Game.uproject", "{}");
	const FKolvexExecuteResult Made = Run(MakePlan({{"Props", "Content"}, {"Game.uproject", "Game.uproject"}}, "Projects/Game"));
	ASSERT_TRUE(Made.bOk) << ToStd(Made.Error);
	EXPECT_EQ(Root.Read("Projects/Game/Content/Deep/C.uasset"), "ccc");
	EXPECT_EQ(KolvexInstall::LoadInstallRecords(Root.Path("Projects/Game")).Num(), 1);

	const FKolvexExecuteResult Failed =
		Run(MakePlan({{"Props", "Content"}, {"Game.uproject", "Game.uproject"}, {"Gone.txt", "Gone.txt"}}, "Projects/Other"));
	EXPECT_EQ(ToStd(Failed.Error), "cannot copy: Gone.txt");
	EXPECT_FALSE(Root.Exists("Projects/Other"));
	EXPECT_TRUE(Root.Exists("Projects/Game"));

	// A disk that fills during a folder's copy: its third file is cut short.
	StandinFileFaults::SetDiskFullAt(Root.Path("Projects/Full/Content"), 4);
	const FKolvexExecuteResult Full = Run(MakePlan({{"Props", "Content"}, {"Game.uproject", "Game.uproject"}}, "Projects/Full"));
	EXPECT_EQ(ToStd(Full.Error), "cannot copy: Content");
	EXPECT_EQ(Joined(Full.Files), "Content/A.uasset|Content/B.uasset");
	EXPECT_FALSE(Root.Exists("Projects/Full"));
}

TEST_F(KolvexInstallExecution, CancelDuringTheCopyUndoesTheRun)
{
	Root.Write("proj/Content/Props/Mine.uasset", "mine");
	struct FCase
	{
		const char* Name;
		std::vector<std::pair<std::string, std::string>> Items;
		int32 CancelAtDone;
	};
	// Done counts: Props gives 1 to 3, Readme 4 (the last file).
	const std::vector<FCase> Cases = {
		{"between files", {{"Props", "Content/Props"}, {"Readme.txt", "Content/Readme.txt"}}, 1},
		{"between items", {{"Readme.txt", "Content/Readme.txt"}, {"Props", "Content/Props"}}, 1},
		{"after the last file", {{"Props", "Content/Props"}, {"Readme.txt", "Content/Readme.txt"}}, 4},
	};
	const std::map<std::string, std::string> Before = SnapshotTree(Root, "proj");
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FKolvexStopFlag Flag;
		int32 Calls = 0;
		const FKolvexExecuteResult Result = Run(MakePlan(Case.Items), {{TEXT("Content/Props"), EKolvexConflictChoice::Replace}}, Flag,
			[&Flag, &Calls, &Case](int32 Done, int32)
			{
				++Calls;
				if (Done == Case.CancelAtDone)
				{
					Flag.Raise();
				}
			});
		EXPECT_TRUE(Result.bCancelled);
		EXPECT_FALSE(Result.bOk);
		EXPECT_EQ(ToStd(Result.Error), "cancelled");
		EXPECT_EQ(Calls, Case.CancelAtDone + 1) << "no file is copied after the cancel";
		std::map<std::string, std::string> After = SnapshotTree(Root, "proj");
		After.erase("Saved/Kolvex/Backups");
		After.erase("Saved/Kolvex");
		After.erase("Saved");
		EXPECT_EQ(After, Before);
		EXPECT_EQ(KolvexInstall::LoadInstallRecords(Root.Path("proj")).Num(), 0);
	}
}

TEST_F(KolvexInstallExecution, FindConflictsListsExistingDestinationsInPlanOrder)
{
	Root.Write("proj/Content/Readme.txt", "old");
	EXPECT_EQ(Joined(KolvexInstall::FindConflicts(MakePlan({{"Props", "Content/Props"}, {"Readme.txt", "Content/New.txt"}}))), "");
	EXPECT_EQ(Joined(KolvexInstall::FindConflicts(
				  MakePlan({{"Readme.txt", "Content/Readme.txt"}, {"Props", "Content/Props"}, {"Props", "Content/Old"}}))),
		"Content/Readme.txt|Content/Old");
}

TEST_F(KolvexInstallExecution, CancelDuringThePreCheckWritesNothing)
{
	Root.Write("proj/Content/Props/Mine.uasset", "mine");
	const FKolvexStopFlag Flag;
	// The pre-check lists the first item's source, then looks at the flag before the second item.
	StandinFileFaults::SetOnWalkStart(Root.Path("pkg/Props"), [Flag]() { Flag.Raise(); });
	int32 Calls = 0;
	const std::map<std::string, std::string> Before = SnapshotTree(Root, "proj");
	const FKolvexExecuteResult Result = Run(MakePlan({{"Props", "Content/Props"}, {"Readme.txt", "Content/Readme.txt"}}),
		{{TEXT("Content/Props"), EKolvexConflictChoice::Replace}}, Flag, [&Calls](int32, int32) { ++Calls; });

	EXPECT_TRUE(Result.bCancelled);
	EXPECT_EQ(ToStd(Result.Error), "cancelled");
	EXPECT_EQ(Calls, 0) << "stopped before the copy began";
	EXPECT_TRUE(Result.BackupDir.IsEmpty());
	std::map<std::string, std::string> After = SnapshotTree(Root, "proj");
	After.erase("Saved/Kolvex");
	After.erase("Saved");
	EXPECT_EQ(After, Before) << "only the run's lock folder (empty) is new";
}

// How the project's install lock decides a run, before anything is looked at or written: another editor's run makes
// it wait (and the caller hears when the wait starts and ends) until it lets go, its limit passes or a cancel ends it;
// a lock that nobody can hold (a read-only lock file, a Saved/Kolvex that cannot be a folder) is no other editor, so
// the run fails at once and names the folder that cannot be written.
TEST_F(KolvexInstallExecution, TheInstallLockMakesARunWaitOrSaysWhyItCannot)
{
	const FString LockPath = Root.Path("proj/Saved/Kolvex/install.lock");
	const FKolvexInstallPlan Plan = MakePlan({{"Readme.txt", "Content/Readme.txt"}});
	enum class EAfter
	{
		Nothing,
		PassTheLimit,
		LetGo,
		Cancel,
	};
	struct FCase
	{
		const char* Name;
		std::function<void()> Arrange;
		EAfter After;
		EKolvexExecuteFailure Failure;
		std::string Error;
		std::string Waits;
	};
	TUniquePtr<FKolvexFileLock> OtherRun;
	const auto HoldLock = [&OtherRun, &LockPath]()
	{
		OtherRun = FKolvexFileLock::Acquire(LockPath, 0.0);
		ASSERT_TRUE(OtherRun.IsValid());
	};
	const std::string KolvexDir = ToStd(Root.Path("proj/Saved/Kolvex"));
	const FCase Cases[] = {
		{"another editor's run holds it past the limit", HoldLock, EAfter::PassTheLimit, EKolvexExecuteFailure::OtherInstallRunning,
			"another editor is installing into this project", "wait"},
		{"another editor's run lets go during the wait", HoldLock, EAfter::LetGo, EKolvexExecuteFailure::None, "", "wait|go"},
		{"the editor shuts down during the wait", HoldLock, EAfter::Cancel, EKolvexExecuteFailure::Cancelled, "cancelled", "wait"},
		{"a read-only lock file",
			[this]()
			{
				Root.Write("proj/Saved/Kolvex/install.lock", "");
				std::filesystem::permissions(ToStd(Root.Path("proj/Saved/Kolvex/install.lock")), std::filesystem::perms::owner_read);
			},
			EAfter::Nothing, EKolvexExecuteFailure::CannotWriteTo, "cannot write to " + KolvexDir, ""},
		{"Saved/Kolvex is a file", [this]() { Root.Write("proj/Saved/Kolvex", "not a folder"); }, EAfter::Nothing,
			EKolvexExecuteFailure::CannotWriteTo, "cannot write to " + KolvexDir, ""},
		// The run finds no Saved/Kolvex and would take away what it made for its lock: never the user's file on the way.
		{"Saved is a file", [this]() { Root.Write("proj/Saved", "not a folder"); }, EAfter::Nothing, EKolvexExecuteFailure::CannotWriteTo,
			"cannot write to " + KolvexDir, ""},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		std::filesystem::remove_all(ToStd(Root.Path("proj/Saved")));
		std::filesystem::remove_all(ToStd(Root.Path("proj/Content/Readme.txt")));
		Case.Arrange();
		const std::map<std::string, std::string> Before = SnapshotTree(Root, "proj");

		const FKolvexStopFlag Flag;
		std::thread Other([&Case, &OtherRun, Flag]()
		{
			if (Case.After == EAfter::Nothing)
			{
				return;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(150));
			if (Case.After == EAfter::PassTheLimit)
			{
				// The limit is measured on the engine's clock: moved past it, the wait ends without 10 s of real time.
				StandinTime::AddOffsetSeconds(KolvexInstall::InstallLockWaitSeconds + 1.0);
			}
			else if (Case.After == EAfter::LetGo)
			{
				OtherRun.Reset();
			}
			else
			{
				Flag.Raise();
			}
		});
		TArray<FString> Waits;
		const auto Start = std::chrono::steady_clock::now();
		const FKolvexExecuteResult Result = KolvexInstall::Execute(Plan, {}, FKolvexInstallOrigin{TEXT("forest-pack"), TEXT("1.4.0")}, nullptr,
			Flag, FKolvexInstallHost{Plan.ProjectDir, Root.Path("UserData")}, FKolvexInstallFollowUp(), [&Waits](bool bWaiting) { Waits.Add(bWaiting ? TEXT("wait") : TEXT("go")); });
		Other.join();
		if (Case.After == EAfter::PassTheLimit)
		{
			StandinTime::AddOffsetSeconds(-(KolvexInstall::InstallLockWaitSeconds + 1.0));
		}
		OtherRun.Reset();
		EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(5));

		EXPECT_EQ(Result.Failure, Case.Failure);
		EXPECT_EQ(ToStd(Result.Error), Case.Error);
		EXPECT_EQ(Joined(Waits), Case.Waits);
		if (Case.Failure == EKolvexExecuteFailure::CannotWriteTo)
		{
			EXPECT_EQ(ToStd(Result.FailedDest), KolvexDir);
		}
		if (Case.Failure == EKolvexExecuteFailure::None)
		{
			EXPECT_TRUE(Result.bOk) << ToStd(Result.Error);
			EXPECT_EQ(Root.Read("proj/Content/Readme.txt"), "read me");
			continue;
		}
		EXPECT_FALSE(Result.bOk);
		EXPECT_EQ(Result.bCancelled, Case.Failure == EKolvexExecuteFailure::Cancelled);
		std::map<std::string, std::string> Expected = Before;
		if (Case.After != EAfter::Nothing)
		{
			// The other run's lock file went with it.
			Expected.erase("Saved/Kolvex/install.lock");
		}
		EXPECT_EQ(SnapshotTree(Root, "proj"), Expected) << "nothing written, a read-only lock file left as it was";
	}
}

// A link in a package folder on disk is never followed: the item fails as a copy does, and the run is undone.
TEST_F(KolvexInstallExecution, LinksInTheSourceAreRefused)
{
	Root.Write("proj/Content/Props/Mine.uasset", "mine");
	Root.Write("secret/passwords.txt", "hunter2");
	std::filesystem::create_symlink(ToStd(Root.Path("secret/passwords.txt")), ToStd(Root.Path("pkg/Linked.txt")));
	Root.Write("pkg/WithFileLink/A.uasset", "a");
	std::filesystem::create_symlink(ToStd(Root.Path("secret/passwords.txt")), ToStd(Root.Path("pkg/WithFileLink/Z.txt")));
	Root.Write("pkg/WithFolderLink/A.uasset", "a");
	std::filesystem::create_directory_symlink(ToStd(Root.Path("secret")), ToStd(Root.Path("pkg/WithFolderLink/Secret")));
	Root.Write("elsewhere/Props/A.uasset", "not from the package");
	std::filesystem::create_directory_symlink(ToStd(Root.Path("elsewhere")), ToStd(Root.Path("pkg/Through")));
	Root.Write("pkg/Loop/A.uasset", "a");
	std::filesystem::create_directory_symlink(ToStd(Root.Path("pkg/Loop")), ToStd(Root.Path("pkg/Loop/Again")));
	struct FCase
	{
		const char* Name;
		std::vector<std::pair<std::string, std::string>> Items;
		std::string Project;
		std::string Error;
	};
	const std::vector<FCase> Cases = {
		{"a link to a file in a folder item", {{"Readme.txt", "Content/Readme.txt"}, {"WithFileLink", "Content/Props"}},
			"proj", "cannot copy: Content/Props"},
		{"a link to a folder in a folder item", {{"WithFolderLink", "Content/Props"}}, "proj", "cannot copy: Content/Props"},
		{"a file item that is a link", {{"Props", "Content/Props"}, {"Linked.txt", "Content/Linked.txt"}}, "proj",
			"cannot copy: Content/Linked.txt"},
		{"a link in a new project, copied without staging", {{"Readme.txt", "Readme.txt"}, {"WithFileLink", "Content"}},
			"Projects/Game", "cannot copy: Content"},
		{"a folder item reached through a linked folder", {{"Through/Props", "Content/Props"}}, "proj",
			"cannot copy: Content/Props"},
		{"a file item reached through a linked folder", {{"Through/Props/A.uasset", "Content/A.uasset"}}, "proj",
			"cannot copy: Content/A.uasset"},
		{"a folder item holding a link to its own folder, a loop", {{"Loop", "Content/Props"}}, "proj", "cannot copy: Content/Props"},
	};
	const std::map<std::string, std::string> Before = SnapshotTree(Root, "proj");
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FKolvexExecuteResult Result =
			Run(MakePlan(Case.Items, Case.Project), {{TEXT("Content/Props"), EKolvexConflictChoice::Replace}});
		EXPECT_FALSE(Result.bOk);
		EXPECT_EQ(ToStd(Result.Error), Case.Error);
		std::map<std::string, std::string> After = SnapshotTree(Root, "proj");
		After.erase("Saved/Kolvex/Backups");
		After.erase("Saved/Kolvex");
		After.erase("Saved");
		EXPECT_EQ(After, Before);
		EXPECT_FALSE(Root.Exists("Projects/Game"));
		EXPECT_EQ(KolvexInstall::LoadInstallRecords(Root.Path("proj")).Num(), 0);
	}
}

// A folder to be replaced that holds a link: the link is one item that goes to the backup as it is. What it leads to
// (a read-only file, a loop back to the folder) is never looked at, let alone moved or deleted.
TEST_F(KolvexInstallExecution, ALinkInAReplacedFolderIsMovedAsOneItem)
{
	struct FCase
	{
		const char* Name;
		/** Where the link in Content/Shared leads, below the test's folder. */
		const char* LinkTo;
	};
	const std::vector<FCase> Cases = {
		{"a link to an outside folder holding a read-only file", "outside"},
		{"a link back to the folder itself, a loop", "proj/Content/Shared"},
	};
	Root.Write("pkg/Shared/x.uasset", "new x");
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		std::filesystem::remove_all(ToStd(Root.Path("proj")));
		std::filesystem::remove_all(ToStd(Root.Path("outside")));
		Root.Write("proj/Content/Shared/a.uasset", "a");
		Root.Write("outside/ro.txt", "read-only");
		std::filesystem::permissions(ToStd(Root.Path("outside/ro.txt")), std::filesystem::perms::owner_read);
		std::filesystem::create_directory_symlink(ToStd(Root.Path(Case.LinkTo)), ToStd(Root.Path("proj/Content/Shared/ext")));

		const FKolvexExecuteResult Result = Run(MakePlan({{"Shared", "Content/Shared"}}), {{TEXT("Content/Shared"), EKolvexConflictChoice::Replace}});

		EXPECT_TRUE(Result.bOk) << ToStd(Result.Error);
		EXPECT_EQ(Root.Read("proj/Content/Shared/x.uasset"), "new x");
		const std::string Moved = ToStd(Result.BackupDir / TEXT("Content/Shared/ext"));
		ASSERT_TRUE(std::filesystem::is_symlink(Moved)) << "the link went to the backup as a link";
		EXPECT_EQ(std::filesystem::read_symlink(Moved).string(), ToStd(Root.Path(Case.LinkTo)));
		EXPECT_EQ(Root.Read("outside/ro.txt"), "read-only");
		std::filesystem::permissions(ToStd(Root.Path("outside/ro.txt")), std::filesystem::perms::owner_all);
	}
}
