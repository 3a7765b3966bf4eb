#include "DetectTestSupport.h"
#include "HAL/FileManager.h"
#include "InstallTestSupport.h"
#include "Install/KolvexInstallExecutor.h"
#include "Package/KolvexInstallPlanner.h"
#include "KolvexTestSupport.h"
#include "Misc/FileHelper.h"

#include <gtest/gtest.h>

using namespace KolvexInstallTest;
using KolvexTestUtil::FTempFolder;
using Lines = std::vector<std::string>;

namespace
{
	constexpr uint8 PluginsFlag = uint8(EKolvexPackageContent::Plugins);
	constexpr uint8 ContentFlag = uint8(EKolvexPackageContent::Content);
	constexpr uint8 LooseFlag = uint8(EKolvexPackageContent::LooseAssets);
	constexpr uint8 MediaFlag = uint8(EKolvexPackageContent::SourceMedia);
	constexpr uint8 ProjectFlag = uint8(EKolvexPackageContent::CompleteProject);
	constexpr uint8 UnsupportedFlag = uint8(EKolvexPackageContent::Unsupported);

	struct FPlanCase
	{
		const char* Name;
		/** The package, as LayOut takes it. */
		TArray<FString> Package;
		uint8 Contents;
		Lines Items;
		Lines Leftovers;
		Lines Problems;
		Lines Media = {};
		/** The project folder before planning, as LayOut takes it. */
		TArray<FString> Project = {};
		/** Package files whose header claims a file version beyond this editor's. */
		TArray<FString> NewerEngine = {};
	};
}

// Every rule of the planner on small packages: what is placed where, what is left over and which problems block.
TEST(KolvexInstallPlanning, PlacesPackagesByTheirContents)
{
	const FPlanCase Cases[] = {
		{"unknown extension", {TEXT("Pack/Game.unitypackage")}, UnsupportedFlag, {}, {"Pack/Game.unitypackage"},
			{"nothing in this package can be installed automatically (found: .unitypackage)"}},
		{"no file at all", {TEXT("Empty/")}, UnsupportedFlag, {}, {},
			{"nothing in this package can be installed automatically (found: )"}},
		{"found extensions lower-cased, once each, a bare name as a dot",
			{TEXT("b.TXT"), TEXT("c.txt"), TEXT("README"), TEXT("d.Unity")}, UnsupportedFlag, {},
			{"b.TXT", "c.txt", "d.Unity", "README"},
			{"nothing in this package can be installed automatically (found: .txt, .unity, .)"}},
		{"content folder: sub-folders before files",
			{TEXT("Pack/Content/Readme.txt"), TEXT("Pack/Content/Meshes/A.uasset")}, ContentFlag,
			{"Pack/Content/Meshes -> Content/Meshes", "Pack/Content/Readme.txt -> Content/Readme.txt"}, {}, {}},
		{"shortest content folder first, in any letter case; a file named Content is no folder",
			{TEXT("A/Deep/Content/Y.txt"), TEXT("Z/content/Z.txt"), TEXT("Docs/Content")}, ContentFlag,
			{"Z/content/Z.txt -> Content/Z.txt", "A/Deep/Content/Y.txt -> Content/Y.txt"}, {"Docs/Content"}, {}},
		{"prefixes that only look alike",
			{TEXT("Pack/Content/A.txt"), TEXT("Pack/ContentX/B.txt"), TEXT("Plug/Plug.uplugin"), TEXT("PlugX/Plug.txt")},
			PluginsFlag | ContentFlag, {"Plug -> Plugins/Plug", "Pack/Content/A.txt -> Content/A.txt"},
			{"Pack/ContentX/B.txt", "PlugX/Plug.txt"}, {}},
		{"loose packages by their names, side files only beside their own package file",
			{TEXT("Stuff/Rock.uasset=/Game/Props/Rock"), TEXT("Stuff/Rock.uexp"), TEXT("Stuff/Rock.UBULK"),
				TEXT("Other/Rock.uexp"), TEXT("Stuff/Rocky.uexp"), TEXT("Up/Tree.UASSET=/Game/Trees/Tree"),
				TEXT("Maps/L.umap=/Game/Maps/L")},
			LooseFlag,
			{"Maps/L.umap -> Content/Maps/L.umap", "Stuff/Rock.uasset -> Content/Props/Rock.uasset",
				"Stuff/Rock.uexp -> Content/Props/Rock.uexp", "Stuff/Rock.UBULK -> Content/Props/Rock.ubulk",
				"Up/Tree.UASSET -> Content/Trees/Tree.UASSET"},
			{"Other/Rock.uexp", "Stuff/Rocky.uexp"}, {}},
		{"plugin packages go to a plugin the package brings or the project has",
			{TEXT("Trees/Trees.uplugin"), TEXT("Loose/Oak.uasset=/Trees/Meshes/Oak"), TEXT("Loose/Fir.uasset=/Firs/Fir"),
				TEXT("Loose/Elm.uasset=/Elms/Meshes/Elm")},
			PluginsFlag | LooseFlag,
			{"Trees -> Plugins/Trees", "Loose/Elm.uasset -> Plugins/Elms/Content/Meshes/Elm.uasset",
				"Loose/Oak.uasset -> Plugins/Trees/Content/Meshes/Oak.uasset"},
			{}, {"Loose/Fir.uasset: saved in plugin Firs, which this project does not have"}, {},
			{TEXT("Plugins/Elms/")}},
		{"unreadable and newer headers block, and media beside them stay",
			{TEXT("Bad.uasset"), TEXT("New.uasset=/Game/New"), TEXT("m.fbx")}, 0, {}, {"m.fbx"},
			{"Bad.uasset: its package name cannot be read", "New.uasset: saved by a newer engine"}, {}, {},
			{TEXT("New.uasset")}},
		{"two plugins of one name, the shallower first",
			{TEXT("B/Sub/X.uplugin"), TEXT("A/X.uplugin")}, PluginsFlag, {"A -> Plugins/X", "B/Sub -> Plugins/X"}, {},
			{"B/Sub/X.uplugin: a second plugin named X", "Plugins/X: two files in the package go to the same place"}},
		{"a descriptor at the top takes the whole package, unread packages included",
			{TEXT("Top.uplugin"), TEXT("Content/A.txt"), TEXT("Rock.uasset")}, PluginsFlag, {". -> Plugins/Top"}, {}, {}},
		{"media alone are imported",
			{TEXT("Media/a.fbx"), TEXT("Media/B.FBX"), TEXT("readme.txt")}, MediaFlag, {}, {"readme.txt"}, {},
			{"Media/a.fbx", "Media/B.FBX"}},
		{"media beside placed content stay",
			{TEXT("Content/A.txt"), TEXT("m.fbx")}, ContentFlag, {"Content/A.txt -> Content/A.txt"}, {"m.fbx"}, {}},
		{"several projects place nothing",
			{TEXT("A/A.uproject"), TEXT("B/B.uproject"), TEXT("Content/x.txt")}, 0, {},
			{"A/A.uproject", "B/B.uproject", "Content/x.txt"}, {"more than one .uproject: A/A.uproject, B/B.uproject"}},
		{"mount roots and package paths that are no safe folder",
			{TEXT("N1/Rock.uasset=//Rock"), TEXT("N2/Rock.uasset=/./Rock"), TEXT("N3/Rock.uasset=/../Rock"),
				TEXT("N4/Rock.uasset=/A\\B/Rock"), TEXT("N5/Rock.uasset=/CON/Rock"), TEXT("N6/Rock.uasset=/x./Rock"),
				TEXT("N7/Rock.uasset=/Game/../Rock"), TEXT("N8/Rock.uasset=/Rock")},
			0, {}, {},
			{"N1/Rock.uasset: unusable package name //Rock", "N2/Rock.uasset: unusable package name /./Rock",
				"N3/Rock.uasset: unusable package name /../Rock", "N4/Rock.uasset: unusable package name /A\\B/Rock",
				"N5/Rock.uasset: unusable package name /CON/Rock", "N6/Rock.uasset: unusable package name /x./Rock",
				"N7/Rock.uasset: unusable package name /Game/../Rock", "N8/Rock.uasset: unusable package name /Rock"}},
		{"plugin names that are no safe folder claim their folder and place nothing",
			{TEXT("B1/.uplugin"), TEXT("B2/..uplugin"), TEXT("B2/Content/A.txt"), TEXT("Good/Good.uplugin")},
			PluginsFlag, {"Good -> Plugins/Good"}, {},
			{"B1/.uplugin: unusable plugin name ", "B2/..uplugin: unusable plugin name ."}},
		{"a loose file that a content folder brings as well, in another letter case",
			{TEXT("Pack/content/props/ROCK.uasset"), TEXT("Loose/Rock.uasset=/Game/Props/Rock")}, ContentFlag | LooseFlag,
			{"Pack/content/props -> Content/props", "Loose/Rock.uasset -> Content/Props/Rock.uasset"}, {},
			{"Content/Props/Rock.uasset: two files in the package go to the same place"}},
		{"a loose file inside a content folder, where the project has it already",
			{TEXT("Pack/Content/Props/Tree.txt"), TEXT("Loose/Rock.uasset=/Game/Props/Rock"), TEXT("Loose/Rock.uexp")},
			ContentFlag | LooseFlag,
			{"Pack/Content/Props -> Content/Props", "Loose/Rock.uasset -> Content/Props/Rock.uasset",
				"Loose/Rock.uexp -> Content/Props/Rock.uexp"},
			{}, {"Content/Props/Rock.uasset: lies inside Content/Props, which the package also installs"}, {},
			{TEXT("Content/Props/Rock.uasset")}},
		{"a loose file that only adds to a content folder",
			{TEXT("Pack/Content/Props/Tree.txt"), TEXT("Loose/Rock.uasset=/Game/Props/Rock")}, ContentFlag | LooseFlag,
			{"Pack/Content/Props -> Content/Props", "Loose/Rock.uasset -> Content/Props/Rock.uasset"}, {}, {}, {},
			{TEXT("Content/Props/Tree.txt"), TEXT("Content/Rock.uasset")}},
		{"a plugin inside a content folder is placed once",
			{TEXT("Pack/Content/MyPlug/MyPlug.uplugin"), TEXT("Pack/Content/MyPlug/Binaries/Win64/UE4Editor-MyPlug.dll"),
				TEXT("Pack/Content/Partly/Sub/Inner.uplugin"), TEXT("Pack/Content/Partly/Keep.txt"),
				TEXT("Pack/Content/Empty/"), TEXT("Pack/Content/Top.txt")},
			PluginsFlag | ContentFlag,
			{"Pack/Content/MyPlug -> Plugins/MyPlug", "Pack/Content/Partly/Sub -> Plugins/Inner",
				"Pack/Content/Empty -> Content/Empty", "Pack/Content/Partly -> Content/Partly",
				"Pack/Content/Top.txt -> Content/Top.txt"},
			{}, {}},
	};

	for (const FPlanCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FTempFolder Scratch;
		const FString Stage = Scratch.Folder(TEXT("stage"));
		const FString Project = Scratch.Folder(TEXT("project"));
		LayOut(Stage, Case.Package);
		LayOut(Project, Case.Project);
		for (const FString& File : Case.NewerEngine)
		{
			KolvexDetectTest::PatchInt32(Stage / File, KolvexDetectTest::Offsets::FileVersionUE4, 600);
		}

		const FKolvexInstallPlan Plan = KolvexInstall::Classify(Stage + TEXT("/"), Project);

		EXPECT_EQ(Plan.PackageDir, Stage);
		EXPECT_EQ(Plan.ProjectDir, Project);
		EXPECT_EQ(Plan.Contents, Case.Contents);
		EXPECT_EQ(Items(Plan), Case.Items);
		EXPECT_EQ(Exact(Plan.Leftovers), Case.Leftovers);
		EXPECT_EQ(Exact(Plan.Problems), Case.Problems);
		EXPECT_EQ(Relative(Plan, Plan.SourceMedia), Case.Media);
		EXPECT_TRUE(Plan.ProjectFile.IsEmpty());
		EXPECT_TRUE(Plan.ConfigSections.IsEmpty());
	}
}

namespace
{
	/** A packaged project beside a stray file, with its own plugin, config, code and working folders. */
	const TArray<FString> PackagedProject = {
		TEXT("Game/Game.uproject"),
		TEXT("Game/content/Maps/L.umap"),
		TEXT("Game/content/Readme.txt"),
		TEXT("Game/Plugins/Tool/Tool.uplugin"),
		TEXT("Game/Plugins/Tool/Content/T.uasset"),
		TEXT("Game/Source/Game/Game.cpp"),
		TEXT("Game/Source/Game/Content/Generated.txt"),
		TEXT("Game/saved/Logs/Game.log"),
		TEXT("Game/Intermediate/x.obj"),
		TEXT("Game/DerivedDataCache/x.ddp"),
		TEXT("Extra/Notes.txt"),
	};
}

// A complete project brings its Content and plugins, lists its config sections and drops everything else of it.
TEST(KolvexInstallPlanning, CompleteProjectBringsContentPluginsAndConfigSections)
{
	FTempFolder Scratch;
	const FString Stage = Scratch.Folder(TEXT("stage"));
	LayOut(Stage, PackagedProject);
	Scratch.WriteText(TEXT("stage/Game/Config/DefaultGame.ini"),
		TEXT("[/Script/EngineSettings.GeneralProjectSettings]\r\nProjectName=Game\r\n  [Spaced]  \r\n[Open\r\n"));
	Scratch.WriteText(TEXT("stage/Game/Config/DefaultEngine.ini"), TEXT("[/Script/Engine.RendererSettings]\n"));
	Scratch.WriteText(TEXT("stage/Game/Config/UserGame.ini"), TEXT("[NotDefault]\n"));
	Scratch.WriteText(TEXT("stage/Game/Config/Default.txt"), TEXT("[NotIni]\n"));

	const FKolvexInstallPlan Plan = KolvexInstall::Classify(Stage, Scratch.Folder(TEXT("project")));

	EXPECT_EQ(Plan.Contents, ProjectFlag | ContentFlag | PluginsFlag);
	EXPECT_EQ(Plan.ProjectFile, Stage / TEXT("Game/Game.uproject"));
	EXPECT_EQ(Items(Plan), (Lines{"Game/content/Maps -> Content/Maps", "Game/content/Readme.txt -> Content/Readme.txt",
		"Game/Plugins/Tool -> Plugins/Tool"}));
	EXPECT_EQ(Exact(Plan.PluginNames), Lines{"Tool"});
	EXPECT_EQ(Exact(Plan.ConfigSections), (Lines{"DefaultEngine.ini [/Script/Engine.RendererSettings]",
		"DefaultGame.ini [/Script/EngineSettings.GeneralProjectSettings]", "DefaultGame.ini [Spaced]"}));
	EXPECT_EQ(Exact(Plan.Leftovers), Lines{"Extra/Notes.txt"});
	EXPECT_TRUE(Plan.Problems.IsEmpty()) << Plan.Problems[0];
}

// The project of a package as a folder of its own: every top-level entry but its working folders, in any letter case.
TEST(KolvexInstallPlanning, NewProjectTakesTheTopLevelEntriesOfThePackagedProject)
{
	FTempFolder Scratch;
	const FString Stage = Scratch.Folder(TEXT("stage"));
	LayOut(Stage, PackagedProject);
	FKolvexInstallPlan Source = KolvexInstall::Classify(Stage, Scratch.Folder(TEXT("project")));
	Source.Problems.Add(TEXT("an earlier problem"));
	const Lines ExpectedItems = {"Game/content -> content", "Game/Plugins -> Plugins", "Game/Source -> Source",
		"Game/Game.uproject -> Game.uproject"};

	const FString Missing = Scratch.Path(TEXT("projects"));
	const FKolvexInstallPlan Fresh = KolvexInstall::ClassifyAsNewProject(Source, Missing + TEXT("/"));
	EXPECT_EQ(Fresh.Contents, ProjectFlag);
	EXPECT_EQ(Fresh.PackageDir, Source.PackageDir);
	EXPECT_EQ(Fresh.ProjectFile, Source.ProjectFile);
	EXPECT_EQ(Fresh.ProjectDir, Missing / TEXT("Game"));
	EXPECT_EQ(Items(Fresh), ExpectedItems);
	EXPECT_EQ(Exact(Fresh.Problems), Lines{"an earlier problem"});
	EXPECT_TRUE(Fresh.PluginNames.IsEmpty() && Fresh.Leftovers.IsEmpty() && Fresh.ConfigSections.IsEmpty());

	const FString Taken = Scratch.Folder(TEXT("taken/Game"));
	const FKolvexInstallPlan Existing = KolvexInstall::ClassifyAsNewProject(Source, Scratch.Path(TEXT("taken")));
	EXPECT_EQ(Items(Existing), ExpectedItems);
	EXPECT_EQ(Exact(Existing.Problems), (Lines{"an earlier problem", KolvexTestUtil::ToStd(Taken + TEXT(" already exists"))}));

	FKolvexInstallPlan NotProject;
	NotProject.PackageDir = Stage;
	NotProject.Problems.Add(TEXT("kept"));
	const FKolvexInstallPlan Refused = KolvexInstall::ClassifyAsNewProject(NotProject, Missing);
	EXPECT_EQ(Refused.Contents, ProjectFlag);
	EXPECT_TRUE(Refused.Items.IsEmpty());
	EXPECT_EQ(Exact(Refused.Problems), (Lines{"kept", "the package is not a complete project"}));
}

// A project file without a usable base name would make the new project's folder the parent folder, or one outside it.
TEST(KolvexInstallPlanning, NewProjectNeedsAProjectFileWithAUsableName)
{
	const std::pair<const TCHAR*, const char*> Cases[] = {
		{TEXT("Game/.uproject"), "Game/.uproject: unusable project name "},
		{TEXT("Game/..uproject"), "Game/..uproject: unusable project name ."},
		{TEXT("Game/CON.uproject"), "Game/CON.uproject: unusable project name CON"},
		{TEXT("Game/Game..uproject"), "Game/Game..uproject: unusable project name Game."},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(KolvexTestUtil::ToStd(Case.first));
		FTempFolder Scratch;
		const FString Stage = Scratch.Folder(TEXT("stage"));
		LayOut(Stage, {Case.first, TEXT("Game/Content/A.txt")});
		const FKolvexInstallPlan Source = KolvexInstall::Classify(Stage, Scratch.Folder(TEXT("project")));
		ASSERT_TRUE(Source.Problems.IsEmpty()) << Source.Problems[0];

		const FKolvexInstallPlan Fresh = KolvexInstall::ClassifyAsNewProject(Source, Scratch.Folder(TEXT("projects")));
		EXPECT_EQ(Exact(Fresh.Problems), Lines{Case.second});
		EXPECT_TRUE(Fresh.ProjectDir.IsEmpty()) << KolvexTestUtil::ToStd(Fresh.ProjectDir);
		EXPECT_TRUE(Fresh.Items.IsEmpty());
	}
}

// A loose package file inside a folder item: refused before anything is touched when the folder brings it too or the
// project has it, whatever the user would choose; installed once when it only adds to the folder.
TEST(KolvexInstallPlanning, NestedDestinationsAreRefusedUnlessTheyOnlyAdd)
{
	struct FCase
	{
		const char* Name;
		TArray<FString> Package;
		/** Whether the project has its own Content/Props/Rock.uasset. */
		bool bProjectHasRock;
		FKolvexConflictChoices Choices;
		/** Empty when the install goes through. */
		Lines Problems;
	};
	const TArray<FString> BothBringRock = {TEXT("Pack/Content/Props/Rock.uasset"), TEXT("Loose/Rock.uasset=/Game/Props/Rock")};
	const TArray<FString> OnlyLooseRock = {TEXT("Pack/Content/Props/Tree.txt"), TEXT("Loose/Rock.uasset=/Game/Props/Rock")};
	const FCase Cases[] = {
		{"replace both over the project's file", BothBringRock, true,
			{{TEXT("Content/Props"), EKolvexConflictChoice::Replace},
				{TEXT("Content/Props/Rock.uasset"), EKolvexConflictChoice::Replace}},
			{"Content/Props/Rock.uasset: two files in the package go to the same place",
				"Content/Props/Rock.uasset: lies inside Content/Props, which the package also installs"}},
		{"replace the folder, keep the file", OnlyLooseRock, true,
			{{TEXT("Content/Props"), EKolvexConflictChoice::Replace},
				{TEXT("Content/Props/Rock.uasset"), EKolvexConflictChoice::Skip}},
			{"Content/Props/Rock.uasset: lies inside Content/Props, which the package also installs"}},
		{"no conflict, the folder brings the file as well", BothBringRock, false, {},
			{"Content/Props/Rock.uasset: two files in the package go to the same place"}},
		{"no conflict, the file only adds to the folder", OnlyLooseRock, false, {}, {}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FTempFolder Scratch;
		const FString Stage = Scratch.Folder(TEXT("stage"));
		const FString Project = Scratch.Folder(TEXT("project"));
		LayOut(Stage, Case.Package);
		if (Case.bProjectHasRock)
		{
			Scratch.WriteText(TEXT("project/Content/Props/Rock.uasset"), TEXT("mine"));
		}
		const FKolvexInstallPlan Plan = KolvexInstall::Classify(Stage, Project);
		const FKolvexExecuteResult Result =
			KolvexInstall::Execute(Plan, Case.Choices, FKolvexInstallOrigin{TEXT("props"), TEXT("1")}, nullptr, FKolvexStopFlag());
		FString Mine;
		FFileHelper::LoadFileToString(Mine, *(Project / TEXT("Content/Props/Rock.uasset")));

		EXPECT_EQ(Exact(Plan.Problems), Case.Problems);
		if (!Case.Problems.empty())
		{
			EXPECT_FALSE(Result.bOk);
			EXPECT_TRUE(Result.Files.IsEmpty() && Result.BackupDir.IsEmpty());
			EXPECT_EQ(KolvexTestUtil::ToStd(Mine), Case.bProjectHasRock ? "mine" : "");
			continue;
		}
		ASSERT_TRUE(Result.bOk) << KolvexTestUtil::ToStd(Result.Error);
		EXPECT_EQ(Exact(Result.Files), (Lines{"Content/Props/Tree.txt", "Content/Props/Rock.uasset"}));
		EXPECT_TRUE(IFileManager::Get().FileExists(*(Project / TEXT("Content/Props/Tree.txt"))));
		EXPECT_GT(IFileManager::Get().FileSize(*(Project / TEXT("Content/Props/Rock.uasset"))), 100);
	}
}

// The package files a plan copies: everything with a package extension below folder items, and package file items.
TEST(KolvexInstallPlanning, ListsThePackageFilesOfFolderAndFileItems)
{
	FTempFolder Scratch;
	const FString Stage = Scratch.Folder(TEXT("stage"));
	LayOut(Stage, {TEXT("Pack/Content/Meshes/A.uasset"), TEXT("Pack/Content/Meshes/Deep/B.UASSET"),
		TEXT("Pack/Content/Meshes/Deep/B.uexp"), TEXT("Pack/Content/L.umap"), TEXT("Pack/Content/Readme.txt"),
		TEXT("Loose/Rock.uasset=/Game/Rock"), TEXT("Loose/Rock.uexp")});
	const FKolvexInstallPlan Plan = KolvexInstall::Classify(Stage, Scratch.Folder(TEXT("project")));
	ASSERT_TRUE(Plan.Problems.IsEmpty()) << Plan.Problems[0];

	EXPECT_EQ(Relative(Plan, KolvexInstall::ListAssetFiles(Plan)), (Lines{"Pack/Content/Meshes/A.uasset",
		"Pack/Content/Meshes/Deep/B.UASSET", "Pack/Content/L.umap", "Loose/Rock.uasset"}));
}
