// Automation checks of the editor environment, the plugin binaries and the dependency scan.

#include "CoreMinimal.h"
#include "Misc/AutomationTest.h"

#if WITH_DEV_AUTOMATION_TESTS

#include "Curves/CurveFloat.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Interfaces/IPluginManager.h"
#include "Interfaces/IProjectManager.h"
#include "Package/KolvexCompatibility.h"
#include "Package/KolvexDependencies.h"
#include "Package/KolvexEditorEnvironment.h"
#include "Package/KolvexEngineAssociation.h"
#include "Install/KolvexInstallExecutor.h"
#include "Package/KolvexInstallPlanner.h"
#include "Package/KolvexPackageHeaders.h"
#include "Package/KolvexPackageReport.h"
#include "Package/KolvexProjectPlugin.h"
#include "Misc/EngineVersion.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Tests/KolvexTestFixtures.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

/**
 * One case's throw-away tree under the project's Saved/KolvexTests: Stage is the unpacked package, Project the
 * project it would be installed into (with an empty Content folder; no project file unless the case writes one).
 * The whole tree goes with the object.
 */
struct FKolvexTempProject
{
	FString Root;
	FString Stage;
	FString Project;

	FKolvexTempProject()
		: Root(KolvexTest::MakeSandboxRoot())
		, Stage(Root + TEXT("/") + TEXT("stage"))
		, Project(Root + TEXT("/") + TEXT("project"))
	{
		IFileManager::Get().MakeDirectory(*Stage, true);
		IFileManager::Get().MakeDirectory(*(Project + TEXT("/") + TEXT("Content")), true);
	}

	~FKolvexTempProject()
	{
		IFileManager::Get().DeleteDirectory(*Root, false, true);
	}

	FKolvexTempProject(const FKolvexTempProject&) = delete;
	FKolvexTempProject& operator=(const FKolvexTempProject&) = delete;

	/** Writes Text whole to Stage/RelativePath with the engine's automatic encoding; parents are made. */
	void WriteStageFile(const FString& RelativePath, const FString& Text) const
	{
		FFileHelper::SaveStringToFile(Text, *(Stage + TEXT("/") + RelativePath));
	}
};

namespace KolvexTest
{
	/** An editor of the given major.minor with the build id "test-build"; nothing of the running editor is kept. */
	static FKolvexEditorEnvironment MakeTestEngine(const uint16 Major, const uint16 Minor, const bool bCodeProject)
	{
		FKolvexEditorEnvironment Environment;
		Environment.Version = FEngineVersion(Major, Minor, 0, 0, FString());
		Environment.BuildId = TEXT("test-build");
		Environment.bCodeProject = bCodeProject;
		return Environment;
	}

	/** A plugin descriptor with file version 3 and friendly name P; Extra is empty or starts with a comma. */
	static FString MakePluginDescriptor(const FString& Extra)
	{
		return FString(TEXT("{ \"FileVersion\": 3, \"FriendlyName\": \"P\"")) + Extra + TEXT(" }");
	}

	/** Saves PackageName, holding one float curve, as Folder/<short name>.uasset; the curve is then let go. */
	static void SaveCurvePackage(const FString& Folder, const FString& PackageName)
	{
		const FString ShortName = FPackageName::GetShortName(PackageName);
		UPackage* const Package = CreatePackage(*PackageName);
		UCurveFloat* const Curve = NewObject<UCurveFloat>(Package, FName(*ShortName), RF_Public | RF_Standalone);
		UPackage::SavePackage(Package, Curve, RF_Public | RF_Standalone, *(Folder + TEXT("/") + ShortName + TEXT(".uasset")));
		Curve->ClearFlags(RF_Public | RF_Standalone);
		Curve->MarkPendingKill();
	}

	/**
	 * Saves PackageName, holding a redirector to a curve in TargetPackageName, as Folder/<short name>.uasset, so the
	 * file's imports name TargetPackageName, which itself is never saved. Both objects are then let go.
	 */
	static void SaveCurvePackage(const FString& Folder, const FString& PackageName, const FString& TargetPackageName)
	{
		UPackage* const TargetPackage = CreatePackage(*TargetPackageName);
		UCurveFloat* const Target = NewObject<UCurveFloat>(TargetPackage, FName(TEXT("Target")), RF_Public | RF_Standalone);

		const FString ShortName = FPackageName::GetShortName(PackageName);
		UPackage* const Package = CreatePackage(*PackageName);
		UObjectRedirector* const Redirector =
			NewObject<UObjectRedirector>(Package, FName(*ShortName), RF_Public | RF_Standalone);
		Redirector->DestinationObject = Target;
		UPackage::SavePackage(Package, Redirector, RF_Public | RF_Standalone, *(Folder + TEXT("/") + ShortName + TEXT(".uasset")));

		for (UObject* const Object : { static_cast<UObject*>(Target), static_cast<UObject*>(Redirector) })
		{
			Object->ClearFlags(RF_Public | RF_Standalone);
			Object->MarkPendingKill();
		}
	}

	/** The first finding of Kind whose File contains Name (ignoring case), or null. */
	static const FKolvexFinding* FindDetectFinding(const FKolvexCompatibility& Compatibility,
		const EKolvexFindingKind Kind, const FString& Name)
	{
		return Compatibility.Findings.FindByPredicate([Kind, &Name](const FKolvexFinding& Finding)
			{
				return Finding.Kind == Kind && Finding.File.Contains(Name);
			});
	}

	/** The first requirement named Name (ignoring case), or null. */
	static const FKolvexRequirement* FindDetectRequirement(const FKolvexDependencies& Dependencies, const FString& Name)
	{
		return Dependencies.Requirements.FindByPredicate([&Name](const FKolvexRequirement& Requirement)
			{
				return Requirement.Name == Name;
			});
	}

	static bool HasDetectRequirement(const FKolvexDependencies& Dependencies, const FString& Name,
		const EKolvexRequirementState State)
	{
		const FKolvexRequirement* const Requirement = FindDetectRequirement(Dependencies, Name);
		return Requirement != nullptr && Requirement->State == State;
	}

	/** The first discovered plugin named Name (ignoring case), or null. */
	static const FKolvexProjectPlugin* FindDetectPlugin(const TArray<FKolvexProjectPlugin>& Plugins, const FString& Name)
	{
		return Plugins.FindByPredicate([&Name](const FKolvexProjectPlugin& Plugin)
			{
				return Plugin.Name == Name;
			});
	}
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexEngineVersionTest, "Kolvex.Detect.EngineVersion",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexEngineVersionTest::RunTest(const FString& Parameters)
{
	const uint16 Major = FEngineVersion::Current().GetMajor();
	const uint16 Minor = FEngineVersion::Current().GetMinor();

	{
		const FKolvexTempProject Sandbox;
		KolvexTest::SaveCurvePackage(Sandbox.Stage + TEXT("/") + TEXT("Content/Trees"), TEXT("/Game/Trees/Oak"));
		const FKolvexInstallPlan Plan = KolvexInstall::Classify(Sandbox.Stage, Sandbox.Project);

		TestFalse(TEXT("an asset from this engine passes"),
			KolvexDetect::CheckCompatibility(Plan, KolvexTest::MakeTestEngine(Major, Minor, false)).HasBlocking());

		const FKolvexCompatibility Old = KolvexDetect::CheckCompatibility(Plan, KolvexTest::MakeTestEngine(4, 0, false));
		TestTrue(TEXT("the same asset in an older editor is blocked"),
			KolvexTest::FindDetectFinding(Old, EKolvexFindingKind::Blocking, TEXT("Oak.uasset")) != nullptr);
		TestTrue(TEXT("blocks"), Old.HasBlocking());
		TestEqual(TEXT("names the engine it needs"), Old.RequiredEngine, FString::Printf(TEXT("%d.%d"), Major, Minor));
	}

	{
		// A header that only a future engine writes: the package tag, then a legacy file version this engine has
		// never heard of.
		const FKolvexTempProject Sandbox;
		IFileManager::Get().MakeDirectory(*(Sandbox.Stage + TEXT("/") + TEXT("Content/Future")), true);
		TArray<uint8> Header;
		Header.SetNumZeroed(256);
		const uint8 Lead[] = { 0xC1, 0x83, 0x2A, 0x9E, 0x9D, 0xFF, 0xFF, 0xFF };
		FMemory::Memcpy(Header.GetData(), Lead, sizeof(Lead));
		FFileHelper::SaveArrayToFile(Header, *(Sandbox.Stage + TEXT("/") + TEXT("Content/Future/Thing.uasset")));

		const FKolvexCompatibility Compatibility = KolvexDetect::CheckCompatibility(
			KolvexInstall::Classify(Sandbox.Stage, Sandbox.Project), KolvexTest::MakeTestEngine(Major, Minor, false));
		TestTrue(TEXT("future header blocked"),
			KolvexTest::FindDetectFinding(Compatibility, EKolvexFindingKind::Blocking, TEXT("Thing.uasset")) != nullptr);
	}

	{
		const FKolvexTempProject Sandbox;
		KolvexTest::SaveCurvePackage(Sandbox.Stage + TEXT("/") + TEXT("Content/Trees"), TEXT("/Game/Trees/Oak"));
		Sandbox.WriteStageFile(TEXT("Content/Rocks/stone.uasset"), TEXT("x"));
		const FKolvexPackageReport Report = KolvexDetect::CheckPackage(Sandbox.Stage, Sandbox.Project,
			KolvexTest::MakeTestEngine(4, 0, false), TArray<FKolvexProjectPlugin>(), true, FKolvexStopFlag());
		TestTrue(TEXT("the plan carries the block"),
			Report.Plan.Problems.ContainsByPredicate([](const FString& Problem)
				{
					return Problem.Contains(TEXT("Oak.uasset"));
				}));

		const FKolvexExecuteResult Result = KolvexInstall::Execute(Report.Plan, FKolvexConflictChoices(),
			FKolvexInstallOrigin{ TEXT("r"), TEXT("v") }, FKolvexInstallProgress(), FKolvexStopFlag());
		TestFalse(TEXT("install refused"), Result.bOk);
		TestFalse(TEXT("nothing copied"),
			IFileManager::Get().DirectoryExists(*(Sandbox.Project + TEXT("/") + TEXT("Content/Rocks"))));
	}

	{
		const FKolvexTempProject Sandbox;
		const FString ProjectFile = Sandbox.Root + TEXT("/") + TEXT("Forest.uproject");
		const FEngineVersion EditorVersion(Major, Minor, 0, 0, FString());
		const auto WriteAssociation = [&ProjectFile](const TCHAR* Association)
		{
			FFileHelper::SaveStringToFile(FString::Printf(
											  TEXT("{ \"FileVersion\": 3, \"EngineAssociation\": \"%s\", \"Category\": \"Keep me\" }"), Association),
				*ProjectFile);
		};

		struct FAssociationCase
		{
			const TCHAR* Association;
			uint8 Expected;
			const TCHAR* Description;
		};
		const FAssociationCase Cases[] = {
			{ TEXT("4.20"), 1, TEXT("older") },
			{ TEXT("9.99"), 2, TEXT("newer") },
			{ TEXT("{8D5D1F7A-0000-4000-8000-000000000000}"), 3, TEXT("a source build is unknown") },
		};
		for (const FAssociationCase& Case : Cases)
		{
			WriteAssociation(Case.Association);
			TestEqual(Case.Description, int32(KolvexDetect::CompareEngineAssociation(ProjectFile, EditorVersion)),
				int32(Case.Expected));
		}

		WriteAssociation(TEXT("4.20"));
		TestTrue(TEXT("converted"), KolvexDetect::SetEngineAssociation(ProjectFile, EditorVersion));
		TestEqual(TEXT("now the same"), int32(KolvexDetect::CompareEngineAssociation(ProjectFile, EditorVersion)), 0);
		FString Converted;
		FFileHelper::LoadFileToString(Converted, *ProjectFile);
		TestTrue(TEXT("other fields kept"), Converted.Contains(TEXT("Keep me")));
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexPluginBinariesTest, "Kolvex.Detect.PluginBinaries",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexPluginBinariesTest::RunTest(const FString& Parameters)
{
	const uint16 Major = FEngineVersion::Current().GetMajor();
	const uint16 Minor = FEngineVersion::Current().GetMinor();
	const FString CodeModules =
		TEXT(", \"Modules\": [ { \"Name\": \"Code\", \"Type\": \"Runtime\", \"LoadingPhase\": \"Default\" } ]");
	const FString ModulesFile =
		FString(TEXT("Binaries/")) + FPlatformProcess::GetBinariesSubdirectory() + TEXT("/") + TEXT("UE4Editor.modules");
	const FString OurBuild = TEXT("{ \"BuildId\": \"test-build\", \"Modules\": {} }");
	const FString OtherBuild = TEXT("{ \"BuildId\": \"another-build\", \"Modules\": {} }");

	const FKolvexTempProject Sandbox;
	Sandbox.WriteStageFile(TEXT("ContentOnly/ContentOnly.uplugin"), KolvexTest::MakePluginDescriptor(FString()));
	Sandbox.WriteStageFile(TEXT("Matching/Matching.uplugin"), KolvexTest::MakePluginDescriptor(CodeModules));
	Sandbox.WriteStageFile(TEXT("Matching/") + ModulesFile, OurBuild);
	Sandbox.WriteStageFile(TEXT("Rebuild/Rebuild.uplugin"), KolvexTest::MakePluginDescriptor(CodeModules));
	Sandbox.WriteStageFile(TEXT("Rebuild/") + ModulesFile, OtherBuild);
	Sandbox.WriteStageFile(TEXT("Rebuild/Source/Code/Code.Build.cs"), TEXT("x"));
	Sandbox.WriteStageFile(TEXT("SourceOnly/SourceOnly.uplugin"), KolvexTest::MakePluginDescriptor(CodeModules));
	Sandbox.WriteStageFile(TEXT("SourceOnly/Source/Code/Code.Build.cs"), TEXT("x"));
	Sandbox.WriteStageFile(TEXT("Stranded/Stranded.uplugin"), KolvexTest::MakePluginDescriptor(CodeModules));
	Sandbox.WriteStageFile(TEXT("Stranded/") + ModulesFile, OtherBuild);
	Sandbox.WriteStageFile(TEXT("OldTag/OldTag.uplugin"),
		KolvexTest::MakePluginDescriptor(TEXT(", \"EngineVersion\": \"4.20.0\"")));

	const FKolvexInstallPlan Plan = KolvexInstall::Classify(Sandbox.Stage, Sandbox.Project);
	const FKolvexCompatibility Blueprint = KolvexDetect::CheckCompatibility(Plan, KolvexTest::MakeTestEngine(Major, Minor, false));
	const FKolvexCompatibility Code = KolvexDetect::CheckCompatibility(Plan, KolvexTest::MakeTestEngine(Major, Minor, true));

	for (const TCHAR* Clean : { TEXT("ContentOnly"), TEXT("Matching") })
	{
		TestFalse(FString(Clean) + TEXT(" has no issue"), Blueprint.Findings.ContainsByPredicate([Clean](const FKolvexFinding& Finding)
															  {
																  return Finding.File == Clean;
															  }));
	}

	struct FFindingCase
	{
		const FKolvexCompatibility* JudgedBy;
		EKolvexFindingKind Kind;
		const TCHAR* Plugin;
		const TCHAR* Description;
	};
	const FFindingCase Cases[] = {
		{ &Code, EKolvexFindingKind::CompilesOnRestart, TEXT("Rebuild"), TEXT("C++ project: rebuilt on restart") },
		{ &Blueprint, EKolvexFindingKind::NeedsCompiler, TEXT("Rebuild"), TEXT("Blueprint project: needs Visual Studio") },
		{ &Code, EKolvexFindingKind::CompilesOnRestart, TEXT("SourceOnly"), TEXT("source only, C++") },
		{ &Blueprint, EKolvexFindingKind::NeedsCompiler, TEXT("SourceOnly"), TEXT("source only, Blueprint") },
		{ &Blueprint, EKolvexFindingKind::IncompatibleBinaries, TEXT("Stranded"), TEXT("other engine's binaries and no source") },
		{ &Blueprint, EKolvexFindingKind::OtherEngineVersion, TEXT("OldTag"), TEXT("EngineVersion for another engine warns") },
	};
	for (const FFindingCase& Case : Cases)
	{
		TestTrue(Case.Description, KolvexTest::FindDetectFinding(*Case.JudgedBy, Case.Kind, Case.Plugin) != nullptr);
	}
	TestFalse(TEXT("none of these blocks"), Blueprint.HasBlocking());

	const FString ProjectFile = Sandbox.Project + TEXT("/") + TEXT("Blue.uproject");
	FFileHelper::SaveStringToFile(TEXT("{ \"FileVersion\": 3 }"), *ProjectFile);
	TestFalse(TEXT("no modules: Blueprint project"), KolvexDetect::IsCodeProject(Sandbox.Project));
	FFileHelper::SaveStringToFile(TEXT("{ \"FileVersion\": 3") + CodeModules + TEXT(" }"), *ProjectFile);
	TestTrue(TEXT("modules: C++ project"), KolvexDetect::IsCodeProject(Sandbox.Project));

	TestFalse(TEXT("the engine's build id is known"), FKolvexEditorEnvironment::Detect(Sandbox.Project).BuildId.IsEmpty());
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexDependenciesTest, "Kolvex.Detect.Dependencies",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexDependenciesTest::RunTest(const FString& Parameters)
{
	const uint16 Major = FEngineVersion::Current().GetMajor();
	const uint16 Minor = FEngineVersion::Current().GetMinor();

	// A project that knows three plugins: Water installed but off, Paper2D on, and FakeCode (off) owning a module.
	TArray<FKolvexProjectPlugin> Plugins;
	Plugins.Add(FKolvexProjectPlugin{ TEXT("Water"), false, { TEXT("Water"), TEXT("WaterEditor") } });
	Plugins.Add(FKolvexProjectPlugin{ TEXT("Paper2D"), true, { TEXT("Paper2D") } });
	Plugins.Add(FKolvexProjectPlugin{ TEXT("FakeCode"), false, { TEXT("KolvexFakeModule") } });

	{
		const FKolvexTempProject Sandbox;
		// clang-format off
		Sandbox.WriteStageFile(TEXT("TreeTools/TreeTools.uplugin"), KolvexTest::MakePluginDescriptor(
			TEXT(", \"Plugins\": [ { \"Name\": \"Water\", \"Enabled\": true }, { \"Name\": \"FabOnly\", \"Enabled\": true }, ")
			TEXT("{ \"Name\": \"Opt\", \"Enabled\": true, \"Optional\": true } ]")));
		// clang-format on
		Sandbox.WriteStageFile(TEXT("Quiet/Quiet.uplugin"), KolvexTest::MakePluginDescriptor(TEXT(", \"EnabledByDefault\": false")));
		const FKolvexDependencies Deps =
			KolvexDetect::ScanDependencies(KolvexInstall::Classify(Sandbox.Stage, Sandbox.Project), Plugins, true);

		const FKolvexRequirement* const Water = KolvexTest::FindDetectRequirement(Deps, TEXT("Water"));
		TestTrue(TEXT("installed, not enabled"), Water != nullptr && Water->State == EKolvexRequirementState::Disabled);
		TestTrue(TEXT("needed by the plugin"), Water != nullptr && Water->Samples.Contains(TEXT("TreeTools")));
		TestTrue(TEXT("not installed"), KolvexTest::HasDetectRequirement(Deps, TEXT("FabOnly"), EKolvexRequirementState::Missing));
		TestNull(TEXT("optional is not required"), KolvexTest::FindDetectRequirement(Deps, TEXT("Opt")));
		const TArray<FString> ToEnable = Deps.GetPluginsToEnable();
		TestTrue(TEXT("a packaged plugin off by default must be enabled"), ToEnable.Contains(TEXT("Quiet")));
		TestTrue(TEXT("enable list"), ToEnable.Contains(TEXT("Water")));
		TestEqual(TEXT("missing list"), Deps.GetMissing(), TArray<FString>{ TEXT("FabOnly") });
	}

	{
		const FKolvexTempProject Sandbox;
		// clang-format off
		Sandbox.WriteStageFile(TEXT("Forest/Forest.uproject"), TEXT("{ \"FileVersion\": 3, \"Plugins\": [ ")
			TEXT("{ \"Name\": \"Paper2D\", \"Enabled\": true }, { \"Name\": \"Off\", \"Enabled\": false } ] }"));
		// clang-format on
		Sandbox.WriteStageFile(TEXT("Forest/Content/Forest/a.uasset"), TEXT("x"));
		const FKolvexDependencies Deps =
			KolvexDetect::ScanDependencies(KolvexInstall::Classify(Sandbox.Stage, Sandbox.Project), Plugins, true);
		TestTrue(TEXT("already enabled"), KolvexTest::HasDetectRequirement(Deps, TEXT("Paper2D"), EKolvexRequirementState::Enabled));
		TestNull(TEXT("disabled entries are not needs"), KolvexTest::FindDetectRequirement(Deps, TEXT("Off")));
	}

	{
		const FKolvexTempProject Sandbox;
		KolvexTest::SaveCurvePackage(Sandbox.Stage, TEXT("/Game/KolvexTest/Deps/UsesModule"), TEXT("/Script/KolvexFakeModule"));
		KolvexTest::SaveCurvePackage(Sandbox.Stage, TEXT("/Game/KolvexTest/Deps/UsesMount"), TEXT("/KolvexFakeMount/Thing"));
		KolvexTest::SaveCurvePackage(Sandbox.Stage, TEXT("/Game/KolvexTest/Deps/UsesNoModule"), TEXT("/Script/KolvexNoSuchModule"));

		TestTrue(TEXT("header references read"),
			KolvexDetect::ReadPackageImports(Sandbox.Stage + TEXT("/") + TEXT("UsesMount.uasset")).Contains(TEXT("/KolvexFakeMount/Thing")));

		const FKolvexDependencies Deps =
			KolvexDetect::ScanDependencies(KolvexInstall::Classify(Sandbox.Stage, Sandbox.Project), Plugins, true);
		TestTrue(TEXT("module mapped to its plugin"),
			KolvexTest::HasDetectRequirement(Deps, TEXT("FakeCode"), EKolvexRequirementState::Disabled));
		TestTrue(TEXT("unknown mount is a missing plugin"),
			KolvexTest::HasDetectRequirement(Deps, TEXT("KolvexFakeMount"), EKolvexRequirementState::Missing));
		const FKolvexRequirement* const NoSuchModule = KolvexTest::FindDetectRequirement(Deps, TEXT("KolvexNoSuchModule"));
		// clang-format off
		TestTrue(TEXT("unknown code module listed"), NoSuchModule != nullptr && NoSuchModule->bModule
			&& NoSuchModule->State == EKolvexRequirementState::Missing);
		// clang-format on
		TestNull(TEXT("engine modules are not dependencies"), KolvexTest::FindDetectRequirement(Deps, TEXT("Engine")));
		TestNull(TEXT("CoreUObject neither"), KolvexTest::FindDetectRequirement(Deps, TEXT("CoreUObject")));

		// Without the module manager (as on a worker) engine modules stay until the game-thread filter runs.
		FKolvexPackageReport Report = KolvexDetect::CheckPackage(Sandbox.Stage, Sandbox.Project,
			KolvexTest::MakeTestEngine(Major, Minor, false), Plugins, false, FKolvexStopFlag());
		TestTrue(TEXT("deferred prepare keeps engine modules until GameThread filter"),
			KolvexTest::FindDetectRequirement(Report.Dependencies, TEXT("CoreUObject")) != nullptr);
		Report.Dependencies.DropAvailableModules();
		TestNull(TEXT("GameThread filter drops Engine"), KolvexTest::FindDetectRequirement(Report.Dependencies, TEXT("Engine")));
		TestNull(TEXT("GameThread filter drops CoreUObject"),
			KolvexTest::FindDetectRequirement(Report.Dependencies, TEXT("CoreUObject")));
		TestTrue(TEXT("GameThread filter keeps plugin module dependency"),
			KolvexTest::FindDetectRequirement(Report.Dependencies, TEXT("FakeCode")) != nullptr);
		TestTrue(TEXT("GameThread filter keeps missing mount"),
			KolvexTest::FindDetectRequirement(Report.Dependencies, TEXT("KolvexFakeMount")) != nullptr);
		TestTrue(TEXT("GameThread filter keeps unknown code module"),
			KolvexTest::FindDetectRequirement(Report.Dependencies, TEXT("KolvexNoSuchModule")) != nullptr);
	}

	// The real inventory and the real open project (this run's own copy of it).
	const TArray<FKolvexProjectPlugin> Real = KolvexDetect::ListProjectPlugins();
	const FKolvexProjectPlugin* const Kolvex = KolvexTest::FindDetectPlugin(Real, TEXT("Kolvex"));
	TestTrue(TEXT("this plugin is listed, enabled, with its module"),
		Kolvex != nullptr && Kolvex->bEnabled && Kolvex->Modules.Contains(TEXT("Kolvex")));
	const FKolvexProjectPlugin* const Water = KolvexTest::FindDetectPlugin(Real, TEXT("Water"));
	TestTrue(TEXT("engine plugins are listed with their modules"), Water != nullptr && Water->Modules.Contains(TEXT("Water")));
	const TSharedPtr<IPlugin> WaterPlugin = IPluginManager::Get().FindPlugin(TEXT("Water"));
	TestTrue(TEXT("state matches the plugin manager"),
		Water != nullptr && WaterPlugin.IsValid() && Water->bEnabled == WaterPlugin->IsEnabled());

	const FKolvexProjectPlugin* const Off = Real.FindByPredicate([](const FKolvexProjectPlugin& Plugin)
		{
			return !Plugin.bEnabled;
		});
	if (!TestNotNull(TEXT("some plugin is off"), Off))
	{
		return false;
	}

	// Read first: without the file as it was there is nothing to put back, so nothing may be enabled.
	const FString ProjectFile = FPaths::ConvertRelativePathToFull(FPaths::GetProjectFilePath());
	TArray<uint8> BeforeBytes;
	FString Before;
	if (FFileHelper::LoadFileToArray(BeforeBytes, *ProjectFile))
	{
		FFileHelper::BufferToString(Before, BeforeBytes.GetData(), BeforeBytes.Num());
	}
	if (!TestTrue(TEXT("the project file can be read"), !Before.IsEmpty()))
	{
		return false;
	}

	const FString Name = Off->Name;
	FString BackupFile;
	FString Error;
	const bool bEnabled = KolvexDetect::EnablePlugins({ Name }, BackupFile, Error);
	TestTrue(FString::Printf(TEXT("enabled %s (%s)"), *Name, *Error), bEnabled);
	FString After;
	FFileHelper::LoadFileToString(After, *ProjectFile);
	TestTrue(TEXT("project file names it"), After.Contains(TEXT("\"") + Name + TEXT("\"")));
	FString Backup;
	FFileHelper::LoadFileToString(Backup, *BackupFile);
	TestEqual(TEXT("backup is the file as it was"), Backup, Before);
	TestTrue(TEXT("backup under Saved/Kolvex/Backups"), BackupFile.Contains(TEXT("Saved/Kolvex/Backups/")));

	// Put everything back: the plugin off again, the file byte for byte as it was, and only then the backup away.
	FText Ignored;
	IProjectManager::Get().SetPluginEnabled(Name, false, Ignored);
	FFileHelper::SaveArrayToFile(BeforeBytes, *ProjectFile);
	TArray<uint8> RestoredBytes;
	const bool bRestored = FFileHelper::LoadFileToArray(RestoredBytes, *ProjectFile) && RestoredBytes == BeforeBytes;
	TestTrue(TEXT("the project file is back as it was"), bRestored);

	// The backup's folder comes from the code under check: it is removed only when it lies in the project's backups.
	const FString BackupDir = FPaths::GetPath(BackupFile);
	const FString BackupsRoot = FPaths::GetPath(ProjectFile) + TEXT("/") + TEXT("Saved/Kolvex/Backups");
	if (bRestored && KolvexTest::IsStrictlyInside(BackupDir, BackupsRoot))
	{
		IFileManager::Get().DeleteDirectory(*BackupDir, false, true);
	}
	return true;
}

#endif // WITH_DEV_AUTOMATION_TESTS
