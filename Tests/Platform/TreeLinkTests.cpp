// Trees the plugin deletes that it did not just make itself: one table of trees (plain, holding a link to a folder,
// a junction deep down, a file link, cloud placeholders, a de-duplicated file) at every kind of place that deletes
// one. The engine's tree deletion enters a junction and empties what it points to; a tree holding a link therefore
// stays, and the log names the link, while reparse points that are no links (placeholders, de-duplicated files) are
// deleted as the files they are.

#include "HAL/FileManager.h"
#include "Archive/KolvexArchiveExtractor.h"
#include "ExtractionTestSupport.h"
#include "InstallPipelineTestSupport.h"
#include "KolvexControllerHarness.h"
#include "KolvexTestSupport.h"
#include "Maintenance/KolvexSelfUpdate.h"
#include "Install/KolvexInstallJournal.h"
#include "Install/KolvexInstallRecovery.h"
#include "UI/KolvexInstallChoices.h"
#include "Platform/KolvexFileLinks.h"
#include "Standin/StandinLog.h"
#include "Standin/StandinReparsePoints.h"
#include "Windows/WindowsHWrapper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using KolvexTestUtil::FTempFolder;
using KolvexTestUtil::ToStd;

namespace
{
	enum class EShape
	{
		Plain,
		FolderLinkInside,
		JunctionAtDepth,
		FileLink,
		CloudPlaceholders,
		DedupFile,
		DeepPlain,
		DeepJunction,
	};

	struct FShape
	{
		const char* Name;
		EShape Shape;
		/** Where the link is, below the tree; empty for a tree without one. */
		std::string Link;
	};

	/** Two folders whose names take a path inside any of the trees past MAX_PATH, where Windows stops plain paths. */
	const std::string DeepFolders = std::string(120, 'p') + "/" + std::string(120, 'q');

	const FShape Shapes[] = {
		{ "plain", EShape::Plain, "" },
		{ "link to a folder inside", EShape::FolderLinkInside, "a/linked" },
		{ "junction at depth", EShape::JunctionAtDepth, "a/b/c/d/deep" },
		{ "file link", EShape::FileLink, "a/file-link" },
		{ "cloud placeholders", EShape::CloudPlaceholders, "" },
		{ "de-duplicated file", EShape::DedupFile, "" },
		{ "deep tree past MAX_PATH", EShape::DeepPlain, "" },
		{ "junction past MAX_PATH", EShape::DeepJunction, DeepFolders + "/deep" },
	};

	/** Warning lines of the plugin's log, from any thread. */
	class FWarnings
	{
	public:
		FWarnings()
		{
			Handle = StandinLog::AddListener([this](const TCHAR* Category, ELogVerbosity::Type Verbosity, const FString& Message)
				{
					if (Verbosity == ELogVerbosity::Warning && FString(Category) == TEXT("LogKolvex"))
					{
						std::lock_guard<std::mutex> Lock(Mutex);
						Lines.push_back(ToStd(Message));
					}
				});
		}

		~FWarnings()
		{
			StandinLog::RemoveListener(Handle);
		}

		/** Whether a warning names Text. */
		bool Mentions(const std::string& Text) const
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			for (const std::string& Line : Lines)
			{
				if (Line.find(Text) != std::string::npos)
				{
					return true;
				}
			}
			return false;
		}

	private:
		mutable std::mutex Mutex;
		std::vector<std::string> Lines;
		int32 Handle = 0;
	};

	/** The folder every link points to, with the user's files; and the tree, laid out in a shape. */
	class FTreeLinkTest
	{
	public:
		FTreeLinkTest()
		{
			Root.Write("outside/keep.txt", "precious");
			Root.Write("outside/nested/more.txt", "precious too");
		}

		/**
		 * Lays the tree out at TreeAt (a folder already there is added to). With bFoldersOnly the tree holds no plain
		 * file (for a call site that deletes only folders without files).
		 */
		void LayOut(const FShape& Shape, const std::string& TreeAt, bool bFoldersOnly)
		{
			Tree = TreeAt;
			const std::string Outside = ToStd(Root.Path("outside"));
			std::filesystem::create_directories(Tree + "/a/b");
			if (!bFoldersOnly)
			{
				Write(Tree + "/a/b/Asset.uasset");
			}
			switch (Shape.Shape)
			{
			case EShape::Plain:
				break;
			case EShape::FolderLinkInside:
				std::filesystem::create_directory_symlink(Outside, Tree + "/a/linked");
				break;
			case EShape::JunctionAtDepth:
				std::filesystem::create_directories(Tree + "/a/b/c/d");
				std::filesystem::create_directory_symlink(Outside, Tree + "/a/b/c/d/deep");
				break;
			case EShape::FileLink:
				std::filesystem::create_symlink(Outside + "/keep.txt", Tree + "/a/file-link");
				break;
			case EShape::CloudPlaceholders:
				std::filesystem::create_directories(Tree + "/a/cloud");
				ASSERT_TRUE(StandinReparsePoints::MarkPlaceholder(FString(UTF8_TO_TCHAR((Tree + "/a/cloud").c_str())), IO_REPARSE_TAG_CLOUD_1));
				if (!bFoldersOnly)
				{
					Write(Tree + "/a/cloud/Synced.uasset");
					ASSERT_TRUE(StandinReparsePoints::MarkPlaceholder(FString(UTF8_TO_TCHAR((Tree + "/a/cloud/Synced.uasset").c_str())), IO_REPARSE_TAG_CLOUD));
				}
				break;
			case EShape::DedupFile:
				if (!bFoldersOnly)
				{
					Write(Tree + "/a/Dedup.bin");
					ASSERT_TRUE(StandinReparsePoints::MarkPlaceholder(FString(UTF8_TO_TCHAR((Tree + "/a/Dedup.bin").c_str())), IO_REPARSE_TAG_DEDUP));
				}
				break;
			case EShape::DeepPlain:
				std::filesystem::create_directories(Tree + "/" + DeepFolders + "/r");
				if (!bFoldersOnly)
				{
					Write(Tree + "/" + DeepFolders + "/r/Deep.uasset");
				}
				break;
			case EShape::DeepJunction:
				std::filesystem::create_directories(Tree + "/" + DeepFolders);
				std::filesystem::create_directory_symlink(Outside, Tree + "/" + Shape.Link);
				break;
			}
		}

		/**
		 * The outcome every call site must give: the user's files intact; the tree gone, or kept with its link named.
		 * bLinksAreFiles: the call site deletes only folders without files, and a file link is a file to it, so it
		 * never tries such a tree.
		 */
		void ExpectOutcome(const FShape& Shape, bool bLinksAreFiles, const FWarnings& Warnings)
		{
			bOutcomeChecked = true;
			EXPECT_EQ(Root.Read("outside/keep.txt"), "precious") << "the linked folder's files are the user's";
			EXPECT_EQ(Root.Read("outside/nested/more.txt"), "precious too");
			const bool bHoldsLink = !Shape.Link.empty();
			EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(Tree)), bHoldsLink)
				<< (bHoldsLink ? "a tree holding a link stays" : "a tree without a link goes, reparse points and all");
			if (bHoldsLink)
			{
				EXPECT_TRUE(std::filesystem::is_symlink(Tree + "/" + Shape.Link)) << "the link itself stays too";
			}
			if (bHoldsLink && !(bLinksAreFiles && Shape.Shape == EShape::FileLink))
			{
				EXPECT_TRUE(Warnings.Mentions(Tree + "/" + Shape.Link)) << "the log names the link";
			}
		}

		FTempFolder Root{ "kolvex-tree-links" };
		std::string Tree;
		/** Whether a call site checked the outcome itself, before a folder of its own went away with the tree. */
		bool bOutcomeChecked = false;

	private:
		static void Write(const std::string& Path)
		{
			std::ofstream(Path, std::ios::binary) << "data";
		}
	};

	/** One kind of place where the plugin deletes a tree it did not just make. */
	struct FCallSite
	{
		const char* Name;
		/** Where the tree is, below the test's folder; empty when Run lays it out itself, at the moment it must. */
		std::string TreeRelative;
		/** The call site deletes only folders that hold no file. */
		bool bFoldersOnly;
		/** Runs the call site on the tree; returns once it has done its work. */
		std::function<void(FTreeLinkTest& Test, const FWarnings& Warnings)> Run;
	};

	/** Waits for a background deletion: until the tree is gone or a warning names its link (10 s at most). */
	void WaitForDeletion(const FTreeLinkTest& Test, const FShape& Shape, const FWarnings& Warnings)
	{
		const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while (std::chrono::steady_clock::now() < Deadline
			&& std::filesystem::exists(std::filesystem::symlink_status(Test.Tree))
			&& !(!Shape.Link.empty() && Warnings.Mentions(Test.Tree + "/" + Shape.Link)))
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
	}

	std::vector<FCallSite> CallSites(const FShape& Shape)
	{
		using namespace KolvexExtractionTest;
		return {
			{ "the executor's temporary folders at start-up", "work/Saved/Kolvex/t/abc123", false,
				[](FTreeLinkTest& Test, const FWarnings&)
				{
					KolvexInstall::RecoverInterruptedInstalls(Test.Root.Path("work"), Test.Root.Path("UserData"));
				} },
			{ "an interrupted install's new folder, undone at start-up", "work/Content/Pack", false,
				[](FTreeLinkTest& Test, const FWarnings&)
				{
					// The run wrote the tree as it is now; a link in it is the user's, put there in place of the run's item.
					const FString Pack = Test.Root.Path("work/Content/Pack");
					FKolvexInstallJournal Journal;
					Journal.HostDir = Test.Root.Path("work");
					Journal.TargetDir = Journal.HostDir;
					Journal.ResourceId = TEXT("pack-a");
					Journal.Version = TEXT("1.0");
					FKolvexJournalEntry& Entry = Journal.Entries.AddDefaulted_GetRef();
					Entry.Target = Pack;
					Entry.Path = Pack;
					Entry.bDone = true;
					Entry.Files.AddDefaulted();
					for (const auto& Item : std::filesystem::recursive_directory_iterator(ToStd(Pack)))
					{
						FKolvexJournalFile& File = Entry.Files.AddDefaulted_GetRef();
						const FString Path(UTF8_TO_TCHAR(Item.path().string().c_str()));
						File.Path = Path.RightChop(Pack.Len());
						if (Item.is_regular_file() && !Item.is_symlink())
						{
							File.Size = IFileManager::Get().FileSize(*Path);
							File.WriteTime = IFileManager::Get().GetTimeStamp(*Path).GetTicks();
						}
					}
					ASSERT_TRUE(KolvexInstallJournal::Save(Journal, KolvexInstallJournal::MakeJournalPath(Test.Root.Path("UserData"), Journal.HostDir)));
					const FKolvexInstallRecovery Recovery = KolvexInstall::RecoverInterruptedInstalls(Journal.HostDir, Test.Root.Path("UserData"));
					ASSERT_EQ(Recovery.Installs.Num(), 1);
					EXPECT_NE(Recovery.Installs[0].Outcome, EKolvexRecoveryOutcome::Unreadable);
				} },
			{ "a backup folder cleared after a roll-back", "work/Saved/Kolvex/Backups/B1", false,
				[](FTreeLinkTest& Test, const FWarnings&)
				{
					KolvexInstallJournal::RollBack(TArray<FKolvexJournalEntry>(), Test.Root.Path("work/Saved/Kolvex/Backups/B1"), EKolvexRollBackBy::StartUp, Test.Root.Path("work"));
				} },
			{ "a staging folder of a dead editor, at the controller's start", "data/s/0BSOLETE", false,
				[&Shape](FTreeLinkTest& Test, const FWarnings& Warnings)
				{
					FControllerHarness Harness;
					const FString StagingRoot = Test.Root.Path("data/s");
					Harness.Controller = Harness.Make([&StagingRoot](FKolvexControllerConfig& Config) { Config.StagingRoot = StagingRoot; });
					Harness.Controller->OnEngineReady();
					WaitForDeletion(Test, Shape, Warnings);
					Harness.Settle();
				} },
			{ "a leftover of an earlier extraction", "stage.inner", false,
				[](FTreeLinkTest& Test, const FWarnings&)
				{
					const FString Inner = MakeArchive(Test.Root, TEXT("inner.zip"), EFormat::Zip, { File(TEXT("Content/A.uasset"), TEXT("a")) });
					const FString Outer = MakeArchive(Test.Root, TEXT("outer.zip"), EFormat::Zip, { FileFrom(TEXT("pack.zip"), Inner) });
					FKolvexArchiveExtractor::Extract({ Outer }, Test.Root.Path("stage"), 0);
				} },
			{ "a staging folder after its install", "", false,
				[&Shape](FTreeLinkTest& Test, const FWarnings& Warnings)
				{
					FPipelineRig Rig;
					Rig.Start();
					// The stage has waited for the user's answer: a link may have been put into it meanwhile.
					Rig.Confirm = [&Shape, &Test, &Rig](const FKolvexPackageReport& Report, const FKolvexDownloadJob& Job, FPipelineRig::FDone Done)
					{
						Test.LayOut(Shape, ToStd(Rig.StageOf(Job.Id)), false);
						Done(KolvexInstallDialog::MakeDefaultChoices(Report));
					};
					Rig.Request(TEXT("stage-pack"), Rig.Zip({ { "Pack/Content/Alpha/Rock.txt", "rock" } }));
					ASSERT_TRUE(Rig.WaitFinished(1));
					WaitForDeletion(Test, Shape, Warnings);
					// The rig's folders go with it.
					Test.ExpectOutcome(Shape, false, Warnings);
				} },
			{ "an earlier attempt's staging folder, before the extraction", "", false,
				[&Shape](FTreeLinkTest& Test, const FWarnings& Warnings)
				{
					FPipelineRig Rig;
					Rig.Start();
					// Laid out before any frame runs, so before the download completes and its preparation starts.
					const FGuid Id = Rig.Request(TEXT("retry-pack"), Rig.Zip({ { "Pack/Content/Alpha/Rock.txt", "rock" } }));
					Test.LayOut(Shape, ToStd(Rig.StageOf(Id)), false);
					// A kept folder makes the extraction refuse it; a cleared one lets the install run to its end.
					ASSERT_TRUE(KolvexTestUtil::WaitUntil([&Rig]() { return Rig.Finished.Num() > 0 || Rig.Events(TEXT("installFailed")).Num() > 0; }));
					WaitForDeletion(Test, Shape, Warnings);
					Test.ExpectOutcome(Shape, false, Warnings);
				} },
			{ "empty folders after a self-update", "plugin/Empty", true,
				[](FTreeLinkTest& Test, const FWarnings&)
				{
					Test.Root.Write("plugin/Kolvex.uplugin", "{}");
					KolvexSelfUpdate::RemoveEmptyFolders(Test.Root.Path("plugin"));
				} },
		};
	}
}

// Each call site, each tree: a tree holding a link stays with the user's files, whatever is linked; any other goes.
TEST(KolvexTreeLinks, TreesHoldingLinksAreKeptWhereverThePluginDeletes)
{
	for (const FShape& Shape : Shapes)
	{
		for (const FCallSite& Site : CallSites(Shape))
		{
			SCOPED_TRACE(std::string(Site.Name) + ", " + Shape.Name);
			FTreeLinkTest Test;
			if (!Site.TreeRelative.empty())
			{
				Test.LayOut(Shape, ToStd(Test.Root.Path(Site.TreeRelative)), Site.bFoldersOnly);
			}
			const FWarnings Warnings;
			Site.Run(Test, Warnings);
			if (!Test.bOutcomeChecked)
			{
				Test.ExpectOutcome(Shape, Site.bFoldersOnly, Warnings);
			}
		}
	}
}

// A link is a reparse point whose tag names another file or folder; placeholders and de-duplicated files are not.
TEST(KolvexTreeLinks, LinksAreReparsePointsThatNameAnotherFile)
{
	FTempFolder Root{ "kolvex-is-link" };
	Root.Write("file.txt", "x");
	Root.Folder(TEXT("folder"));
	Root.Write("cloud.txt", "x");
	Root.Folder(TEXT("cloud-folder"));
	Root.Write("dedup.bin", "x");
	ASSERT_TRUE(StandinReparsePoints::MarkPlaceholder(Root.Path("cloud.txt"), IO_REPARSE_TAG_CLOUD));
	ASSERT_TRUE(StandinReparsePoints::MarkPlaceholder(Root.Path("cloud-folder"), IO_REPARSE_TAG_CLOUD_1));
	ASSERT_TRUE(StandinReparsePoints::MarkPlaceholder(Root.Path("dedup.bin"), IO_REPARSE_TAG_DEDUP));
	std::filesystem::create_symlink(ToStd(Root.Path("file.txt")), ToStd(Root.Path("file-link")));
	std::filesystem::create_directory_symlink(ToStd(Root.Path("folder")), ToStd(Root.Path("junction")));
	std::filesystem::create_symlink(ToStd(Root.Path("gone")), ToStd(Root.Path("dangling")));
	struct FCase
	{
		const char* Path;
		bool bLink;
	};
	const FCase Cases[] = {
		{ "file.txt", false },
		{ "folder", false },
		{ "cloud.txt", false },
		{ "cloud-folder", false },
		{ "dedup.bin", false },
		{ "missing", false },
		{ "file-link", true },
		{ "junction", true },
		{ "junction/", true },
		{ "dangling", true },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(KolvexFileLinks::IsLink(Root.Path(Case.Path)), Case.bLink) << Case.Path;
		FString Found;
		EXPECT_TRUE(KolvexFileLinks::FindLink(Root.Path(Case.Path), Found)) << Case.Path;
		EXPECT_EQ(!Found.IsEmpty(), Case.bLink) << Case.Path;
	}
}
