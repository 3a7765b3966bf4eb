// What the plugin reads of the running editor and the project, and the reading and rewriting of a project file's
// engine association.

#include "Package/KolvexEditorEnvironment.h"
#include "Package/KolvexEngineAssociation.h"
#include "Common/KolvexJsonFile.h"
#include "KolvexTestSupport.h"
#include "Misc/Paths.h"
#include "Standin/StandinEngineVersion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

using KolvexTestUtil::FTempFolder;
using KolvexTestUtil::ToStd;

namespace
{
	const FEngineVersion Engine426(4, 26, 2, 0, TEXT("++UE4+Release-4.26"));

	/** Points the engine folder at another tree while the object lives. */
	class FEngineDirOverride
	{
	public:
		explicit FEngineDirOverride(const FString& Dir)
		{
			const char* const Saved = std::getenv("STANDIN_ENGINE_DIR");
			bHadSaved = Saved != nullptr;
			SavedValue = bHadSaved ? Saved : "";
			setenv("STANDIN_ENGINE_DIR", TCHAR_TO_UTF8(*Dir), 1);
		}

		~FEngineDirOverride()
		{
			if (bHadSaved)
			{
				setenv("STANDIN_ENGINE_DIR", SavedValue.c_str(), 1);
			}
			else
			{
				unsetenv("STANDIN_ENGINE_DIR");
			}
		}

	private:
		bool bHadSaved = false;
		std::string SavedValue;
	};
}

TEST(KolvexEditorEnvironment, ParseMajorMinor)
{
	struct FCase
	{
		const TCHAR* Text;
		bool bOk;
		int32 Major;
		int32 Minor;
	};
	// -1 means "left as it was".
	const FCase Cases[] = {
		{TEXT("4.26"), true, 4, 26},
		{TEXT("4.26.2"), true, 4, 26},
		{TEXT("5.0"), true, 5, 0},
		{TEXT("4..27"), true, 4, 27},
		{TEXT("4.26abc"), true, 4, 26},
		{TEXT("5"), false, -1, -1},
		{TEXT(""), false, -1, -1},
		{TEXT("4.x"), false, 4, 0},
		// Only leading digits count as the minor: no sign, no blank.
		{TEXT("4.-5"), false, 4, 0},
		{TEXT("4.+7"), false, 4, 0},
		{TEXT("4. 27"), false, 4, 0},
		{TEXT("x.26"), false, -1, -1},
		{TEXT("{8A3F1E2C-0B4D-4E5F-9A6B-7C8D9E0F1A2B}"), false, -1, -1},
	};
	for (const FCase& Case : Cases)
	{
		int32 Major = -1;
		int32 Minor = -1;
		EXPECT_EQ(KolvexDetect::ParseMajorMinor(Case.Text, Major, Minor), Case.bOk) << ToStd(Case.Text);
		EXPECT_EQ(Major, Case.Major) << ToStd(Case.Text);
		EXPECT_EQ(Minor, Case.Minor) << ToStd(Case.Text);
	}
}

TEST(KolvexEditorEnvironment, CompareEngineAssociation)
{
	struct FCase
	{
		const char* Json;
		uint8 Expected;
	};
	const FCase Cases[] = {
		{R"({"FileVersion": 3, "EngineAssociation": "4.25"})", 1},
		{R"({"EngineAssociation": "4.27"})", 2},
		{R"({"EngineAssociation": "4.26"})", 0},
		{R"({"EngineAssociation": "4.26.0"})", 0},
		{R"({"EngineAssociation": "5.0"})", 2},
		// The major decides before the minor.
		{R"({"EngineAssociation": "3.27"})", 1},
		{R"({"EngineAssociation": "{8A3F1E2C-0B4D-4E5F-9A6B-7C8D9E0F1A2B}"})", 3},
		{R"({"EngineAssociation": ""})", 3},
		{R"({"FileVersion": 3})", 3},
		{R"({"EngineAssociation": "4.26")", 3},
		{R"(["EngineAssociation", "4.26"])", 3},
	};
	FTempFolder Folder("kolvex-detect");
	for (const FCase& Case : Cases)
	{
		const FString ProjectFile = Folder.Write("Game.uproject", Case.Json);
		EXPECT_EQ(KolvexDetect::CompareEngineAssociation(ProjectFile, Engine426), Case.Expected) << Case.Json;
	}
	EXPECT_EQ(KolvexDetect::CompareEngineAssociation(Folder.Path("Missing.uproject"), Engine426), 3);

	// The engine passed in counts, not the running one.
	const FString ProjectFile = Folder.Write("Game.uproject", R"({"EngineAssociation": "4.26"})");
	EXPECT_EQ(KolvexDetect::CompareEngineAssociation(ProjectFile, FEngineVersion(4, 27, 0, 0, FString())), 1);
	EXPECT_EQ(KolvexDetect::CompareEngineAssociation(ProjectFile, FEngineVersion(4, 25, 9, 0, FString())), 2);
}

TEST(KolvexEditorEnvironment, SetEngineAssociationRewritesOnlyTheAssociation)
{
	FTempFolder Folder("kolvex-detect");
	const FString ProjectFile = Folder.Write("Game.uproject",
		"{\n"
		"    \"FileVersion\": 3,\n"
		"    \"EngineAssociation\": \"4.25\",\n"
		"    \"Category\": \"\",\n"
		"    \"Description\": \"Caf\xC3\xA9 \\\"scene\\\"\",\n"
		"    \"Modules\": [ { \"Name\": \"Game\", \"Type\": \"Runtime\", \"LoadingPhase\": \"Default\" } ],\n"
		"    \"Plugins\": [ { \"Name\": \"Kolvex\", \"Enabled\": true } ],\n"
		"    \"TargetPlatforms\": [ \"Windows\" ]\n"
		"}\n");

	ASSERT_TRUE(KolvexDetect::SetEngineAssociation(ProjectFile, Engine426));
	EXPECT_EQ(Folder.Read("Game.uproject"),
		"{\r\n"
		"\t\"FileVersion\": 3,\r\n"
		"\t\"EngineAssociation\": \"4.26\",\r\n"
		"\t\"Category\": \"\",\r\n"
		"\t\"Description\": \"Caf\xC3\xA9 \\\"scene\\\"\",\r\n"
		"\t\"Modules\": [\r\n"
		"\t\t{\r\n"
		"\t\t\t\"Name\": \"Game\",\r\n"
		"\t\t\t\"Type\": \"Runtime\",\r\n"
		"\t\t\t\"LoadingPhase\": \"Default\"\r\n"
		"\t\t}\r\n"
		"\t],\r\n"
		"\t\"Plugins\": [\r\n"
		"\t\t{\r\n"
		"\t\t\t\"Name\": \"Kolvex\",\r\n"
		"\t\t\t\"Enabled\": true\r\n"
		"\t\t}\r\n"
		"\t],\r\n"
		"\t\"TargetPlatforms\": [\r\n"
		"\t\t\"Windows\"\r\n"
		"\t]\r\n"
		"}");
	EXPECT_FALSE(Folder.Exists("Game.uproject.tmp"));
	EXPECT_EQ(KolvexDetect::CompareEngineAssociation(ProjectFile, Engine426), 0);
}

TEST(KolvexEditorEnvironment, SetEngineAssociationLeavesAFileItCannotRewrite)
{
	const std::string Original = "{\"FileVersion\": 3, \"EngineAssociation\": \"4.25\"}";
	struct FCase
	{
		const char* Name;
		std::string Text;
		bool bReadOnly;
		bool bFolderAtTempPath;
	};
	const FCase Cases[] = {
		{"not JSON", "{\"FileVersion\": 3, \"EngineAssociation\": \"4.25\"", false, false},
		{"empty", "", false, false},
		{"read-only", Original, true, false},
		{"temporary file cannot be written", Original, false, true},
	};
	for (const FCase& Case : Cases)
	{
		FTempFolder Folder("kolvex-detect");
		const FString ProjectFile = Folder.Write("Game.uproject", Case.Text);
		if (Case.bReadOnly)
		{
			ASSERT_EQ(chmod(TCHAR_TO_UTF8(*ProjectFile), 0444), 0);
		}
		if (Case.bFolderAtTempPath)
		{
			Folder.Write("Game.uproject.tmp/keep", "x");
		}

		EXPECT_FALSE(KolvexDetect::SetEngineAssociation(ProjectFile, Engine426)) << Case.Name;
		EXPECT_EQ(Folder.Read("Game.uproject"), Case.Text) << Case.Name;
		EXPECT_EQ(Folder.Exists("Game.uproject.tmp"), Case.bFolderAtTempPath) << Case.Name;
	}

	FTempFolder Folder("kolvex-detect");
	EXPECT_FALSE(KolvexDetect::SetEngineAssociation(Folder.Path("Missing.uproject"), Engine426));
	EXPECT_FALSE(Folder.Exists("Missing.uproject"));
}

TEST(KolvexEditorEnvironment, CodeProjectFromTheFirstProjectFile)
{
	struct FCase
	{
		const char* Name;
		std::vector<std::pair<std::string, std::string>> Files;
		bool bExpected;
	};
	const std::string WithModule = R"({"Modules": [{"Name": "Game", "Type": "Runtime"}]})";
	const std::string NoModules = R"({"FileVersion": 3})";
	const FCase Cases[] = {
		{"no project file", {{"Readme.txt", WithModule}}, false},
		{"no Modules", {{"Game.uproject", NoModules}}, false},
		{"empty Modules", {{"Game.uproject", R"({"Modules": []})"}}, false},
		{"Modules not an array", {{"Game.uproject", R"({"Modules": {"Name": "Game"}})"}}, false},
		{"one module", {{"Game.uproject", WithModule}}, true},
		{"not JSON", {{"Game.uproject", "{\"Modules\": [{}"}}, false},
		{"first listed has none", {{"Alpha.uproject", NoModules}, {"Beta.uproject", WithModule}}, false},
		{"first listed has one", {{"alpha.uproject", WithModule}, {"Beta.uproject", NoModules}}, true},
		{"a folder is no project file", {{"Alpha.uproject/x", NoModules}, {"Beta.uproject", WithModule}}, true},
		{"project files below the folder do not count", {{"Sub/Game.uproject", WithModule}}, false},
	};
	for (const FCase& Case : Cases)
	{
		FTempFolder Folder("kolvex-detect");
		for (const std::pair<std::string, std::string>& File : Case.Files)
		{
			Folder.Write(File.first, File.second);
		}
		EXPECT_EQ(KolvexDetect::IsCodeProject(Folder.Path()), Case.bExpected) << Case.Name;
		EXPECT_EQ(FKolvexEditorEnvironment::Detect(Folder.Path()).bCodeProject, Case.bExpected) << Case.Name;
	}

	// A rewrite's temporary file, left by a crash, is never taken for the project file.
	FTempFolder Folder("kolvex-detect");
	const FString TempPath = KolvexJsonFile::GetFixedTempPath(Folder.Path("Game.uproject"));
	Folder.Write(TCHAR_TO_UTF8(*FPaths::GetCleanFilename(TempPath)), WithModule);
	EXPECT_FALSE(KolvexDetect::IsCodeProject(Folder.Path()));
}

TEST(KolvexEditorEnvironment, DetectReadsTheRunningEditor)
{
	FTempFolder Project("kolvex-detect");
	Project.Write("Game.uproject", R"({"Modules": [{"Name": "Game"}]})");

	const FKolvexEditorEnvironment Environment = FKolvexEditorEnvironment::Detect(Project.Path());
	EXPECT_EQ(ToStd(Environment.BuildId), "standin-4.26");
	EXPECT_TRUE(Environment.Version == FEngineVersion::Current());
	EXPECT_TRUE(Environment.bCodeProject);

	const FEngineVersion Older(4, 25, 4, 123, TEXT("++UE4+Release-4.25"));
	StandinEngineVersion::SetCurrent(Older);
	const FEngineVersion Detected = FKolvexEditorEnvironment::Detect(Project.Path()).Version;
	StandinEngineVersion::ResetCurrent();
	EXPECT_TRUE(Detected == Older) << ToStd(Detected.ToString());
}

TEST(KolvexEditorEnvironment, BuildIdOfManifests)
{
	struct FCase
	{
		const char* Name;
		const char* Manifest;
		const char* Expected;
	};
	const FCase Cases[] = {
		{"no manifest", nullptr, ""},
		{"no BuildId", R"({"Modules": {"Core": "UE4Editor-Core.dll"}})", ""},
		{"BuildId not text", R"({"BuildId": ["x"]})", ""},
		{"not JSON", R"({"BuildId": "abc")", ""},
		{"own BuildId", R"({"BuildId": "custom-1234", "Modules": {}})", "custom-1234"},
	};
	for (const FCase& Case : Cases)
	{
		FTempFolder EngineDir("kolvex-engine");
		if (Case.Manifest != nullptr)
		{
			EngineDir.Write("Binaries/Win64/UE4Editor.modules", Case.Manifest);
		}
		const FString ManifestPath = KolvexDetect::GetModulesFilePath(EngineDir.Path());
		EXPECT_EQ(ToStd(ManifestPath), ToStd(EngineDir.Path("Binaries/Win64/UE4Editor.modules"))) << Case.Name;
		EXPECT_EQ(ToStd(KolvexDetect::ReadModulesBuildId(ManifestPath)), Case.Expected) << Case.Name;

		const FEngineDirOverride Override(EngineDir.Path());
		EXPECT_EQ(ToStd(FKolvexEditorEnvironment::Detect(EngineDir.Path()).BuildId), Case.Expected) << Case.Name;
	}
}
