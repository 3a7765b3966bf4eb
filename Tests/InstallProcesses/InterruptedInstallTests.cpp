// An install process that dies at any point of its run: the next start leaves the project exactly as before or
// exactly installed, never a mix, and leaves no journal, temporary folder or lock behind; and a start-up beside a live
// editor that holds the install lock and a job's lock leaves that editor's work alone.

#include "Download/KolvexDownloadManager.h"
#include "Download/KolvexStaging.h"
#include "InstallWorkerProcess.h"
#include "KolvexTestSupport.h"
#include "Install/KolvexInstallJournal.h"
#include "Install/KolvexInstallRecords.h"
#include "Install/KolvexInstallRecovery.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "Standin/StandinFileFaults.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

using KolvexTestUtil::FTempFolder;
using KolvexTestUtil::ToStd;

namespace
{
	/**
	 * A package that replaces a folder of the user's (three files, one nested) and a file, and adds a folder tree
	 * below a folder that does not exist yet and a file in a new folder; and the project it goes into, with an earlier
	 * install record.
	 */
	class KolvexInterruptedInstall : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			Root.Write("pkg/Shared/x.uasset", "new x");
			Root.Write("pkg/Shared/sub/y.uasset", "new y");
			Root.Write("pkg/Maps/m1.umap", "map one");
			Root.Write("pkg/Maps/deep/m2.umap", "map two");
			Root.Write("pkg/Notes.txt", "new notes");
			Root.Write("pkg/Guide.txt", "guide");
			Root.Write("template/Content/Shared/a.uasset", "user a");
			Root.Write("template/Content/Shared/b/c.uasset", "user c");
			Root.Write("template/Content/Shared/d.txt", "user d");
			Root.Write("template/Content/Notes.txt", "old notes");
			Root.Write("template/Content/Keep.txt", "keep");
			FKolvexInstallRecord Earlier;
			Earlier.ResourceId = TEXT("earlier");
			Earlier.Version = TEXT("0.9");
			ASSERT_TRUE(KolvexInstall::AppendInstallRecord(Root.Path("template"), Earlier));
		}

		std::string Path(const std::string& Relative) const
		{
			return ToStd(Root.Path(Relative));
		}

		/** Runs the worker's install into "work", stopping before step StopAt (-1: not at all). */
		int RunInstall(int StopAt, std::string* Output = nullptr) const
		{
			return KolvexInstallWorker::Run({"install", Path("work"), "pack-a", std::to_string(StopAt), "-", "0",
				Path("pkg/Shared") + "=Content/Shared",
				Path("pkg/Maps") + "=Content/Packs/Maps",
				Path("pkg/Notes.txt") + "=Content/Notes.txt",
				Path("pkg/Guide.txt") + "=Content/Docs/Guide.txt"}, Path("worker.out"), Output);
		}

		/** The project's tree without its backups and install records, which the comparisons look at on their own. */
		std::map<std::string, std::string> ProjectTree(const std::string& Project) const
		{
			std::map<std::string, std::string> Tree = KolvexInstallWorker::Snapshot(Path(Project));
			for (auto It = Tree.begin(); It != Tree.end();)
			{
				const bool bSkipped = It->first.rfind("Saved/Kolvex/Backups", 0) == 0 || It->first == "Saved/Kolvex/installed.json";
				It = bSkipped ? Tree.erase(It) : std::next(It);
			}
			return Tree;
		}

		FTempFolder Root{"kolvex-interrupted"};
	};
}

TEST_F(KolvexInterruptedInstall, EveryStopIsUndoneOrCompletedAtTheNextStart)
{
	using KolvexInstallWorker::CopyTree;

	// A run to the end gives the installed state and the number of steps.
	CopyTree(Path("template"), Path("work"));
	std::string Output;
	ASSERT_EQ(RunInstall(-1, &Output), 0) << Output;
	int32 StepCount = 0;
	ASSERT_EQ(std::sscanf(Output.c_str(), "steps=%d", &StepCount), 1);
	ASSERT_GT(StepCount, 10);
	const std::map<std::string, std::string> Installed = ProjectTree("work");
	const std::map<std::string, std::string> Before = ProjectTree("template");
	const std::string RecordsBefore = Root.Read("template/Saved/Kolvex/installed.json");
	ASSERT_NE(Installed, Before);
	EXPECT_EQ(Installed.count("Saved/Kolvex/Journal"), 0u);

	int32 Undone = 0;
	int32 Completed = 0;
	for (int32 Step = 0; Step < StepCount; ++Step)
	{
		SCOPED_TRACE("stopped before step " + std::to_string(Step));
		CopyTree(Path("template"), Path("work"));
		ASSERT_EQ(RunInstall(Step), KolvexInstallWorker::StoppedExitCode);

		const FKolvexInstallRecovery Recovery = KolvexInstall::RecoverInterruptedInstalls(Root.Path("work"));
		EXPECT_FALSE(Recovery.bLockHeld) << "a dead process holds no lock";
		ASSERT_EQ(Recovery.Installs.Num(), 1) << "the run's journal exists from before its first step";
		EXPECT_TRUE(Recovery.Installs[0].bReadable);
		EXPECT_TRUE(Recovery.Installs[0].KeptBackupDir.IsEmpty());

		const std::map<std::string, std::string> After = ProjectTree("work");
		const TArray<FKolvexInstallRecord> Records = KolvexInstall::LoadInstallRecords(Root.Path("work"));
		TArray<FString> Backups;
		IFileManager::Get().FindFiles(Backups, *(Root.Path("work/Saved/Kolvex/Backups") / TEXT("*")), false, true);
		if (Recovery.Installs[0].bFinished)
		{
			++Completed;
			EXPECT_EQ(After, Installed);
			ASSERT_EQ(Records.Num(), 2);
			EXPECT_EQ(ToStd(Records[1].ResourceId), "pack-a");
			ASSERT_EQ(Backups.Num(), 1) << "the install keeps its backup";
			const std::string Backup = "work/Saved/Kolvex/Backups/" + ToStd(Backups[0]);
			EXPECT_EQ(Root.Read(Backup + "/Content/Shared/b/c.uasset"), "user c");
			EXPECT_EQ(Root.Read(Backup + "/Content/Notes.txt"), "old notes");
		}
		else
		{
			++Undone;
			EXPECT_EQ(After, Before);
			EXPECT_EQ(Root.Read("work/Saved/Kolvex/installed.json"), RecordsBefore);
			EXPECT_EQ(Backups.Num(), 0) << "the run's backup folder goes once everything is back";
		}
		EXPECT_FALSE(Root.Exists("work/Saved/Kolvex/Journal"));
		EXPECT_FALSE(Root.Exists("work/Saved/Kolvex/t"));
		EXPECT_FALSE(Root.Exists("work/Saved/Kolvex/install.lock"));
	}
	// The stop between the record and the journal's removal finds the run complete; every earlier one undoes it.
	EXPECT_EQ(Completed, 1);
	EXPECT_EQ(Undone, StepCount - 1);
}

// A live editor holds the project's install lock (its run is under way) and a job's lock (its job is being
// downloaded or installed): a start-up beside it leaves that run's journal and temporary folder, that job and its
// staging folder alone, and takes them up once the editor is gone.
TEST_F(KolvexInterruptedInstall, StartupBesideAnotherEditorsLocksLeavesItsWorkAlone)
{
	KolvexInstallWorker::CopyTree(Path("template"), Path("work"));
	const std::map<std::string, std::string> Before = ProjectTree("work");
	// A run stopped half-way stands for the other editor's run in progress: its journal and temporary folder exist.
	ASSERT_EQ(RunInstall(8), KolvexInstallWorker::StoppedExitCode);
	ASSERT_TRUE(Root.Exists("work/Saved/Kolvex/Journal"));
	ASSERT_TRUE(Root.Exists("work/Saved/Kolvex/t"));

	const FString DownloadDir = Root.Path("data/Downloads");
	const FString StagingRoot = Root.Path("data/s");
	const FGuid JobId = FGuid::NewGuid();
	const std::string JobName = ToStd(JobId.ToString(EGuidFormats::Digits));
	Root.Write("data/Downloads/" + JobName + ".json", "{\"id\":\"" + JobName + "\",\"accountId\":\"acct-1\",\"state\":\"paused\"}");
	Root.Write("data/s/" + JobName.substr(0, 8) + "/Content/x.uasset", "staged");
	Root.Write("data/s/0BSOLETE/Content/y.uasset", "left by a dead editor");
	const std::map<std::string, std::string> Shared = KolvexInstallWorker::Snapshot(Path("data"));
	const std::map<std::string, std::string> Held = KolvexInstallWorker::Snapshot(Path("work"));

	const std::string Ready = Path("ready");
	const std::string Release = Path("release");
	const pid_t Holder = KolvexInstallWorker::Start({"hold", Ready, Release,
		Path("work/Saved/Kolvex/install.lock"), Path("data/Downloads/" + JobName + ".lock")}, Path("holder.out"));
	ASSERT_GT(Holder, 0);
	while (!Root.Exists("ready"))
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}

	const FKolvexInstallRecovery Recovery = KolvexInstall::RecoverInterruptedInstalls(Root.Path("work"));
	EXPECT_TRUE(Recovery.bLockHeld);
	EXPECT_EQ(Recovery.Installs.Num(), 0);
	std::map<std::string, std::string> HeldAfter = KolvexInstallWorker::Snapshot(Path("work"));
	HeldAfter.erase("Saved/Kolvex/install.lock");
	std::map<std::string, std::string> HeldBefore = Held;
	HeldBefore.erase("Saved/Kolvex/install.lock");
	EXPECT_EQ(HeldAfter, HeldBefore) << "the other editor's journal and temporary folder stay";

	const TArray<FString> Unused = KolvexStaging::FindUnusedFolders(StagingRoot, DownloadDir);
	ASSERT_EQ(Unused.Num(), 1) << "only the folder without a live job";
	EXPECT_EQ(ToStd(FPaths::GetCleanFilename(Unused[0])), "0BSOLETE");
	{
		const TSharedRef<FKolvexDownloadManager, ESPMode::ThreadSafe> Manager = MakeShared<FKolvexDownloadManager, ESPMode::ThreadSafe>(DownloadDir, FKolvexTicketProvider());
		Manager->SetAccount(TEXT("acct-1"), false);
		EXPECT_EQ(Manager->LoadJobs(), 0);
		EXPECT_EQ(Manager->FindJob(JobId), nullptr) << "the other editor's job is neither offered nor started";
	}
	std::map<std::string, std::string> SharedAfter = KolvexInstallWorker::Snapshot(Path("data"));
	SharedAfter.erase("Downloads/" + JobName + ".lock");
	EXPECT_EQ(SharedAfter, Shared);

	// The editor goes: its run is undone and its job and staging folder are free to take up.
	Root.Write("release", "go");
	EXPECT_EQ(KolvexInstallWorker::Wait(Holder), 0);
	const FKolvexInstallRecovery Later = KolvexInstall::RecoverInterruptedInstalls(Root.Path("work"));
	EXPECT_FALSE(Later.bLockHeld);
	ASSERT_EQ(Later.Installs.Num(), 1);
	EXPECT_FALSE(Later.Installs[0].bFinished);
	EXPECT_EQ(ProjectTree("work"), Before);
	EXPECT_EQ(KolvexStaging::FindUnusedFolders(StagingRoot, DownloadDir).Num(), 2);
	const TSharedRef<FKolvexDownloadManager, ESPMode::ThreadSafe> Manager = MakeShared<FKolvexDownloadManager, ESPMode::ThreadSafe>(DownloadDir, FKolvexTicketProvider());
	Manager->SetAccount(TEXT("acct-1"), false);
	EXPECT_EQ(Manager->LoadJobs(), 1);
}

// Start-up meets a backup it cannot move back, as with a target folder it may not write: the rest is undone, the
// backup folder stays with what could not go back, and the outcome names it.
TEST_F(KolvexInterruptedInstall, RecoveryThatCannotPutABackupBackKeepsItAndSaysWhere)
{
	KolvexInstallWorker::CopyTree(Path("template"), Path("work"));
	// Stopped after every item was written (the folder and the file replaced, their originals in the backup), before
	// the temporary folder went and the record was written.
	std::string Output;
	ASSERT_EQ(RunInstall(-1, &Output), 0);
	int32 StepCount = 0;
	ASSERT_EQ(std::sscanf(Output.c_str(), "steps=%d", &StepCount), 1);
	KolvexInstallWorker::CopyTree(Path("template"), Path("work"));
	ASSERT_EQ(RunInstall(StepCount - 3), KolvexInstallWorker::StoppedExitCode);

	StandinFileFaults::SetFailMovesInto(Root.Path("work/Content/Shared"));
	const FKolvexInstallRecovery Recovery = KolvexInstall::RecoverInterruptedInstalls(Root.Path("work"));
	StandinFileFaults::Reset();

	ASSERT_EQ(Recovery.Installs.Num(), 1);
	const FKolvexRecoveredInstall& Install = Recovery.Installs[0];
	EXPECT_FALSE(Install.bFinished);
	EXPECT_EQ(ToStd(Install.ResourceId), "pack-a");
	ASSERT_FALSE(Install.KeptBackupDir.IsEmpty());
	const std::string Kept = ToStd(Install.KeptBackupDir);
	EXPECT_EQ(Root.Read(Kept.substr(ToStd(Root.Path()).size() + 1) + "/Content/Shared/b/c.uasset"), "user c")
		<< "what could not go back is in the kept backup";
	EXPECT_EQ(Root.Read("work/Content/Notes.txt"), "old notes") << "what could go back went back";
	EXPECT_FALSE(Root.Exists("work/Content/Packs"));
	EXPECT_FALSE(Root.Exists("work/Content/Shared")) << "the new copy is gone, the original is in the backup";
	EXPECT_FALSE(Root.Exists("work/Saved/Kolvex/Journal"));
	EXPECT_EQ(KolvexInstall::LoadInstallRecords(Root.Path("work")).Num(), 1);
}

// A start that stops while it undoes an interrupted install (the editor killed again) leaves a journal part of which is
// undone already, for every point of that roll-back: the next start finishes it and never takes the user's own items,
// which the first roll-back had put back, for the run's copies.
TEST_F(KolvexInterruptedInstall, RollBackStoppedPartWayIsFinishedAtTheNextStart)
{
	using KolvexInstallWorker::CopyTree;
	CopyTree(Path("template"), Path("work"));
	std::string Output;
	ASSERT_EQ(RunInstall(-1, &Output), 0) << Output;
	int32 StepCount = 0;
	ASSERT_EQ(std::sscanf(Output.c_str(), "steps=%d", &StepCount), 1);
	const std::map<std::string, std::string> Before = ProjectTree("template");

	int32 EntryCount = 0;
	for (int32 Undone = 0; Undone == 0 || Undone <= EntryCount; ++Undone)
	{
		SCOPED_TRACE("the first roll-back undid " + std::to_string(Undone) + " entries");
		CopyTree(Path("template"), Path("work"));
		// Stopped with every item written (a folder and a file replaced, their originals in the backup).
		ASSERT_EQ(RunInstall(StepCount - 3), KolvexInstallWorker::StoppedExitCode);
		TArray<FString> Names;
		IFileManager::Get().FindFiles(Names, *Root.Path("work/Saved/Kolvex/Journal/*.json"), true, false);
		ASSERT_EQ(Names.Num(), 1);
		FKolvexInstallJournal Journal;
		ASSERT_TRUE(KolvexInstallJournal::Load(Root.Path("work/Saved/Kolvex/Journal") / Names[0], Journal));
		EntryCount = Journal.Entries.Num();
		ASSERT_GE(EntryCount, 6);
		TArray<FKolvexJournalEntry> LastUndone;
		for (int32 Index = EntryCount - Undone; Index < EntryCount; ++Index)
		{
			LastUndone.Add(Journal.Entries[Index]);
		}
		KolvexInstallJournal::RollBack(LastUndone, FString());

		const FKolvexInstallRecovery Recovery = KolvexInstall::RecoverInterruptedInstalls(Root.Path("work"));
		ASSERT_EQ(Recovery.Installs.Num(), 1);
		EXPECT_FALSE(Recovery.Installs[0].bFinished);
		EXPECT_TRUE(Recovery.Installs[0].KeptBackupDir.IsEmpty());
		EXPECT_EQ(ProjectTree("work"), Before);
		TArray<FString> Backups;
		IFileManager::Get().FindFiles(Backups, *(Root.Path("work/Saved/Kolvex/Backups") / TEXT("*")), false, true);
		EXPECT_EQ(Backups.Num(), 0);
		EXPECT_FALSE(Root.Exists("work/Saved/Kolvex/Journal"));
	}
}
