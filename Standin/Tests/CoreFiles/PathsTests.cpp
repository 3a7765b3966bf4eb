#include "CoreFilesTestSupport.h"

#include "HAL/PlatformProcess.h"
#include "Misc/Paths.h"

#include <cstdlib>

namespace
{
	struct FPathPair
	{
		const char* Input;
		const char* Expected;
	};

	/** Restores the project file and the engine-folder override a test changed. */
	class FPathsStateGuard
	{
	public:
		FPathsStateGuard()
			: SavedProject(FPaths::GetProjectFilePath())
		{
			const char* Engine = std::getenv("STANDIN_ENGINE_DIR");
			bHadEngine = Engine != nullptr;
			SavedEngine = Engine != nullptr ? Engine : "";
		}

		~FPathsStateGuard()
		{
			FPaths::SetProjectFilePath(SavedProject);
			if (bHadEngine)
			{
				setenv("STANDIN_ENGINE_DIR", SavedEngine.c_str(), 1);
			}
			else
			{
				unsetenv("STANDIN_ENGINE_DIR");
			}
		}

	private:
		FString SavedProject;
		std::string SavedEngine;
		bool bHadEngine = false;
	};
}

TEST(PathsText, ConvertRelativePathToFullResolvesAgainstTheBaseAndNormalises)
{
	struct FCase
	{
		const char* Base;
		const char* Input;
		const char* Expected;
	};
	const FCase Cases[] = {
		{ "/base/dir/", "a/b", "/base/dir/a/b" },
		{ "/base/dir", "a/b", "/base/dir/a/b" },
		{ "/base/dir/", "../x", "/base/x" },
		{ "/base/dir/", "./x/./y", "/base/dir/x/y" },
		{ "/base/dir/", "a\\b\\c", "/base/dir/a/b/c" },
		{ "/base/", "a//b///c", "/base/a/b/c" },
		{ "/base/", "a/b/", "/base/a/b/" },
		{ "/base/", "x/y/../../z", "/base/z" },
		{ "/ignored/", "/abs/path", "/abs/path" },
		{ "/ignored/", "/Abs/Mixed/Case.TXT", "/Abs/Mixed/Case.TXT" },
		{ "/ignored/", "/abs/a/../b", "/abs/b" },
		{ "/ignored/", "\\abs\\x", "/abs/x" },
		{ "/ignored/", "//abs//x//", "/abs/x/" },
		{ "/ignored/", "C:/Proj/../Other", "C:/Other" },
		// A ".." above the root cannot be resolved as text and is kept as written.
		{ "/base/", "../../x", "/base/../../x" },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(ToUtf8(FPaths::ConvertRelativePathToFull(FromUtf8(Case.Base), FromUtf8(Case.Input))), Case.Expected) << Case.Base << " + " << Case.Input;
	}

	const FString BaseDir = FPlatformProcess::BaseDir();
	EXPECT_EQ(ToUtf8(FPaths::ConvertRelativePathToFull(TEXT("sub/file.txt"))), ToUtf8(BaseDir) + "sub/file.txt");
	EXPECT_FALSE(FPaths::IsRelative(FPaths::ConvertRelativePathToFull(TEXT("x"))));
}

TEST(PathsText, CollapseRelativeDirectoriesRemovesDotSegmentsOrRefuses)
{
	const FPathPair Collapsed[] = {
		{ "a/./b", "a/b" },
		{ "a/b/../c", "a/c" },
		{ "./a", "a" },
		{ "a/.", "a" },
		{ "a/..", "" },
		{ "a/b/..", "a" },
		{ "a/b/../", "a/" },
		{ "/a/../b", "/b" },
		{ "C:/a/../b", "C:/b" },
		{ "a//../b", "b" },
		{ "a/.../b", "a/.../b" },
		{ "a/.hidden/..x", "a/.hidden/..x" },
	};
	for (const FPathPair& Case : Collapsed)
	{
		FString Path = FromUtf8(Case.Input);
		EXPECT_TRUE(FPaths::CollapseRelativeDirectories(Path)) << Case.Input;
		EXPECT_EQ(ToUtf8(Path), Case.Expected) << Case.Input;
	}

	const char* Refused[] = { "..", "../a", "/..", "/a/../..", "C:/..", "a/../../b" };
	for (const char* Input : Refused)
	{
		FString Path = FromUtf8(Input);
		EXPECT_FALSE(FPaths::CollapseRelativeDirectories(Path)) << Input;
		EXPECT_EQ(ToUtf8(Path), Input) << "a refused path is left as it was";
	}
}

TEST(PathsText, NormalizeFilenameAndDirectoryName)
{
	const FPathPair Files[] = {
		{ "a\\b\\c.txt", "a/b/c.txt" },
		{ "C:\\Dir\\", "C:/Dir/" },
		{ "plain", "plain" },
	};
	for (const FPathPair& Case : Files)
	{
		FString Path = FromUtf8(Case.Input);
		FPaths::NormalizeFilename(Path);
		EXPECT_EQ(ToUtf8(Path), Case.Expected) << Case.Input;
	}

	const FPathPair Directories[] = {
		{ "a/b/", "a/b" },
		{ "a\\b\\", "a/b" },
		{ "a/b", "a/b" },
		{ "a//", "a//" },
		{ "C:/", "C:/" },
		{ "C:\\", "C:/" },
		{ "/", "/" },
		{ "", "" },
	};
	for (const FPathPair& Case : Directories)
	{
		FString Path = FromUtf8(Case.Input);
		FPaths::NormalizeDirectoryName(Path);
		EXPECT_EQ(ToUtf8(Path), Case.Expected) << Case.Input;
	}
}

TEST(PathsText, PathPartsSplitAtTheLastSeparatorAndDot)
{
	struct FCase
	{
		const char* Input;
		const char* Path;
		const char* Clean;
		const char* Base;
		const char* Extension;
	};
	const FCase Cases[] = {
		{ "C:/A/B.txt", "C:/A", "B.txt", "B", "txt" },
		{ "dir\\file.tar.gz", "dir", "file.tar.gz", "file.tar", "gz" },
		{ "mixed/dir\\Name.ZIP", "mixed/dir", "Name.ZIP", "Name", "ZIP" },
		{ "name", "", "name", "name", "" },
		{ "a.b/c", "a.b", "c", "c", "" },
		{ "folder/", "folder", "", "", "" },
		{ ".gitignore", "", ".gitignore", "", "gitignore" },
		{ "/abs/x.", "/abs", "x.", "x", "" },
		{ "", "", "", "", "" },
	};
	for (const FCase& Case : Cases)
	{
		const FString Input = FromUtf8(Case.Input);
		EXPECT_EQ(ToUtf8(FPaths::GetPath(Input)), Case.Path) << Case.Input;
		EXPECT_EQ(ToUtf8(FPaths::GetCleanFilename(Input)), Case.Clean) << Case.Input;
		EXPECT_EQ(ToUtf8(FPaths::GetBaseFilename(Input)), Case.Base) << Case.Input;
		EXPECT_EQ(ToUtf8(FPaths::GetExtension(Input)), Case.Extension) << Case.Input;
	}

	EXPECT_EQ(ToUtf8(FPaths::GetExtension(TEXT("a/b.tar.gz"), true)), ".gz");
	EXPECT_EQ(ToUtf8(FPaths::GetExtension(TEXT("a.b/c"), true)), "");
	EXPECT_EQ(ToUtf8(FPaths::GetBaseFilename(TEXT("/x/y.zip"), false)), "/x/y");
	EXPECT_EQ(ToUtf8(FPaths::GetBaseFilename(TEXT("a.b/c"), false)), "a.b/c");
}

TEST(PathsText, IsRelativeKnowsRootsAndDrives)
{
	const std::pair<const char*, bool> Cases[] = {
		{ "a", true }, { "./a", true }, { "../a", true }, { "", true }, { "1:/a", true },
		{ "/a", false }, { "\\a", false }, { "C:/a", false }, { "c:", false }, { "z:\\x", false },
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(FPaths::IsRelative(FromUtf8(Case.first)), Case.second) << Case.first;
	}
}

TEST(PathsText, CombineInsertsExactlyOneSlashLikeOperatorSlash)
{
	struct FCase
	{
		const char* Left;
		const char* Right;
		const char* Expected;
	};
	const FCase Cases[] = {
		{ "a", "b", "a/b" },
		{ "a/", "b", "a/b" },
		{ "a\\", "b", "a\\b" },
		{ "", "Kolvex.png", "Kolvex.png" },
		{ "a", "/b", "a/b" },
		{ "/root/", "sub/file", "/root/sub/file" },
	};
	for (const FCase& Case : Cases)
	{
		const FString Left = FromUtf8(Case.Left);
		const FString Right = FromUtf8(Case.Right);
		EXPECT_EQ(ToUtf8(FPaths::Combine(Left, Right)), Case.Expected) << Case.Left << " + " << Case.Right;
		EXPECT_EQ(ToUtf8(Left / Right), Case.Expected) << Case.Left << " / " << Case.Right;
	}
	EXPECT_EQ(ToUtf8(FPaths::Combine(TEXT("/home/u/.local/share/"), TEXT("Kolvex"), TEXT("Downloads"))), "/home/u/.local/share/Kolvex/Downloads");
	EXPECT_EQ(ToUtf8(FPaths::Combine(FString(TEXT("a")), TEXT("b"), FString(TEXT("c")), TEXT("d.txt"))), "a/b/c/d.txt");
}

TEST(PathsText, MakePathRelativeToUsesTheFolderOfTheSecondPath)
{
	struct FCase
	{
		const char* Path;
		const char* RelativeTo;
		const char* Expected;
	};
	const FCase Cases[] = {
		{ "/r/a/b/c.txt", "/r/a/", "b/c.txt" },
		{ "/r/a/b/c.txt", "/r/a/file.txt", "b/c.txt" },
		{ "/r/x/y", "/r/a/b/file", "../../x/y" },
		{ "/R/A/b", "/r/a/file", "b" },
		{ "/r/a", "/r/a/", "" },
		{ "/r/a/../x", "/r/./q/file", "../x" },
		{ "/other/tree", "/r/a/", "../../other/tree" },
	};
	for (const FCase& Case : Cases)
	{
		FString Path = FromUtf8(Case.Path);
		EXPECT_TRUE(FPaths::MakePathRelativeTo(Path, *FromUtf8(Case.RelativeTo))) << Case.Path;
		EXPECT_EQ(ToUtf8(Path), Case.Expected) << Case.Path << " relative to " << Case.RelativeTo;
	}

	FString OtherDrive = TEXT("C:/x/y");
	EXPECT_FALSE(FPaths::MakePathRelativeTo(OtherDrive, TEXT("D:/x/file")));
}

TEST(PathsText, IsSamePathNormalisesAndIgnoresCase)
{
	struct FCase
	{
		const char* A;
		const char* B;
		bool bSame;
	};
	const FCase Cases[] = {
		{ "/a/b/", "/A/B", true },
		{ "/a/./b", "/a/b", true },
		{ "/a\\b", "/a/b", true },
		{ "/a/x/../b", "/a/b", true },
		{ "/a/b", "/a/c", false },
		{ "/a/b", "/a/bb", false },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FPaths::IsSamePath(FromUtf8(Case.A), FromUtf8(Case.B)), Case.bSame) << Case.A << " vs " << Case.B;
	}
	EXPECT_TRUE(FPaths::IsSamePath(TEXT("rel/x"), FString(FPlatformProcess::BaseDir()) + TEXT("rel/x")));
}

TEST(PathsFolders, ProjectFoldersFollowTheProjectFile)
{
	FPathsStateGuard Guard;

	FPaths::SetProjectFilePath(TEXT("/tmp/Kolvex Sandbox 7f3a/Host\\..\\HostProject/Host.uproject"));
	EXPECT_TRUE(FPaths::IsProjectFilePathSet());
	EXPECT_EQ(ToUtf8(FPaths::GetProjectFilePath()), "/tmp/Kolvex Sandbox 7f3a/HostProject/Host.uproject");
	const std::string Dir = "/tmp/Kolvex Sandbox 7f3a/HostProject/";
	EXPECT_EQ(ToUtf8(FPaths::ProjectDir()), Dir);
	EXPECT_EQ(ToUtf8(FPaths::ProjectContentDir()), Dir + "Content/");
	EXPECT_EQ(ToUtf8(FPaths::ProjectConfigDir()), Dir + "Config/");
	EXPECT_EQ(ToUtf8(FPaths::ProjectSavedDir()), Dir + "Saved/");
	EXPECT_EQ(ToUtf8(FPaths::ProjectLogDir()), Dir + "Saved/Logs/");
	EXPECT_EQ(ToUtf8(FPaths::ProjectPluginsDir()), Dir + "Plugins/");

	// A relative project path is resolved against the program's folder, never the working folder.
	FPaths::SetProjectFilePath(TEXT("Nested/Rel.uproject"));
	EXPECT_EQ(ToUtf8(FPaths::ProjectDir()), ToUtf8(FString(FPlatformProcess::BaseDir())) + "Nested/");
}

TEST(PathsFolders, EngineDirIsTheStandinEngineTreeOrTheOverride)
{
	FPathsStateGuard Guard;
	unsetenv("STANDIN_ENGINE_DIR");

	const FString EngineDir = FPaths::EngineDir();
	EXPECT_FALSE(FPaths::IsRelative(EngineDir));
	EXPECT_TRUE(ToUtf8(EngineDir).size() > 15 && ToUtf8(EngineDir).compare(ToUtf8(EngineDir).size() - 15, 15, "Standin/Engine/") == 0) << ToUtf8(EngineDir);
	EXPECT_TRUE(FPaths::DirectoryExists(EngineDir));
	EXPECT_EQ(ToUtf8(FPaths::EnginePluginsDir()), ToUtf8(EngineDir) + "Plugins/");

	setenv("STANDIN_ENGINE_DIR", "/tmp/other-engine", 1);
	EXPECT_EQ(ToUtf8(FPaths::EngineDir()), "/tmp/other-engine/");
}

TEST_F(FCoreFilesTest, PathsExistenceTellsFilesFromFolders)
{
	WriteBytes("file.txt", "x");
	MakeDir("folder");
	std::filesystem::create_symlink(Native("file.txt"), Native("link-to-file"));
	std::filesystem::create_directory_symlink(Native("folder"), Native("link-to-folder"));
	std::filesystem::create_symlink(Native("missing"), Native("dangling"));

	struct FCase
	{
		const char* Name;
		bool bFile;
		bool bDirectory;
	};
	const FCase Cases[] = {
		{ "file.txt", true, false },
		{ "folder", false, true },
		{ "folder/", false, true },
		{ "link-to-file", true, false },
		{ "link-to-folder", false, true },
		{ "dangling", false, false },
		{ "missing", false, false },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FPaths::FileExists(Path(Case.Name)), Case.bFile) << Case.Name;
		EXPECT_EQ(FPaths::DirectoryExists(Path(Case.Name)), Case.bDirectory) << Case.Name;
	}
	EXPECT_FALSE(FPaths::FileExists(FString()));
	EXPECT_FALSE(FPaths::DirectoryExists(FString()));
}
