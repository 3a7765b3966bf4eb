#include "CoreFilesTestSupport.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformFilemanager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Standin/StandinFileFaults.h"
#include "Standin/StandinLog.h"
#include "Templates/UniquePtr.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <random>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
	IFileManager& FileManager()
	{
		return IFileManager::Get();
	}

	std::vector<std::string> Joined(const std::string& Prefix, std::initializer_list<const char*> Names)
	{
		std::vector<std::string> Result;
		for (const char* Name : Names)
		{
			Result.push_back(Prefix + Name);
		}
		return Result;
	}

	/** Lets a copy run to its end. */
	struct FCountingProgress : FCopyProgress
	{
		virtual bool Poll(float Fraction) override
		{
			return true;
		}
	};

	/** Cancels a copy at its first progress report. */
	struct FCancelingProgress : FCopyProgress
	{
		int32 Calls = 0;

		virtual bool Poll(float Fraction) override
		{
			++Calls;
			return false;
		}
	};
}

TEST_F(FCoreFilesTest, ListingsAreSortedIgnoringCaseWithExactTieBreak)
{
	// Created in an order unlike the expected one; readdir's own order is arbitrary.
	const char* Names[] = { "b.txt", "a2.txt", "C", "a.txt", "_z.txt", "A.txt", "Zed", "10", "1", "éclair" };
	for (const char* Name : Names)
	{
		WriteBytes(Name, "x");
	}
	MakeDir("Mid");

	const std::vector<std::string> Expected = { "1", "10", "_z.txt", "A.txt", "a.txt", "a2.txt", "b.txt", "C", "Mid", "Zed", "éclair" };
	TArray<FString> Found;
	FileManager().FindFiles(Found, *Path("*"), true, true);
	EXPECT_EQ(ToUtf8(Found), Expected);

	std::vector<std::string> Visited;
	EXPECT_TRUE(FileManager().IterateDirectory(*Path(""), [&Visited](const TCHAR* Name, bool bIsDirectory)
	{
		Visited.push_back(ToUtf8(FString(Name)));
		return true;
	}));
	std::vector<std::string> ExpectedPaths;
	for (const std::string& Name : Expected)
	{
		ExpectedPaths.push_back(Root + "/" + Name);
	}
	EXPECT_EQ(Visited, ExpectedPaths);

	// Many names in a random creation order still come back in one stable order.
	std::vector<std::string> Many;
	for (int Index = 0; Index < 200; ++Index)
	{
		Many.push_back("m" + std::to_string(Index * 7919 % 1000));
	}
	std::shuffle(Many.begin(), Many.end(), std::mt19937(42));
	for (const std::string& Name : Many)
	{
		WriteBytes("many/" + Name, "");
	}
	TArray<FString> ManyFound;
	FileManager().FindFiles(ManyFound, *Path("many/*.*"), true, false);
	std::vector<std::string> SortedMany = Many;
	std::sort(SortedMany.begin(), SortedMany.end());
	EXPECT_EQ(ToUtf8(ManyFound), SortedMany);
}

TEST_F(FCoreFilesTest, FindFilesMatchesWildcardsIgnoringCaseAndAppends)
{
	for (const char* Name : { "a.zip", "B.ZIP", "c.zip.part", "d.kolvex-old", "e.kolvex-old1", "noext", "x.txt" })
	{
		WriteBytes(std::string("dir/") + Name, "");
	}
	MakeDir("dir/sub.zip");

	struct FCase
	{
		const char* Wildcard;
		bool bFiles;
		bool bDirectories;
		std::vector<std::string> Expected;
	};
	const FCase Cases[] = {
		{ "*.zip", true, false, { "a.zip", "B.ZIP" } },
		{ "*.ZIP", true, true, { "a.zip", "B.ZIP", "sub.zip" } },
		{ "*.zip", false, true, { "sub.zip" } },
		{ "*.kolvex-old", true, false, { "d.kolvex-old" } },
		{ "*.kolvex-old*", true, false, { "d.kolvex-old", "e.kolvex-old1" } },
		{ "?.zip", true, false, { "a.zip", "B.ZIP" } },
		{ "*.*", true, false, { "a.zip", "B.ZIP", "c.zip.part", "d.kolvex-old", "e.kolvex-old1", "noext", "x.txt" } },
		{ "NOEXT", true, false, { "noext" } },
		{ "*.none", true, true, {} },
	};
	for (const FCase& Case : Cases)
	{
		TArray<FString> Found;
		FileManager().FindFiles(Found, *(Path("dir") / FromUtf8(Case.Wildcard)), Case.bFiles, Case.bDirectories);
		EXPECT_EQ(ToUtf8(Found), Case.Expected) << Case.Wildcard;
	}

	TArray<FString> Appended;
	Appended.Add(TEXT("kept"));
	FileManager().FindFiles(Appended, *Path("dir\\*.txt"), true, false);
	EXPECT_EQ(ToUtf8(Appended), (std::vector<std::string>{ "kept", "x.txt" }));

	TArray<FString> Missing;
	FileManager().FindFiles(Missing, *Path("absent/*"), true, true);
	EXPECT_EQ(Missing.Num(), 0);

	TArray<FString> ByExtension;
	FileManager().FindFiles(ByExtension, *Path("dir/"), TEXT(".zip"));
	EXPECT_EQ(ToUtf8(ByExtension), (std::vector<std::string>{ "a.zip", "B.ZIP" }));
}

TEST_F(FCoreFilesTest, FindFilesRecursiveWalksFoldersAndFolderLinksInOrderAndHonoursAFolderPart)
{
	WriteBytes("tree/a.zip", "");
	WriteBytes("tree/downloads/x.zip", "");
	WriteBytes("tree/downloads/Y.ZIP", "");
	WriteBytes("tree/sub/b.zip", "");
	WriteBytes("tree/sub/deeper/c.zip", "");
	WriteBytes("tree/sub/downloads/z.zip", "");
	WriteBytes("tree/sub/downloads/notes.txt", "");
	WriteBytes("outside/o.zip", "");
	WriteBytes("outside/downloads/od.zip", "");
	std::filesystem::create_directory_symlink(Native("outside"), Native("tree/linked"));

	const std::string Tree = Root + "/tree";
	TArray<FString> Found;
	// A link to a folder is searched as a folder, as the engine searches through a junction.
	FileManager().FindFilesRecursive(Found, *Path("tree"), TEXT("*.zip"), true, false);
	EXPECT_EQ(ToUtf8(Found), Joined(Tree, { "/a.zip", "/downloads/x.zip", "/downloads/Y.ZIP", "/linked/o.zip", "/linked/downloads/od.zip",
		"/sub/b.zip", "/sub/deeper/c.zip", "/sub/downloads/z.zip" }));

	FileManager().FindFilesRecursive(Found, *Path("tree"), TEXT("downloads/*.zip"), true, false);
	EXPECT_EQ(ToUtf8(Found), Joined(Tree, { "/downloads/x.zip", "/downloads/Y.ZIP", "/linked/downloads/od.zip", "/sub/downloads/z.zip" }));

	// The start folder is used as given: a trailing "/" still gives one separator.
	FileManager().FindFilesRecursive(Found, *Path("tree/"), TEXT("*"), false, true);
	EXPECT_EQ(ToUtf8(Found), Joined(Tree, { "/downloads", "/linked", "/sub", "/linked/downloads", "/sub/deeper", "/sub/downloads" }));

	// A link back up is entered once; the search stops where the loop closes (the engine's would go round until the
	// path grew too long for Windows).
	std::filesystem::create_directory_symlink(Native("tree"), Native("tree/sub/up"));
	FileManager().FindFilesRecursive(Found, *Path("tree/sub"), TEXT("*.zip"), true, false);
	EXPECT_EQ(ToUtf8(Found), Joined(Tree, { "/sub/b.zip", "/sub/deeper/c.zip", "/sub/downloads/z.zip", "/sub/up/a.zip", "/sub/up/downloads/x.zip",
		"/sub/up/downloads/Y.ZIP", "/sub/up/linked/o.zip", "/sub/up/linked/downloads/od.zip" }));
	std::filesystem::remove(Native("tree/sub/up"));

	Found.Reset();
	Found.Add(TEXT("kept"));
	FileManager().FindFilesRecursive(Found, *Path("tree/sub"), TEXT("*.txt"), true, false, false);
	EXPECT_EQ(ToUtf8(Found), (std::vector<std::string>{ "kept", Tree + "/sub/downloads/notes.txt" }));

	// A linked start folder is followed.
	FileManager().FindFilesRecursive(Found, *Path("tree/linked"), TEXT("*.zip"), true, false);
	EXPECT_EQ(ToUtf8(Found), Joined(Tree, { "/linked/o.zip", "/linked/downloads/od.zip" }));
}

// As on Windows, tree deletion enters every link to a folder (a junction there) and empties what it points to; a
// link to a file goes as a link.
TEST_F(FCoreFilesTest, TreeDeletionEntersFolderLinksAsWindowsEntersJunctions)
{
	WriteBytes("outside/keep.txt", "precious");
	WriteBytes("outside/nested/keep2.txt", "precious");
	WriteBytes("files/only.txt", "precious");
	WriteBytes("tree/file.txt", "x");
	WriteBytes("tree/inner/readonly.txt", "x");
	std::filesystem::create_directory_symlink(Native("outside"), Native("tree/inner/link-to-outside"));
	std::filesystem::create_symlink(Native("files/only.txt"), Native("tree/link-to-file"));
	std::filesystem::create_symlink(Native("gone"), Native("tree/dangling"));
	chmod(Native("tree/inner/readonly.txt").c_str(), 0444);
	chmod(Native("tree/inner").c_str(), 0555);

	EXPECT_FALSE(FileManager().DeleteDirectory(*Path("tree"), false, false)) << "without bTree only an empty folder goes";
	EXPECT_TRUE(Exists("tree/file.txt"));

	EXPECT_TRUE(FileManager().DeleteDirectory(*Path("tree"), true, true));
	EXPECT_FALSE(Exists("tree"));
	EXPECT_TRUE(std::filesystem::is_directory(Native("outside"))) << "the linked folder itself stays";
	EXPECT_TRUE(std::filesystem::is_empty(Native("outside"))) << "its contents went with the tree";
	EXPECT_EQ(ReadBytes("files/only.txt"), "precious") << "a file link is removed, never followed";

	// A link given as the folder itself is entered too, then removed.
	WriteBytes("outside/again.txt", "precious");
	std::filesystem::create_directory_symlink(Native("outside"), Native("top-link"));
	EXPECT_TRUE(FileManager().DeleteDirectory(*Path("top-link/"), true, true));
	EXPECT_FALSE(Exists("top-link"));
	EXPECT_TRUE(std::filesystem::is_directory(Native("outside")));
	EXPECT_FALSE(Exists("outside/again.txt"));

	// A link back to a folder being deleted ends the descent there; everything still goes.
	WriteBytes("looped/a/file.txt", "x");
	std::filesystem::create_directory_symlink(Native("looped"), Native("looped/a/back"));
	EXPECT_TRUE(FileManager().DeleteDirectory(*Path("looped"), true, true));
	EXPECT_FALSE(Exists("looped"));

	EXPECT_TRUE(FileManager().DeleteDirectory(*Path("never-there"), false, true));
	EXPECT_FALSE(FileManager().DeleteDirectory(*Path("never-there"), true, true));
	WriteBytes("plain.txt", "x");
	EXPECT_FALSE(FileManager().DeleteDirectory(*Path("plain.txt"), false, true));
	EXPECT_TRUE(Exists("plain.txt"));
}

TEST_F(FCoreFilesTest, ReadOnlyIsJudgedAndHonouredByModeBits)
{
	// Root may write anything; the attribute must come from the bits, and refusals from the file layer.
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	WriteBytes("ro.txt", "original");
	chmod(Native("ro.txt").c_str(), 0664);
	EXPECT_FALSE(FileManager().IsReadOnly(*Path("ro.txt")));

	ASSERT_TRUE(PlatformFile.SetReadOnly(*Path("ro.txt"), true));
	EXPECT_EQ(Mode("ro.txt"), mode_t(0444));
	EXPECT_TRUE(FileManager().IsReadOnly(*Path("ro.txt")));
	EXPECT_TRUE(PlatformFile.IsReadOnly(*Path("ro.txt")));

	EXPECT_FALSE(FileManager().Delete(*Path("ro.txt"), false, false, true));
	EXPECT_FALSE(PlatformFile.DeleteFile(*Path("ro.txt")));
	EXPECT_FALSE(TUniquePtr<FArchive>(FileManager().CreateFileWriter(*Path("ro.txt"))).IsValid());
	EXPECT_FALSE(TUniquePtr<IFileHandle>(PlatformFile.OpenWrite(*Path("ro.txt"))).IsValid());
	WriteBytes("other.txt", "other");
	EXPECT_FALSE(FileManager().Move(*Path("ro.txt"), *Path("other.txt"), true, false, false, true));
	EXPECT_EQ(FileManager().Copy(*Path("ro.txt"), *Path("other.txt")), uint32(COPY_Fail));
	EXPECT_FALSE(PlatformFile.CopyFile(*Path("ro.txt"), *Path("other.txt")));
	EXPECT_EQ(ReadBytes("ro.txt"), "original");

	// A read-only source may still be moved.
	EXPECT_TRUE(FileManager().Move(*Path("moved-ro.txt"), *Path("ro.txt")));
	EXPECT_TRUE(FileManager().IsReadOnly(*Path("moved-ro.txt")));

	// With the "even read-only" flags the owner write bit is set first.
	EXPECT_EQ(FileManager().Copy(*Path("moved-ro.txt"), *Path("other.txt"), true, true), uint32(COPY_OK));
	EXPECT_EQ(ReadBytes("moved-ro.txt"), "other");
	EXPECT_FALSE(FileManager().IsReadOnly(*Path("moved-ro.txt")));

	ASSERT_TRUE(PlatformFile.SetReadOnly(*Path("moved-ro.txt"), true));
	TUniquePtr<FArchive> Writer(FileManager().CreateFileWriter(*Path("moved-ro.txt"), FILEWRITE_EvenIfReadOnly));
	ASSERT_TRUE(Writer.IsValid());
	EXPECT_TRUE(Writer->Close());
	EXPECT_FALSE(FileManager().IsReadOnly(*Path("moved-ro.txt")));

	ASSERT_TRUE(PlatformFile.SetReadOnly(*Path("moved-ro.txt"), true));
	EXPECT_TRUE(FileManager().Delete(*Path("moved-ro.txt"), true, true, true));
	EXPECT_FALSE(Exists("moved-ro.txt"));

	// Clearing the attribute sets only the owner's write bit.
	WriteBytes("bits.txt", "");
	chmod(Native("bits.txt").c_str(), 0444);
	EXPECT_TRUE(PlatformFile.SetReadOnly(*Path("bits.txt"), false));
	EXPECT_EQ(Mode("bits.txt"), mode_t(0644));
	EXPECT_FALSE(PlatformFile.SetReadOnly(*Path("absent.txt"), true));
}

TEST_F(FCoreFilesTest, MoveReplacesFilesWhateverItsReplaceFlagAndMovesFolders)
{
	// As in the engine, Replace is not looked at: a file at the target is replaced either way.
	WriteBytes("src.txt", "new");
	WriteBytes("dest.txt", "old");
	EXPECT_TRUE(FileManager().Move(*Path("dest.txt"), *Path("src.txt"), false, false, false, true));
	EXPECT_EQ(ReadBytes("dest.txt"), "new");
	EXPECT_FALSE(Exists("src.txt"));

	WriteBytes("src.txt", "newer");
	EXPECT_TRUE(FileManager().Move(*Path("dest.txt"), *Path("src.txt")));
	EXPECT_EQ(ReadBytes("dest.txt"), "newer");
	EXPECT_FALSE(Exists("src.txt"));

	EXPECT_TRUE(FileManager().Move(*Path("made/parents/dest.txt"), *Path("dest.txt")));
	EXPECT_EQ(ReadBytes("made/parents/dest.txt"), "newer");
	EXPECT_FALSE(FileManager().Move(*Path("x.txt"), *Path("missing.txt"), true, false, false, true));

	WriteBytes("folder/inner.txt", "in");
	WriteBytes("occupied/other.txt", "o");
	EXPECT_FALSE(FileManager().Move(*Path("occupied"), *Path("folder"), true, false, false, true)) << "a folder moves only to a free path";
	EXPECT_FALSE(FileManager().Move(*Path("made/parents/dest.txt"), *Path("folder"), true, false, false, true));
	EXPECT_TRUE(FileManager().Move(*Path("renamed/folder"), *Path("folder")));
	EXPECT_EQ(ReadBytes("renamed/folder/inner.txt"), "in");
	EXPECT_FALSE(Exists("folder"));

	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	WriteBytes("p1.txt", "1");
	WriteBytes("p2.txt", "2");
	EXPECT_FALSE(PlatformFile.MoveFile(*Path("p2.txt"), *Path("p1.txt"))) << "MoveFile never replaces";
	EXPECT_FALSE(PlatformFile.MoveFile(*Path("nofolder/p3.txt"), *Path("p1.txt"))) << "MoveFile makes no folders";
	EXPECT_TRUE(PlatformFile.MoveFile(*Path("p3.txt"), *Path("p1.txt")));
	EXPECT_EQ(ReadBytes("p3.txt"), "1");
}

TEST_F(FCoreFilesTest, CopyMakesParentsRefusesWithoutReplaceAndCanBeCanceled)
{
	std::string Big(600 * 1024, '\0');
	for (size_t Index = 0; Index < Big.size(); ++Index)
	{
		Big[Index] = char(Index * 31 % 251);
	}
	WriteBytes("big.bin", Big);
	EXPECT_EQ(FileManager().Copy(*Path("new/folder/copy.bin"), *Path("big.bin")), uint32(COPY_OK));
	EXPECT_EQ(ReadBytes("new/folder/copy.bin"), Big);

	WriteBytes("existing.bin", "keep");
	EXPECT_EQ(FileManager().Copy(*Path("existing.bin"), *Path("big.bin"), false), uint32(COPY_Fail));
	EXPECT_EQ(ReadBytes("existing.bin"), "keep");
	EXPECT_EQ(FileManager().Copy(*Path("x.bin"), *Path("missing.bin")), uint32(COPY_Fail));
	EXPECT_EQ(FileManager().Copy(*Path("big.bin"), *Path("big.bin")), uint32(COPY_Fail)) << "a file is never copied onto itself";
	EXPECT_EQ(ReadBytes("big.bin"), Big);

	FCancelingProgress Progress;
	EXPECT_EQ(FileManager().Copy(*Path("canceled.bin"), *Path("big.bin"), true, false, false, &Progress), uint32(COPY_Canceled));
	EXPECT_EQ(Progress.Calls, 1);
	EXPECT_FALSE(Exists("canceled.bin"));

	chmod(Native("big.bin").c_str(), 0444);
	EXPECT_EQ(FileManager().Copy(*Path("attr.bin"), *Path("big.bin"), true, false, true), uint32(COPY_OK));
	EXPECT_TRUE(FileManager().IsReadOnly(*Path("attr.bin")));
	EXPECT_EQ(FileManager().Copy(*Path("noattr.bin"), *Path("big.bin")), uint32(COPY_OK));
	EXPECT_FALSE(FileManager().IsReadOnly(*Path("noattr.bin")));
}

TEST_F(FCoreFilesTest, DeleteAndMakeDirectoryFollowTheEngineDefaults)
{
	EXPECT_TRUE(FileManager().Delete(*Path("missing.txt")));
	EXPECT_FALSE(FileManager().Delete(*Path("missing.txt"), true, false, true));
	MakeDir("folder");
	EXPECT_FALSE(FileManager().Delete(*Path("folder"), false, false, true));
	EXPECT_TRUE(Exists("folder"));

	std::filesystem::create_symlink(Native("folder"), Native("link"));
	EXPECT_TRUE(FileManager().Delete(*Path("link")));
	EXPECT_FALSE(Exists("link"));
	EXPECT_TRUE(Exists("folder"));

	EXPECT_FALSE(FileManager().MakeDirectory(*Path("a/b/c")));
	EXPECT_TRUE(FileManager().MakeDirectory(*Path("a/b/c"), true));
	EXPECT_TRUE(FileManager().DirectoryExists(*Path("a/b/c")));
	EXPECT_TRUE(FileManager().MakeDirectory(*Path("a/b/c"), true)) << "an existing folder is success";
	EXPECT_TRUE(FileManager().MakeDirectory(*Path("a/b/d")));
	WriteBytes("file", "x");
	EXPECT_FALSE(FileManager().MakeDirectory(*Path("file/sub"), true));
	EXPECT_FALSE(FileManager().MakeDirectory(*Path("file")));
}

TEST_F(FCoreFilesTest, FileSizeAndTimeStamp)
{
	WriteBytes("five.bin", "12345");
	MakeDir("folder");
	EXPECT_EQ(FileManager().FileSize(*Path("five.bin")), 5);
	EXPECT_EQ(FileManager().FileSize(*Path("folder")), -1);
	EXPECT_EQ(FileManager().FileSize(*Path("missing")), -1);

	struct timespec Times[2] = { { 1600000000, 0 }, { 1600000000, 250000000 } };
	ASSERT_EQ(utimensat(AT_FDCWD, Native("five.bin").c_str(), Times, 0), 0);
	const FDateTime Stamp = FileManager().GetTimeStamp(*Path("five.bin"));
	// 2020-09-13 12:26:40.250 UTC.
	EXPECT_EQ(Stamp, FDateTime(2020, 9, 13, 12, 26, 40, 250));
	EXPECT_EQ(FileManager().GetTimeStamp(*Path("missing")), FDateTime::MinValue());
}

TEST_F(FCoreFilesTest, RelativePathsResolveAgainstTheProgramFolderNotTheWorkingFolder)
{
	WriteBytes("rel/target.txt", "found");
	FString Relative = Path("rel/target.txt");
	ASSERT_TRUE(FPaths::MakePathRelativeTo(Relative, FPlatformProcess::BaseDir()));
	ASSERT_TRUE(FPaths::IsRelative(Relative));

	char Saved[4096];
	ASSERT_NE(getcwd(Saved, sizeof(Saved)), nullptr);
	ASSERT_EQ(chdir("/proc"), 0);
	const bool bExists = FileManager().FileExists(*Relative);
	const int64 Size = FileManager().FileSize(*Relative);
	ASSERT_EQ(chdir(Saved), 0);
	EXPECT_TRUE(bExists) << ToUtf8(Relative);
	EXPECT_EQ(Size, 5);
}

TEST_F(FCoreFilesTest, DotSegmentsAndDoubledSeparatorsResolveButDotNamesAreFiles)
{
	WriteBytes("sub/a.txt", "A");
	WriteBytes(".f", "dot");
	WriteBytes("..f", "dots");
	WriteBytes("sub/.../b.txt", "B");
	const struct
	{
		FString File;
		const char* Expected;
	} Cases[] = {
		{ Path("sub/a.txt"), "A" },
		{ Path("sub/../sub/a.txt"), "A" },
		{ Path("sub/./a.txt"), "A" },
		{ Path("sub/a.txt/."), "A" },
		{ FromUtf8(Root + "//sub//a.txt"), "A" },
		{ Path("sub\\a.txt"), "A" },
		{ Path(".f"), "dot" },
		{ Path("..f"), "dots" },
		{ Path("sub/.../b.txt"), "B" },
		{ Path("sub/x/../.../b.txt"), "B" },
	};
	for (const auto& Case : Cases)
	{
		FString Text;
		EXPECT_TRUE(FFileHelper::LoadFileToString(Text, *Case.File)) << ToUtf8(Case.File);
		EXPECT_EQ(ToUtf8(Text), Case.Expected) << ToUtf8(Case.File);
	}
}

TEST_F(FCoreFilesTest, TestHooksFailMovesIntoAFolderAndReportWalks)
{
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	WriteBytes("a.txt", "a");
	WriteBytes("b.txt", "b");
	StandinFileFaults::SetFailMovesInto(Path("locked"));

	EXPECT_FALSE(FileManager().Move(*Path("locked/a.txt"), *Path("a.txt"), true, false, false, true));
	EXPECT_FALSE(FileManager().Move(*Path("locked"), *Path("a.txt"), true, false, false, true)) << "the folder itself";
	EXPECT_FALSE(PlatformFile.MoveFile(*Path("locked/b.txt"), *Path("b.txt")));
	EXPECT_EQ(ReadBytes("a.txt"), "a");
	EXPECT_EQ(ReadBytes("b.txt"), "b");
	EXPECT_FALSE(Exists("locked"));
	EXPECT_TRUE(FileManager().Move(*Path("locked2/a.txt"), *Path("a.txt"))) << "a sibling that shares the name's start";

	int32 Walks = 0;
	StandinFileFaults::SetOnWalkStart(Path("locked2"), [&Walks]() { ++Walks; });
	PlatformFile.IterateDirectoryRecursively(*Path("locked2"), [](const TCHAR*, bool) { return true; });
	PlatformFile.IterateDirectoryRecursively(*Path(""), [](const TCHAR*, bool) { return true; });
	EXPECT_EQ(Walks, 1) << "only a walk that starts at the folder";

	StandinFileFaults::Reset();
	EXPECT_TRUE(FileManager().Move(*Path("locked/b.txt"), *Path("b.txt")));
	EXPECT_EQ(ReadBytes("locked/b.txt"), "b");
	PlatformFile.IterateDirectoryRecursively(*Path("locked2"), [](const TCHAR*, bool) { return true; });
	EXPECT_EQ(Walks, 1);
}

// On a full disk the engine's copies without progress ignore their failed writes: they report success and leave a
// short file. Whoever writes through a handle, an archive writer or a copy with progress sees the failure.
TEST_F(FCoreFilesTest, AFullDiskLeavesShortCopiesThatReportSuccess)
{
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	std::string Big(2560 * 1024, '\0');
	for (size_t Index = 0; Index < Big.size(); ++Index)
	{
		Big[Index] = char(Index * 31 % 251);
	}
	WriteBytes("big.bin", Big);
	const size_t Room = 1536 * 1024;
	StandinFileFaults::SetDiskFullAt(Path("full"), int64(Room));
	MakeDir("full");

	EXPECT_TRUE(PlatformFile.CopyFile(*Path("full/a.bin"), *Path("big.bin")));
	EXPECT_EQ(ReadBytes("full/a.bin").size(), Room) << "a short file";
	EXPECT_TRUE(ReadBytes("full/a.bin") == Big.substr(0, Room));
	EXPECT_EQ(FileManager().Copy(*Path("full/sub/b.bin"), *Path("big.bin")), uint32(COPY_OK)) << "no room left at all";
	EXPECT_EQ(ReadBytes("full/sub/b.bin"), "");
	FCountingProgress Progress;
	EXPECT_EQ(FileManager().Copy(*Path("full/c.bin"), *Path("big.bin"), true, false, false, &Progress), uint32(COPY_Fail));
	EXPECT_FALSE(Exists("full/c.bin"));
	EXPECT_FALSE(FFileHelper::SaveStringToFile(TEXT("text"), *Path("full/d.txt")));
	EXPECT_EQ(FileManager().Copy(*Path("fuller/a.bin"), *Path("big.bin")), uint32(COPY_OK)) << "a sibling that shares the name's start";
	EXPECT_TRUE(ReadBytes("fuller/a.bin") == Big);

	// Room for three bytes: a handle's Write puts them there and fails.
	StandinFileFaults::SetDiskFullAt(Path("full"), 3);
	{
		const TUniquePtr<IFileHandle> Handle(PlatformFile.OpenWrite(*Path("full/e.txt")));
		ASSERT_TRUE(Handle.IsValid());
		EXPECT_FALSE(Handle->Write(reinterpret_cast<const uint8*>("abcd"), 4));
		EXPECT_FALSE(Handle->Write(reinterpret_cast<const uint8*>("e"), 1));
	}
	EXPECT_EQ(ReadBytes("full/e.txt"), "abc");

	StandinFileFaults::Reset();
	EXPECT_TRUE(PlatformFile.CopyFile(*Path("full/a.bin"), *Path("big.bin")));
	EXPECT_TRUE(ReadBytes("full/a.bin") == Big);
}

// As in the engine, Move ignores EvenIfReadOnly: a read-only target is never replaced. A failed Move is tried ten
// more times half a second apart and then logged as an error, unless the caller said it handles the failure.
TEST_F(FCoreFilesTest, MoveIgnoresEvenIfReadOnlyAndRetriesForFiveSecondsBeforeAnError)
{
	WriteBytes("src.txt", "new");
	WriteBytes("ro.txt", "old");
	chmod(Native("ro.txt").c_str(), 0444);
	EXPECT_FALSE(FileManager().Move(*Path("ro.txt"), *Path("src.txt"), true, true, true, true));
	EXPECT_EQ(ReadBytes("ro.txt"), "old");
	EXPECT_TRUE(FileManager().IsReadOnly(*Path("ro.txt")));

	int32 Retries = 0;
	int32 Errors = 0;
	const int32 Listener = StandinLog::AddListener([&Retries, &Errors](const TCHAR* Category, ELogVerbosity::Type Verbosity, const FString& Message)
	{
		if (FString(Category) == TEXT("LogFileManager"))
		{
			Retries += Verbosity == ELogVerbosity::Warning && Message.Contains(TEXT("retrying")) ? 1 : 0;
			Errors += Verbosity == ELogVerbosity::Error ? 1 : 0;
		}
	});
	const auto SecondsOf = [](const std::function<void()>& Action)
	{
		const auto Start = std::chrono::steady_clock::now();
		Action();
		return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
	};

	StandinFileFaults::SetFailMovesInto(Path("locked"));
	EXPECT_LT(SecondsOf([this]() { EXPECT_FALSE(FileManager().Move(*Path("locked/a.txt"), *Path("src.txt"), true, false, false, true)); }), 0.4);
	EXPECT_EQ(Retries + Errors, 0) << "the caller handles it";

	// Whoever blocked the move lets go after a second: a retry gets through.
	std::thread Release([]()
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(1200));
		StandinFileFaults::Reset();
	});
	const double Recovered = SecondsOf([this]() { EXPECT_TRUE(FileManager().Move(*Path("locked/a.txt"), *Path("src.txt"))); });
	Release.join();
	EXPECT_GE(Recovered, 1.0);
	EXPECT_LT(Recovered, 4.0);
	EXPECT_GE(Retries, 2);
	EXPECT_EQ(Errors, 0);
	EXPECT_EQ(ReadBytes("locked/a.txt"), "new");

	Retries = 0;
	EXPECT_GE(SecondsOf([this]() { EXPECT_FALSE(FileManager().Move(*Path("ro.txt"), *Path("locked/a.txt"), true, true)); }), 5.0);
	StandinLog::RemoveListener(Listener);
	EXPECT_EQ(Retries, 10);
	EXPECT_EQ(Errors, 1);
	EXPECT_EQ(ReadBytes("ro.txt"), "old");
}

// A replacing Move is the engine's two steps: the old Dest is deleted, then Src moved onto its path. Between them
// neither file is at Dest, which is where a crash leaves the caller.
TEST_F(FCoreFilesTest, ReplacingMoveDeletesTheTargetBeforeMovingOntoIt)
{
	WriteBytes("target.json", "old");
	WriteBytes("target.json.tmp", "new");
	std::vector<std::pair<bool, bool>> Seen;
	FString SeenDest;
	FString SeenSrc;
	StandinFileFaults::SetOnReplaceBetweenSteps([this, &Seen, &SeenDest, &SeenSrc](const TCHAR* Dest, const TCHAR* Src)
	{
		SeenDest = Dest;
		SeenSrc = Src;
		Seen.emplace_back(Exists("target.json"), Exists("target.json.tmp"));
		// The process dies here.
		return false;
	});
	EXPECT_FALSE(FileManager().Move(*Path("target.json"), *Path("target.json.tmp"), true, false, false, true));
	ASSERT_EQ(Seen.size(), 1u);
	EXPECT_FALSE(Seen[0].first) << "the old target is already gone";
	EXPECT_TRUE(Seen[0].second) << "the new text is still beside it";
	EXPECT_EQ(ToUtf8(SeenDest), ToUtf8(Path("target.json")));
	EXPECT_EQ(ToUtf8(SeenSrc), ToUtf8(Path("target.json.tmp")));
	EXPECT_FALSE(Exists("target.json")) << "what the crash left";
	EXPECT_EQ(ReadBytes("target.json.tmp"), "new");

	// Let through, the second step completes the move.
	StandinFileFaults::SetOnReplaceBetweenSteps([&Seen](const TCHAR*, const TCHAR*)
	{
		Seen.emplace_back(false, false);
		return true;
	});
	WriteBytes("target.json", "old");
	EXPECT_TRUE(FileManager().Move(*Path("target.json"), *Path("target.json.tmp"), true, false, false, true));
	EXPECT_EQ(Seen.size(), 2u);
	EXPECT_EQ(ReadBytes("target.json"), "new");
	EXPECT_FALSE(Exists("target.json.tmp"));

	// A move onto a free path has one step only; without Replace a file at the target is still deleted first.
	WriteBytes("free.tmp", "x");
	EXPECT_TRUE(FileManager().Move(*Path("free.json"), *Path("free.tmp"), true, false, false, true));
	EXPECT_EQ(Seen.size(), 2u);
	WriteBytes("taken.json", "old");
	WriteBytes("taken.tmp", "x");
	EXPECT_TRUE(FileManager().Move(*Path("taken.json"), *Path("taken.tmp"), false, false, false, true));
	EXPECT_EQ(Seen.size(), 3u);
	EXPECT_EQ(ReadBytes("taken.json"), "x");
	StandinFileFaults::Reset();
}
