// Two processes that confirm an install into one project at the same moment: the installs run one after the other,
// both records are kept, and a roll-back of one never touches what the other installed.

#include "HAL/FileManager.h"
#include "Common/KolvexFolders.h"
#include "Install/KolvexInstallJournal.h"
#include "InstallWorkerProcess.h"
#include "KolvexTestSupport.h"
#include "Install/KolvexInstallRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using KolvexTestUtil::FTempFolder;
using KolvexTestUtil::ToStd;

TEST(KolvexConcurrentInstall, TwoProcessesInstallOneAfterTheOtherAndRollBackOnlyTheirOwn)
{
	struct FCase
	{
		const char* Name;
		bool bSecondFails;
	};
	const FCase Cases[] = {
		{"both succeed", false},
		{"the second package fails at its last item", true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FTempFolder Root("kolvex-concurrent");
		Root.Write("pkg-a/A/one.uasset", "a one");
		Root.Write("pkg-a/A/deep/two.uasset", "a two");
		// The second package has more to copy, so without one run after the other its failure would come after the
		// first run had finished.
		for (int32 Index = 0; Index < 8; ++Index)
		{
			Root.Write("pkg-b/B/file" + std::to_string(Index) + ".uasset", "b");
		}
		Root.Write("pkg-b/B/one.uasset", "b one");
		Root.Write("proj/Content/Keep.txt", "keep");
		const std::string Project = ToStd(Root.Path("proj"));
		const std::string Go = ToStd(Root.Path("go"));

		// Both put their folder below Content/Packs, which neither finds at first: without one run after the other,
		// each would take that folder for its own and a roll-back would remove the other's files with it.
		std::vector<std::string> SecondItems = {ToStd(Root.Path("pkg-b/B")) + "=Content/Packs/B"};
		if (Case.bSecondFails)
		{
			SecondItems.push_back(ToStd(Root.Path("pkg-b/Missing.txt")) + "=Content/Packs/Missing.txt");
		}
		std::vector<std::string> First = {"install", Project, "pack-a", "-1", Go, "20", ToStd(Root.Path("pkg-a/A")) + "=Content/Packs/A"};
		std::vector<std::string> Second = {"install", Project, "pack-b", "-1", Go, "20"};
		Second.insert(Second.end(), SecondItems.begin(), SecondItems.end());
		const pid_t FirstProcess = KolvexInstallWorker::Start(First, ToStd(Root.Path("a.out")));
		const pid_t SecondProcess = KolvexInstallWorker::Start(Second, ToStd(Root.Path("b.out")));
		ASSERT_GT(FirstProcess, 0);
		ASSERT_GT(SecondProcess, 0);
		while (!Root.Exists("go.pack-a") || !Root.Exists("go.pack-b"))
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		Root.Write("go", "go");
		EXPECT_EQ(KolvexInstallWorker::Wait(FirstProcess), 0) << Root.Read("a.out");
		EXPECT_EQ(KolvexInstallWorker::Wait(SecondProcess), Case.bSecondFails ? 1 : 0) << Root.Read("b.out");

		EXPECT_EQ(Root.Read("proj/Content/Packs/A/one.uasset"), "a one");
		EXPECT_EQ(Root.Read("proj/Content/Packs/A/deep/two.uasset"), "a two");
		EXPECT_EQ(Root.Read("proj/Content/Keep.txt"), "keep");
		EXPECT_EQ(Root.Exists("proj/Content/Packs/B/one.uasset"), !Case.bSecondFails);
		std::vector<std::string> Recorded;
		for (const FKolvexInstallRecord& Record : KolvexInstall::LoadInstallRecords(Root.Path("proj")))
		{
			Recorded.push_back(ToStd(Record.ResourceId));
		}
		std::sort(Recorded.begin(), Recorded.end());
		const std::vector<std::string> Expected = Case.bSecondFails ? std::vector<std::string>({"pack-a"}) : std::vector<std::string>({"pack-a", "pack-b"});
		EXPECT_EQ(Recorded, Expected);
		EXPECT_FALSE(IFileManager::Get().DirectoryExists(*KolvexInstallJournal::GetHostJournalDir(KolvexFolders::GetUserDataDir(), Root.Path("proj"))));
		EXPECT_FALSE(Root.Exists("proj/Saved/Kolvex/install.lock"));
	}
}
