// An install process that dies at any point of its run: the next start leaves the project exactly as before or
// exactly installed, never a mix, and leaves no journal, temporary folder or lock behind; and a start-up beside a live
// editor that holds the install lock and a job's lock leaves that editor's work alone.

#include "Download/KolvexDownloadManager.h"
#include "Download/KolvexStaging.h"
#include "InstallWorkerProcess.h"
#include "KolvexTestSupport.h"
#include "Common/KolvexFolders.h"
#include "Install/KolvexInstallJournal.h"
#include "Install/KolvexInstallRecords.h"
#include "Install/KolvexInstallRecovery.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "Standin/StandinFileFaults.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
			// The journals go to a user folder of this test's own, for the worker processes too: a journal left in a
			// shared one by another test (or an earlier failed run) would be named at these starts as well.
			const char* Previous = std::getenv("XDG_DATA_HOME");
			bHadDataHome = Previous != nullptr;
			PreviousDataHome = bHadDataHome ? Previous : "";
			setenv("XDG_DATA_HOME", Path("UserData").c_str(), 1);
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

		void TearDown() override
		{
			if (bHadDataHome)
			{
				setenv("XDG_DATA_HOME", PreviousDataHome.c_str(), 1);
			}
			else
			{
				unsetenv("XDG_DATA_HOME");
			}
		}

		std::string Path(const std::string& Relative) const
		{
			return ToStd(Root.Path(Relative));
		}

		/** The folder of the user's journals of Project's runs. */
		FString JournalDir(const std::string& Project) const
		{
			return KolvexInstallJournal::GetHostJournalDir(KolvexFolders::GetUserDataDir(), Root.Path(Project));
		}

		/** A start of the editor of Project. */
		FKolvexInstallRecovery Recover(const std::string& Project) const
		{
			return KolvexInstall::RecoverInterruptedInstalls(Root.Path(Project), FString());
		}

		/** Runs the worker's install into "work", stopping before step StopAt ("-1": not at all; "Kh": half-way a copy). */
		int RunInstall(const std::string& StopAt, std::string* Output = nullptr) const
		{
			return KolvexInstallWorker::Run({"install", Path("work"), "pack-a", StopAt, "-", "0",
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
		bool bHadDataHome = false;
		std::string PreviousDataHome;
	};
}

TEST_F(KolvexInterruptedInstall, EveryStopIsUndoneOrCompletedAtTheNextStart)
{
	using KolvexInstallWorker::CopyTree;

	// A run to the end gives the installed state and the number of steps.
	CopyTree(Path("template"), Path("work"));
	std::string Output;
	ASSERT_EQ(RunInstall("-1", &Output), 0) << Output;
	int32 StepCount = 0;
	int32 AppliedFrom = 0;
	ASSERT_EQ(std::sscanf(Output.c_str(), "steps=%d applied=%d", &StepCount, &AppliedFrom), 2);
	ASSERT_GT(StepCount, 10);
	const std::map<std::string, std::string> Installed = ProjectTree("work");
	const std::map<std::string, std::string> Before = ProjectTree("template");
	const std::string RecordsBefore = Root.Read("template/Saved/Kolvex/installed.json");
	ASSERT_NE(Installed, Before);
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*JournalDir("work")));

	int32 Undone = 0;
	int32 Completed = 0;
	// Each step twice: stopped before it, and (for a copy) stopped with half of the file written.
	for (int32 Run = 0; Run < 2 * StepCount; ++Run)
	{
		const std::string StopAt = std::to_string(Run / 2) + (Run % 2 == 1 ? "h" : "");
		SCOPED_TRACE("stopped at step " + StopAt);
		CopyTree(Path("template"), Path("work"));
		ASSERT_EQ(RunInstall(StopAt), KolvexInstallWorker::StoppedExitCode);

		const FKolvexInstallRecovery Recovery = Recover("work");
		EXPECT_FALSE(Recovery.bLockHeld) << "a dead process holds no lock";
		ASSERT_EQ(Recovery.Installs.Num(), 1) << "the run's journal exists from before its first step";
		const FKolvexRecoveredInstall& Install = Recovery.Installs[0];
		EXPECT_TRUE(Install.KeptPaths.Num() == 0 && Install.Links.Num() == 0 && Install.BackupDir.IsEmpty());
		EXPECT_EQ(ToStd(Install.Title), "Title of pack-a");

		// Every file is in place once the last change is marked done: from there on a stop must end installed.
		EXPECT_EQ(Install.Outcome == EKolvexRecoveryOutcome::Completed, Run / 2 >= AppliedFrom);
		const std::map<std::string, std::string> After = ProjectTree("work");
		const TArray<FKolvexInstallRecord> Records = KolvexInstall::LoadInstallRecords(Root.Path("work"));
		TArray<FString> Backups;
		IFileManager::Get().FindFiles(Backups, *(Root.Path("work/Saved/Kolvex/Backups") / TEXT("*")), false, true);
		if (Install.Outcome == EKolvexRecoveryOutcome::Completed)
		{
			++Completed;
			EXPECT_EQ(After, Installed);
			ASSERT_EQ(Records.Num(), 2);
			EXPECT_EQ(ToStd(Records[1].ResourceId), "pack-a");
			EXPECT_EQ(Records[1].Files.Num(), 6);
			ASSERT_EQ(Backups.Num(), 1) << "the install keeps its backup";
			const std::string Backup = "work/Saved/Kolvex/Backups/" + ToStd(Backups[0]);
			EXPECT_EQ(Root.Read(Backup + "/Content/Shared/b/c.uasset"), "user c");
			EXPECT_EQ(Root.Read(Backup + "/Content/Notes.txt"), "old notes");
		}
		else
		{
			++Undone;
			EXPECT_EQ(Install.Outcome, EKolvexRecoveryOutcome::RolledBack);
			EXPECT_EQ(After, Before);
			EXPECT_EQ(Root.Read("work/Saved/Kolvex/installed.json"), RecordsBefore);
			EXPECT_EQ(Backups.Num(), 0) << "the run's backup folder goes once everything is back";
		}
		EXPECT_FALSE(IFileManager::Get().DirectoryExists(*JournalDir("work")));
		EXPECT_FALSE(Root.Exists("work/Saved/Kolvex/t"));
		EXPECT_FALSE(Root.Exists("work/Saved/Kolvex/install.lock"));
	}
	// A stop once every operation is applied (the clean-up, the record, between the record and the journal's
	// removal) completes the run; every earlier one undoes it.
	EXPECT_EQ(Completed, 2 * (StepCount - AppliedFrom));
	EXPECT_EQ(Undone, 2 * AppliedFrom);
}

// A new project made beside the open one, stopped at every step (and half-way every copy): the next start of the open
// project leaves no trace of it, or the whole project, recorded, with its engine switched.
TEST_F(KolvexInterruptedInstall, EveryStopOfANewProjectIsUndoneOrCompleted)
{
	Root.Write("pkg/Game/Game.uproject", "{\n\t\"EngineAssociation\": \"4.25\"\n}");
	Root.Write("pkg/Game/Content/Level.umap", "level");
	Root.Write("pkg/Game/Content/Props/Rock.uasset", std::string(3000, 'r'));
	KolvexInstallWorker::CopyTree(Path("template"), Path("work"));
	const std::map<std::string, std::string> HostBefore = KolvexInstallWorker::Snapshot(Path("work"));
	const auto Install = [this](const std::string& StopAt, std::string* Output = nullptr)
	{
		return KolvexInstallWorker::Run({"install", Path("Game"), "game-pack", StopAt, "-", "0", "--host=" + Path("work"),
			"--switch=" + Path("Game/Game.uproject") + "=4.26", Path("pkg/Game/Game.uproject") + "=Game.uproject",
			Path("pkg/Game/Content") + "=Content"}, Path("worker.out"), Output);
	};
	std::string Output;
	ASSERT_EQ(Install("-1", &Output), 0) << Output;
	int32 StepCount = 0;
	int32 AppliedFrom = 0;
	ASSERT_EQ(std::sscanf(Output.c_str(), "steps=%d applied=%d", &StepCount, &AppliedFrom), 2);
	std::map<std::string, std::string> Installed = KolvexInstallWorker::Snapshot(Path("Game"));
	Installed.erase("Saved/Kolvex/installed.json");
	ASSERT_NE(Installed["Game.uproject"].find("4.26"), std::string::npos);
	int32 Completed = 0;
	for (int32 Run = 0; Run < 2 * StepCount; ++Run)
	{
		const std::string StopAt = std::to_string(Run / 2) + (Run % 2 == 1 ? "h" : "");
		SCOPED_TRACE("stopped at step " + StopAt);
		IFileManager::Get().DeleteDirectory(*Root.Path("Game"), false, true);
		ASSERT_EQ(Install(StopAt), KolvexInstallWorker::StoppedExitCode);
		const FKolvexInstallRecovery Recovery = Recover("work");
		ASSERT_EQ(Recovery.Installs.Num(), 1);
		EXPECT_EQ(Recovery.Installs[0].Outcome == EKolvexRecoveryOutcome::Completed, Run / 2 >= AppliedFrom);
		if (Recovery.Installs[0].Outcome == EKolvexRecoveryOutcome::Completed)
		{
			++Completed;
			std::map<std::string, std::string> After = KolvexInstallWorker::Snapshot(Path("Game"));
			After.erase("Saved/Kolvex/installed.json");
			EXPECT_EQ(After, Installed);
			EXPECT_EQ(KolvexInstall::LoadInstallRecords(Root.Path("Game")).Num(), 1);
		}
		else
		{
			EXPECT_EQ(Recovery.Installs[0].Outcome, EKolvexRecoveryOutcome::RolledBack);
			EXPECT_FALSE(Root.Exists("Game"));
		}
		EXPECT_EQ(KolvexInstallWorker::Snapshot(Path("work")), HostBefore);
		EXPECT_FALSE(IFileManager::Get().DirectoryExists(*JournalDir("work")));
	}
	EXPECT_EQ(Completed, 2 * (StepCount - AppliedFrom));
}

// A live editor holds the project's install lock (its run is under way) and a job's lock (its job is being
// downloaded or installed): a start-up beside it leaves that run's journal and temporary folder, that job and its
// staging folder alone, and takes them up once the editor is gone.
TEST_F(KolvexInterruptedInstall, StartupBesideAnotherEditorsLocksLeavesItsWorkAlone)
{
	KolvexInstallWorker::CopyTree(Path("template"), Path("work"));
	const std::map<std::string, std::string> Before = ProjectTree("work");
	// A run stopped half-way stands for the other editor's run in progress: its journal and temporary folder exist.
	ASSERT_EQ(RunInstall("8"), KolvexInstallWorker::StoppedExitCode);
	ASSERT_TRUE(IFileManager::Get().DirectoryExists(*JournalDir("work")));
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

	const FKolvexInstallRecovery Recovery = Recover("work");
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
	const FKolvexInstallRecovery Later = Recover("work");
	EXPECT_FALSE(Later.bLockHeld);
	ASSERT_EQ(Later.Installs.Num(), 1);
	EXPECT_EQ(Later.Installs[0].Outcome, EKolvexRecoveryOutcome::RolledBack);
	EXPECT_EQ(ProjectTree("work"), Before);
	EXPECT_EQ(KolvexStaging::FindUnusedFolders(StagingRoot, DownloadDir).Num(), 2);
	const TSharedRef<FKolvexDownloadManager, ESPMode::ThreadSafe> Manager = MakeShared<FKolvexDownloadManager, ESPMode::ThreadSafe>(DownloadDir, FKolvexTicketProvider());
	Manager->SetAccount(TEXT("acct-1"), false);
	EXPECT_EQ(Manager->LoadJobs(), 1);
}

// Start-up meets an original it cannot move back, as with a target folder it may not write: the rest is undone, the
// journal and the backup folder stay and the outcome names the folder; once the folder can be written, the next start
// finishes the roll-back.
TEST_F(KolvexInterruptedInstall, RollBackThatCannotFinishKeepsItsJournalUntilItCan)
{
	KolvexInstallWorker::CopyTree(Path("template"), Path("work"));
	const std::map<std::string, std::string> Before = ProjectTree("work");
	// Stopped after every item was written (the folder and the file replaced, their originals in the backup), before
	// every operation was marked as applied.
	std::string Output;
	ASSERT_EQ(RunInstall("-1", &Output), 0);
	int32 StepCount = 0;
	int32 AppliedFrom = 0;
	ASSERT_EQ(std::sscanf(Output.c_str(), "steps=%d applied=%d", &StepCount, &AppliedFrom), 2);
	KolvexInstallWorker::CopyTree(Path("template"), Path("work"));
	ASSERT_EQ(RunInstall(std::to_string(AppliedFrom - 1)), KolvexInstallWorker::StoppedExitCode);

	StandinFileFaults::SetFailMovesInto(Root.Path("work/Content/Shared"));
	const FKolvexInstallRecovery Recovery = Recover("work");
	StandinFileFaults::Reset();

	ASSERT_EQ(Recovery.Installs.Num(), 1);
	const FKolvexRecoveredInstall& Install = Recovery.Installs[0];
	EXPECT_EQ(Install.Outcome, EKolvexRecoveryOutcome::Incomplete);
	EXPECT_EQ(ToStd(Install.ResourceId), "pack-a");
	ASSERT_FALSE(Install.BackupDir.IsEmpty());
	const std::string Kept = ToStd(Install.BackupDir);
	EXPECT_EQ(Root.Read(Kept.substr(ToStd(Root.Path()).size() + 1) + "/Content/Shared/b/c.uasset"), "user c")
		<< "what could not go back is in the kept backup";
	EXPECT_EQ(Root.Read("work/Content/Notes.txt"), "old notes") << "what could go back went back";
	EXPECT_FALSE(Root.Exists("work/Content/Packs"));
	EXPECT_FALSE(Root.Exists("work/Content/Shared")) << "the new copy is gone, the original is in the backup";
	EXPECT_TRUE(IFileManager::Get().DirectoryExists(*JournalDir("work"))) << "the journal stays until the roll-back is done";
	EXPECT_EQ(KolvexInstall::LoadInstallRecords(Root.Path("work")).Num(), 1);

	// The folder can be written again: the next start finishes.
	const FKolvexInstallRecovery Second = Recover("work");
	ASSERT_EQ(Second.Installs.Num(), 1);
	EXPECT_EQ(Second.Installs[0].Outcome, EKolvexRecoveryOutcome::RolledBack);
	EXPECT_EQ(ProjectTree("work"), Before);
	EXPECT_FALSE(Root.Exists("work/Saved/Kolvex/Backups/" + Kept.substr(Kept.rfind('/') + 1)));
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*JournalDir("work")));
}

// A start that stops while it undoes an interrupted install (the editor killed again) leaves a journal part of which is
// undone already, for every point of that roll-back: the next start finishes it and never takes the user's own items,
// which the first roll-back had put back, for the run's copies.
TEST_F(KolvexInterruptedInstall, RollBackStoppedPartWayIsFinishedAtTheNextStart)
{
	using KolvexInstallWorker::CopyTree;
	CopyTree(Path("template"), Path("work"));
	std::string Output;
	ASSERT_EQ(RunInstall("-1", &Output), 0) << Output;
	int32 StepCount = 0;
	int32 AppliedFrom = 0;
	ASSERT_EQ(std::sscanf(Output.c_str(), "steps=%d applied=%d", &StepCount, &AppliedFrom), 2);
	const std::map<std::string, std::string> Before = ProjectTree("template");

	int32 EntryCount = 0;
	for (int32 Undone = 0; Undone == 0 || Undone <= EntryCount; ++Undone)
	{
		SCOPED_TRACE("the first roll-back undid " + std::to_string(Undone) + " entries");
		CopyTree(Path("template"), Path("work"));
		// Stopped with every item written (a folder and a file replaced, their originals in the backup), before the
		// save that marks the last one done.
		ASSERT_EQ(RunInstall(std::to_string(AppliedFrom - 1)), KolvexInstallWorker::StoppedExitCode);
		TArray<FString> Names;
		IFileManager::Get().FindFiles(Names, *(JournalDir("work") / TEXT("*.json")), true, false);
		ASSERT_EQ(Names.Num(), 1);
		FKolvexInstallJournal Journal;
		ASSERT_EQ(KolvexInstallJournal::Load(JournalDir("work") / Names[0], Journal), EKolvexJournalRead::Ok);
		EntryCount = Journal.Entries.Num();
		ASSERT_GE(EntryCount, 6);
		TArray<FKolvexJournalEntry> LastUndone;
		for (int32 Index = EntryCount - Undone; Index < EntryCount; ++Index)
		{
			LastUndone.Add(Journal.Entries[Index]);
		}
		KolvexInstallJournal::RollBack(LastUndone, FString(), EKolvexRollBackBy::StartUp, Root.Path("work"), Journal.StartedAt);

		const FKolvexInstallRecovery Recovery = Recover("work");
		ASSERT_EQ(Recovery.Installs.Num(), 1);
		EXPECT_EQ(Recovery.Installs[0].Outcome, EKolvexRecoveryOutcome::RolledBack);
		EXPECT_EQ(ProjectTree("work"), Before);
		TArray<FString> Backups;
		IFileManager::Get().FindFiles(Backups, *(Root.Path("work/Saved/Kolvex/Backups") / TEXT("*")), false, true);
		EXPECT_EQ(Backups.Num(), 0);
		EXPECT_FALSE(IFileManager::Get().DirectoryExists(*JournalDir("work")));
	}
}

// A start whose project's Saved/Kolvex cannot be written (its install lock cannot be made there) is not beside another
// editor: the journal is named as waiting for that folder, nothing of the run is touched and the journal stays; once
// the folder can be written, the next start undoes the run.
TEST_F(KolvexInterruptedInstall, StartupWithASavedFolderThatCannotBeWrittenWaitsForIt)
{
	KolvexInstallWorker::CopyTree(Path("template"), Path("work"));
	const std::map<std::string, std::string> Before = ProjectTree("work");
	ASSERT_EQ(RunInstall("8"), KolvexInstallWorker::StoppedExitCode);
	// Tests run as root, whom a read-only folder does not stop: a read-only lock file cannot be opened either way.
	Root.Write("work/Saved/Kolvex/install.lock", "");
	std::filesystem::permissions(Path("work/Saved/Kolvex/install.lock"), std::filesystem::perms::owner_read);
	const std::map<std::string, std::string> Stopped = KolvexInstallWorker::Snapshot(Path("work"));
	const std::map<std::string, std::string> Journals = KolvexInstallWorker::Snapshot(ToStd(JournalDir("work")));
	ASSERT_EQ(Journals.size(), 1u);

	const FKolvexInstallRecovery Recovery = Recover("work");
	EXPECT_FALSE(Recovery.bLockHeld) << "nobody holds a lock that cannot be made";
	EXPECT_EQ(ToStd(Recovery.NotWritableDir), Path("work/Saved/Kolvex"));
	ASSERT_EQ(Recovery.Installs.Num(), 1);
	EXPECT_EQ(Recovery.Installs[0].Outcome, EKolvexRecoveryOutcome::NotWritable);
	EXPECT_EQ(ToStd(Recovery.Installs[0].Title), "Title of pack-a");
	EXPECT_EQ(KolvexInstallWorker::Snapshot(Path("work")), Stopped) << "nothing of the run is touched";
	// The journal stays, as the run left it but for when this start first saw it.
	const std::map<std::string, std::string> JournalsAfter = KolvexInstallWorker::Snapshot(ToStd(JournalDir("work")));
	ASSERT_EQ(JournalsAfter.size(), 1u);
	EXPECT_EQ(JournalsAfter.begin()->first, Journals.begin()->first);
	FKolvexInstallJournal Kept;
	ASSERT_EQ(KolvexInstallJournal::Load(JournalDir("work") / UTF8_TO_TCHAR(Journals.begin()->first.c_str()), Kept), EKolvexJournalRead::Ok);
	EXPECT_NE(Kept.FirstSeenAt.GetTicks(), 0);
	Kept.FirstSeenAt = FDateTime(0);
	Kept.UnderWaySince = FDateTime(0);
	EXPECT_EQ(ToStd(KolvexInstallJournal::ToText(Kept)), Journals.begin()->second);

	std::filesystem::remove(Path("work/Saved/Kolvex/install.lock"));
	const FKolvexInstallRecovery Later = Recover("work");
	EXPECT_TRUE(Later.NotWritableDir.IsEmpty());
	ASSERT_EQ(Later.Installs.Num(), 1);
	EXPECT_EQ(Later.Installs[0].Outcome, EKolvexRecoveryOutcome::RolledBack);
	EXPECT_EQ(ProjectTree("work"), Before);
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*JournalDir("work")));
}
