// The package check for Tools/bench/package-scan/run.sh.
//
//   KolvexPackageScanBench generate <stage>
//     Saves 5,000 package files with UPackage::SavePackage into <stage>/Content/F00 ... F49 (100 per folder): each
//     holds a curve named after the package and 1 to 400 names in all (more curves, and every fifth package a
//     redirector to a plugin's package), and is grown with filler bytes to a size between 1 KiB and 1 MiB, drawn
//     log-uniformly. Fixed seed. Prints files=<n> names=<n> references=<n> bytes=<n>.
//
//   KolvexPackageScanBench check <stage> <passes> package|loose <files>
//     KolvexDetect::CheckPackage of <stage> whole, <passes> times over: planning, one header read per package file,
//     the compatibility check and the dependency scan. "package" is the generated layout (one Content folder);
//     "loose" the same <files> package files side by side at the top of <stage>, which planning places by the names
//     in their headers. Prints contents=<n> items=<n> placed=<n> problems=<n> requirements=<n>
//     treetools_samples=<n> findings=<n> of the last pass (counted after the clock stopped), then seconds=<wall time
//     of all passes> baseline_kib=<resident set before> peak_kib=<highest resident set>. Exits 1 when the last pass did not place
//     every package where its own name says, found a problem or finding, or missed the needs that the headers give,
//     or when a pass counted other items, problems, needs or findings than the one before.

#include "CoreMinimal.h"
#include "BenchMemory.h"
#include "Curves/CurveFloat.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Package/KolvexPackageReport.h"
#include "Math/RandomStream.h"
#include "Misc/EngineVersion.h"
#include "Misc/Paths.h"
#include "Standin/StandinProcess.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace
{
	constexpr int32 ScanBenchFolders = 50;
	constexpr int32 ScanBenchFilesPerFolder = 100;
	constexpr int32 ScanBenchSeed = 20261218;

	/** Names every saved package has besides its objects: its own, two script packages, Class, Package, two classes, None. */
	constexpr int32 ScanBenchFixedNames = 8;

	FString ScanBenchFolder(int32 Index)
	{
		return FString::Printf(TEXT("F%02d"), Index);
	}

	int Generate(const FString& Stage)
	{
		FRandomStream Random(ScanBenchSeed);
		TArray<uint8> Filler;
		Filler.SetNumUninitialized(64 * 1024);
		for (uint8& Byte : Filler)
		{
			Byte = uint8(Random.RandHelper(256));
		}

		int64 TotalNames = 0;
		int64 TotalReferences = 0;
		int64 TotalBytes = 0;
		int32 Files = 0;
		for (int32 FolderIndex = 0; FolderIndex < ScanBenchFolders; ++FolderIndex)
		{
			const FString Folder = Stage / TEXT("Content") / ScanBenchFolder(FolderIndex);
			for (int32 FileIndex = 0; FileIndex < ScanBenchFilesPerFolder; ++FileIndex)
			{
				const FString ShortName = FString::Printf(TEXT("P%04d"), Files);
				const FString PackageName = TEXT("/Game/") + ScanBenchFolder(FolderIndex) + TEXT("/") + ShortName;
				UPackage* Package = CreatePackage(*PackageName);
				UObject* Base = NewObject<UCurveFloat>(Package, FName(*ShortName), RF_Public | RF_Standalone);

				// The package's own name, /Script/CoreUObject, /Script/Engine; a redirector adds its target's package.
				int32 References = 3;
				const int32 WantedNames = Random.RandRange(1, 400);
				int32 Names = ScanBenchFixedNames;
				if (Files % 5 == 0)
				{
					UPackage* TargetPackage = CreatePackage(*FString::Printf(TEXT("/TreeTools/Trees/T%dx"), Files));
					UCurveFloat* Target = NewObject<UCurveFloat>(TargetPackage, FName(TEXT("Target")), RF_Public | RF_Standalone);
					UObjectRedirector* Redirector = NewObject<UObjectRedirector>(Package, FName(TEXT("Moved")), RF_Public | RF_Standalone);
					Redirector->DestinationObject = Target;
					// ObjectRedirector, Moved, the target's package, Target.
					Names += 4;
					++References;
				}
				for (int32 Key = 0; Names < WantedNames; ++Key, ++Names)
				{
					NewObject<UCurveFloat>(Package, FName(*FString::Printf(TEXT("Key%dx"), Key)), RF_Public | RF_Standalone);
				}

				const FString File = Folder / (ShortName + TEXT(".uasset"));
				if (!UPackage::SavePackage(Package, Base, RF_Public | RF_Standalone, *File))
				{
					std::fprintf(stderr, "cannot save %s\n", TCHAR_TO_UTF8(*File));
					return 1;
				}
				Package->MarkPendingKill();

				const int64 Wanted = int64(std::exp(Random.FRandRange(std::log(1024.0f), std::log(1024.0f * 1024.0f))));
				int64 Size = IFileManager::Get().FileSize(*File);
				if (Size < Wanted)
				{
					TUniquePtr<FArchive> Appender(IFileManager::Get().CreateFileWriter(*File, FILEWRITE_Append));
					for (; Appender && Size < Wanted; Size += FMath::Min<int64>(Filler.Num(), Wanted - Size))
					{
						Appender->Serialize(Filler.GetData(), FMath::Min<int64>(Filler.Num(), Wanted - Size));
					}
					if (!Appender || !Appender->Close())
					{
						std::fprintf(stderr, "cannot grow %s\n", TCHAR_TO_UTF8(*File));
						return 1;
					}
				}
				TotalNames += Names;
				TotalReferences += References;
				TotalBytes += Size;
				++Files;
			}
		}
		std::printf("files=%d names=%lld references=%lld bytes=%lld\n", Files, (long long)TotalNames,
			(long long)TotalReferences, (long long)TotalBytes);
		return 0;
	}

	/** "/Game/F07/P0712" gives "Content/F07/P0712": where the planner must place a generated package. */
	FString ScanBenchExpectedDest(const FString& File)
	{
		const FString ShortName = FPaths::GetBaseFilename(File);
		const int32 Number = FCString::Atoi(*ShortName.RightChop(1));
		return TEXT("Content/") + ScanBenchFolder(Number / ScanBenchFilesPerFolder) + TEXT("/") + ShortName;
	}

	/**
	 * The report must be what the generated set gives: nothing blocking, every package placed where its own name says,
	 * and the needs that only reading every header finds (the plugin TreeTools, the two script modules).
	 */
	bool CheckBenchReport(const FKolvexPackageReport& Report, const bool bLoose, const int32 Files, FString& OutCounts)
	{
		const FKolvexInstallPlan& Plan = Report.Plan;
		int32 Placed = 0;
		for (int32 Index = 0; Index < Plan.Items.Num(); ++Index)
		{
			const FKolvexPlanItem& Item = Plan.Items[Index];
			const FString Expected = bLoose ? ScanBenchExpectedDest(Item.Source) + TEXT(".uasset")
				: TEXT("Content/") + ScanBenchFolder(Index);
			Placed += Item.Dest.Equals(Expected, ESearchCase::CaseSensitive) ? 1 : 0;
		}
		int32 TreeToolsSamples = 0;
		for (const FKolvexRequirement& Requirement : Report.Dependencies.Requirements)
		{
			TreeToolsSamples += Requirement.Name == TEXT("TreeTools") ? Requirement.Samples.Num() : 0;
		}
		OutCounts = FString::Printf(TEXT("contents=%d items=%d placed=%d problems=%d requirements=%d treetools_samples=%d findings=%d"),
			int32(Plan.Contents), Plan.Items.Num(), Placed, Plan.Problems.Num(), Report.Dependencies.Requirements.Num(),
			TreeToolsSamples, Report.Compatibility.Findings.Num());
		const uint8 Contents = uint8(bLoose ? EKolvexPackageContent::LooseAssets : EKolvexPackageContent::Content);
		const int32 Items = bLoose ? Files : ScanBenchFolders;
		return Plan.Contents == Contents && Plan.Items.Num() == Items && Placed == Items && Plan.Problems.IsEmpty()
			&& Report.Dependencies.Requirements.Num() == 3 && TreeToolsSamples == 5
			&& Report.Compatibility.Findings.IsEmpty();
	}

	int Check(const FString& Stage, const int32 Passes, const bool bLoose, const int32 Files)
	{
		FKolvexEditorEnvironment Environment;
		Environment.Version = FEngineVersion::Current();
		Environment.BuildId = TEXT("bench");
		const FString Project = Stage + TEXT("-project");

		// Start-up does not count.
		BenchMemory::ResetPeak();
		const long BaselineKiB = BenchMemory::ReadStatusKiB("VmRSS");
		const double Start = FPlatformTime::Seconds();
		bool bSame = true;
		FKolvexPackageReport Last;
		for (int32 Pass = 0; Pass < Passes; ++Pass)
		{
			FKolvexPackageReport Report = KolvexDetect::CheckPackage(Stage, Project, Environment, {}, false, FKolvexStopFlag());
			bSame = bSame && (Pass == 0 || (Report.Plan.Items.Num() == Last.Plan.Items.Num()
				&& Report.Plan.Problems.Num() == Last.Plan.Problems.Num()
				&& Report.Dependencies.Requirements.Num() == Last.Dependencies.Requirements.Num()
				&& Report.Compatibility.Findings.Num() == Last.Compatibility.Findings.Num()));
			Last = MoveTemp(Report);
		}
		const double Seconds = FPlatformTime::Seconds() - Start;
		const long PeakKiB = BenchMemory::ReadStatusKiB("VmHWM");

		// The work is checked after the clock stopped, on the last pass's report.
		FString Counts;
		const bool bCorrect = CheckBenchReport(Last, bLoose, Files, Counts) && bSame;
		std::printf("%s\n", TCHAR_TO_UTF8(*Counts));
		std::printf("seconds=%.3f baseline_kib=%ld peak_kib=%ld\n", Seconds, BaselineKiB, PeakKiB);
		if (!bCorrect)
		{
			std::fprintf(stderr, "a pass gave another report than the generated set must give\n");
			return 1;
		}
		return 0;
	}
}

int main(int ArgC, char** ArgV)
{
	const bool bGenerate = ArgC == 3 && std::strcmp(ArgV[1], "generate") == 0;
	const bool bCheck = ArgC == 6 && std::strcmp(ArgV[1], "check") == 0
		&& (std::strcmp(ArgV[4], "package") == 0 || std::strcmp(ArgV[4], "loose") == 0);
	if (!bGenerate && !bCheck)
	{
		std::fprintf(stderr, "usage: %s generate <stage> | check <stage> <passes> package|loose <files>\n", ArgV[0]);
		return 2;
	}
	StandinProcess::Initialize(ArgC, ArgV);
	char WorkingDir[4096];
	const FString Cwd = getcwd(WorkingDir, sizeof(WorkingDir)) != nullptr ? FString(UTF8_TO_TCHAR(WorkingDir)) : FString();
	FString Stage = FPaths::ConvertRelativePathToFull(Cwd, UTF8_TO_TCHAR(ArgV[2]));
	FPaths::NormalizeDirectoryName(Stage);
	const int Status = bGenerate ? Generate(Stage)
		: Check(Stage, std::atoi(ArgV[3]), std::strcmp(ArgV[4], "loose") == 0, std::atoi(ArgV[5]));
	StandinProcess::Shutdown();
	return Status;
}
