// The package scan for Tools/bench/package-scan/run.sh.
//
//   KolvexPackageScanBench generate <stage>
//     Saves 5,000 package files with UPackage::SavePackage into <stage>/Content/F00 ... F49 (100 per folder): each
//     holds a curve named after the package and 1 to 400 names in all (more curves, and every fifth package a
//     redirector to a plugin's package), and is grown with filler bytes to a size between 1 KiB and 1 MiB, drawn
//     log-uniformly. Fixed seed. Prints files=<n> names=<n> references=<n> bytes=<n>.
//
//   KolvexPackageScanBench scan <stage> <passes>
//     What the package check does after planning, <passes> times over: ListAssetFiles of a plan with one item per
//     folder, ReadPackageDetails with references for every file, CheckCompatibility and ScanDependencies on those
//     entries. Prints files=<n> valid=<n> references=<n> requirements=<n> findings=<n> named=<n> (named: files of the
//     last pass whose package name matches their path, counted after the clock stopped), then seconds=<wall time of
//     all passes> baseline_kib=<resident set before> peak_kib=<highest resident set>. Exits 1 when a pass found other
//     counts than the first or a package name does not match its file.

#include "CoreMinimal.h"
#include "BenchMemory.h"
#include "Curves/CurveFloat.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "KolvexCompatibility.h"
#include "KolvexDependencies.h"
#include "KolvexPackageHeaders.h"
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

	int Scan(const FString& Stage, int32 Passes)
	{
		FKolvexInstallPlan Plan;
		Plan.PackageDir = Stage;
		Plan.ProjectDir = Stage + TEXT("-project");
		for (int32 FolderIndex = 0; FolderIndex < ScanBenchFolders; ++FolderIndex)
		{
			const FString Name = ScanBenchFolder(FolderIndex);
			Plan.Items.Add({Stage / TEXT("Content") / Name, TEXT("Content/") + Name});
		}
		FKolvexEditorEnvironment Environment;
		Environment.Version = FEngineVersion::Current();
		Environment.BuildId = TEXT("bench");

		// Start-up does not count.
		BenchMemory::ResetPeak();
		const long BaselineKiB = BenchMemory::ReadStatusKiB("VmRSS");
		const double Start = FPlatformTime::Seconds();
		FString FirstCounts;
		bool bConsistent = true;
		TArray<FKolvexPackageEntry> LastEntries;
		for (int32 Pass = 0; Pass < Passes; ++Pass)
		{
			const TArray<FString> Files = KolvexInstall::ListAssetFiles(Plan);
			TArray<FKolvexPackageEntry> Entries;
			Entries.Reserve(Files.Num());
			int32 Valid = 0;
			int64 References = 0;
			for (const FString& File : Files)
			{
				FKolvexPackageEntry& Entry = Entries.AddDefaulted_GetRef();
				Entry.File = File;
				Entry.Details = KolvexDetect::ReadPackageDetails(File, true);
				Valid += Entry.Details.bValid ? 1 : 0;
				References += Entry.Details.References.Num();
			}
			if (Pass == Passes - 1)
			{
				LastEntries = MoveTemp(Entries);
			}
			const TArray<FKolvexPackageEntry>& Scanned = Pass == Passes - 1 ? LastEntries : Entries;
			const FKolvexCompatibility Compatibility = KolvexDetect::CheckCompatibility(Plan, Environment, &Scanned);
			const FKolvexDependencies Dependencies = KolvexDetect::ScanDependencies(Plan, {}, false, &Scanned);
			const FString Counts = FString::Printf(TEXT("files=%d valid=%d references=%lld requirements=%d findings=%d"),
				Files.Num(), Valid, (long long)References, Dependencies.Requirements.Num(), Compatibility.Findings.Num());
			if (Pass == 0)
			{
				FirstCounts = Counts;
				bConsistent = Valid == Files.Num();
			}
			bConsistent = bConsistent && Counts == FirstCounts;
		}
		const double Seconds = FPlatformTime::Seconds() - Start;
		const long PeakKiB = BenchMemory::ReadStatusKiB("VmHWM");

		// The work is checked after the clock stopped: every name read must be the file's own (/Game/<folder>/<base>).
		int32 Named = 0;
		for (const FKolvexPackageEntry& Entry : LastEntries)
		{
			const FString Expected = TEXT("/Game/") + FPaths::GetCleanFilename(FPaths::GetPath(Entry.File)) + TEXT("/")
				+ FPaths::GetBaseFilename(Entry.File);
			Named += Entry.Details.PackageName.Equals(Expected, ESearchCase::CaseSensitive) ? 1 : 0;
		}
		bConsistent = bConsistent && Named == LastEntries.Num();
		std::printf("%s named=%d\n", TCHAR_TO_UTF8(*FirstCounts), Named);
		std::printf("seconds=%.3f baseline_kib=%ld peak_kib=%ld\n", Seconds, BaselineKiB, PeakKiB);
		if (!bConsistent)
		{
			std::fprintf(stderr, "a pass read other counts or names than expected\n");
			return 1;
		}
		return 0;
	}
}

int main(int ArgC, char** ArgV)
{
	const bool bGenerate = ArgC == 3 && std::strcmp(ArgV[1], "generate") == 0;
	const bool bScan = ArgC == 4 && std::strcmp(ArgV[1], "scan") == 0;
	if (!bGenerate && !bScan)
	{
		std::fprintf(stderr, "usage: %s generate <stage> | scan <stage> <passes>\n", ArgV[0]);
		return 2;
	}
	StandinProcess::Initialize(ArgC, ArgV);
	char WorkingDir[4096];
	const FString Cwd = getcwd(WorkingDir, sizeof(WorkingDir)) != nullptr ? FString(UTF8_TO_TCHAR(WorkingDir)) : FString();
	FString Stage = FPaths::ConvertRelativePathToFull(Cwd, UTF8_TO_TCHAR(ArgV[2]));
	FPaths::NormalizeDirectoryName(Stage);
	const int Status = bGenerate ? Generate(Stage) : Scan(Stage, std::atoi(ArgV[3]));
	StandinProcess::Shutdown();
	return Status;
}
