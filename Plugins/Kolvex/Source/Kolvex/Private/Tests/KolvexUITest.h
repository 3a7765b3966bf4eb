#pragma once

#include "CoreMinimal.h"

#if WITH_DEV_AUTOMATION_TESTS

#include "Package/KolvexEditorEnvironment.h"
#include "UI/KolvexController.h"
#include "UI/KolvexInstallChoices.h"

class FKolvexFakeServer;

/**
 * A throw-away project tree of the front-end checks: Root is <project Saved>/KolvexTests/<new short GUID>, Stage and
 * Project lie below it. It owns its folder and deletes Root with everything under it when it goes (a missing folder is
 * no error). Move-only, so exactly one object owns the folder.
 */
struct FKolvexTempProjectTree
{
	/** Absolute path of the tree's own folder. */
	FString Root;

	/** Root/stage: where a check lays out an extracted package; made by the first write into it. */
	FString Stage;

	/** Root/project: stands in for the open project; made with an empty Content folder. */
	FString Project;

	FKolvexTempProjectTree() = default;
	~FKolvexTempProjectTree();

	FKolvexTempProjectTree(FKolvexTempProjectTree&& Other);
	FKolvexTempProjectTree& operator=(FKolvexTempProjectTree&& Other);
	FKolvexTempProjectTree(const FKolvexTempProjectTree&) = delete;
	FKolvexTempProjectTree& operator=(const FKolvexTempProjectTree&) = delete;
};

/**
 * The world of a front-end check: a fake service, a throw-away project tree and a controller over both, whose hooks
 * record what it tells its host instead of showing windows or opening the system browser. It asserts nothing.
 *
 * Made with MakeShared and held by the check's latent steps; game thread only. The controller is owned by Controller
 * alone: hooks and the URL opener hold the harness by raw pointer and the fake service weakly. Members go in the
 * reverse of their order: the lists, then the controller (which waits for its running install and background work),
 * then the tree, last the fake service.
 */
class FKolvexUITestHarness
{
public:
	/** Starts the fake service, makes the tree and the controller and sets the recording hooks. Sends nothing. */
	FKolvexUITestHarness();

	/** Empties the hooks that record into the lists, then releases the members in the reverse of their order. */
	~FKolvexUITestHarness();

	FKolvexUITestHarness(const FKolvexUITestHarness&) = delete;
	FKolvexUITestHarness& operator=(const FKolvexUITestHarness&) = delete;

	TSharedPtr<FKolvexFakeServer> Server;
	FKolvexTempProjectTree Tree;
	TSharedPtr<FKolvexController, ESPMode::ThreadSafe> Controller;

	/** Every address the controller asked to open in the system browser, in call order. */
	TArray<FString> OpenedUrls;

	/** The name of every page event, in emission order. */
	TArray<FString> PageEvents;

	/** A copy of every install outcome, in order. */
	TArray<FKolvexInstallResult> InstallResults;

	/** The plan destinations of every confirmation the harness answered, in plan order, one answer after another. */
	TArray<FString> ConfirmedDests;

	/** Every message the controller produced for the user, in order. */
	TArray<FText> Notices;
};

namespace KolvexTest
{
	/** A new project tree under the project's Saved/KolvexTests with an empty Project/Content folder. Game thread. */
	FKolvexTempProjectTree MakeTempProjectTree();

	/** The running editor as the front-end checks describe it: this engine version, build "test-build", no code. */
	FKolvexEditorEnvironment MakeTestEnvironment();
}

#endif // WITH_DEV_AUTOMATION_TESTS
