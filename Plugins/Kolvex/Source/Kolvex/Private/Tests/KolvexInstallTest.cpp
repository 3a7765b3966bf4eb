// Automation checks of the package check, install execution and source-media import.

#include "CoreMinimal.h"
#include "Misc/AutomationTest.h"

#if WITH_DEV_AUTOMATION_TESTS

#include "Curves/CurveFloat.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFilemanager.h"
#include "Install/KolvexImportResult.h"
#include "Install/KolvexInstallExecutor.h"
#include "Install/KolvexInstallOrigin.h"
#include "Package/KolvexInstallPlanner.h"
#include "Install/KolvexInstallRecords.h"
#include "Package/KolvexPackageHeaders.h"
#include "Install/KolvexSourceImport.h"
#include "Misc/Base64.h"
#include "Misc/EngineVersion.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Tests/KolvexTestFixtures.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

/**
 * One case's throw-away tree under the project's Saved/KolvexTests: Stage holds the extracted package, Project stands
 * in for the open project (with an empty Content folder). The whole tree goes with the object, read-only files too.
 */
struct FKolvexInstallSandbox
{
	FString Root;
	FString Stage;
	FString Project;

	FKolvexInstallSandbox()
		: Root(KolvexTest::MakeSandboxRoot())
		, Stage(FPaths::Combine(Root, TEXT("stage")))
		, Project(FPaths::Combine(Root, TEXT("project")))
	{
		IFileManager::Get().MakeDirectory(*Stage, true);
		IFileManager::Get().MakeDirectory(*FPaths::Combine(Project, TEXT("Content")), true);
	}

	~FKolvexInstallSandbox()
	{
		// A case may leave a read-only file behind; clear that first so the tree really goes.
		TArray<FString> Files;
		IFileManager::Get().FindFilesRecursive(Files, *Root, TEXT("*"), true, false);
		IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
		for (const FString& File : Files)
		{
			PlatformFile.SetReadOnly(*File, false);
		}
		IFileManager::Get().DeleteDirectory(*Root, false, true);
	}

	FKolvexInstallSandbox(const FKolvexInstallSandbox&) = delete;
	FKolvexInstallSandbox& operator=(const FKolvexInstallSandbox&) = delete;

	/** Whether Project/RelativePath is a file (a folder of that name is not). */
	bool ProjectFileExists(const FString& RelativePath) const
	{
		return IFileManager::Get().FileExists(*FPaths::Combine(Project, RelativePath));
	}

	/** Saves Text to Folder/RelativePath with the engine's automatic encoding; parents are made; the result is not looked at. */
	void WriteFile(const FString& Folder, const FString& RelativePath, const FString& Text) const
	{
		FFileHelper::SaveStringToFile(Text, *FPaths::Combine(Folder, RelativePath));
	}

	/** The text of Folder/RelativePath, or empty when it cannot be read. */
	FString ReadFile(const FString& Folder, const FString& RelativePath) const
	{
		FString Text;
		FFileHelper::LoadFileToString(Text, *FPaths::Combine(Folder, RelativePath));
		return Text;
	}

	/** The number of files anywhere under Project. */
	int32 CountProjectFiles() const
	{
		TArray<FString> Files;
		IFileManager::Get().FindFilesRecursive(Files, *Project, TEXT("*"), true, false);
		return Files.Num();
	}
};

/** One progress call of the executor: (files done, files in total). */
typedef TPair<int32, int32> FKolvexInstallTestStep;

namespace KolvexTest
{
	/** The install identity the install checks record. */
	static const FKolvexInstallOrigin InstallFixtureIds{ TEXT("res-1"), TEXT("v1") };

	/**
	 * Writes a real package file for LongPackageName, holding one float curve, as Folder/<short name>.uasset. A root
	 * that is not mounted yet ("/TreeTools/") is first mounted onto Saved/KolvexTestsMountStub for the rest of the
	 * editor's run, so the package can be made at all; the file itself always goes to Folder.
	 */
	static void WriteTestPackage(const FString& Folder, const FString& LongPackageName)
	{
		const int32 RootEnd = LongPackageName.StartsWith(TEXT("/"))
			? LongPackageName.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromStart, 1)
			: INDEX_NONE;
		if (RootEnd != INDEX_NONE)
		{
			const FString Root = LongPackageName.Left(RootEnd + 1);
			if (!FPackageName::MountPointExists(Root))
			{
				const FString Stub =
					FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("KolvexTestsMountStub"))) + TEXT("/");
				IFileManager::Get().MakeDirectory(*Stub, true);
				FPackageName::RegisterMountPoint(Root, Stub);
			}
		}

		const FString ShortName = FPackageName::GetShortName(LongPackageName);
		UPackage* const Package = CreatePackage(*LongPackageName);
		UCurveFloat* const Curve = NewObject<UCurveFloat>(Package, FName(*ShortName), RF_Public | RF_Standalone);
		UPackage::SavePackage(Package, Curve, RF_Public | RF_Standalone, *(FPaths::Combine(Folder, ShortName) + TEXT(".uasset")),
			GError, nullptr, false, false, SAVE_NoError | SAVE_FromAutosave, nullptr, FDateTime::MinValue(), true);
		Curve->ClearFlags(RF_Public | RF_Standalone);
		Curve->MarkPendingKill();
		Package->MarkPendingKill();
	}

	/** The first item whose Dest equals Dest (ignoring case), or null. */
	static const FKolvexPlanItem* FindPlanItem(const TArray<FKolvexPlanItem>& Items, const FString& Dest)
	{
		return Items.FindByPredicate([&Dest](const FKolvexPlanItem& Item)
			{
				return Item.Dest == Dest;
			});
	}

	/** The first string that contains Text (ignoring case), or null. */
	static const FString* FindContaining(const TArray<FString>& Strings, const FString& Text)
	{
		return Strings.FindByPredicate([&Text](const FString& String)
			{
				return String.Contains(Text);
			});
	}

	/** A progress callback that appends every call to Steps. */
	static FKolvexInstallProgress MakeProgressRecorder(TArray<FKolvexInstallTestStep>& Steps)
	{
		return [&Steps](const int32 Done, const int32 Total)
		{
			Steps.Add(FKolvexInstallTestStep(Done, Total));
		};
	}

	/** A progress callback that raises StopFlag once the first file is done, as a user's cancel would. */
	static FKolvexInstallProgress MakeStopAfterFirstFile(const FKolvexStopFlag& StopFlag)
	{
		return [StopFlag](const int32 Done, const int32 Total)
		{
			if (Done >= 1)
			{
				StopFlag.Raise();
			}
		};
	}
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexClassifyTest, "Kolvex.Install.Classify",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexClassifyTest::RunTest(const FString& Parameters)
{
	using KolvexTest::FindContaining;
	using KolvexTest::FindPlanItem;

	{
		const FKolvexInstallSandbox Sandbox;
		Sandbox.WriteFile(Sandbox.Stage, TEXT("TreeTools/TreeTools.uplugin"), TEXT("{}"));
		Sandbox.WriteFile(Sandbox.Stage, TEXT("TreeTools/Content/Icons/leaf.uasset"), TEXT("x"));
		Sandbox.WriteFile(Sandbox.Stage, TEXT("Content/Trees/oak.uasset"), TEXT("x"));
		Sandbox.WriteFile(Sandbox.Stage, TEXT("Content/Trees/Maps/Forest.umap"), TEXT("x"));
		Sandbox.WriteFile(Sandbox.Stage, TEXT("Previews/shot.png"), TEXT("x"));
		Sandbox.WriteFile(Sandbox.Stage, TEXT("README.txt"), TEXT("x"));
		const FKolvexInstallPlan Plan = KolvexInstall::Classify(Sandbox.Stage, Sandbox.Project);

		TestTrue(TEXT("plugin found"), Plan.HasContent(EKolvexPackageContent::Plugins));
		TestTrue(TEXT("content found"), Plan.HasContent(EKolvexPackageContent::Content));
		TestNotNull(TEXT("plugin goes to Plugins/<name>"), FindPlanItem(Plan.Items, TEXT("Plugins/TreeTools")));
		TestNotNull(TEXT("content keeps its folder name"), FindPlanItem(Plan.Items, TEXT("Content/Trees")));
		TestNull(TEXT("a plugin's own Content is not project content"), FindPlanItem(Plan.Items, TEXT("Content/Icons")));
		TestEqual(TEXT("plugin name recorded"), Plan.PluginNames, TArray<FString>{ TEXT("TreeTools") });
		TestFalse(TEXT("previews beside content are not imported"), Plan.HasContent(EKolvexPackageContent::SourceMedia));
		TestTrue(TEXT("previews and readme listed as not installed"),
			FindContaining(Plan.Leftovers, TEXT("shot.png")) != nullptr && FindContaining(Plan.Leftovers, TEXT("README.txt")) != nullptr);
		TestEqual(TEXT("no problems"), Plan.Problems.Num(), 0);
	}

	{
		const FKolvexInstallSandbox Sandbox;
		Sandbox.WriteFile(Sandbox.Stage, TEXT("Water2.uplugin"), TEXT("{}"));
		Sandbox.WriteFile(Sandbox.Stage, TEXT("Content/Foam.uasset"), TEXT("x"));
		const FKolvexInstallPlan Plan = KolvexInstall::Classify(Sandbox.Stage, Sandbox.Project);
		TestNotNull(TEXT("plugin at the root"), FindPlanItem(Plan.Items, TEXT("Plugins/Water2")));
		TestNull(TEXT("its Content stays inside it"), FindPlanItem(Plan.Items, TEXT("Content/Foam.uasset")));
	}

	{
		const FKolvexInstallSandbox Sandbox;
		Sandbox.WriteFile(Sandbox.Stage, TEXT("Forest/Forest.uproject"), TEXT("{}"));
		Sandbox.WriteFile(Sandbox.Stage, TEXT("Forest/Content/Forest/Maps/Lake.umap"), TEXT("x"));
		Sandbox.WriteFile(Sandbox.Stage, TEXT("Forest/Plugins/Water2/Water2.uplugin"), TEXT("{}"));
		Sandbox.WriteFile(Sandbox.Stage, TEXT("Forest/Config/DefaultInput.ini"),
			TEXT("[/Script/Engine.InputSettings]\nbAltEnterTogglesFullscreen=True\n"));
		Sandbox.WriteFile(Sandbox.Stage, TEXT("Forest/Config/DefaultEngine.ini"),
			TEXT("[/Script/EngineSettings.GameMapsSettings]\nGameDefaultMap=/Game/Forest/Maps/Lake\n"));
		const FKolvexInstallPlan Plan = KolvexInstall::Classify(Sandbox.Stage, Sandbox.Project);

		TestTrue(TEXT("complete project"), Plan.HasContent(EKolvexPackageContent::CompleteProject));
		TestTrue(TEXT("project file found"), Plan.ProjectFile.EndsWith(TEXT("Forest/Forest.uproject")));
		TestNotNull(TEXT("project content added"), FindPlanItem(Plan.Items, TEXT("Content/Forest")));
		TestNotNull(TEXT("project plugin added"), FindPlanItem(Plan.Items, TEXT("Plugins/Water2")));
		TestFalse(TEXT("config is not copied"),
			Plan.Items.ContainsByPredicate([](const FKolvexPlanItem& Item)
				{
					return Item.Dest.StartsWith(TEXT("Config"));
				}));
		TestTrue(TEXT("settings left behind are listed by section"),
			FindContaining(Plan.ConfigSections, TEXT("/Script/Engine.InputSettings")) != nullptr);
		TestTrue(TEXT("default map section listed"), FindContaining(Plan.ConfigSections, TEXT("GameMapsSettings")) != nullptr);
	}

	{
		const FKolvexInstallSandbox Sandbox;
		Sandbox.WriteFile(Sandbox.Stage, TEXT("Forest/Forest.uproject"), TEXT("{}"));
		Sandbox.WriteFile(Sandbox.Stage, TEXT("Forest/Content/Forest/Maps/Lake.umap"), TEXT("x"));
		Sandbox.WriteFile(Sandbox.Stage, TEXT("Forest/Config/DefaultEngine.ini"), TEXT("[x]\n"));
		Sandbox.WriteFile(Sandbox.Stage, TEXT("Forest/Intermediate/junk.bin"), TEXT("x"));
		const FString Parent = FPaths::Combine(Sandbox.Root, TEXT("projects"));
		const FKolvexInstallPlan NewPlan =
			KolvexInstall::ClassifyAsNewProject(KolvexInstall::Classify(Sandbox.Stage, Sandbox.Project), Parent);

		TestEqual(TEXT("new project folder"), NewPlan.ProjectDir, FPaths::Combine(Parent, TEXT("Forest")));
		TestNotNull(TEXT("project file copied"), FindPlanItem(NewPlan.Items, TEXT("Forest.uproject")));
		TestNotNull(TEXT("config copied"), FindPlanItem(NewPlan.Items, TEXT("Config")));
		TestNull(TEXT("caches left out"), FindPlanItem(NewPlan.Items, TEXT("Intermediate")));

		const FKolvexExecuteResult Result = KolvexInstall::Execute(
			NewPlan, FKolvexConflictChoices(), KolvexTest::InstallFixtureIds, FKolvexInstallProgress(), FKolvexStopFlag());
		TestTrue(FString::Printf(TEXT("installed (%s)"), *Result.Error), Result.bOk);
		TestTrue(TEXT("project on disk"),
			IFileManager::Get().FileExists(*FPaths::Combine(Parent, TEXT("Forest/Content/Forest/Maps/Lake.umap"))));

		const FKolvexInstallPlan Again =
			KolvexInstall::ClassifyAsNewProject(KolvexInstall::Classify(Sandbox.Stage, Sandbox.Project), Parent);
		TestTrue(TEXT("an existing folder is refused"), Again.Problems.Num() > 0);
	}

	{
		const FKolvexInstallSandbox Sandbox;
		KolvexTest::WriteTestPackage(Sandbox.Stage, TEXT("/Game/KolvexTest/Loose/Thing"));
		Sandbox.WriteFile(Sandbox.Stage, TEXT("Thing.uexp"), TEXT("x"));
		const FKolvexInstallPlan Plan = KolvexInstall::Classify(Sandbox.Stage, Sandbox.Project);
		TestTrue(TEXT("loose assets found"), Plan.HasContent(EKolvexPackageContent::LooseAssets));
		TestNotNull(TEXT("loose asset returns to its saved path"), FindPlanItem(Plan.Items, TEXT("Content/KolvexTest/Loose/Thing.uasset")));
		TestNotNull(TEXT("its .uexp travels with it"), FindPlanItem(Plan.Items, TEXT("Content/KolvexTest/Loose/Thing.uexp")));
		TestEqual(TEXT("no problems"), Plan.Problems.Num(), 0);

		Sandbox.WriteFile(Sandbox.Stage, TEXT("NoHeader.uasset"), TEXT("not a package"));
		const FKolvexInstallPlan WithGarbage = KolvexInstall::Classify(Sandbox.Stage, Sandbox.Project);
		TestTrue(TEXT("an asset without a readable name is reported"),
			FindContaining(WithGarbage.Problems, TEXT("NoHeader.uasset")) != nullptr);
		const FKolvexExecuteResult Result = KolvexInstall::Execute(
			WithGarbage, FKolvexConflictChoices(), KolvexTest::InstallFixtureIds, FKolvexInstallProgress(), FKolvexStopFlag());
		TestFalse(TEXT("and the whole install stops"), Result.bOk);
		TestFalse(TEXT("nothing was written"), Sandbox.ProjectFileExists(TEXT("Content/KolvexTest/Loose/Thing.uasset")));
	}

	{
		const FKolvexInstallSandbox Sandbox;
		IFileManager::Get().MakeDirectory(*FPaths::Combine(Sandbox.Project, TEXT("Plugins/TreeTools")), true);
		KolvexTest::WriteTestPackage(Sandbox.Stage, TEXT("/TreeTools/Icons/Leaf"));
		KolvexTest::WriteTestPackage(Sandbox.Stage, TEXT("/NoSuchPlugin/Rock"));
		const FKolvexInstallPlan Plan = KolvexInstall::Classify(Sandbox.Stage, Sandbox.Project);
		TestNotNull(TEXT("into the plugin's Content"), FindPlanItem(Plan.Items, TEXT("Plugins/TreeTools/Content/Icons/Leaf.uasset")));
		TestTrue(TEXT("unknown mount reported"), FindContaining(Plan.Problems, TEXT("NoSuchPlugin")) != nullptr);
	}

	{
		const FKolvexInstallSandbox Sandbox;
		Sandbox.WriteFile(Sandbox.Stage, TEXT("Meshes/rock.fbx"), TEXT("x"));
		Sandbox.WriteFile(Sandbox.Stage, TEXT("Textures/rock_d.png"), TEXT("x"));
		const FKolvexInstallPlan Plan = KolvexInstall::Classify(Sandbox.Stage, Sandbox.Project);
		TestTrue(TEXT("source media"), Plan.Contents == 8);
		TestEqual(TEXT("both files listed for import"), Plan.SourceMedia.Num(), 2);
	}

	{
		const FKolvexInstallSandbox Sandbox;
		Sandbox.WriteFile(Sandbox.Stage, TEXT("Assets/thing.unitypackage"), TEXT("x"));
		const FKolvexInstallPlan Plan = KolvexInstall::Classify(Sandbox.Stage, Sandbox.Project);
		TestTrue(TEXT("unsupported"), Plan.Contents == 32);
		TestTrue(TEXT("and it says why"), FindContaining(Plan.Problems, TEXT("unitypackage")) != nullptr);
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexPackageInfoTest, "Kolvex.Install.PackageInfo",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexPackageInfoTest::RunTest(const FString& Parameters)
{
	const FKolvexInstallSandbox Sandbox;
	KolvexTest::WriteTestPackage(Sandbox.Stage, TEXT("/Game/KolvexTest/Info/Curve"));
	const FKolvexPackageInfo Info = KolvexDetect::ReadPackageInfo(FPaths::Combine(Sandbox.Stage, TEXT("Curve.uasset")));
	Sandbox.WriteFile(Sandbox.Stage, TEXT("Short.uasset"), TEXT("abc"));
	const FKolvexPackageInfo ShortInfo = KolvexDetect::ReadPackageInfo(FPaths::Combine(Sandbox.Stage, TEXT("Short.uasset")));
	const FKolvexPackageInfo MissingInfo = KolvexDetect::ReadPackageInfo(FPaths::Combine(Sandbox.Stage, TEXT("Missing.uasset")));

	TestTrue(TEXT("readable"), Info.bValid);
	TestEqual(TEXT("package name from the header"), Info.PackageName, TEXT("/Game/KolvexTest/Info/Curve"));
	TestFalse(TEXT("not newer than this engine"), Info.bNewerEngine);
	TestEqual(TEXT("saved by this engine"), Info.SavedBy.GetMinor(), FEngineVersion::Current().GetMinor());
	TestFalse(TEXT("garbage is not a package"), ShortInfo.bValid);
	TestFalse(TEXT("missing file"), MissingInfo.bValid);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexExecuteTest, "Kolvex.Install.Execute",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexExecuteTest::RunTest(const FString& Parameters)
{
	const FString Oak = TEXT("Content/Trees/oak.uasset");
	const FString Stone = TEXT("Content/Rocks/stone.uasset");
	const FString Grain = TEXT("Content/Sand/grain.uasset");
	const FString Record = TEXT("Saved/Kolvex/installed.json");
	const FKolvexConflictChoices NoChoices;
	const FKolvexConflictChoices SkipTrees{ { TEXT("Content/Trees"), EKolvexConflictChoice::Skip } };
	const FKolvexConflictChoices ReplaceTrees{ { TEXT("Content/Trees"), EKolvexConflictChoice::Replace } };
	const auto Execute = [](const FKolvexInstallPlan& Plan, const FKolvexConflictChoices& Choices,
							 const FKolvexInstallProgress& Progress = FKolvexInstallProgress(), const FKolvexStopFlag& StopFlag = FKolvexStopFlag())
	{
		return KolvexInstall::Execute(Plan, Choices, KolvexTest::InstallFixtureIds, Progress, StopFlag);
	};
	// The project holds an old oak; the package brings a new one and two items more.
	const auto WriteThreeItems = [&Oak, &Stone, &Grain](const FKolvexInstallSandbox& Sandbox)
	{
		Sandbox.WriteFile(Sandbox.Project, Oak, TEXT("old oak"));
		Sandbox.WriteFile(Sandbox.Stage, Oak, TEXT("new oak"));
		Sandbox.WriteFile(Sandbox.Stage, Stone, TEXT("stone"));
		Sandbox.WriteFile(Sandbox.Stage, Grain, TEXT("grain"));
	};

	{
		const FKolvexInstallSandbox Sandbox;
		Sandbox.WriteFile(Sandbox.Stage, Oak, TEXT("new oak"));
		const FKolvexExecuteResult First = Execute(KolvexInstall::Classify(Sandbox.Stage, Sandbox.Project), NoChoices);
		TestTrue(FString::Printf(TEXT("installed (%s)"), *First.Error), First.bOk);
		TestEqual(TEXT("file in place"), Sandbox.ReadFile(Sandbox.Project, Oak), TEXT("new oak"));

		const TArray<FKolvexInstallRecord> Records = KolvexInstall::LoadInstallRecords(Sandbox.Project);
		if (TestEqual(TEXT("one record"), Records.Num(), 1))
		{
			TestEqual(TEXT("resource id"), Records[0].ResourceId, TEXT("res-1"));
			TestEqual(TEXT("version"), Records[0].Version, TEXT("v1"));
			TestTrue(TEXT("files listed"), Records[0].Files.Contains(Oak));
		}

		Sandbox.WriteFile(Sandbox.Stage, Stone, TEXT("stone"));
		const FKolvexExecuteResult Second = KolvexInstall::Execute(KolvexInstall::Classify(Sandbox.Stage, Sandbox.Project),
			SkipTrees, FKolvexInstallOrigin{ TEXT("res-2"), TEXT("v1") }, FKolvexInstallProgress(), FKolvexStopFlag());
		TestTrue(FString::Printf(TEXT("second install (%s)"), *Second.Error), Second.bOk);
		TestEqual(TEXT("records accumulate"), KolvexInstall::LoadInstallRecords(Sandbox.Project).Num(), 2);
	}

	{
		const FKolvexInstallSandbox Sandbox;
		Sandbox.WriteFile(Sandbox.Project, Oak, TEXT("old oak"));
		Sandbox.WriteFile(Sandbox.Stage, Oak, TEXT("new oak"));
		Sandbox.WriteFile(Sandbox.Stage, Stone, TEXT("stone"));
		const FKolvexInstallPlan Plan = KolvexInstall::Classify(Sandbox.Stage, Sandbox.Project);
		const TArray<FString> Expected{ TEXT("Content/Trees") };
		TestEqual(TEXT("conflicts known before install"), KolvexInstall::FindConflicts(Plan), Expected);
		const FKolvexExecuteResult Result = Execute(Plan, NoChoices);
		TestFalse(TEXT("unresolved conflict refused"), Result.bOk);
		TestEqual(TEXT("conflict named"), Result.Conflicts, Expected);
		TestEqual(TEXT("untouched"), Sandbox.ReadFile(Sandbox.Project, Oak), TEXT("old oak"));
		TestFalse(TEXT("nothing else written"), Sandbox.ProjectFileExists(Stone));
	}

	{
		const FKolvexInstallSandbox Sandbox;
		Sandbox.WriteFile(Sandbox.Project, Oak, TEXT("old oak"));
		Sandbox.WriteFile(Sandbox.Stage, Oak, TEXT("new oak"));
		const FKolvexInstallPlan Plan = KolvexInstall::Classify(Sandbox.Stage, Sandbox.Project);
		const FKolvexExecuteResult Skipped = Execute(Plan, SkipTrees);
		TestTrue(TEXT("skip ok"), Skipped.bOk);
		TestEqual(TEXT("skip kept the old"), Sandbox.ReadFile(Sandbox.Project, Oak), TEXT("old oak"));
		const FKolvexExecuteResult Replaced = Execute(Plan, ReplaceTrees);
		TestTrue(TEXT("replace ok"), Replaced.bOk);
		TestEqual(TEXT("replaced"), Sandbox.ReadFile(Sandbox.Project, Oak), TEXT("new oak"));
		TestTrue(TEXT("backup inside the project"),
			Replaced.BackupDir.StartsWith(FPaths::Combine(Sandbox.Project, TEXT("Saved/Kolvex/Backups"))));
		TestEqual(TEXT("old one backed up"), Sandbox.ReadFile(Replaced.BackupDir, Oak), TEXT("old oak"));
	}

	{
		const FKolvexInstallSandbox Sandbox;
		WriteThreeItems(Sandbox);
		FKolvexInstallPlan Plan = KolvexInstall::Classify(Sandbox.Stage, Sandbox.Project);
		// Trees, Sand, Rocks: the item that fails comes after two that were done, one of them a replacement.
		Plan.Items.Sort([](const FKolvexPlanItem& A, const FKolvexPlanItem& B)
			{
				return B.Dest < A.Dest;
			});
		IFileManager::Get().DeleteDirectory(*FPaths::Combine(Sandbox.Stage, TEXT("Content/Rocks")), false, true);
		const FKolvexExecuteResult Result = Execute(Plan, ReplaceTrees);
		TestFalse(TEXT("failed"), Result.bOk);
		TestEqual(TEXT("old file restored"), Sandbox.ReadFile(Sandbox.Project, Oak), TEXT("old oak"));
		TestFalse(TEXT("earlier copy undone"), Sandbox.ProjectFileExists(Grain));
		TestFalse(TEXT("nothing half-written"), Sandbox.ProjectFileExists(Stone));
		TestFalse(TEXT("no install record"), Sandbox.ProjectFileExists(Record));
		TestEqual(TEXT("project file-for-file as before"), Sandbox.CountProjectFiles(), 1);
	}

	{
		const FKolvexInstallSandbox Sandbox;
		Sandbox.WriteFile(Sandbox.Project, Oak, TEXT("old oak"));
		FPlatformFileManager::Get().GetPlatformFile().SetReadOnly(*FPaths::Combine(Sandbox.Project, Oak), true);
		Sandbox.WriteFile(Sandbox.Stage, Oak, TEXT("new oak"));
		Sandbox.WriteFile(Sandbox.Stage, TEXT("Content/New/fresh.uasset"), TEXT("fresh"));
		const FKolvexExecuteResult Result = Execute(KolvexInstall::Classify(Sandbox.Stage, Sandbox.Project), ReplaceTrees);
		TestFalse(TEXT("read-only refused"), Result.bOk);
		TestTrue(TEXT("read-only file named"), KolvexTest::FindContaining(Result.ReadOnlyFiles, TEXT("oak.uasset")) != nullptr);
		TestFalse(TEXT("nothing else written first"), Sandbox.ProjectFileExists(TEXT("Content/New/fresh.uasset")));
		TestEqual(TEXT("read-only file untouched"), Sandbox.ReadFile(Sandbox.Project, Oak), TEXT("old oak"));
	}

	{
		const FKolvexInstallSandbox Sandbox;
		Sandbox.WriteFile(Sandbox.Stage,
			TEXT("Content/Deep/") + FString::ChrN(200, TEXT('d')) + TEXT("/") + FString::ChrN(60, TEXT('e')) + TEXT(".uasset"), TEXT("x"));
		Sandbox.WriteFile(Sandbox.Stage, TEXT("Content/Short/a.uasset"), TEXT("x"));
		const FKolvexExecuteResult Result = Execute(KolvexInstall::Classify(Sandbox.Stage, Sandbox.Project), NoChoices);
		TestFalse(TEXT("too long refused"), Result.bOk);
		TestEqual(TEXT("the long path is named"), Result.TooLongPaths.Num(), 1);
		TestFalse(TEXT("nothing else written first"), Sandbox.ProjectFileExists(TEXT("Content/Short/a.uasset")));
	}

	{
		const FKolvexInstallSandbox Sandbox;
		Sandbox.WriteFile(Sandbox.Stage, Oak, TEXT("oak"));
		Sandbox.WriteFile(Sandbox.Stage, TEXT("Content/Trees/pine.uasset"), TEXT("pine"));
		Sandbox.WriteFile(Sandbox.Stage, Stone, TEXT("stone"));
		TArray<FKolvexInstallTestStep> Steps;
		const FKolvexExecuteResult Result = Execute(KolvexInstall::Classify(Sandbox.Stage, Sandbox.Project), NoChoices,
			KolvexTest::MakeProgressRecorder(Steps));
		TestTrue(FString::Printf(TEXT("installed with progress (%s)"), *Result.Error), Result.bOk);
		TestEqual(TEXT("three files written"), Result.Files.Num(), 3);
		TestTrue(TEXT("progress started at 0/3"), Steps.Num() >= 4 && Steps[0] == FKolvexInstallTestStep(0, 3));
		TestTrue(TEXT("progress ended at 3/3"), Steps.Num() >= 4 && Steps.Last() == FKolvexInstallTestStep(3, 3));
		TestFalse(TEXT("temp staging dir removed after install"),
			IFileManager::Get().DirectoryExists(*(Sandbox.Project + TEXT("/Saved/Kolvex/t"))));
	}

	{
		const FKolvexInstallSandbox Sandbox;
		WriteThreeItems(Sandbox);
		const FKolvexStopFlag StopFlag;
		const FKolvexExecuteResult Result = Execute(KolvexInstall::Classify(Sandbox.Stage, Sandbox.Project), ReplaceTrees,
			KolvexTest::MakeStopAfterFirstFile(StopFlag), StopFlag);
		TestFalse(TEXT("cancelled install did not succeed"), Result.bOk);
		TestTrue(TEXT("marked cancelled"), Result.bCancelled);
		TestEqual(TEXT("old file restored after cancel"), Sandbox.ReadFile(Sandbox.Project, Oak), TEXT("old oak"));
		TestFalse(TEXT("no new rocks left behind"), Sandbox.ProjectFileExists(Stone));
		TestFalse(TEXT("no new sand left behind"), Sandbox.ProjectFileExists(Grain));
		TestFalse(TEXT("no install record after cancel"), Sandbox.ProjectFileExists(Record));
		TestEqual(TEXT("project untouched after cancel"), Sandbox.CountProjectFiles(), 1);
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexImportTest, "Kolvex.Install.ImportSourceMedia",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexImportTest::RunTest(const FString& Parameters)
{
	const FKolvexInstallSandbox Sandbox;
	// One opaque red pixel, 8-bit RGBA.
	TArray<uint8> Png;
	FBase64::Decode(
		TEXT("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg=="), Png);
	const FString Image = FPaths::Combine(Sandbox.Stage, TEXT("rock_d.png"));
	FFileHelper::SaveArrayToFile(Png, *Image);

	const FString Name = TEXT("Kolvex Test, ") + FGuid::NewGuid().ToString(EGuidFormats::Short);
	const FKolvexImportResult Result = KolvexInstall::ImportSourceMedia({ Image }, Name);

	const FString Prefix = TEXT("/Game/Kolvex_Test_");
	const bool bOurFolder = Result.DestinationPath.StartsWith(Prefix);
	TestTrue(TEXT("destination is a valid /Game folder"), bOurFolder);
	TestEqual(TEXT("one asset imported"), Result.ImportedPackages.Num(), 1);
	TestEqual(TEXT("nothing failed"), Result.FailedFiles.Num(), 0);
	if (Result.ImportedPackages.Num() == 1)
	{
		TestTrue(TEXT("saved to disk"), FPackageName::DoesPackageExist(Result.ImportedPackages[0], nullptr, nullptr, true));
	}

	// The import wrote into the open project's real Content folder, so this is the only clean-up it gets. The path
	// comes from the code under check: delete only a folder of our own prefix, one level below /Game, that really
	// lies inside Content, never "/Game/" itself or a folder of the user's.
	const FString FolderName = Result.DestinationPath.Mid(6);
	const bool bOneFolderDown = bOurFolder && !FolderName.Contains(TEXT("/")) && !FolderName.Contains(TEXT("\\"));
	if (bOneFolderDown)
	{
		const FString Folder = FPackageName::LongPackageNameToFilename(Result.DestinationPath, FString());
		if (KolvexTest::IsStrictlyInside(Folder, FPaths::ProjectContentDir()))
		{
			IFileManager::Get().DeleteDirectory(*Folder, false, true);
		}
	}
	return true;
}

#endif // WITH_DEV_AUTOMATION_TESTS
