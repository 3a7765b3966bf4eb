#include "Async/Async.h"
#include "DetectTestSupport.h"
#include "Package/KolvexCompatibility.h"
#include "Package/KolvexDependencies.h"
#include "Misc/EngineVersion.h"
#include "Standin/StandinEngineVersion.h"

#include <gtest/gtest.h>

using namespace KolvexDetectTest;

namespace
{
	FKolvexEditorEnvironment MakeEnvironment(const FString& BuildId, bool bCodeProject)
	{
		FKolvexEditorEnvironment Environment;
		Environment.Version = FEngineVersion(4, 26, 2, 0, TEXT("++UE4+Release-4.26"));
		Environment.BuildId = BuildId;
		Environment.bCodeProject = bCodeProject;
		return Environment;
	}

	/** "Kind|File|Message" per finding. */
	TArray<FString> Describe(const FKolvexCompatibility& Compatibility)
	{
		TArray<FString> Lines;
		for (const FKolvexFinding& Finding : Compatibility.Findings)
		{
			Lines.Add(FString::Printf(TEXT("%d|%s|%s"), int32(Finding.Kind), *Finding.File, *Finding.Message));
		}
		return Lines;
	}

	FKolvexPackageEntry SavedBy(const FString& File, bool bValid, bool bNewerEngine, uint16 Major, uint16 Minor)
	{
		FKolvexPackageEntry Entry;
		Entry.File = File;
		Entry.Details.bValid = bValid;
		Entry.Details.bNewerEngine = bNewerEngine;
		Entry.Details.SavedBy = FEngineVersion(Major, Minor, 0, 0, FString());
		return Entry;
	}
}

// What a plugin of the package brings: its descriptor's engine version and whether its binaries fit this editor.
TEST(KolvexCompatibility, PluginFindings)
{
	struct FCase
	{
		const TCHAR* EngineVersion;
		bool bModules;
		const TCHAR* ManifestBuildId;
		bool bSource;
		const TCHAR* EditorBuildId;
		bool bCodeProject;
		TArray<FString> Expected;
	};
	const FCase Cases[] = {
		{TEXT("4.25.0"), false, nullptr, false, TEXT("b1"), false, {TEXT("4|P|made for UE 4.25.0")}},
		{TEXT("4.26.2"), false, nullptr, false, TEXT("b1"), false, {}},
		{TEXT(""), false, nullptr, false, TEXT("b1"), false, {}},
		{TEXT("four.x"), false, nullptr, false, TEXT("b1"), false, {}},
		{TEXT("4.26"), true, TEXT("Build-1"), false, TEXT("build-1"), false, {}},
		{TEXT("4.26"), true, TEXT("other"), false, TEXT("build-1"), false, {TEXT("3|P|compiled for another engine, without source")}},
		{TEXT("4.26"), true, TEXT("other"), true, TEXT("build-1"), false, {TEXT("2|P|needs Visual Studio to compile")}},
		{TEXT("4.26"), true, TEXT("other"), true, TEXT("build-1"), true, {TEXT("1|P|the editor will offer to compile it on restart")}},
		{TEXT("4.26"), true, nullptr, true, TEXT(""), true, {TEXT("1|P|the editor will offer to compile it on restart")}},
		{TEXT("4.26"), true, TEXT(""), false, TEXT(""), false, {TEXT("3|P|compiled for another engine, without source")}},
		{TEXT("4.27"), true, TEXT("b1"), false, TEXT("b1"), false, {TEXT("4|P|made for UE 4.27")}},
	};
	int32 Index = 0;
	for (const FCase& Case : Cases)
	{
		FTempFolder Scratch;
		FString Descriptor = FString::Printf(TEXT("{ \"FileVersion\": 3, \"EngineVersion\": \"%s\""), Case.EngineVersion);
		if (Case.bModules)
		{
			Descriptor += TEXT(", \"Modules\": [ { \"Name\": \"PRuntime\", \"Type\": \"Runtime\" } ]");
		}
		Scratch.WriteText(TEXT("P/P.uplugin"), Descriptor + TEXT(" }"));
		if (Case.ManifestBuildId != nullptr)
		{
			Scratch.WriteText(TEXT("P/Binaries/Win64/UE4Editor.modules"),
				FString::Printf(TEXT("{ \"BuildId\": \"%s\", \"Modules\": {} }"), Case.ManifestBuildId));
		}
		if (Case.bSource)
		{
			Scratch.Folder(TEXT("P/Source"));
		}
		FKolvexInstallPlan Plan = MakePlan(Scratch.Path());
		AddItem(Plan, TEXT("P"), TEXT("Plugins/P"));
		// A folder under Plugins/ that is not one of the package's plugins is not examined.
		Scratch.WriteText(TEXT("Q/Q.uplugin"), TEXT("{ \"FileVersion\": 3, \"EngineVersion\": \"4.0\" }"));
		Plan.Items.Add({Scratch.Path(TEXT("Q")), TEXT("Plugins/Q")});

		const FKolvexCompatibility Result = KolvexDetect::CheckCompatibility(Plan, MakeEnvironment(Case.EditorBuildId, Case.bCodeProject), {});
		EXPECT_EQ(Describe(Result), Case.Expected) << "case " << Index;
		EXPECT_FALSE(Result.HasBlocking()) << "case " << Index;
		EXPECT_EQ(Result.RequiredEngine, FString()) << "case " << Index;
		++Index;
	}
}

// Package files saved by a newer engine block, naming the version when the header gives one; RequiredEngine is the
// newest such version.
TEST(KolvexCompatibility, PackagesFromNewerEnginesBlock)
{
	const FKolvexInstallPlan Plan = MakePlan(TEXT("/stage/Pack"));
	const TArray<FKolvexPackageEntry> Entries = {
		SavedBy(TEXT("/stage/Pack/Content/Same.uasset"), true, false, 4, 26),
		SavedBy(TEXT("/stage/Pack/Content/Older.uasset"), true, false, 4, 20),
		SavedBy(TEXT("/stage/Pack/Content/A.uasset"), true, false, 4, 27),
		SavedBy(TEXT("/stage/Pack/Content/B.uasset"), true, false, 5, 1),
		SavedBy(TEXT("/stage/Pack/Content/C.uasset"), true, false, 4, 28),
		SavedBy(TEXT("/stage/Pack/Content/Future.uasset"), false, true, 0, 0),
		SavedBy(TEXT("/stage/Pack/Content/Unreadable.uasset"), false, false, 5, 3),
		SavedBy(TEXT("/stage/Pack/Content/NoVersion.uasset"), true, false, 0, 30),
		SavedBy(TEXT("/elsewhere/D.uasset"), true, false, 4, 27),
	};
	const FKolvexCompatibility Result = KolvexDetect::CheckCompatibility(Plan, MakeEnvironment(TEXT("b1"), false), &Entries);
	EXPECT_EQ(Describe(Result), (TArray<FString>{
		TEXT("0|Content/A.uasset|saved by UE 4.27"),
		TEXT("0|Content/B.uasset|saved by UE 5.1"),
		TEXT("0|Content/C.uasset|saved by UE 4.28"),
		TEXT("0|Content/Future.uasset|saved by a newer engine"),
		TEXT("0|/elsewhere/D.uasset|saved by UE 4.27")}));
	EXPECT_EQ(Result.RequiredEngine, TEXT("5.1"));
	EXPECT_TRUE(Result.HasBlocking());

	const TArray<FKolvexPackageEntry> OnlyFuture = {Entries[5]};
	const FKolvexCompatibility Future = KolvexDetect::CheckCompatibility(Plan, MakeEnvironment(TEXT("b1"), false), &OnlyFuture);
	EXPECT_TRUE(Future.HasBlocking());
	EXPECT_EQ(Future.RequiredEngine, FString());
}

// Without entries the check reads the headers itself; with modules left unchecked, the check and the scan touch only
// files and descriptors and run on a pool thread.
TEST(KolvexCompatibility, CheckAndScanReadFilesOnAPoolThread)
{
	FTempFolder Scratch;
	StandinEngineVersion::SetCurrent(FEngineVersion(4, 27, 0, 0, TEXT("++UE4+Release-4.27")));
	SavePackage(Scratch.Folder(TEXT("Props")), TEXT("/Game/Props/Rock"), TEXT("/TreeTools/Trees/Oak"));
	StandinEngineVersion::ResetCurrent();
	Scratch.WriteText(TEXT("P/P.uplugin"), TEXT("{ \"FileVersion\": 3, \"EngineVersion\": \"4.25.0\" }"));
	FKolvexInstallPlan Plan = MakePlan(Scratch.Path(), {TEXT("Props")});
	AddItem(Plan, TEXT("P"), TEXT("Plugins/P"));

	const FKolvexEditorEnvironment Environment = MakeEnvironment(TEXT("b1"), false);
	TFuture<FKolvexCompatibility> Compatibility = Async(EAsyncExecution::ThreadPool, [Plan, Environment]
	{
		return KolvexDetect::CheckCompatibility(Plan, Environment);
	});
	TFuture<FKolvexDependencies> Dependencies = Async(EAsyncExecution::ThreadPool, [Plan]
	{
		return KolvexDetect::ScanDependencies(Plan, {}, false);
	});

	const FKolvexCompatibility& Result = Compatibility.Get();
	EXPECT_EQ(Describe(Result), (TArray<FString>{TEXT("0|Props/Rock.uasset|saved by UE 4.27"), TEXT("4|P|made for UE 4.25.0")}));
	EXPECT_EQ(Result.RequiredEngine, TEXT("4.27"));
	EXPECT_EQ(Dependencies.Get().GetMissing(), (TArray<FString>{TEXT("CoreUObject"), TEXT("Engine"), TEXT("TreeTools")}));
}
