// The package check: plan, headers, compatibility and dependencies of a staged package in one report.

#include "Package/KolvexPackageReport.h"

#include "Package/KolvexInstallPlanner.h"
#include "Package/KolvexPackageHeaders.h"

FKolvexPackageReport KolvexDetect::CheckPackage(const FString& StageDir, const FString& ProjectDir,
	const FKolvexEditorEnvironment& Environment, const TArray<FKolvexProjectPlugin>& ProjectPlugins,
	const bool bCheckModules, const FKolvexStopFlag& StopFlag)
{
	FKolvexPackageReport Report;
	Report.Plan = KolvexInstall::Classify(StageDir, ProjectDir);
	if (StopFlag.IsRaised())
	{
		return Report;
	}

	// One read of each header, with its references, serves both the compatibility check and the dependency scan.
	const TArray<FString> Files = KolvexInstall::ListAssetFiles(Report.Plan);
	TArray<FKolvexPackageEntry> Entries;
	Entries.Reserve(Files.Num());
	for (const FString& File : Files)
	{
		if (StopFlag.IsRaised())
		{
			return Report;
		}
		FKolvexPackageEntry& Entry = Entries.AddDefaulted_GetRef();
		Entry.File = File;
		Entry.Details = ReadPackageDetails(File, true);
	}

	Report.Compatibility = CheckCompatibility(Report.Plan, Environment, &Entries);
	Report.Dependencies = ScanDependencies(Report.Plan, ProjectPlugins, bCheckModules, &Entries);

	// Blocking findings become plan problems, so the install is refused and never offered.
	for (const FKolvexFinding& Finding : Report.Compatibility.Findings)
	{
		if (Finding.Kind == EKolvexFindingKind::Blocking)
		{
			Report.Plan.Problems.Add(FString::Printf(TEXT("%s: %s, this editor is UE %d.%d"), *Finding.File,
				*Finding.Message, static_cast<int32>(Environment.Version.GetMajor()),
				static_cast<int32>(Environment.Version.GetMinor())));
		}
	}
	return Report;
}
