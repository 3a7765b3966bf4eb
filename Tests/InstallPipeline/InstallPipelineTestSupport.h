#pragma once

#include "CoreMinimal.h"
#include "KolvexControllerHarness.h"
#include "Tests/KolvexFakeServer.h"
#include "UI/KolvexController.h"

#include <string>
#include <utility>
#include <vector>

/** Files of a test package: path inside the archive and its bytes. */
typedef std::vector<std::pair<std::string, std::string>> FPipelineFiles;

/**
 * A real controller whose site is the in-process fake service, so a resource really is ticketed, downloaded, verified,
 * extracted, checked and installed into the harness's project. The editor it sees is a 4.26 content project without
 * plugins; every hook it calls is recorded. By default the confirmation answers at once with the default choices.
 * Game thread.
 */
class FPipelineRig
{
public:
	typedef TFunction<void(const FKolvexInstallChoices&)> FDone;
	typedef TFunction<void(const FKolvexPackageReport&, const FKolvexDownloadJob&, FDone)> FConfirm;

	FPipelineRig();
	~FPipelineRig();

	/** Makes the controller; without a confirmation hook the install window answers. */
	void Start(bool bKeepArchives = false, bool bConfirmHook = true);

	/** The archive of these files as a deflated zip. */
	TArray<uint8> Zip(const FPipelineFiles& Files) const;

	/** Serves Archive for the next ticket and asks the controller to install Slug; the new job's id. */
	FGuid Request(const FString& Slug, const TArray<uint8>& Archive);

	/** Runs frames until Count installs have finished (also cancelled ones); false when they never did. */
	bool WaitFinished(int32 Count);

	/** The job's staging folder. */
	FString StageOf(const FGuid& Id) const;

	/** Every file below Dir, relative to it, sorted. */
	static TArray<FString> FilesBelow(const FString& Dir);

	/** The JSON texts of the page events named Name. */
	TArray<FString> Events(const TCHAR* Name) const;

	FKolvexController& Controller() const;

	// Declared first so it outlives the controller, which the harness releases first.
	TSharedPtr<FKolvexFakeServer> Fake;
	FControllerHarness Harness;

	/** Answers a confirmation; the default gives the report's default choices at once. */
	FConfirm Confirm;

	// What the controller told its host.
	TArray<FKolvexDownloadJob> ConfirmedJobs;
	TArray<FKolvexPackageReport> ConfirmedReports;
	TArray<FKolvexInstallResult> Finished;
	TArray<FString> Notices;
	TArray<TPair<FGuid, FKolvexItemState>> States;

	/** The item state of each job when its confirmation was asked for. */
	TArray<EKolvexInstallPhase> PhaseAtConfirm;
};
