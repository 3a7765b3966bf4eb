#include "DetectTestSupport.h"
#include "HAL/FileManager.h"
#include "Internationalization/Regex.h"
#include "Package/KolvexDependencies.h"
#include "Package/KolvexInstallBackup.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Standin/StandinFileFaults.h"
#include "Standin/StandinProjects.h"

#include <gtest/gtest.h>

using namespace KolvexDetectTest;

namespace
{
	const TCHAR* const PackageDir = TEXT("/stage/Pack");

	FKolvexPackageEntry Entry(const FString& Relative, const TArray<FString>& References)
	{
		FKolvexPackageEntry Result;
		Result.File = FString(PackageDir) / Relative;
		Result.Details.bValid = true;
		Result.Details.References = References;
		return Result;
	}

	FKolvexProjectPlugin Plugin(const FString& Name, bool bEnabled, const TArray<FString>& Modules = TArray<FString>())
	{
		return {Name, bEnabled, Modules};
	}

	/** "Name:State:plugin|module:sample,sample" per requirement, for one readable comparison. */
	TArray<FString> Describe(const FKolvexDependencies& Dependencies)
	{
		static const TCHAR* const States[] = {TEXT("Enabled"), TEXT("Disabled"), TEXT("Missing")};
		TArray<FString> Lines;
		for (const FKolvexRequirement& Requirement : Dependencies.Requirements)
		{
			Lines.Add(FString::Printf(TEXT("%s:%s:%s:%s"), *Requirement.Name, States[uint8(Requirement.State)],
				Requirement.bModule ? TEXT("module") : TEXT("plugin"), *FString::Join(Requirement.Samples, TEXT(","))));
		}
		return Lines;
	}
}

namespace
{
	/**
	 * Every test gets an open project Game/Game.uproject with the disabled project plugins A and B (only the tests of
	 * EnablePlugins use it; the scan never looks at the open project).
	 */
	class KolvexDependencies : public ::testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			const FString Plugin = TEXT("{ \"FileVersion\": 3, \"EnabledByDefault\": false }");
			Scratch.WriteText(TEXT("Game/Plugins/A/A.uplugin"), Plugin);
			Scratch.WriteText(TEXT("Game/Plugins/B/B.uplugin"), Plugin);
			ProjectText = TEXT("{ \"FileVersion\": 3, \"EngineAssociation\": \"4.26\" }");
			ProjectFile = Scratch.WriteText(TEXT("Game/Game.uproject"), ProjectText);
			Scratch.Folder(TEXT("Engine/Plugins"));
			StandinProjects::Initialize(Scratch.Path(TEXT("Engine")), ProjectFile);
			FPaths::SetProjectFilePath(ProjectFile);
		}

		virtual void TearDown() override
		{
			StandinFileFaults::Reset();
			StandinProjects::Initialize(TEXT(""), TEXT(""));
		}

		FString Read(const FString& File) const
		{
			FString Text;
			FFileHelper::LoadFileToString(Text, *File);
			return Text;
		}

		/** "Name=on|off:ok|refused" per SetPluginEnabled call. */
		TArray<FString> Calls() const
		{
			TArray<FString> Lines;
			for (const StandinProjects::FSetPluginEnabledCall& Call : StandinProjects::GetSetPluginEnabledCalls())
			{
				Lines.Add(Call.PluginName + (Call.bEnabled ? TEXT("=on:") : TEXT("=off:")) + (Call.bResult ? TEXT("ok") : TEXT("refused")));
			}
			return Lines;
		}

		FTempFolder Scratch;
		FString ProjectFile;
		FString ProjectText;
	};
}

// Long names become plugin needs by their mount root and module needs by their script package; the engine's own
// roots, names without a second "/" and modules of known plugins are not needs of their own.
TEST_F(KolvexDependencies, ReferencesBecomePluginAndModuleRequirements)
{
	const FKolvexInstallPlan Plan = MakePlan(PackageDir);
	const TArray<FKolvexProjectPlugin> Plugins = {Plugin(TEXT("Niagara"), false, {TEXT("Niagara")}),
		Plugin(TEXT("Paper2D"), true, {TEXT("Paper2D")})};
	const TArray<FKolvexPackageEntry> Entries = {
		Entry(TEXT("Content/A.uasset"), {TEXT("/Game/Props/A"), TEXT("/Script/Engine.Actor"),
			TEXT("/Script/Niagara.NiagaraSystem"), TEXT("/TreeTools/Meshes/Oak"), TEXT("/Engine/Basic/Cube"),
			TEXT("/Temp/T"), TEXT("/Memory/M"), TEXT("/Config/C"), TEXT("/Extra/E"), TEXT("/Transient/T"),
			TEXT("/Paper2D/Sprites/S"), TEXT("/NoSecondSlash")}),
		Entry(TEXT("Content/B.uasset"), {TEXT("/Script/paper2d"), TEXT("/treetools/Other")}),
	};

	FKolvexDependencies Dependencies = KolvexDetect::ScanDependencies(Plan, Plugins, false, &Entries);
	EXPECT_EQ(Describe(Dependencies), (TArray<FString>{
		TEXT("Engine:Missing:module:Content/A.uasset"),
		TEXT("Niagara:Disabled:plugin:Content/A.uasset"),
		TEXT("TreeTools:Missing:plugin:Content/A.uasset,Content/B.uasset"),
		TEXT("Paper2D:Enabled:plugin:Content/A.uasset,Content/B.uasset")}));
	EXPECT_EQ(Dependencies.GetPluginsToEnable(), TArray<FString>{TEXT("Niagara")});
	EXPECT_EQ(Dependencies.GetMissing(), (TArray<FString>{TEXT("Engine"), TEXT("TreeTools")}));

	// The editor has the module Engine: only that need goes.
	EXPECT_EQ(Dependencies.DropAvailableModules(), 1);
	EXPECT_EQ(Dependencies.GetMissing(), TArray<FString>{TEXT("TreeTools")});

	// Asked to check modules, the scan leaves out modules this editor has.
	EXPECT_EQ(Describe(KolvexDetect::ScanDependencies(Plan, Plugins, true, &Entries))[0], TEXT("Niagara:Disabled:plugin:Content/A.uasset"));
}

// A /Script/ name holding "*" or "?" is no module's name, although the engine's lookup takes it as a wildcard and
// finds one: it stays a missing module, whether the scan asks the module manager or DropAvailableModules does later.
TEST_F(KolvexDependencies, WildcardModuleNamesStayMissing)
{
	struct FCase
	{
		const TCHAR* Reference;
		const TCHAR* Module;
		bool bMissing;
	};
	const FCase Cases[] = {
		{TEXT("/Script/Core*.Thing"), TEXT("Core*"), true},
		{TEXT("/Script/C?re"), TEXT("C?re"), true},
		{TEXT("/Script/*.Actor"), TEXT("*"), true},
		{TEXT("/Script/Eng?ne*.Actor"), TEXT("Eng?ne*"), true},
		{TEXT("/Script/Nope*.Thing"), TEXT("Nope*"), true},
		{TEXT("/Script/Engine.Actor"), TEXT("Engine"), false},
	};
	const FKolvexInstallPlan Plan = MakePlan(PackageDir);
	for (const FCase& Case : Cases)
	{
		const TArray<FKolvexPackageEntry> Entries = {Entry(TEXT("Content/A.uasset"), {Case.Reference})};
		const FString Expected = Case.bMissing ? FString(Case.Module) + TEXT(":Missing:module:Content/A.uasset") : FString();

		const FKolvexDependencies Checked = KolvexDetect::ScanDependencies(Plan, {}, true, &Entries);
		EXPECT_EQ(FString::Join(Describe(Checked), TEXT(" ")), Expected) << FString(Case.Reference);
		FKolvexDependencies Filtered = KolvexDetect::ScanDependencies(Plan, {}, false, &Entries);
		EXPECT_EQ(Filtered.DropAvailableModules(), Case.bMissing ? 0 : 1) << FString(Case.Reference);
		EXPECT_EQ(FString::Join(Describe(Filtered), TEXT(" ")), Expected) << FString(Case.Reference);
	}
}

// Five samples at most, the first five in file order; a name needed as a module and as a plugin is one plugin need.
TEST_F(KolvexDependencies, SamplesAreCappedAndPluginNeedsOutrankModuleNeeds)
{
	const FKolvexInstallPlan Plan = MakePlan(PackageDir);
	TArray<FKolvexPackageEntry> Entries;
	for (int32 Index = 1; Index <= 7; ++Index)
	{
		Entries.Add(Entry(FString::Printf(TEXT("Content/%d.uasset"), Index), {TEXT("/TreeTools/Meshes/Oak")}));
	}
	Entries.Add(Entry(TEXT("Content/M.uasset"), {TEXT("/Script/Foliage.Type"), TEXT("/Foliage/Grass")}));
	// A file outside the package folder is named by its whole path.
	Entries.Add({TEXT("/elsewhere/X.uasset"), {true, false, TEXT("/Game/X"), {}, {TEXT("/Script/Foliage")}}});

	EXPECT_EQ(Describe(KolvexDetect::ScanDependencies(Plan, {}, false, &Entries)), (TArray<FString>{
		TEXT("TreeTools:Missing:plugin:Content/1.uasset,Content/2.uasset,Content/3.uasset,Content/4.uasset,Content/5.uasset"),
		TEXT("Foliage:Missing:plugin:Content/M.uasset,/elsewhere/X.uasset")}));
}

// The package's own plugins are no needs, except one that starts disabled; what their descriptors enable is, unless
// optional or disabled; a complete project's references count with the project file as sample, its modules do not.
TEST_F(KolvexDependencies, OwnPluginsAndCompleteProjects)
{
	FKolvexInstallPlan Plan = MakePlan(Scratch.Path());
	Scratch.WriteText(TEXT("TreeTools/TreeTools.uplugin"), TEXT("{ \"FileVersion\": 3, \"EnabledByDefault\": false,"
		" \"Modules\": [ { \"Name\": \"TreeToolsRuntime\", \"Type\": \"Runtime\" } ],"
		" \"Plugins\": [ { \"Name\": \"Niagara\", \"Enabled\": true }, { \"Name\": \"Maybe\", \"Enabled\": true, \"Optional\": true },"
		" { \"Name\": \"Off\", \"Enabled\": false }, { \"Name\": \"Rocks\", \"Enabled\": true } ] }"));
	Scratch.WriteText(TEXT("Rocks/Rocks.uplugin"), TEXT("{ \"FileVersion\": 3 }"));
	AddItem(Plan, TEXT("TreeTools"), TEXT("Plugins/TreeTools"));
	AddItem(Plan, TEXT("Rocks"), TEXT("Plugins/Rocks"));
	Plan.ProjectFile = Scratch.WriteText(TEXT("MyGame/MyGame.uproject"), TEXT("{ \"FileVersion\": 3,"
		" \"Modules\": [ { \"Name\": \"MyGame\", \"Type\": \"Runtime\" } ],"
		" \"Plugins\": [ { \"Name\": \"Water\", \"Enabled\": true }, { \"Name\": \"Rocks\", \"Enabled\": true },"
		" { \"Name\": \"Maybe\", \"Enabled\": true, \"Optional\": true } ] }"));
	const TArray<FKolvexPackageEntry> Entries = {Entry(TEXT("TreeTools/Content/Oak.uasset"),
		{TEXT("/TreeTools/Meshes/Oak"), TEXT("/Script/TreeToolsRuntime.Tree"), TEXT("/Script/MyGame.Thing"),
			TEXT("/Rocks/R"), TEXT("/Script/Rocks"), TEXT("/Script/TreeTools")})};

	EXPECT_EQ(Describe(KolvexDetect::ScanDependencies(Plan, {Plugin(TEXT("Niagara"), true)}, false, &Entries)), (TArray<FString>{
		TEXT("TreeTools:Disabled:plugin:this package"),
		TEXT("Niagara:Enabled:plugin:TreeTools"),
		TEXT("Water:Missing:plugin:MyGame.uproject")}));
}

// Without entries the scan reads the plan's package files itself.
TEST_F(KolvexDependencies, ScanReadsThePackageFilesOfThePlan)
{
	SavePackage(Scratch.Folder(TEXT("Props")), TEXT("/Game/Props/Rock"), TEXT("/TreeTools/Trees/Oak"));
	const FKolvexInstallPlan Plan = MakePlan(Scratch.Path(), {TEXT("Props")});
	EXPECT_EQ(Describe(KolvexDetect::ScanDependencies(Plan, {}, false)), (TArray<FString>{
		TEXT("CoreUObject:Missing:module:Props/Rock.uasset"),
		TEXT("Engine:Missing:module:Props/Rock.uasset"),
		TEXT("TreeTools:Missing:plugin:Props/Rock.uasset")}));
}

TEST_F(KolvexDependencies, EnablesAndSavesAfterBackingUpTheProjectFile)
{
	FString Backup;
	FString Error;
	EXPECT_TRUE(KolvexDetect::EnablePlugins({TEXT("A"), TEXT("B")}, Backup, Error)) << Error;
	EXPECT_EQ(Error, FString());
	EXPECT_TRUE(Backup.StartsWith(Scratch.Path(TEXT("Game/Saved/Kolvex/Backups")) + TEXT("/"))) << Backup;
	EXPECT_TRUE(Backup.EndsWith(TEXT("/Game.uproject"))) << Backup;
	EXPECT_EQ(Read(Backup), ProjectText);
	EXPECT_TRUE(Read(ProjectFile).Contains(TEXT("\"A\""))) << Read(ProjectFile);
	EXPECT_EQ(Calls(), (TArray<FString>{TEXT("A=on:ok"), TEXT("B=on:ok")}));
}

TEST_F(KolvexDependencies, RefusedSecondNameDisablesTheFirstAgainAndWritesNothing)
{
	StandinProjects::SetRefusal(TEXT("B"), FText::FromString(TEXT("B is not allowed here")));
	FString Backup;
	FString Error;
	EXPECT_FALSE(KolvexDetect::EnablePlugins({TEXT("A"), TEXT("B")}, Backup, Error));
	EXPECT_EQ(Error, TEXT("B: B is not allowed here"));
	EXPECT_EQ(Calls(), (TArray<FString>{TEXT("A=on:ok"), TEXT("B=on:refused"), TEXT("A=off:ok")}));
	EXPECT_EQ(Read(ProjectFile), ProjectText);
	EXPECT_EQ(Read(Backup), ProjectText);
}

TEST_F(KolvexDependencies, FailedSaveReportsTheEnginesReason)
{
	StandinProjects::SetSaveFails(true);
	FString Backup;
	FString Error;
	EXPECT_FALSE(KolvexDetect::EnablePlugins({TEXT("A")}, Backup, Error));
	EXPECT_FALSE(Error.IsEmpty());
	EXPECT_EQ(Read(ProjectFile), ProjectText);
}

TEST_F(KolvexDependencies, NoBackupMeansNothingIsEnabled)
{
	struct FCase
	{
		const char* Name;
		TFunction<void()> Arrange;
	};
	const FCase Cases[] = {
		{"a file where the Saved folder belongs: the backup folder cannot be made",
			[this]() { Scratch.WriteText(TEXT("Game/Saved"), TEXT("not a folder")); }},
		{"the disk fills after five bytes of the backup",
			[this]() { StandinFileFaults::SetDiskFullAt(Scratch.Path(TEXT("Game/Saved")), 5); }},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		IFileManager::Get().Delete(*Scratch.Path(TEXT("Game/Saved")), false, false, true);
		IFileManager::Get().DeleteDirectory(*Scratch.Path(TEXT("Game/Saved")), false, true);
		StandinFileFaults::Reset();
		StandinProjects::Initialize(Scratch.Path(TEXT("Engine")), ProjectFile);
		Case.Arrange();
		FString Backup;
		FString Error;
		EXPECT_FALSE(KolvexDetect::EnablePlugins({TEXT("A")}, Backup, Error));
		EXPECT_EQ(Error, TEXT("cannot back up the project file"));
		EXPECT_TRUE(Backup.EndsWith(TEXT("/Game.uproject"))) << Backup;
		EXPECT_FALSE(IFileManager::Get().FileExists(*Backup)) << "no short backup is left to be trusted";
		EXPECT_EQ(Calls().Num(), 0);
		EXPECT_EQ(Read(ProjectFile), ProjectText);
	}
}

// The package files a plan copies: every .uasset and .umap below a folder item, a file item with such an extension;
// and backup folders named by local time and six characters of a GUID, new at every call.
TEST_F(KolvexDependencies, PlanPackageFilesAndBackupFolders)
{
	for (const TCHAR* File : {TEXT("Pack/Meshes/A.uasset"), TEXT("Pack/Meshes/A.uexp"), TEXT("Pack/Meshes/Deep/B.UMAP"),
		TEXT("Pack/Readme.txt"), TEXT("Loose/C.umap"), TEXT("Loose/D.txt")})
	{
		Scratch.WriteText(File, TEXT("x"));
	}
	FKolvexInstallPlan Plan = MakePlan(Scratch.Path());
	AddItem(Plan, TEXT("Pack"), TEXT("Content/Pack"));
	AddItem(Plan, TEXT("Loose/C.umap"), TEXT("Content/C.umap"));
	AddItem(Plan, TEXT("Loose/D.txt"), TEXT("Content/D.txt"));
	EXPECT_EQ(KolvexInstall::ListAssetFiles(Plan), (TArray<FString>{Scratch.Path(TEXT("Pack/Meshes/A.uasset")),
		Scratch.Path(TEXT("Pack/Meshes/Deep/B.UMAP")), Scratch.Path(TEXT("Loose/C.umap"))}));

	const FString First = KolvexInstall::MakeBackupDir(Scratch.Path());
	const FString Second = KolvexInstall::MakeBackupDir(Scratch.Path());
	EXPECT_NE(First, Second);
	const FString Prefix = Scratch.Path(TEXT("Saved/Kolvex/Backups")) + TEXT("/");
	ASSERT_TRUE(First.StartsWith(Prefix)) << First;
	const FString Name = First.Mid(Prefix.Len());
	FRegexMatcher Matcher(FRegexPattern(TEXT("^[0-9]{8}-[0-9]{6}-[A-Za-z0-9_-]{6}$")), Name);
	EXPECT_TRUE(Matcher.FindNext()) << Name;
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*First));
}
