#include "DetectTestSupport.h"
#include "InstallTestSupport.h"
#include "Package/KolvexInstallPlanner.h"
#include "Package/KolvexPackageReport.h"
#include "KolvexTestSupport.h"
#include "Misc/EngineVersion.h"
#include "Standin/StandinEngineVersion.h"
#include "Standin/StandinPackageFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace KolvexInstallTest;
using KolvexTestUtil::FTempFolder;
using Lines = std::vector<std::string>;

namespace
{
	FKolvexEditorEnvironment MakeCheckEnvironment()
	{
		FKolvexEditorEnvironment Environment;
		Environment.Version = FEngineVersion(4, 26, 2, 0, TEXT("++UE4+Release-4.26"));
		Environment.BuildId = TEXT("build-1");
		return Environment;
	}

	/**
	 * Stage/Pack: a plugin made for 4.25 with modules and foreign binaries, and a Content folder with a package saved
	 * by 4.27, one that references the plugin TreeTools, and one whose header is from a newer engine.
	 */
	FString MakeMixedPackage(const FTempFolder& Scratch)
	{
		const FString Stage = Scratch.Folder(TEXT("stage"));
		Scratch.WriteText(TEXT("stage/Pack/Plugins/Old/Old.uplugin"), TEXT("{ \"FileVersion\": 3, \"EngineVersion\": \"4.25.0\", ")
			TEXT("\"Modules\": [ { \"Name\": \"OldRuntime\", \"Type\": \"Runtime\" } ] }"));
		const FString Content = Scratch.Folder(TEXT("stage/Pack/Content"));
		StandinEngineVersion::SetCurrent(FEngineVersion(4, 27, 0, 0, TEXT("++UE4+Release-4.27")));
		KolvexDetectTest::SavePackage(Content, TEXT("/Game/A"));
		StandinEngineVersion::ResetCurrent();
		KolvexDetectTest::SavePackage(Content, TEXT("/Game/B"), TEXT("/TreeTools/Meshes/Oak"));
		const FString Newer = KolvexDetectTest::SavePackage(Content, TEXT("/Game/C"));
		KolvexDetectTest::PatchInt32(Newer, KolvexDetectTest::Offsets::FileVersionUE4, 600);
		return Stage;
	}

	/** "Kind|File|Message" per finding. */
	Lines DescribeFindings(const FKolvexCompatibility& Compatibility)
	{
		TArray<FString> Found;
		for (const FKolvexFinding& Finding : Compatibility.Findings)
		{
			Found.Add(FString::Printf(TEXT("%d|%s|%s"), int32(Finding.Kind), *Finding.File, *Finding.Message));
		}
		return Exact(Found);
	}

	const FKolvexRequirement* FindRequirement(const FKolvexPackageReport& Report, const TCHAR* Name)
	{
		return Report.Dependencies.Requirements.FindByPredicate([Name](const FKolvexRequirement& Requirement)
		{
			return Requirement.Name.Equals(Name, ESearchCase::CaseSensitive);
		});
	}

	/** The report of a check stopped before it read any header: the plan alone. */
	void ExpectPlanAlone(const FKolvexPackageReport& Report, const FKolvexInstallPlan& Plan)
	{
		EXPECT_EQ(Items(Report.Plan), Items(Plan));
		EXPECT_EQ(Exact(Report.Plan.Problems), Exact(Plan.Problems));
		EXPECT_TRUE(Report.Compatibility.Findings.IsEmpty());
		EXPECT_TRUE(Report.Compatibility.RequiredEngine.IsEmpty());
		EXPECT_TRUE(Report.Dependencies.Requirements.IsEmpty());
	}
}

// One check of a mixed package: blocking findings become plan problems, the notes and the needs are reported.
TEST(KolvexPackageCheck, ReportsFindingsRequirementsAndBlockingProblems)
{
	FTempFolder Scratch;
	const FString Stage = MakeMixedPackage(Scratch);
	const FString Project = Scratch.Folder(TEXT("project"));
	const TArray<FKolvexProjectPlugin> ProjectPlugins = {{TEXT("TreeTools"), false, {TEXT("TreeToolsRuntime")}}};

	const FKolvexPackageReport Report = KolvexDetect::CheckPackage(Stage, Project, MakeCheckEnvironment(),
		ProjectPlugins, false, FKolvexStopFlag());

	EXPECT_EQ(Items(Report.Plan), (Lines{"Pack/Plugins/Old -> Plugins/Old", "Pack/Content/A.uasset -> Content/A.uasset",
		"Pack/Content/B.uasset -> Content/B.uasset", "Pack/Content/C.uasset -> Content/C.uasset"}));
	EXPECT_EQ(DescribeFindings(Report.Compatibility), (Lines{"0|Pack/Content/A.uasset|saved by UE 4.27",
		"0|Pack/Content/C.uasset|saved by a newer engine", "4|Old|made for UE 4.25.0",
		"3|Old|compiled for another engine, without source"}));
	EXPECT_EQ(KolvexTestUtil::ToStd(Report.Compatibility.RequiredEngine), "4.27");
	EXPECT_TRUE(Report.Compatibility.HasBlocking());
	EXPECT_EQ(Exact(Report.Plan.Problems), (Lines{"Pack/Content/A.uasset: saved by UE 4.27, this editor is UE 4.26",
		"Pack/Content/C.uasset: saved by a newer engine, this editor is UE 4.26"}));

	const FKolvexRequirement* TreeTools = FindRequirement(Report, TEXT("TreeTools"));
	ASSERT_NE(TreeTools, nullptr);
	EXPECT_EQ(TreeTools->State, EKolvexRequirementState::Disabled);
	EXPECT_FALSE(TreeTools->bModule);
	EXPECT_EQ(Exact(TreeTools->Samples), Lines{"Pack/Content/B.uasset"});
	EXPECT_EQ(Exact(Report.Dependencies.GetPluginsToEnable()), Lines{"TreeTools"});
	// The scan worked from the headers read here: the curves' engine classes are needs as well.
	const FKolvexRequirement* Engine = FindRequirement(Report, TEXT("Engine"));
	ASSERT_NE(Engine, nullptr);
	EXPECT_TRUE(Engine->bModule);
}

// Packages with package-level compression, which this editor cannot load: a loose one cannot be placed by its name
// and refuses the install, and what a packed file in a Content folder references is no need of the package.
TEST(KolvexPackageCheck, CompressedPackagesAreNotPackages)
{
	FTempFolder Scratch;
	const FString Saved = Scratch.Folder(TEXT("saved"));
	const FString Stage = Scratch.Folder(TEXT("stage"));
	StandinPackageFiles::FLegacyForm Compressed;
	Compressed.CompressionFlags = 0x01;
	Compressed.CompressedChunkCount = 2;
	ASSERT_TRUE(StandinPackageFiles::SaveLegacy(KolvexDetectTest::SavePackage(Saved, TEXT("/Game/Props/Rock")),
		Stage / TEXT("Pack/Loose/Rock.uasset"), Compressed));
	ASSERT_TRUE(StandinPackageFiles::SaveLegacy(KolvexDetectTest::SavePackage(Saved, TEXT("/Game/Packed"), TEXT("/TreeTools/Meshes/Oak")),
		Stage / TEXT("Pack/Content/Packed.uasset"), Compressed));
	const FString Project = Scratch.Folder(TEXT("project"));

	const FKolvexPackageReport Report = KolvexDetect::CheckPackage(Stage, Project, MakeCheckEnvironment(),
		TArray<FKolvexProjectPlugin>(), false, FKolvexStopFlag());

	EXPECT_EQ(Items(Report.Plan), Lines{"Pack/Content/Packed.uasset -> Content/Packed.uasset"});
	EXPECT_EQ(Exact(Report.Plan.Problems), Lines{"Pack/Loose/Rock.uasset: its package name cannot be read"});
	EXPECT_TRUE(Report.Compatibility.Findings.IsEmpty());
	EXPECT_TRUE(Report.Dependencies.Requirements.IsEmpty());
}

TEST(KolvexPackageCheck, StopRaisedBeforeTheCheckGivesThePlanAlone)
{
	FTempFolder Scratch;
	const FString Stage = MakeMixedPackage(Scratch);
	const FString Project = Scratch.Folder(TEXT("project"));
	const FKolvexStopFlag Stop;
	Stop.Raise();

	const FKolvexPackageReport Report = KolvexDetect::CheckPackage(Stage, Project, MakeCheckEnvironment(),
		TArray<FKolvexProjectPlugin>(), false, Stop);

	ExpectPlanAlone(Report, KolvexInstall::Classify(Stage, Project));
	EXPECT_EQ(Report.Plan.Items.Num(), 4);
}

namespace
{
	/** The kernel's name for where Thread waits ("" when it cannot be read). */
	std::string ThreadWaitChannel(const pid_t Thread)
	{
		std::ifstream Stream("/proc/self/task/" + std::to_string(Thread) + "/wchan");
		std::string Channel;
		std::getline(Stream, Channel);
		return Channel;
	}

	bool IsWaitingForFifoWriter(const std::string& Channel)
	{
		return Channel == "wait_for_partner" || Channel == "fifo_open" || Channel == "pipe_wait";
	}
}

// The first package file is a FIFO: opening it blocks the check inside its first header read until the test has
// raised the stop flag, so the flag is seen exactly between the first and the second header.
TEST(KolvexPackageCheck, StopRaisedAfterTheFirstHeaderGivesThePlanAlone)
{
	FTempFolder Scratch;
	const FString Stage = MakeMixedPackage(Scratch);
	const FString Project = Scratch.Folder(TEXT("project"));
	const std::string Fifo = TCHAR_TO_UTF8(*(Stage / TEXT("Pack/Content/0.uasset")));
	ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);

	const FKolvexStopFlag Stop;
	std::atomic<pid_t> WorkerThread{0};
	FKolvexPackageReport Report;
	std::thread Worker([&]()
	{
		WorkerThread = pid_t(syscall(SYS_gettid));
		Report = KolvexDetect::CheckPackage(Stage, Project, MakeCheckEnvironment(), TArray<FKolvexProjectPlugin>(),
			false, Stop);
	});

	// Wait for the worker to block in the FIFO's open; a thread that never gets there fails the test, not hangs it.
	const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	bool bBlocked = false;
	std::string Channel;
	while (!bBlocked && std::chrono::steady_clock::now() < Deadline)
	{
		Channel = WorkerThread != 0 ? ThreadWaitChannel(WorkerThread) : std::string();
		bBlocked = IsWaitingForFifoWriter(Channel);
		if (!bBlocked)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
	}
	Stop.Raise();
	// Opening the writing end releases the reader; it finds no bytes, and then the raised flag.
	int Writer = -1;
	while (Writer < 0 && std::chrono::steady_clock::now() < Deadline)
	{
		Writer = open(Fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
	}
	if (Writer >= 0)
	{
		close(Writer);
	}
	Worker.join();

	ASSERT_TRUE(bBlocked) << "the check never opened the first package file (wait channel \"" << Channel << "\")";
	ExpectPlanAlone(Report, KolvexInstall::Classify(Stage, Project));
	EXPECT_EQ(Report.Plan.Items.Num(), 5);
}
