#include "CoreMinimal.h"
#include "ExtractionTestSupport.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFilemanager.h"
#include "Maintenance/KolvexSelfUpdate.h"
#include "KolvexTestSupport.h"
#include "Misc/FileHelper.h"
#include "Misc/ScopeExit.h"
#include "Platform/KolvexCrypto.h"
#include "Standin/StandinFileFaults.h"
#include "Standin/StandinFileHolds.h"
#include "Standin/StandinLog.h"
#include "Windows/WindowsHWrapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

using KolvexTestUtil::FTempFolder;
using KolvexTestUtil::ToStd;
using namespace KolvexExtractionTest;

namespace
{
	/** Holds a file as a process that never lets it be removed or changed would: reading shared, nothing else. */
	HANDLE HoldWithoutDeleteSharing(const FString& Path)
	{
		return CreateFileW(*Path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
	}

	/** An installed plugin 1.0.0 with the given extra files, and release 1.1.0 for engine 5.8 with its own extras. */
	struct FSelfUpdateFixture
	{
		FTempFolder Temp{"kolvex-selfupdate"};
		FString PluginDir = Temp.Path("Plugins/Kolvex");
		FString RunsDir = Temp.Path("Update/runs");
		FString Archive = Temp.Path("Kolvex-1.1.0.zip");
		FKolvexRelease Release;

		FSelfUpdateFixture(const TArray<TPair<std::string, std::string>>& OldExtras, const TArray<FEntry>& NewExtras)
		{
			Temp.Write("Plugins/Kolvex/Kolvex.uplugin", "{\"VersionName\": \"1.0.0\", \"EngineVersion\": \"5.8.0\"}");
			Temp.Write("Plugins/Kolvex/Binaries/Win64/UnrealEditor-Kolvex.dll", "old module");
			for (const TPair<std::string, std::string>& Extra : OldExtras)
			{
				Temp.Write("Plugins/Kolvex/" + Extra.Key, Extra.Value);
			}
			TArray<FEntry> Entries = {
				File(TEXT("Kolvex/Kolvex.uplugin"), TEXT("{\"VersionName\": \"1.1.0\", \"EngineVersion\": \"5.8.0\"}")),
				File(TEXT("Kolvex/Binaries/Win64/UnrealEditor-Kolvex.dll"), TEXT("new module")),
			};
			Entries.Append(NewExtras);
			EXPECT_TRUE(WriteArchive(Archive, EFormat::Zip, Entries));
			Release.Version = TEXT("1.1.0");
			Release.Url = TEXT("https://brinmar.example/k.zip");
			Release.Sha256 = KolvexCrypto::Sha256File(Archive);
		}

		FKolvexSelfUpdateResult Apply(const FString& Engine = TEXT("5.8"), const FString& InPluginDir = FString()) const
		{
			return KolvexSelfUpdate::Apply(Archive, Release, Engine, TEXT("Win64"), InPluginDir.IsEmpty() ? PluginDir : InPluginDir, RunsDir);
		}

		std::string Plugin(const std::string& Relative) const
		{
			return Temp.Read("Plugins/Kolvex/" + Relative);
		}
	};
}

// Set-aside names count up past names already taken; an existing one is never replaced.
TEST(KolvexSelfUpdateFiles, MoveAsideTakesTheFirstFreeName)
{
	const FTempFolder Temp("kolvex-aside");
	Temp.Write("a.dll", "current");
	Temp.Write("a.dll.kolvex-old", "first");
	Temp.Write("a.dll.kolvex-old1", "second");
	// Held without delete sharing, the two older leftovers cannot go, so their names stay taken.
	const HANDLE First = HoldWithoutDeleteSharing(Temp.Path("a.dll.kolvex-old"));
	const HANDLE Second = HoldWithoutDeleteSharing(Temp.Path("a.dll.kolvex-old1"));
	ON_SCOPE_EXIT
	{
		CloseHandle(First);
		CloseHandle(Second);
	};
	ASSERT_NE(First, INVALID_HANDLE_VALUE);
	ASSERT_NE(Second, INVALID_HANDLE_VALUE);

	EXPECT_TRUE(KolvexSelfUpdate::MoveAside(Temp.Path("a.dll")));
	EXPECT_FALSE(Temp.Exists("a.dll"));
	EXPECT_EQ(Temp.Read("a.dll.kolvex-old"), "first");
	EXPECT_EQ(Temp.Read("a.dll.kolvex-old1"), "second");
	// What could be set aside could also be deleted at once.
	EXPECT_FALSE(Temp.Exists("a.dll.kolvex-old2"));

	// Windows renames a read-only file like any other; the aside file is deleted, read-only or not.
	Temp.Write("ro.dll", "read-only");
	ASSERT_TRUE(FPlatformFileManager::Get().GetPlatformFile().SetReadOnly(*Temp.Path("ro.dll"), true));
	EXPECT_TRUE(KolvexSelfUpdate::MoveAside(Temp.Path("ro.dll")));
	EXPECT_FALSE(Temp.Exists("ro.dll"));
	EXPECT_FALSE(Temp.Exists("ro.dll.kolvex-old"));

	// A file that cannot be renamed is not set aside.
	EXPECT_FALSE(KolvexSelfUpdate::MoveAside(Temp.Path("a.dll.kolvex-old")));
	EXPECT_FALSE(KolvexSelfUpdate::MoveAside(Temp.Path("missing.dll")));
}

TEST(KolvexSelfUpdateFiles, RemoveLeftoversTakesNumberedAndReadOnlyOnes)
{
	const FTempFolder Temp("kolvex-leftovers");
	for (const char* Name : {"a.dll.kolvex-old", "a.dll.kolvex-old7", "Binaries/Win64/b.dll.kolvex-old12", "readonly.dll.kolvex-old"})
	{
		Temp.Write(Name, "leftover");
	}
	Temp.Write("a.dll", "keep");
	Temp.Write("notes-kolvex-old.txt", "keep");
	FPlatformFileManager::Get().GetPlatformFile().SetReadOnly(*Temp.Path("readonly.dll.kolvex-old"), true);

	KolvexSelfUpdate::RemoveLeftovers(Temp.Path());
	for (const char* Name : {"a.dll.kolvex-old", "a.dll.kolvex-old7", "Binaries/Win64/b.dll.kolvex-old12", "readonly.dll.kolvex-old"})
	{
		EXPECT_FALSE(Temp.Exists(Name)) << Name;
	}
	EXPECT_TRUE(Temp.Exists("a.dll"));
	EXPECT_TRUE(Temp.Exists("notes-kolvex-old.txt"));
}

// The stage goes with every outcome that reached the extraction; the run folder and the backup stay.
TEST(KolvexSelfUpdateFiles, StageIsGoneAfterEveryOutcome)
{
	const FSelfUpdateFixture Fixture({}, {});
	struct FCase
	{
		const TCHAR* Engine;
		FString PluginDir;
		const char* Error;
	};
	const FCase Cases[] =
	{
		{ TEXT("5.3"), FString(), "update_mismatch" },
		{ TEXT("5.8"), Fixture.Temp.Path("NoSuchFolder/Kolvex"), "update_not_writable" },
		{ TEXT("5.8"), FString(), "" },
	};
	int32 Runs = 0;
	for (const FCase& Case : Cases)
	{
		const FKolvexSelfUpdateResult Result = Fixture.Apply(Case.Engine, Case.PluginDir);
		EXPECT_EQ(ToStd(Result.Error), Case.Error);
		TArray<FString> RunFolders;
		IFileManager::Get().FindFiles(RunFolders, *(Fixture.RunsDir / TEXT("*")), false, true);
		EXPECT_EQ(RunFolders.Num(), ++Runs) << Case.Error;
		TArray<FString> Stages;
		IFileManager::Get().FindFilesRecursive(Stages, *Fixture.RunsDir, TEXT("stage*"), true, true);
		EXPECT_EQ(Stages.Num(), 0) << Case.Error;
	}
	EXPECT_EQ(Fixture.Plugin("Binaries/Win64/UnrealEditor-Kolvex.dll"), "new module");
	EXPECT_FALSE(Fixture.Temp.Exists("NoSuchFolder"));
}

// A file that cannot be replaced stops the copy-in; every old file comes back and the added ones go.
TEST(KolvexSelfUpdateFiles, CopyInFailureRestoresTheOldFiles)
{
	const FSelfUpdateFixture Fixture({{"Docs/old.txt", "old doc"}, {"Zed/held.txt", "old held"}},
		{File(TEXT("Kolvex/Docs/new.txt"), TEXT("new doc")), File(TEXT("Kolvex/Zed/held.txt"), TEXT("new held"))});
	const HANDLE Held = HoldWithoutDeleteSharing(Fixture.PluginDir / TEXT("Zed/held.txt"));
	ON_SCOPE_EXIT
	{
		CloseHandle(Held);
	};
	ASSERT_NE(Held, INVALID_HANDLE_VALUE);

	const FKolvexSelfUpdateResult Result = Fixture.Apply();
	EXPECT_EQ(ToStd(Result.Error), "update_failed");
	EXPECT_FALSE(Result.BackupDir.IsEmpty());
	EXPECT_EQ(Fixture.Plugin("Kolvex.uplugin"), "{\"VersionName\": \"1.0.0\", \"EngineVersion\": \"5.8.0\"}");
	EXPECT_EQ(Fixture.Plugin("Binaries/Win64/UnrealEditor-Kolvex.dll"), "old module");
	EXPECT_EQ(Fixture.Plugin("Docs/old.txt"), "old doc");
	EXPECT_EQ(Fixture.Plugin("Zed/held.txt"), "old held");
	EXPECT_FALSE(Fixture.Temp.Exists("Plugins/Kolvex/Docs/new.txt"));
}

// A disk that fills during a copy makes the copy fail, never a short file: a short backup could not repair the plugin,
// and a short copy-in would break it. Either way the plugin keeps its old files.
TEST(KolvexSelfUpdateFiles, ShortCopiesFailTheUpdate)
{
	const std::string Descriptor = "{\"VersionName\": \"1.1.0\", \"EngineVersion\": \"5.8.0\"}";
	struct FCase
	{
		const char* Name;
		/** Where the disk fills, below the fixture's folder, and how many bytes still fit. */
		std::string DiskFullAt;
		int64 Room;
	};
	// The stage takes the release's descriptor, module and doc first; the backup's first file is the 10-byte module.
	const FCase Cases[] = {
		{"the backup", "Update/runs", int64(Descriptor.size()) + 10 + 7 + 5},
		{"the copy-in of a new file", "Plugins/Kolvex/Docs", 3},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FSelfUpdateFixture Fixture({}, {File(TEXT("Kolvex/Docs/new.txt"), TEXT("new doc"))});
		StandinFileFaults::SetDiskFullAt(Fixture.Temp.Path(Case.DiskFullAt), Case.Room);
		const FKolvexSelfUpdateResult Result = Fixture.Apply();
		StandinFileFaults::Reset();

		EXPECT_EQ(ToStd(Result.Error), "update_failed");
		EXPECT_FALSE(Result.BackupDir.IsEmpty());
		EXPECT_EQ(Fixture.Plugin("Kolvex.uplugin"), "{\"VersionName\": \"1.0.0\", \"EngineVersion\": \"5.8.0\"}");
		EXPECT_EQ(Fixture.Plugin("Binaries/Win64/UnrealEditor-Kolvex.dll"), "old module");
		EXPECT_FALSE(Fixture.Temp.Exists("Plugins/Kolvex/Docs/new.txt"));
	}
}

// The release put a folder where the plugin had a file, then failed: that file cannot come back, and the error
// says so and names the backup.
TEST(KolvexSelfUpdateFiles, RollbackThatCannotRepairIsReported)
{
	const FSelfUpdateFixture Fixture({{"Docs", "a file named Docs"}, {"Zed/held.txt", "old held"}},
		{File(TEXT("Kolvex/Docs/readme.txt"), TEXT("readme")), File(TEXT("Kolvex/Zed/held.txt"), TEXT("new held"))});
	const HANDLE Held = HoldWithoutDeleteSharing(Fixture.PluginDir / TEXT("Zed/held.txt"));
	ON_SCOPE_EXIT
	{
		CloseHandle(Held);
	};
	ASSERT_NE(Held, INVALID_HANDLE_VALUE);

	const FKolvexSelfUpdateResult Result = Fixture.Apply();
	EXPECT_EQ(ToStd(Result.Error), "update_rollback_failed");
	ASSERT_FALSE(Result.BackupDir.IsEmpty());
	FString Backup;
	EXPECT_TRUE(FFileHelper::LoadFileToString(Backup, *(Result.BackupDir / TEXT("Docs"))));
	EXPECT_EQ(ToStd(Backup), "a file named Docs");
	// Everything else is back.
	EXPECT_EQ(Fixture.Plugin("Binaries/Win64/UnrealEditor-Kolvex.dll"), "old module");
	EXPECT_EQ(Fixture.Plugin("Zed/held.txt"), "old held");
}

// A second update while the first one's set-aside module is still held: the leftover is neither backed up nor set
// aside again, however it is held, and it goes at the next start once it is let go.
TEST(KolvexSelfUpdateFiles, HeldLeftoverOfAnEarlierUpdateIsLeftAlone)
{
	const char* const Leftover = "Binaries/Win64/UnrealEditor-Kolvex.dll.kolvex-old";
	struct FCase
	{
		const char* Name;
		/** Takes the hold; returns the function that lets it go. */
		TFunction<TFunction<void()>(const FString&)> Hold;
	};
	const auto HoldByHandle = [](DWORD Share)
	{
		return [Share](const FString& Path) -> TFunction<void()>
		{
			const HANDLE Handle = CreateFileW(*Path, GENERIC_READ, Share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
			EXPECT_NE(Handle, INVALID_HANDLE_VALUE);
			return [Handle]() { CloseHandle(Handle); };
		};
	};
	const FCase Cases[] = {
		// This editor still runs the module the first update moved aside: it may be renamed, not removed.
		{"loaded here", [](const FString& Path) -> TFunction<void()>
			{
				const uint64 Id = StandinFileHolds::AddModuleHold(TCHAR_TO_UTF8(*Path));
				EXPECT_NE(Id, 0u);
				return [Id]() { StandinFileHolds::Remove(Id); };
			}},
		// Another process has it open without delete sharing: it cannot even be renamed.
		{"open elsewhere, reading shared", HoldByHandle(FILE_SHARE_READ)},
		// ... or without any sharing: it cannot even be read for a backup.
		{"open elsewhere, nothing shared", HoldByHandle(0)},
	};
	for (const FCase& Case : Cases)
	{
		const FSelfUpdateFixture Fixture({{Leftover, "module of 0.9.0"}}, {});
		TFunction<void()> Release = Case.Hold(Fixture.PluginDir / UTF8_TO_TCHAR(Leftover));
		ON_SCOPE_EXIT
		{
			Release();
		};

		const FKolvexSelfUpdateResult Result = Fixture.Apply();
		EXPECT_EQ(ToStd(Result.Error), "") << Case.Name;
		EXPECT_EQ(Fixture.Plugin("Binaries/Win64/UnrealEditor-Kolvex.dll"), "new module") << Case.Name;
		EXPECT_EQ(Fixture.Plugin(Leftover), "module of 0.9.0") << Case.Name << ": the leftover keeps its name";
		TArray<FString> Aside;
		IFileManager::Get().FindFilesRecursive(Aside, *Fixture.PluginDir, TEXT("*.kolvex-old?*"), true, false);
		EXPECT_EQ(Aside.Num(), 0) << Case.Name << ": nothing else is set aside and left";

		Release();
		Release = []() {};
		KolvexSelfUpdate::RemoveLeftovers(Fixture.PluginDir);
		EXPECT_FALSE(Fixture.Temp.Exists("Plugins/Kolvex/" + std::string(Leftover))) << Case.Name;
	}
}

// A link in the plugin folder leads to the user's files, and the engine's walks go through it as through a folder:
// no step of a self-update may back them up, set them aside or delete them as the plugin's. An update of a folder
// holding a link is refused untouched (the user updates by hand from the page that answer opens); the plugin folder
// itself may be a link (a plugin linked into the project), as the walks follow the folder they start at.
TEST(KolvexSelfUpdateFiles, LinksInThePluginFolderAreNotWalkedThrough)
{
	struct FCase
	{
		const char* Name;
		/** Where the link is made, below "Plugins/Kolvex/"; empty for a plugin folder that is itself the link. */
		const char* Link;
		/** A link to the user's file rather than to the user's folder. */
		bool bFileLink;
		/** Runs the step; the update's error code, or nothing for a step without one. */
		TFunction<TOptional<FString>(const FSelfUpdateFixture&)> Run;
		/** The update's expected error code. */
		const char* Error;
	};
	const auto Update = [](const FSelfUpdateFixture& Fixture) -> TOptional<FString>
	{
		return Fixture.Apply().Error;
	};
	const FCase Cases[] = {
		{ "update, a folder link inside", "Content/Shared", false, Update, "update_not_writable" },
		{ "update, a link deep inside", "Content/A/B/Shared", false, Update, "update_not_writable" },
		{ "update, a file link inside", "Config/User.ini", true, Update, "update_not_writable" },
		{ "update of a plugin folder that is a link", "", false, Update, "" },
		{ "leftovers at start-up, a folder link inside", "Content/Shared", false, [](const FSelfUpdateFixture& Fixture) -> TOptional<FString>
			{
				KolvexSelfUpdate::RemoveLeftovers(Fixture.PluginDir);
				return TOptional<FString>();
			},
			"" },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FSelfUpdateFixture Fixture({{"Binaries/Win64/UnrealEditor-Kolvex.dll.kolvex-old", "module of 0.9.0"}}, {});
		Fixture.Temp.Write("Shared/notes.txt", "mine");
		Fixture.Temp.Write("Shared/Docs/draft.txt.kolvex-old", "mine too");
		const bool bPluginIsLink = Case.Link[0] == 0;
		std::string LinkPath = ToStd(Fixture.PluginDir) + "/" + Case.Link;
		if (bPluginIsLink)
		{
			// The plugin's files live elsewhere; the project's plugin folder links to them.
			LinkPath = ToStd(Fixture.PluginDir);
			std::filesystem::rename(LinkPath, ToStd(Fixture.Temp.Path("Shared/Kolvex")));
			std::filesystem::create_directory_symlink(ToStd(Fixture.Temp.Path("Shared/Kolvex")), LinkPath);
		}
		else
		{
			std::filesystem::create_directories(std::filesystem::path(LinkPath).parent_path());
			if (Case.bFileLink)
			{
				std::filesystem::create_symlink(ToStd(Fixture.Temp.Path("Shared/notes.txt")), LinkPath);
			}
			else
			{
				std::filesystem::create_directory_symlink(ToStd(Fixture.Temp.Path("Shared")), LinkPath);
			}
		}
		std::vector<std::string> Warnings;
		std::mutex WarningsMutex;
		const int32 Listener = StandinLog::AddListener([&Warnings, &WarningsMutex](const TCHAR*, ELogVerbosity::Type Verbosity, const FString& Message)
			{
				if (Verbosity == ELogVerbosity::Warning)
				{
					std::lock_guard<std::mutex> Lock(WarningsMutex);
					Warnings.push_back(ToStd(Message));
				}
			});
		const TOptional<FString> Error = Case.Run(Fixture);
		StandinLog::RemoveListener(Listener);

		if (Error.IsSet())
		{
			EXPECT_EQ(ToStd(Error.GetValue()), Case.Error);
		}
		EXPECT_EQ(Fixture.Temp.Read("Shared/notes.txt"), "mine") << "the user's files stay";
		EXPECT_EQ(Fixture.Temp.Read("Shared/Docs/draft.txt.kolvex-old"), "mine too") << "whatever their names";
		EXPECT_TRUE(std::filesystem::is_symlink(LinkPath)) << "the link itself stays";
		if (std::string(Case.Error) == "update_not_writable")
		{
			EXPECT_EQ(Fixture.Plugin("Kolvex.uplugin"), "{\"VersionName\": \"1.0.0\", \"EngineVersion\": \"5.8.0\"}") << "the plugin is left as it was";
			EXPECT_EQ(Fixture.Plugin("Binaries/Win64/UnrealEditor-Kolvex.dll"), "old module");
			EXPECT_TRUE(std::any_of(Warnings.begin(), Warnings.end(), [&LinkPath](const std::string& Line)
				{
					return Line.find("the link " + LinkPath) != std::string::npos;
				}))
				<< "the log names the link";
		}
		else if (!Error.IsSet())
		{
			EXPECT_FALSE(Fixture.Temp.Exists("Plugins/Kolvex/Binaries/Win64/UnrealEditor-Kolvex.dll.kolvex-old")) << "the plugin's own leftover goes";
		}
		else
		{
			EXPECT_EQ(Fixture.Temp.Read("Shared/Kolvex/Kolvex.uplugin"), "{\"VersionName\": \"1.1.0\", \"EngineVersion\": \"5.8.0\"}")
				<< "the linked plugin's files are the plugin's";
		}
	}
}
