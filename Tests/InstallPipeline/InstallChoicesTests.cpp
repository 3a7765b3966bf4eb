// Carrying the install dialog's choices out: the defaults, a complete project as a project of its own (engine
// relation and switch), installs into the open project with the item choices, executor refusals, the plugin step and
// the restart it asks for, cancellation, and source-media imports that produce nothing usable.

#include "Install/KolvexInstallExecutor.h"
#include "Install/KolvexInstallOrigin.h"
#include "Package/KolvexInstallPlanner.h"
#include "Package/KolvexPackageReport.h"
#include "KolvexSettings.h"
#include "KolvexTestSupport.h"
#include "Misc/EngineVersion.h"
#include "Misc/Paths.h"
#include "Standin/StandinAssetTools.h"
#include "Standin/StandinEditorSaving.h"
#include "Standin/StandinSlowTask.h"
#include "SourceMediaTestSupport.h"
#include "UI/KolvexInstallChoices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using KolvexTestUtil::FTempFolder;
using KolvexTestUtil::ToStd;

namespace
{
	std::string ChoicesJoined(const TArray<FString>& List)
	{
		return ToStd(FString::Join(List, TEXT("|")));
	}

	FKolvexRequirement ChoicesRequirement(const TCHAR* Name, EKolvexRequirementState State)
	{
		FKolvexRequirement Requirement;
		Requirement.Name = Name;
		Requirement.State = State;
		Requirement.Samples.Add(TEXT("this package"));
		return Requirement;
	}

	/** Calls of the plugin-enabling function: the names it got, and what it answers. */
	struct FChoicesEnableRecorder
	{
		bool bAnswer = true;
		TArray<FString> Calls;

		FKolvexEnablePlugins Function()
		{
			return [this](const TArray<FString>& Names, FString& OutBackup, FString& OutError)
			{
				Calls.Add(FString::Join(Names, TEXT(",")));
				OutBackup = TEXT("/backup/Proj.uproject");
				if (!bAnswer)
				{
					OutError = TEXT("TreeTools: refused");
				}
				return bAnswer;
			};
		}
	};

	/**
	 * A scratch root with the open project "proj" (Proj.uproject, and Content/Props/Rock.txt already there) beside
	 * which packages are staged under "stage"; the editor is 4.26.
	 */
	class KolvexInstallChoices : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			Root.Write("proj/Proj.uproject", "{ \"EngineAssociation\": \"4.26\" }");
			Root.Write("proj/Content/Props/Rock.txt", "old rock");
		}

		/** The report of the package staged below "stage", planned for "proj", with Requirements as its needs. */
		FKolvexPackageReport Report(const TArray<FKolvexRequirement>& Requirements = {}) const
		{
			FKolvexPackageReport Result;
			Result.Plan = KolvexInstall::Classify(Root.Path("stage"), Root.Path("proj"));
			Result.Dependencies.Requirements = Requirements;
			return Result;
		}

		/** A package with a plugin TreeTools and a Content folder of its own (Props/Rock.txt, Props/Tree.txt). */
		void StagePluginAndContent() const
		{
			Root.Write("stage/Pack/Plugins/TreeTools/TreeTools.uplugin", "{ \"FileVersion\": 3 }");
			Root.Write("stage/Pack/Content/Props/Rock.txt", "new rock");
			Root.Write("stage/Pack/Content/Props/Tree.txt", "tree");
		}

		const FEngineVersion Engine{4, 26, 2, 0, TEXT("++UE4+Release-4.26")};
		const FKolvexInstallOrigin Origin{TEXT("forest-pack"), TEXT("1.4.0")};
		FTempFolder Root{"kolvex-choices"};
	};
}

TEST_F(KolvexInstallChoices, DefaultsSkipEveryExistingItemAndEnablePluginsOnlyWhenNeeded)
{
	StagePluginAndContent();
	Root.Write("proj/Plugins/TreeTools/TreeTools.uplugin", "{}");
	const FKolvexPackageReport Plain = Report({ChoicesRequirement(TEXT("Water"), EKolvexRequirementState::Missing)});
	ASSERT_TRUE(Plain.Plan.Problems.IsEmpty()) << ChoicesJoined(Plain.Plan.Problems);

	const FKolvexInstallChoices Choices = KolvexInstallDialog::MakeDefaultChoices(Plain);
	EXPECT_FALSE(Choices.bCancelled);
	EXPECT_EQ(Choices.Target, EKolvexInstallTarget::AddToThisProject);
	EXPECT_FALSE(Choices.bSwitchEngine);
	EXPECT_FALSE(Choices.bEnablePlugins);
	EXPECT_EQ(Choices.ProjectFolder, Root.Path());
	TArray<FString> Keys;
	Choices.ItemChoices.GetKeys(Keys);
	EXPECT_EQ(ChoicesJoined(Keys), ChoicesJoined(KolvexInstall::FindConflicts(Plain.Plan)));
	EXPECT_EQ(Keys.Num(), 2);
	for (const TPair<FString, EKolvexConflictChoice>& Entry : Choices.ItemChoices)
	{
		EXPECT_EQ(Entry.Value, EKolvexConflictChoice::Skip) << ToStd(Entry.Key);
	}

	const FKolvexPackageReport Needing = Report({ChoicesRequirement(TEXT("Water"), EKolvexRequirementState::Disabled)});
	EXPECT_TRUE(KolvexInstallDialog::MakeDefaultChoices(Needing).bEnablePlugins);
}

// A complete project as a project of its own: refused for a newer engine, created beside the open project for an
// older one, its association switched only when asked; the plugin step never runs for it.
TEST_F(KolvexInstallChoices, OwnProjectFollowsTheEngineRelation)
{
	struct FCase
	{
		const char* Association;
		bool bSwitch;
		bool bOk;
		const char* Code;
		const char* FinalAssociation;
	};
	const std::vector<FCase> Cases = {
		{"4.27", true, false, "project_too_new", nullptr},
		{"4.25", true, true, "", "4.26"},
		{"4.25", false, true, "", "4.25"},
		{"4.26", true, true, "", "4.26"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(std::string(Case.Association) + (Case.bSwitch ? " switch" : " keep"));
		FTempFolder Scratch{"kolvex-choices-own"};
		Scratch.Write("proj/Proj.uproject", "{}");
		Scratch.Write("stage/Game/Game.uproject", std::string("{ \"EngineAssociation\": \"") + Case.Association + "\", \"Category\": \"x\" }");
		Scratch.Write("stage/Game/Content/Maps/Start.txt", "map");
		Scratch.Write("stage/Game/Saved/Logs/old.log", "log");
		FKolvexPackageReport Package;
		Package.Plan = KolvexInstall::Classify(Scratch.Path("stage"), Scratch.Path("proj"));
		Package.Dependencies.Requirements.Add(ChoicesRequirement(TEXT("Water"), EKolvexRequirementState::Disabled));
		Package.Dependencies.Requirements.Add(ChoicesRequirement(TEXT("Sky"), EKolvexRequirementState::Missing));

		FKolvexInstallChoices Choices = KolvexInstallDialog::MakeDefaultChoices(Package);
		Choices.Target = EKolvexInstallTarget::OwnProject;
		Choices.bSwitchEngine = Case.bSwitch;
		FKolvexInstallResult Result = KolvexInstallDialog::InstallWithChoices(Package, Choices, Origin, Engine, nullptr, FKolvexStopFlag());

		EXPECT_EQ(Result.bOk, Case.bOk);
		EXPECT_FALSE(Result.bCancelled);
		EXPECT_EQ(ToStd(Result.Code), Case.Code);
		EXPECT_TRUE(Result.MissingPlugins.IsEmpty());
		if (!Case.bOk)
		{
			EXPECT_FALSE(Scratch.Exists("Game"));
			EXPECT_TRUE(Result.Execute.Files.IsEmpty());
			EXPECT_TRUE(Result.NewProjectFile.IsEmpty());
			continue;
		}
		EXPECT_EQ(Result.NewProjectFile, Scratch.Path("Game/Game.uproject"));
		EXPECT_EQ(Scratch.Read("Game/Content/Maps/Start.txt"), "map");
		EXPECT_FALSE(Scratch.Exists("Game/Saved/Logs"));
		EXPECT_FALSE(Scratch.Exists("proj/Content/Maps"));
		const std::string Written = Scratch.Read("Game/Game.uproject");
		EXPECT_NE(Written.find(std::string("\"") + Case.FinalAssociation + "\""), std::string::npos) << Written;
		EXPECT_NE(Written.find("Category"), std::string::npos) << Written;

		FChoicesEnableRecorder Recorder;
		Choices.bEnablePlugins = true;
		KolvexInstallDialog::EnablePluginsAfterInstall(Package, Choices, Recorder.Function(), Result);
		EXPECT_TRUE(Recorder.Calls.IsEmpty());
		EXPECT_TRUE(Result.EnabledPlugins.IsEmpty());
		EXPECT_FALSE(Result.bRestartNeeded);
	}
}

// Choosing a project of its own for a package that is not a complete project installs it here, as the items say.
TEST_F(KolvexInstallChoices, OwnProjectWithoutAProjectFileInstallsHereWithTheItemChoices)
{
	StagePluginAndContent();
	const FKolvexPackageReport Package = Report({ChoicesRequirement(TEXT("Sky"), EKolvexRequirementState::Missing)});
	FKolvexInstallChoices Choices = KolvexInstallDialog::MakeDefaultChoices(Package);
	ASSERT_EQ(Choices.ItemChoices.Num(), 1);
	for (TPair<FString, EKolvexConflictChoice>& Entry : Choices.ItemChoices)
	{
		Entry.Value = EKolvexConflictChoice::Replace;
	}
	Choices.Target = EKolvexInstallTarget::OwnProject;

	const FKolvexInstallResult Result = KolvexInstallDialog::InstallWithChoices(Package, Choices, Origin, Engine, nullptr, FKolvexStopFlag());
	ASSERT_TRUE(Result.bOk) << ToStd(Result.Execute.Error);
	EXPECT_EQ(ToStd(Result.Code), "");
	EXPECT_TRUE(Result.NewProjectFile.IsEmpty());
	EXPECT_EQ(ChoicesJoined(Result.MissingPlugins), "Sky");
	EXPECT_EQ(Root.Read("proj/Content/Props/Rock.txt"), "new rock");
	EXPECT_TRUE(Root.Exists("proj/Plugins/TreeTools/TreeTools.uplugin"));
	EXPECT_FALSE(Result.Execute.BackupDir.IsEmpty());
}

TEST_F(KolvexInstallChoices, ExecutorRefusalGivesInstallProblemsWithItsText)
{
	StagePluginAndContent();
	const FKolvexPackageReport Package = Report({ChoicesRequirement(TEXT("Sky"), EKolvexRequirementState::Missing)});
	FKolvexInstallChoices Choices = KolvexInstallDialog::MakeDefaultChoices(Package);
	Choices.ItemChoices.Reset();

	const FKolvexInstallResult Result = KolvexInstallDialog::InstallWithChoices(Package, Choices, Origin, Engine, nullptr, FKolvexStopFlag());
	EXPECT_FALSE(Result.bOk);
	EXPECT_FALSE(Result.bCancelled);
	EXPECT_EQ(ToStd(Result.Code), "install_problems");
	EXPECT_FALSE(Result.Execute.Error.IsEmpty());
	EXPECT_EQ(Result.Execute.Conflicts.Num(), 1);
	EXPECT_TRUE(Result.MissingPlugins.IsEmpty());
	EXPECT_EQ(Root.Read("proj/Content/Props/Rock.txt"), "old rock");
	EXPECT_FALSE(Root.Exists("proj/Plugins"));
}

// The plugin step after an install into this project: which plugins are enabled and when the editor must restart.
TEST_F(KolvexInstallChoices, PluginStepEnablesWhatIsNeededAndAsksForARestart)
{
	struct FCase
	{
		const char* Name;
		bool bPluginPackage;
		bool bNeedsDisabled;
		bool bEnable;
		bool bAnswer;
		const char* Calls;
		const char* Enabled;
		bool bRestart;
	};
	const std::vector<FCase> Cases = {
		{"plugin package, nothing to enable", true, false, true, true, "", "", true},
		{"content only, nothing to enable", false, false, true, true, "", "", false},
		{"content needing two plugins", false, true, true, true, "Water,Sky", "Water|Sky", true},
		{"enabling declined by the user", false, true, false, true, "", "", false},
		{"enabling refused", false, true, true, false, "Water,Sky", "", false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FTempFolder Scratch{"kolvex-choices-plugins"};
		Scratch.Write("proj/Proj.uproject", "{}");
		Scratch.Write("stage/Pack/Content/Props/Tree.txt", "tree");
		if (Case.bPluginPackage)
		{
			Scratch.Write("stage/Pack/Plugins/TreeTools/TreeTools.uplugin", "{ \"FileVersion\": 3 }");
		}
		FKolvexPackageReport Package;
		Package.Plan = KolvexInstall::Classify(Scratch.Path("stage"), Scratch.Path("proj"));
		Package.Dependencies.Requirements.Add(ChoicesRequirement(TEXT("Rain"), EKolvexRequirementState::Missing));
		if (Case.bNeedsDisabled)
		{
			Package.Dependencies.Requirements.Add(ChoicesRequirement(TEXT("Water"), EKolvexRequirementState::Disabled));
			Package.Dependencies.Requirements.Add(ChoicesRequirement(TEXT("Sky"), EKolvexRequirementState::Disabled));
		}
		FKolvexInstallChoices Choices = KolvexInstallDialog::MakeDefaultChoices(Package);
		Choices.bEnablePlugins = Case.bEnable;
		FChoicesEnableRecorder Recorder;
		Recorder.bAnswer = Case.bAnswer;

		const FKolvexInstallResult Result = KolvexInstallDialog::ApplyChoices(Package, Choices, Origin, Recorder.Function());
		ASSERT_TRUE(Result.bOk) << ToStd(Result.Execute.Error);
		EXPECT_EQ(ToStd(Result.Code), "");
		EXPECT_EQ(Scratch.Read("proj/Content/Props/Tree.txt"), "tree");
		EXPECT_EQ(ChoicesJoined(Result.MissingPlugins), "Rain");
		EXPECT_EQ(ChoicesJoined(Recorder.Calls), Case.Calls);
		EXPECT_EQ(ChoicesJoined(Result.EnabledPlugins), Case.Enabled);
		EXPECT_EQ(Result.ProjectFileBackup.IsEmpty(), Recorder.Calls.IsEmpty());
		EXPECT_EQ(Result.bRestartNeeded, Case.bRestart);
	}
}

TEST_F(KolvexInstallChoices, CancelledChoicesTouchNothing)
{
	StagePluginAndContent();
	const FKolvexPackageReport Package = Report({ChoicesRequirement(TEXT("Water"), EKolvexRequirementState::Disabled)});
	FKolvexInstallChoices Choices = KolvexInstallDialog::MakeDefaultChoices(Package);
	FChoicesEnableRecorder Recorder;

	FKolvexInstallChoices Cancelled = Choices;
	Cancelled.bCancelled = true;
	const FKolvexInstallResult Applied = KolvexInstallDialog::ApplyChoices(Package, Cancelled, Origin, Recorder.Function());
	const FKolvexInstallResult Installed = KolvexInstallDialog::InstallWithChoices(Package, Cancelled, Origin, Engine, nullptr, FKolvexStopFlag());
	const FKolvexStopFlag Stop;
	Stop.Raise();
	const FKolvexInstallResult Stopped = KolvexInstallDialog::InstallWithChoices(Package, Choices, Origin, Engine, nullptr, Stop);

	for (const FKolvexInstallResult* Result : {&Applied, &Installed, &Stopped})
	{
		EXPECT_TRUE(Result->bCancelled);
		EXPECT_FALSE(Result->bOk);
		EXPECT_EQ(ToStd(Result->Code), "");
		EXPECT_TRUE(Result->Execute.Files.IsEmpty());
		EXPECT_TRUE(Result->EnabledPlugins.IsEmpty());
		EXPECT_FALSE(Result->bRestartNeeded);
	}
	EXPECT_TRUE(Recorder.Calls.IsEmpty());
	EXPECT_EQ(Root.Read("proj/Content/Props/Rock.txt"), "old rock");
	EXPECT_FALSE(Root.Exists("proj/Content/Props/Tree.txt"));
	EXPECT_FALSE(Root.Exists("proj/Plugins"));
}

// A package of source media is imported rather than copied; an import with nothing saved to disk is a failure.
TEST_F(KolvexInstallChoices, SourceMediaImportFailsWhenNothingIsImportedOrSaved)
{
	FPaths::SetProjectFilePath(Root.Path("proj/Proj.uproject"));
	const FString SavedLanguage = GetDefault<UKolvexSettings>()->Language;
	GetMutableDefault<UKolvexSettings>()->Language = TEXT("en");
	struct FCase
	{
		const char* Name;
		bool bRefuseAll;
		bool bSaveFails;
		bool bOk;
		const char* Code;
		int32 Imported;
		const TCHAR* ResourceId;
	};
	// Each case imports into a content folder of its own, so no case finds the packages of another.
	const std::vector<FCase> Cases = {
		{"imported and saved", false, false, true, "", 2, TEXT("forest-pack")},
		{"nothing imports", true, false, false, "import_failed", 0, TEXT("moss-pack")},
		{"the save fails", false, true, false, "import_failed", 2, TEXT("cliff-pack")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FTempFolder Scratch{"kolvex-choices-media"};
		Scratch.Write("stage/Media/cliff.png", KolvexSourceMediaTest::PngBytes);
		Scratch.Write("stage/Media/moss.png", KolvexSourceMediaTest::PngBytes);
		FKolvexPackageReport Package;
		Package.Plan = KolvexInstall::Classify(Scratch.Path("stage"), Root.Path("proj"));
		ASSERT_EQ(Package.Plan.Contents, uint8(EKolvexPackageContent::SourceMedia));
		KolvexSourceMediaTest::PrepareImport(Case.bRefuseAll, Case.bSaveFails);
		FChoicesEnableRecorder Recorder;

		const FKolvexInstallResult Result = KolvexInstallDialog::ApplyChoices(Package,
			KolvexInstallDialog::MakeDefaultChoices(Package), FKolvexInstallOrigin{Case.ResourceId, TEXT("1.0")}, Recorder.Function());
		EXPECT_EQ(Result.bOk, Case.bOk);
		EXPECT_EQ(ToStd(Result.Code), Case.Code);
		EXPECT_EQ(Result.DestinationPath, FString(TEXT("/Game/")) + Case.ResourceId);
		EXPECT_EQ(Result.ImportedPackages.Num(), Case.Imported);
		EXPECT_EQ(Result.FailedFiles.Num(), 2 - Case.Imported);
		EXPECT_TRUE(Result.Execute.Files.IsEmpty());
		EXPECT_TRUE(Recorder.Calls.IsEmpty());
	}
	StandinAssetTools::Reset();
	StandinEditorSaving::Reset();
	StandinSlowTask::Reset();
	GetMutableDefault<UKolvexSettings>()->Language = SavedLanguage;
	FPaths::SetProjectFilePath(FString());
}

// The engine relation is read from the staged project file when the choices are applied, before anything else: a
// report made earlier does not turn a project that became too new into a clash with a copy already in the folder.
TEST_F(KolvexInstallChoices, OldReportOfAProjectThatBecameNewerIsTooNew)
{
	Root.Write("stage/Game/Game.uproject", "{ \"EngineAssociation\": \"4.25\" }");
	Root.Write("stage/Game/Content/Maps/Start.txt", "map");
	const FKolvexPackageReport Package = Report();
	FKolvexInstallChoices Choices = KolvexInstallDialog::MakeDefaultChoices(Package);
	Choices.Target = EKolvexInstallTarget::OwnProject;
	ASSERT_TRUE(KolvexInstallDialog::InstallWithChoices(Package, Choices, Origin, Engine, nullptr, FKolvexStopFlag()).bOk);

	Root.Write("stage/Game/Game.uproject", "{ \"EngineAssociation\": \"4.27\" }");
	const FKolvexInstallResult Again = KolvexInstallDialog::InstallWithChoices(Package, Choices, Origin, Engine, nullptr, FKolvexStopFlag());
	EXPECT_FALSE(Again.bOk);
	EXPECT_EQ(ToStd(Again.Code), "project_too_new");
	EXPECT_TRUE(Again.Execute.Error.IsEmpty());
	EXPECT_EQ(Root.Read("Game/Game.uproject"), "{ \"EngineAssociation\": \"4.25\" }");
}
