// A project folder can arrive from elsewhere with its Saved folder: a journal in it that this user's editor did not
// write, or one that names paths outside the run's own folders, is left as it is at start-up, and nothing it names is
// deleted or moved.

#include "InstallWorkerProcess.h"
#include "KolvexTestSupport.h"
#include "Install/KolvexInstallJournal.h"
#include "Install/KolvexInstallRecovery.h"
#include "Install/KolvexJournalTrust.h"
#include "Platform/KolvexCrypto.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using KolvexTestUtil::FTempFolder;
using KolvexTestUtil::ToStd;

namespace
{
	/**
	 * A project "work" with a file the run added, a backup and a temporary folder, and beside it a folder of the user's
	 * whose name starts with the project's ("workshop"), so a plain text prefix would take it for part of the project.
	 * The user's secret lives in a data folder of the test's own.
	 */
	class KolvexUntrustedJournal : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			const char* Previous = std::getenv("XDG_DATA_HOME");
			bHadDataHome = Previous != nullptr;
			SavedDataHome = bHadDataHome ? Previous : "";
			setenv("XDG_DATA_HOME", ToStd(Root.Path("UserData")).c_str(), 1);
			WriteLayout();
		}

		/** (Re)writes the project and the user's folder beside it. */
		void WriteLayout() const
		{
			IFileManager::Get().DeleteDirectory(*Root.Path("work"), false, true);
			IFileManager::Get().DeleteDirectory(*Root.Path("workshop"), false, true);
			Root.Write("work/Content/Added.uasset", "added by the run");
			Root.Write("work/Saved/Kolvex/Backups/B1/Content/Mine.uasset", "mine");
			Root.Write("work/Saved/Kolvex/Backups/Older/Content/Kept.uasset", "an earlier install's backup");
			Root.Write("work/Saved/Kolvex/t/abc123/0/x.uasset", "staged");
			Root.Write("workshop/Notes.txt", "the user's notes");
			Root.Write("workshop/Art/Hero.uasset", "the user's art");
		}

		void TearDown() override
		{
			if (bHadDataHome)
			{
				setenv("XDG_DATA_HOME", SavedDataHome.c_str(), 1);
			}
			else
			{
				unsetenv("XDG_DATA_HOME");
			}
		}

		/** Everything below the test's folder except the user data folder, which holds the secret. */
		std::map<std::string, std::string> Everything() const
		{
			std::map<std::string, std::string> Tree = KolvexInstallWorker::Snapshot(ToStd(Root.Path()));
			for (auto It = Tree.begin(); It != Tree.end();)
			{
				It = It->first.rfind("UserData", 0) == 0 ? Tree.erase(It) : std::next(It);
			}
			return Tree;
		}

		/** A journal of an install into "work" that added one file, as a run writes it. */
		FKolvexInstallJournal MakeJournal() const
		{
			FKolvexInstallJournal Journal;
			Journal.TargetDir = Root.Path("work");
			Journal.BackupDir = Root.Path("work/Saved/Kolvex/Backups/B1");
			Journal.TempDir = Root.Path("work/Saved/Kolvex/t/abc123");
			Journal.ResourceId = TEXT("pack-a");
			Journal.Version = TEXT("1.0");
			Journal.Entries.Add({EKolvexJournalStep::Create, Root.Path("work/Content/Added.uasset"), Root.Path("work/Content/Added.uasset")});
			Journal.Mark = KolvexJournalTrust::MakeMark(Journal.TargetDir);
			return Journal;
		}

		FTempFolder Root{"kolvex-journal-trust"};
		bool bHadDataHome = false;
		std::string SavedDataHome;
	};
}

// A journal whose target is a folder of the user's outside the project, with no mark, another user's mark, or this
// user's mark made for another folder: start-up leaves the folder, the project and the journal as they were.
TEST_F(KolvexUntrustedJournal, JournalWithoutThisUsersMarkIsLeftAlone)
{
	struct FCase
	{
		const char* Name;
		FString Mark;
	};
	const FString Workshop = Root.Path("workshop");
	const std::vector<FCase> Cases = {
		{"no mark", FString()},
		{"another user's mark", KolvexCrypto::Sha256Hex(TArray<uint8>({'o', 't', 'h', 'e', 'r', '\n', 'x'}))},
		{"this user's mark for the project, not for the folder", KolvexJournalTrust::MakeMark(Root.Path("work"))},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FKolvexInstallJournal Journal;
		Journal.TargetDir = Workshop;
		Journal.ResourceId = TEXT("pack-a");
		Journal.Version = TEXT("1.0");
		Journal.Entries.Add({EKolvexJournalStep::Create, Workshop / TEXT("Art"), Workshop / TEXT("Art")});
		Journal.Entries.Add({EKolvexJournalStep::Create, Workshop / TEXT("Notes.txt"), Workshop / TEXT("Notes.txt")});
		Journal.Mark = Case.Mark;
		ASSERT_TRUE(KolvexInstallJournal::Save(Journal, Root.Path("work/Saved/Kolvex/Journal/run.json")));
		const std::map<std::string, std::string> Before = Everything();

		const FKolvexInstallRecovery Recovery = KolvexInstall::RecoverInterruptedInstalls(Root.Path("work"));

		ASSERT_EQ(Recovery.Installs.Num(), 1);
		EXPECT_FALSE(Recovery.Installs[0].bReadable) << "reported as a journal that cannot be used";
		EXPECT_EQ(Everything(), Before) << "the folder, the project and the journal are untouched";
	}
	// The secret is kept in the user's data folder, never in the project.
	EXPECT_TRUE(Root.Exists("UserData/Kolvex/journal.key"));
}

// A journal with this user's mark whose paths leave the run's own folders is refused whole; the same journal with its
// paths in place is undone, so the refusals come from the paths alone.
TEST_F(KolvexUntrustedJournal, JournalNamingPathsOutsideTheRunsFoldersIsLeftAlone)
{
	struct FCase
	{
		const char* Name;
		TFunction<void(FKolvexInstallJournal&)> Change;
		bool bTrusted;
	};
	const FString Work = Root.Path("work");
	const FString Workshop = Root.Path("workshop");
	const auto AddCreate = [](const FString& Path)
	{
		return [Path](FKolvexInstallJournal& Journal) { Journal.Entries.Add({EKolvexJournalStep::Create, Path, Path}); };
	};
	const std::vector<FCase> Cases = {
		{"every path in place", [](FKolvexInstallJournal&) {}, true},
		{"an entry's target written with other letter case and \\", [&Work](FKolvexInstallJournal& Journal)
			{
				// Only the path of a created item is acted on, so this spelling cannot change what the roll-back does.
				Journal.Entries[0].Target = (FPaths::GetPath(Work) / TEXT("WORK/content/Added.uasset")).Replace(TEXT("/"), TEXT("\\"));
			}, true},
		{"a created folder outside the target", AddCreate(Workshop / TEXT("Art")), false},
		{"a created path that climbs out with ..", AddCreate(Work / TEXT("Content/../../workshop/Art")), false},
		{"a created path above the root", AddCreate(Work / TEXT("../../../../../../../../../../..") + Workshop), false},
		{"a relative created path", AddCreate(TEXT("workshop/Art")), false},
		{"a backup moved back to a place outside the target", [&Work, &Workshop](FKolvexInstallJournal& Journal)
			{
				Journal.Entries.Add({EKolvexJournalStep::Backup, Workshop / TEXT("Content/Mine.uasset"), Work / TEXT("Saved/Kolvex/Backups/B1/Content/Mine.uasset")});
			}, false},
		{"a backup folder outside the project", [&Workshop](FKolvexInstallJournal& Journal) { Journal.BackupDir = Workshop; }, false},
		{"the folder of every backup as the backup folder", [&Work](FKolvexInstallJournal& Journal)
			{
				Journal.BackupDir = Work / TEXT("Saved/Kolvex/Backups");
			}, false},
		{"a backup folder elsewhere in the project", [&Work](FKolvexInstallJournal& Journal) { Journal.BackupDir = Work / TEXT("Content"); }, false},
		{"a temporary folder outside the project", [&Workshop](FKolvexInstallJournal& Journal) { Journal.TempDir = Workshop; }, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		WriteLayout();
		FKolvexInstallJournal Journal = MakeJournal();
		ASSERT_FALSE(Journal.Mark.IsEmpty());
		Case.Change(Journal);
		ASSERT_TRUE(KolvexInstallJournal::Save(Journal, Root.Path("work/Saved/Kolvex/Journal/run.json")));
		const std::map<std::string, std::string> Before = Everything();

		const FKolvexInstallRecovery Recovery = KolvexInstall::RecoverInterruptedInstalls(Work);

		ASSERT_EQ(Recovery.Installs.Num(), 1);
		EXPECT_EQ(Recovery.Installs[0].bReadable, Case.bTrusted);
		if (Case.bTrusted)
		{
			EXPECT_FALSE(Root.Exists("work/Content/Added.uasset")) << "the run's file is undone";
			EXPECT_FALSE(Root.Exists("work/Saved/Kolvex/Journal"));
			EXPECT_FALSE(Root.Exists("work/Saved/Kolvex/Backups/B1"));
			EXPECT_EQ(Root.Read("work/Saved/Kolvex/Backups/Older/Content/Kept.uasset"), "an earlier install's backup");
		}
		else
		{
			EXPECT_EQ(Everything(), Before) << "nothing is deleted or moved and the journal stays";
		}
		EXPECT_EQ(Root.Read("workshop/Notes.txt"), "the user's notes");
		EXPECT_EQ(Root.Read("workshop/Art/Hero.uasset"), "the user's art");
	}
}
