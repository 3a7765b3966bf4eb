// Start-up recovery never harms the user's work: a run that applied everything is completed, not undone; an old
// journal undoes only what is still its run's; a journal that names someone else's folders, or a path behind a link,
// changes nothing there. Each row is a situation and the project (and everything beside it) afterwards, file by file.

#include "Common/KolvexFolders.h"
#include "HAL/FileManager.h"
#include "Install/KolvexInstallJournal.h"
#include "Install/KolvexInstallRecords.h"
#include "Install/KolvexInstallRecovery.h"
#include "InstallWorkerProcess.h"
#include "KolvexTestSupport.h"
#include "Misc/Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

using KolvexTestUtil::FTempFolder;
using KolvexTestUtil::ToStd;

namespace
{
	using FTree = std::map<std::string, std::string>;

	/** A tree without the paths that start with one of Skipped. */
	FTree Without(FTree Tree, const std::vector<std::string>& Skipped)
	{
		for (auto It = Tree.begin(); It != Tree.end();)
		{
			bool bSkip = false;
			for (const std::string& Prefix : Skipped)
			{
				bSkip = bSkip || It->first.rfind(Prefix, 0) == 0;
			}
			It = bSkip ? Tree.erase(It) : std::next(It);
		}
		return Tree;
	}

	/** The test's folder, a user data folder of its own inside it, and the install worker to change things with. */
	class KolvexRecoveryTable : public ::testing::Test
	{
	protected:
		std::string Path(const std::string& Relative) const
		{
			return ToStd(Root.Path(Relative));
		}

		FString UserData() const
		{
			return Root.Path("UserData");
		}

		FString JournalDir(const std::string& Project) const
		{
			return KolvexInstallJournal::GetHostJournalDir(UserData(), Root.Path(Project));
		}

		FKolvexInstallRecovery Recover(const std::string& Project) const
		{
			return KolvexInstall::RecoverInterruptedInstalls(Root.Path(Project), UserData());
		}

		/**
		 * Runs the worker for the open project Host ("-1": to the end); its exit code, the step count in OutSteps and
		 * in OutAppliedFrom the first step at which every file is in place and the journal says so.
		 */
		int Install(const std::string& Host, const std::string& StopAt, const std::vector<std::string>& Items, int32* OutSteps = nullptr, int32* OutAppliedFrom = nullptr) const
		{
			std::vector<std::string> Args = {"install", Path(Items[0]), "pack-a", StopAt, "-", "0", "--host=" + Path(Host)};
			for (size_t Index = 1; Index < Items.size(); ++Index)
			{
				Args.push_back(Items[Index]);
			}
			// The worker finds its user data folder as the editor does; this process's own stays as it was.
			const char* Previous = std::getenv("XDG_DATA_HOME");
			const std::string Saved = Previous != nullptr ? Previous : "";
			setenv("XDG_DATA_HOME", ToStd(Root.Path("XdgData")).c_str(), 1);
			std::string Output;
			const int Code = KolvexInstallWorker::Run(Args, Path("worker.out"), &Output);
			if (Previous != nullptr)
			{
				setenv("XDG_DATA_HOME", Saved.c_str(), 1);
			}
			else
			{
				unsetenv("XDG_DATA_HOME");
			}
			int32 Steps = 0;
			int32 AppliedFrom = 0;
			std::sscanf(Output.c_str(), "steps=%d applied=%d", &Steps, &AppliedFrom);
			if (OutSteps != nullptr)
			{
				*OutSteps = Steps;
			}
			if (OutAppliedFrom != nullptr)
			{
				*OutAppliedFrom = AppliedFrom;
			}
			return Code;
		}

		/**
		 * Everything in the test's folder but the user data folders, the worker's output and the journals in Saved
		 * (which are not read at all: a 300 MiB one would only slow the comparison down).
		 */
		FTree Everything() const
		{
			const std::string Base = ToStd(Root.Path()) + "/";
			const std::vector<std::string> Skipped = {"UserData", "XdgData", "worker.out", "work/Saved/Kolvex/Journal"};
			FTree Tree;
			for (auto It = std::filesystem::recursive_directory_iterator(Base); It != std::filesystem::recursive_directory_iterator(); ++It)
			{
				const std::string Relative = It->path().string().substr(Base.size());
				if (std::find(Skipped.begin(), Skipped.end(), Relative) != Skipped.end())
				{
					It.disable_recursion_pending();
					continue;
				}
				if (It->is_symlink())
				{
					Tree[Relative] = "<link to " + std::filesystem::read_symlink(It->path()).string() + ">";
				}
				else if (It->is_directory())
				{
					Tree[Relative] = "<dir>";
				}
				else
				{
					std::ifstream Stream(It->path(), std::ios::binary);
					Tree[Relative] = std::string(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
				}
			}
			return Tree;
		}

		FTempFolder Root{"kolvex-recovery-table"};
	};

	/** The user data folder the worker uses: XDG_DATA_HOME set to the test's own "XdgData". */
	FString WorkerUserData(const FTempFolder& Root)
	{
		return Root.Path("XdgData/Kolvex");
	}
}

// A new project beside the open one, stopped once every file was in place and before its record; the user opens it
// and saves a level. Whatever editor starts next (the first project, a copy of it, in either order), the new project
// ends complete and recorded, with the user's level.
TEST_F(KolvexRecoveryTable, ANewProjectStoppedBeforeItsRecordIsCompletedWithTheUsersWork)
{
	struct FRow
	{
		const char* Name;
		/** The projects started, in order. */
		std::vector<std::string> Starts;
		/** Stopped at the first step once the last file is marked done (else just before the record). */
		bool bRightAfterTheLastFile = false;
		/** The user deletes the new project before any start: nothing makes it anew, and it is named once. */
		bool bDeleted = false;
	};
	const std::vector<FRow> Rows = {
		{"the first project starts", {"host"}},
		{"a copy made before starts, then the first project", {"copy", "host"}},
		{"the first project starts, then a copy made before", {"host", "copy"}},
		{"stopped right after the last file, the first project starts", {"host"}, true},
		{"the user deletes the new project, the first project starts twice", {"host", "host"}, false, true},
	};
	Root.Write("pkg/Game.uproject", "{\n\t\"EngineAssociation\": \"4.26\"\n}");
	Root.Write("pkg/Content/Level.umap", "level");
	Root.Write("pkg/Content/Props/Rock.uasset", std::string(5000, 'r'));
	Root.Write("host/Content/Own.uasset", "the host's own");
	const std::vector<std::string> Items = {"Game", Path("pkg/Game.uproject") + "=Game.uproject", Path("pkg/Content") + "=Content"};
	int32 Steps = 0;
	int32 AppliedFrom = 0;
	ASSERT_EQ(Install("host", "-1", Items, &Steps, &AppliedFrom), 0);
	ASSERT_LE(AppliedFrom, Steps - 2);
	const FTree Installed = Without(KolvexInstallWorker::Snapshot(Path("Game")), {"Saved/Kolvex/installed.json"});
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		std::filesystem::remove_all(Path("Game"));
		std::filesystem::remove_all(Path("copy"));
		// Stopped before the record: every file is in place.
		const int32 StopAt = Row.bRightAfterTheLastFile ? AppliedFrom : Steps - 2;
		ASSERT_EQ(Install("host", std::to_string(StopAt), Items), KolvexInstallWorker::StoppedExitCode);
		KolvexInstallWorker::CopyTree(Path("host"), Path("copy"));
		Root.Write("Game/Content/Maps/Mine.umap", "the user's level");
		// The dead run's lock file goes with its journal.
		const FTree Host = Without(KolvexInstallWorker::Snapshot(Path("host")), {"Saved/Kolvex/install.lock"});

		if (Row.bDeleted)
		{
			std::filesystem::remove_all(Path("Game"));
		}
		std::vector<FKolvexInstallRecovery> Recoveries;
		for (const std::string& Project : Row.Starts)
		{
			Recoveries.push_back(KolvexInstall::RecoverInterruptedInstalls(Root.Path(Project), WorkerUserData(Root)));
		}
		if (Row.bDeleted)
		{
			EXPECT_FALSE(Root.Exists("Game")) << "no start makes the folder the user deleted";
			ASSERT_EQ(Recoveries[0].Installs.Num(), 1);
			EXPECT_EQ(Recoveries[0].Installs[0].Outcome, EKolvexRecoveryOutcome::FolderGone);
			EXPECT_EQ(ToStd(Recoveries[0].Installs[0].TargetDir), Path("Game"));
			EXPECT_EQ(Recoveries[1].Installs.Num(), 0) << "named once";
			EXPECT_TRUE(IFileManager::Get().DirectoryExists(*KolvexInstallJournal::GetHostJournalDir(WorkerUserData(Root), Root.Path("host"))))
				<< "the journal is kept";
			EXPECT_EQ(KolvexInstallWorker::Snapshot(Path("host")), Host);
			std::filesystem::remove_all(Path("XdgData"));
			continue;
		}

		FTree Expected = Installed;
		Expected["Content/Maps"] = "<dir>";
		Expected["Content/Maps/Mine.umap"] = "the user's level";
		EXPECT_EQ(Without(KolvexInstallWorker::Snapshot(Path("Game")), {"Saved/Kolvex/installed.json"}), Expected);
		EXPECT_EQ(KolvexInstall::LoadInstallRecords(Root.Path("Game")).Num(), 1) << "the new project is recorded";
		EXPECT_EQ(KolvexInstallWorker::Snapshot(Path("host")), Host);
		EXPECT_FALSE(IFileManager::Get().DirectoryExists(*KolvexInstallJournal::GetHostJournalDir(WorkerUserData(Root), Root.Path("host"))));
	}
}

// A run stopped part-way; the project is renamed (its start names the old folder as gone, once); the user installs
// again and edits what was installed; the project gets its old name back. The next start undoes only what is still
// the old run's: the reinstall and every edit of the user's stay.
TEST_F(KolvexRecoveryTable, AnOldJournalAfterARenameAndAReinstallLeavesTheUsersWork)
{
	Root.Write("pkg/Shared/x.uasset", "new x");
	Root.Write("pkg/Shared/sub/y.uasset", "new y");
	Root.Write("pkg/Maps/m1.umap", "map one");
	Root.Write("pkg/Notes.txt", "new notes");
	Root.Write("template/Content/Shared/a.uasset", "user a");
	Root.Write("template/Content/Notes.txt", "old notes");
	const auto Items = [this](const std::string& Project)
	{
		return std::vector<std::string>{Project, Path("pkg/Shared") + "=Content/Shared", Path("pkg/Maps") + "=Content/Packs/Maps",
			Path("pkg/Notes.txt") + "=Content/Notes.txt"};
	};
	KolvexInstallWorker::CopyTree(Path("template"), Path("work"));
	int32 Steps = 0;
	ASSERT_EQ(Install("work", "-1", Items("work"), &Steps), 0);
	const FString Data = WorkerUserData(Root);
	for (int32 Stop = 1; Stop < Steps - 2; Stop += 3)
	{
		for (const char* Half : {"", "h"})
		{
			const std::string StopAt = std::to_string(Stop) + Half;
			SCOPED_TRACE("stopped at step " + StopAt);
			std::filesystem::remove_all(Path("XdgData"));
			std::filesystem::remove_all(Path("renamed"));
			KolvexInstallWorker::CopyTree(Path("template"), Path("work"));
			ASSERT_EQ(Install("work", StopAt, Items("work")), KolvexInstallWorker::StoppedExitCode);

			std::filesystem::rename(Path("work"), Path("renamed"));
			const FKolvexInstallRecovery Renamed = KolvexInstall::RecoverInterruptedInstalls(Root.Path("renamed"), Data);
			ASSERT_EQ(Renamed.Installs.Num(), 1);
			EXPECT_EQ(Renamed.Installs[0].Outcome, EKolvexRecoveryOutcome::FolderGone);
			EXPECT_EQ(KolvexInstall::RecoverInterruptedInstalls(Root.Path("renamed"), Data).Installs.Num(), 0) << "named once";

			ASSERT_EQ(Install("renamed", "-1", Items("renamed")), 0);
			Root.Write("renamed/Content/Shared/x.uasset", "edited x");
			Root.Write("renamed/Content/Shared/sub/y.uasset", "y");
			Root.Write("renamed/Content/Packs/Maps/mine.umap", "the user's map");
			const FTree UsersWork = Without(KolvexInstallWorker::Snapshot(Path("renamed")), {"Saved/Kolvex"});
			std::filesystem::rename(Path("renamed"), Path("work"));

			const FKolvexInstallRecovery Back = KolvexInstall::RecoverInterruptedInstalls(Root.Path("work"), Data);
			EXPECT_EQ(Without(KolvexInstallWorker::Snapshot(Path("work")), {"Saved/Kolvex"}), UsersWork);
			EXPECT_EQ(KolvexInstall::LoadInstallRecords(Root.Path("work")).Num(), 1) << "the reinstall's record";
			EXPECT_FALSE(IFileManager::Get().DirectoryExists(*KolvexInstallJournal::GetHostJournalDir(Data, Root.Path("work"))));
		}
	}
}

// Journals that name what no run of the project put there: in the project's Saved folder (where a project from
// elsewhere brings them), and in the user's own folder. Nothing outside a run's own files is touched.
// A run stopped half-way through the copy of a file; the project is renamed (a start names its old folder as gone),
// the user may save that file, and the project gets its old name back. The next start undoes the cut copy, never the
// user's later save.
TEST_F(KolvexRecoveryTable, AFileOfTheStepUnderWayThatTheUserSavedLaterStays)
{
	struct FRow
	{
		const char* Name;
		/** What the user saves into the file while the project is renamed; empty: nothing. */
		std::string Edit;
		/** The file afterwards. */
		std::string Expected;
	};
	const std::vector<FRow> Rows = {
		{"nothing saved: the cut copy is undone", "", "old notes"},
		{"the user saves a shorter text into the file", "my edit", "my edit"},
	};
	Root.Write("pkg/Notes.txt", "new notes, a longer text than the user's");
	Root.Write("template/Content/Notes.txt", "old notes");
	const std::vector<std::string> Items = {"work", Path("pkg/Notes.txt") + "=Content/Notes.txt"};
	KolvexInstallWorker::CopyTree(Path("template"), Path("work"));
	int32 Steps = 0;
	ASSERT_EQ(Install("work", "-1", Items, &Steps), 0);
	const FString Data = WorkerUserData(Root);
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		// The stop at which the copy had written half of the file.
		bool bCut = false;
		for (int32 Stop = 0; Stop < Steps && !bCut; ++Stop)
		{
			std::filesystem::remove_all(Path("XdgData"));
			std::filesystem::remove_all(Path("work"));
			KolvexInstallWorker::CopyTree(Path("template"), Path("work"));
			bCut = Install("work", std::to_string(Stop) + "h", Items) == KolvexInstallWorker::StoppedExitCode
				&& Root.Read("work/Content/Notes.txt") == std::string("new notes, a longer text than the user's").substr(0, 20);
		}
		ASSERT_TRUE(bCut);
		std::filesystem::rename(Path("work"), Path("renamed"));
		KolvexInstall::RecoverInterruptedInstalls(Root.Path("renamed"), Data);
		if (!Row.Edit.empty())
		{
			// A file clock's tick after the start that saw the journal.
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
			Root.Write("renamed/Content/Notes.txt", Row.Edit);
		}
		std::filesystem::rename(Path("renamed"), Path("work"));

		const FKolvexInstallRecovery Back = KolvexInstall::RecoverInterruptedInstalls(Root.Path("work"), Data);
		ASSERT_EQ(Back.Installs.Num(), 1);
		EXPECT_EQ(Root.Read("work/Content/Notes.txt"), Row.Expected);
		EXPECT_EQ(Back.Installs[0].Outcome, Row.Edit.empty() ? EKolvexRecoveryOutcome::RolledBack : EKolvexRecoveryOutcome::RolledBackKept);
		// A second start finds the journal gone (or, were it kept, compares exactly): the file stays as it is.
		KolvexInstall::RecoverInterruptedInstalls(Root.Path("work"), Data);
		EXPECT_EQ(Root.Read("work/Content/Notes.txt"), Row.Expected);
	}
}

TEST_F(KolvexRecoveryTable, CraftedJournalsTouchNothingButARunsOwnFiles)
{
	const FString Work = Root.Path("work");
	const FString Backups = Work / TEXT("Saved/Kolvex/Backups");
	const auto Entry = [](EKolvexJournalStep Step, const FString& Target, const FString& Path, TArray<FKolvexJournalFile> Files, bool bDone)
	{
		FKolvexJournalEntry Result;
		Result.Step = Step;
		Result.Target = Target;
		Result.Path = Path;
		Result.Files = MoveTemp(Files);
		Result.bDone = bDone;
		return Result;
	};
	struct FRow
	{
		const char* Name;
		/** Changes the journal of a run of "work" that added nothing yet. */
		std::function<void(FKolvexInstallJournal&)> Craft;
		/** The journal is written as this many bytes of padding instead (0: as crafted). */
		int64 PaddedSize = 0;
		/** Makes the journal's text from the crafted one (empty: as crafted). */
		std::function<std::string(const std::string&)> Text;
		/** In the user's folder, the journal is read and refused for the folders it names. */
		bool bRefused = false;
	};
	const std::vector<FRow> Rows = {
		{"the project itself", [&](FKolvexInstallJournal& Journal) {
			 Journal.Entries.Add(Entry(EKolvexJournalStep::Create, Work, Work, {{FString(), -1, 0}, {TEXT("/Content/Mine.uasset"), 100, 0}}, false));
		 }},
		{"a folder never installed", [&](FKolvexInstallJournal& Journal) {
			 Journal.TargetDir = Root.Path("workshop");
			 Journal.Entries.Add(Entry(EKolvexJournalStep::Create, Root.Path("workshop/Art"), Root.Path("workshop/Art"),
				 {{FString(), -1, 0}, {TEXT("/Hero.uasset"), 14, 0}}, true));
		 }},
		{"a user folder moved elsewhere", [&](FKolvexInstallJournal& Journal) {
			 Journal.HostDir = Root.Path("moved");
			 Journal.TargetDir = Journal.HostDir;
			 Journal.Entries.Add(Entry(EKolvexJournalStep::Create, Root.Path("moved/Content"), Root.Path("moved/Content"), {{FString(), -1, 0}}, false));
		 }},
		{"an earlier backup", [&](FKolvexInstallJournal& Journal) {
			 Journal.BackupDir = Backups / TEXT("Older");
			 Journal.Entries.Add(Entry(EKolvexJournalStep::Backup, Work / TEXT("Content/Kept.uasset"), Backups / TEXT("Older/Content/Kept.uasset"), {}, false));
		 }, 0, nullptr, true},
		{"another project", [&](FKolvexInstallJournal& Journal) {
			 Journal.TargetDir = Root.Path("other");
			 Journal.Entries.Add(Entry(EKolvexJournalStep::Create, Root.Path("other/Content"), Root.Path("other/Content"),
				 {{FString(), -1, 0}, {TEXT("/Level.umap"), 11, 1}}, true));
		 }},
		{"a link to outside", [&](FKolvexInstallJournal& Journal) {
			 Journal.Entries.Add(Entry(EKolvexJournalStep::Create, Work / TEXT("Content/Out"), Work / TEXT("Content/Out"),
				 {{FString(), -1, 0}, {TEXT("/keep.txt"), 100, 0}}, false));
		 }},
		{"a case-only twin", [&](FKolvexInstallJournal& Journal) {
			 Journal.HostDir = Root.Path("WORK");
			 Journal.TargetDir = Journal.HostDir;
			 Journal.Entries.Add(Entry(EKolvexJournalStep::Create, Root.Path("WORK/Content"), Root.Path("WORK/Content"),
				 {{FString(), -1, 0}, {TEXT("/Twin.uasset"), 100, 0}}, false));
		 }},
		{"a step under way over a file older than the journal", [&](FKolvexInstallJournal& Journal) {
			 Journal.Entries.Add(Entry(EKolvexJournalStep::Create, Work / TEXT("Content/Mine.uasset"), Work / TEXT("Content/Mine.uasset"),
				 {{FString(), 1000000, 0}}, false));
		 }},
		{"a step under way that is not the last", [&](FKolvexInstallJournal& Journal) {
			 Journal.StartedAt = FDateTime::UtcNow() - FTimespan::FromSeconds(1.0);
			 Journal.Entries.Add(Entry(EKolvexJournalStep::Create, Work / TEXT("Content/Mine.uasset"), Work / TEXT("Content/Mine.uasset"),
				 {{FString(), 1000000, 0}}, false));
			 Journal.Entries.Add(Entry(EKolvexJournalStep::Create, Work / TEXT("Content/New.uasset"), Work / TEXT("Content/New.uasset"), {{FString(), 5, 1}}, true));
		 }},
		{"a run that begins in the future", [&](FKolvexInstallJournal& Journal) {
			 Journal.StartedAt = FDateTime::UtcNow() + FTimespan::FromDays(1.0);
			 Journal.Entries.Add(Entry(EKolvexJournalStep::Create, Work / TEXT("Content/Mine.uasset"), Work / TEXT("Content/Mine.uasset"),
				 {{FString(), 1000000, 0}}, false));
		 }},
		{"a path that leaves the project", [&](FKolvexInstallJournal& Journal) {
			 Journal.Entries.Add(Entry(EKolvexJournalStep::Create, Work / TEXT("../outside"), Work / TEXT("../outside"),
				 {{FString(), -1, 0}, {TEXT("/keep.txt"), 100, 0}}, true));
		 }, 0, nullptr, true},
		{"300 MiB", nullptr, 300ll * 1024 * 1024},
		{"a million entries", nullptr, 0, [](const std::string& Crafted) {
			 std::string Entries = "\"entries\":[";
			 for (int32 Index = 0; Index < 1000000; ++Index)
			 {
				 Entries += Index == 0 ? "{}" : ",{}";
			 }
			 std::string Text = Crafted;
			 const size_t At = Text.find("\"entries\":[");
			 return At == std::string::npos ? std::string() : Text.replace(At, 11, Entries);
		 }},
	};
	for (const bool bInUserFolder : {false, true})
	{
		for (const FRow& Row : Rows)
		{
			SCOPED_TRACE(std::string(Row.Name) + (bInUserFolder ? ", in the user's folder" : ", in the project's Saved folder"));
			std::filesystem::remove_all(ToStd(Root.Path()));
			std::filesystem::create_directories(ToStd(Root.Path()));
			Root.Write("work/Content/Mine.uasset", "mine");
			Root.Write("work/Saved/Kolvex/Backups/Older/Content/Kept.uasset", "an earlier install's backup");
			Root.Write("workshop/Art/Hero.uasset", "the user's art");
			Root.Write("other/Content/Level.umap", "other level");
			Root.Write("WORK/Content/Twin.uasset", "twin");
			Root.Write("outside/keep.txt", "precious");
			std::filesystem::create_directory_symlink(Path("outside"), Path("work/Content/Out"));
			FKolvexInstallRecord Earlier;
			Earlier.ResourceId = TEXT("earlier");
			Earlier.BackupDir = Backups / TEXT("Older");
			ASSERT_TRUE(KolvexInstall::AppendInstallRecord(Work, Earlier));

			FKolvexInstallJournal Journal;
			Journal.HostDir = Work;
			Journal.TargetDir = Work;
			Journal.ResourceId = TEXT("pack-a");
			Journal.Title = TEXT("Pack A");
			Journal.StartedAt = FDateTime(2000, 1, 1);
			if (Row.Craft)
			{
				Row.Craft(Journal);
			}
			// The journal comes after the user's files, as an attacker's would: a file clock's tick apart.
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
			const FString Folder = bInUserFolder ? KolvexInstallJournal::GetHostJournalDir(UserData(), Journal.HostDir) : Work / TEXT("Saved/Kolvex/Journal");
			const FString JournalPath = Folder / TEXT("run.json");
			if (Row.PaddedSize > 0)
			{
				std::filesystem::create_directories(ToStd(Folder));
				std::ofstream(ToStd(JournalPath)) << "{";
				std::filesystem::resize_file(ToStd(JournalPath), Row.PaddedSize);
			}
			else if (Row.Text)
			{
				std::filesystem::create_directories(ToStd(Folder));
				const std::string Text = Row.Text(ToStd(KolvexInstallJournal::ToText(Journal)));
				ASSERT_FALSE(Text.empty());
				std::ofstream(ToStd(JournalPath)) << Text;
			}
			else
			{
				ASSERT_TRUE(IFileManager::Get().MakeDirectory(*Folder, true));
				std::ofstream(ToStd(JournalPath)) << ToStd(KolvexInstallJournal::ToText(Journal));
			}
			const FTree Before = Everything();

			const auto Started = std::chrono::steady_clock::now();
			const FKolvexInstallRecovery Recovery = Recover("work");
			const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();

			EXPECT_EQ(Everything(), Before);
			EXPECT_TRUE(IFileManager::Get().FileExists(*JournalPath) || Recovery.Installs.Num() > 0) << "a journal not acted on stays";
			EXPECT_LT(Seconds, 30.0) << "a journal costs start-up little, whatever its size";
			for (const FKolvexRecoveredInstall& Install : Recovery.Installs)
			{
				EXPECT_NE(Install.Outcome, EKolvexRecoveryOutcome::RolledBack) << "nothing was undone";
				EXPECT_NE(Install.Outcome, EKolvexRecoveryOutcome::Completed);
			}
			if (bInUserFolder && Row.bRefused)
			{
				ASSERT_EQ(Recovery.Installs.Num(), 1);
				EXPECT_EQ(Recovery.Installs[0].Outcome, EKolvexRecoveryOutcome::Refused) << "it can be read; it is refused, not unreadable";
			}
		}
	}
}

// A run stopped part-way, then a link where recovery would go: the project's Saved/Kolvex, its temporary folder,
// the user's journal folder, or an item the run made. Nothing behind the link is touched, and the link is named.
TEST_F(KolvexRecoveryTable, ALinkOnTheWayIsNeverFollowed)
{
	struct FRow
	{
		const char* Name;
		/** What becomes a link (moved to "outside/target" and linked there), below the test's folder; empty: the journal folder. */
		const char* Linked;
	};
	const std::vector<FRow> Rows = {
		{"Saved/Kolvex", "work/Saved/Kolvex"},
		{"the temporary folder", "work/Saved/Kolvex/t"},
		{"the user's journal folder", ""},
		{"an item the run made", "work/Content/Packs/Maps"},
	};
	Root.Write("pkg/Shared/x.uasset", "new x");
	Root.Write("pkg/Maps/m1.umap", "map one");
	Root.Write("pkg/Maps/deep/m2.umap", "map two");
	Root.Write("template/Content/Shared/a.uasset", "user a");
	const std::vector<std::string> Items = {"work", Path("pkg/Shared") + "=Content/Shared", Path("pkg/Maps") + "=Content/Packs/Maps"};
	KolvexInstallWorker::CopyTree(Path("template"), Path("work"));
	int32 Steps = 0;
	ASSERT_EQ(Install("work", "-1", Items, &Steps), 0);
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		std::filesystem::remove_all(Path("outside"));
		std::filesystem::remove_all(Path("XdgData"));
		KolvexInstallWorker::CopyTree(Path("template"), Path("work"));
		// Stopped with both items written and the temporary folder still there.
		ASSERT_EQ(Install("work", std::to_string(Steps - 4), Items), KolvexInstallWorker::StoppedExitCode);
		std::filesystem::create_directories(Path("work/Saved/Kolvex/t/abc/0"));
		Root.Write("work/Saved/Kolvex/t/abc/0/staged.uasset", "staged");
		const FString Data = WorkerUserData(Root);
		const std::string Linked = Row.Linked[0] == 0 ? ToStd(KolvexInstallJournal::GetHostJournalDir(Data, Root.Path("work"))) : Path(Row.Linked);
		ASSERT_TRUE(std::filesystem::exists(Linked));
		std::filesystem::create_directories(Path("outside"));
		std::filesystem::rename(Linked, Path("outside/target"));
		std::filesystem::create_directory_symlink(Path("outside/target"), Linked);
		const FTree Outside = KolvexInstallWorker::Snapshot(Path("outside"));

		const FKolvexInstallRecovery Recovery = KolvexInstall::RecoverInterruptedInstalls(Root.Path("work"), Data);

		EXPECT_EQ(KolvexInstallWorker::Snapshot(Path("outside")), Outside) << "nothing behind the link is touched";
		EXPECT_TRUE(std::filesystem::is_symlink(Linked)) << "the link stays";
		bool bNamed = false;
		for (const FKolvexRecoveredInstall& Install : Recovery.Installs)
		{
			for (const FString& Link : Install.Links)
			{
				bNamed = bNamed || ToStd(Link) == Linked;
			}
		}
		EXPECT_TRUE(bNamed) << "the link is named";
		std::filesystem::remove(Linked);
	}
}

// A replaced item that was a link (the user's junction to another drive, whether or not it leads anywhere now) goes to
// the backup as the link it is, and a start that undoes the run moves it back as that link.
TEST_F(KolvexRecoveryTable, AReplacedLinkComesBackAsTheLink)
{
	Root.Write("pkg/Shared/x.uasset", "new x");
	Root.Write("outside/target/mine.uasset", "precious");
	const std::vector<std::string> Items = {"work", Path("pkg/Shared") + "=Content/Shared"};
	for (const bool bReachable : {true, false})
	{
		SCOPED_TRACE(bReachable ? "a link that leads to a folder" : "a link that leads nowhere");
		std::filesystem::remove_all(Path("work"));
		std::filesystem::remove_all(Path("XdgData"));
		std::filesystem::create_directories(Path("work/Content"));
		std::filesystem::create_directory_symlink(Path(bReachable ? "outside/target" : "outside/gone"), Path("work/Content/Shared"));
		const FTree Outside = KolvexInstallWorker::Snapshot(Path("outside"));
		int32 Steps = 0;
		ASSERT_EQ(Install("work", "-1", Items, &Steps), 0);
		ASSERT_FALSE(std::filesystem::is_symlink(Path("work/Content/Shared")));
		std::filesystem::remove_all(Path("work"));
		std::filesystem::create_directories(Path("work/Content"));
		std::filesystem::create_directory_symlink(Path(bReachable ? "outside/target" : "outside/gone"), Path("work/Content/Shared"));
		// Stopped with the new folder in place and the link in the backup.
		ASSERT_EQ(Install("work", std::to_string(Steps - 4), Items), KolvexInstallWorker::StoppedExitCode);
		ASSERT_FALSE(std::filesystem::is_symlink(Path("work/Content/Shared")));

		KolvexInstall::RecoverInterruptedInstalls(Root.Path("work"), WorkerUserData(Root));

		EXPECT_TRUE(std::filesystem::is_symlink(Path("work/Content/Shared"))) << "the link is back";
		EXPECT_EQ(std::filesystem::read_symlink(Path("work/Content/Shared")).string(), Path(bReachable ? "outside/target" : "outside/gone"));
		EXPECT_EQ(KolvexInstallWorker::Snapshot(Path("outside")), Outside);
	}
}

// A journal whose project folder is gone is named by the first start of any project, then kept without a word until
// 30 days after it was first named, and then removed; a journal of a project that still exists is left to that project.
TEST_F(KolvexRecoveryTable, AJournalOfAFolderThatIsGoneIsNamedOnceAndRemovedAfterThirtyDays)
{
	Root.Write("open/Content/Own.uasset", "own");
	Root.Write("elsewhere/Content/Theirs.uasset", "theirs");
	const auto Plant = [this](const std::string& Host, double AgeDays, bool bTold)
	{
		FKolvexInstallJournal Journal;
		Journal.HostDir = Root.Path(Host);
		Journal.TargetDir = Journal.HostDir;
		Journal.BackupDir = Journal.HostDir / TEXT("Saved/Kolvex/Backups/20260101-120000-abcdef");
		Journal.ResourceId = TEXT("pack-a");
		Journal.Title = TEXT("Pack A");
		// Days count from when a start first named the folder, not from when the run began.
		Journal.StartedAt = FDateTime::UtcNow() - FTimespan::FromDays(40.0);
		Journal.bToldFolderGone = bTold;
		Journal.FirstSeenAt = bTold ? FDateTime::UtcNow() - FTimespan::FromDays(AgeDays) : FDateTime(0);
		Journal.UnderWaySince = Journal.FirstSeenAt;
		const FString Path = KolvexInstallJournal::GetHostJournalDir(UserData(), Journal.HostDir) / TEXT("run.json");
		EXPECT_TRUE(KolvexInstallJournal::Save(Journal, Path));
		return Path;
	};
	const FString Fresh = Plant("gone", 1.0, false);
	const FString Old = Plant("gone-long-ago", 31.0, true);
	const FString Recent = Plant("gone-lately", 29.0, true);
	const FString Living = Plant("elsewhere", 40.0, false);
	const FTree Before = Everything();

	const FKolvexInstallRecovery First = Recover("open");
	ASSERT_EQ(First.Installs.Num(), 1);
	EXPECT_EQ(First.Installs[0].Outcome, EKolvexRecoveryOutcome::FolderGone);
	EXPECT_EQ(ToStd(First.Installs[0].TargetDir), Path("gone"));
	EXPECT_EQ(ToStd(First.Installs[0].BackupDir), "Saved/Kolvex/Backups/20260101-120000-abcdef");
	EXPECT_FALSE(IFileManager::Get().FileExists(*Old)) << "past 30 days";
	EXPECT_TRUE(IFileManager::Get().FileExists(*Recent));
	EXPECT_TRUE(IFileManager::Get().FileExists(*Living)) << "its project is there: left to it";
	EXPECT_EQ(Recover("open").Installs.Num(), 0) << "named once";
	EXPECT_TRUE(IFileManager::Get().FileExists(*Fresh));
	EXPECT_EQ(Everything(), Before) << "no project folder is touched";
}
