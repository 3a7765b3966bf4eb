#pragma once

#include "CoreMinimal.h"
#include "Install/KolvexConflictChoice.h"
#include "Install/KolvexExecuteResult.h"
#include "Install/KolvexImportResult.h"
#include "Install/KolvexInstallExecutor.h"
#include "Misc/EngineVersion.h"
#include "Common/KolvexStopFlag.h"

struct FKolvexInstallOrigin;
struct FKolvexPackageReport;

/** Where a checked package goes. */
enum class EKolvexInstallTarget : uint8
{
	/** Into the open project (the default). */
	AddToThisProject = 0,
	/** A complete project, created in a folder of its own. */
	OwnProject = 1,
};

/** What the user chose in the install dialog. A plain value, copied to the install worker. */
struct FKolvexInstallChoices
{
	/** The user cancelled or closed the dialog; nothing is installed. */
	bool bCancelled = false;

	/** One entry per plan destination (project-relative) that already exists in the project; keys ignore case. */
	TMap<FString, EKolvexConflictChoice> ItemChoices;

	EKolvexInstallTarget Target = EKolvexInstallTarget::AddToThisProject;

	/** The folder in which a complete project is created, in a folder named after its project file. */
	FString ProjectFolder;

	/** Switch a new project made for an older engine to this editor. */
	bool bSwitchEngine = false;

	/** Enable the plugins the package needs that this project keeps disabled. */
	bool bEnablePlugins = false;
};

/** The outcome of one install or source-media import. A plain value; the default has every flag false. */
struct FKolvexInstallResult
{
	/** The install or import succeeded. */
	bool bOk = false;

	/** The user or a shut-down cancelled it; no failure is reported. */
	bool bCancelled = false;

	/** The error code when neither bOk nor bCancelled: "project_too_new", "install_problems", "import_failed". */
	FString Code;

	/** The executor's report; empty for an import. */
	FKolvexExecuteResult Execute;

	/** For an import: the content path the media were imported into. */
	FString DestinationPath;

	/** For an import: the package names of the imported assets. */
	TArray<FString> ImportedPackages;

	/** For an import: the media files that produced no asset. */
	TArray<FString> FailedFiles;

	/** Plugins enabled in this project after the install. */
	TArray<FString> EnabledPlugins;

	/** The copy of the project file made before its plugin list was changed. */
	FString ProjectFileBackup;

	/** Plugins the package needs that this editor does not have. */
	TArray<FString> MissingPlugins;

	/** The editor must restart before what was installed can be used. */
	bool bRestartNeeded = false;

	/** The project file of a project created by an OwnProject install. */
	FString NewProjectFile;
};

/** Enables plugins in the open project: (names, backup of the project file out, error text out) -> enabled. */
typedef TFunction<bool(const TArray<FString>& Names, FString& OutProjectFileBackup, FString& OutError)> FKolvexEnablePlugins;

/**
 * Carrying out what the user chose in the install dialog. Free functions without state; they live apart from the
 * dialog's widgets because the install worker runs them.
 */
namespace KolvexInstallDialog
{
	/** The dialog's starting point: every existing destination skipped, into this project, plugins enabled when needed. */
	FKolvexInstallChoices MakeDefaultChoices(const FKolvexPackageReport& Report);

	/**
	 * Installs the report's package as Choices say: into this project, or a complete project as a project of its own
	 * beside the open one, with the engine switch the user chose. Touches only the file system; any thread. Progress
	 * and OnLockWait (the wait for another editor's install), when bound, are called on this thread; a raised
	 * CancelFlag stops the run. The run's journal goes to UserDataDir (empty: the user's data folder), and holds the
	 * switch and the plugins to enable for a start that completes it. Choices are the user's confirmed answer: a
	 * destination that exists now without a choice appeared after the confirmation, and the run fails as
	 * ProjectChanged, naming them.
	 */
	FKolvexInstallResult InstallWithChoices(const FKolvexPackageReport& Report, const FKolvexInstallChoices& Choices,
		const FKolvexInstallOrigin& Origin, const FEngineVersion& Engine,
		const TFunction<void(int32, int32)>& Progress, const FKolvexStopFlag& CancelFlag, const FString& UserDataDir = FString(),
		const FKolvexInstallLockWait& OnLockWait = FKolvexInstallLockWait());

	/**
	 * After a successful install into this project: enables the plugins the package needs when the user asked for it,
	 * and says whether the editor must restart. Game thread (the project manager enables plugins).
	 */
	void EnablePluginsAfterInstall(const FKolvexPackageReport& Report, const FKolvexInstallChoices& Choices,
		const FKolvexEnablePlugins& EnablePlugins, FKolvexInstallResult& Result);

	/**
	 * The install result of a source-media import: a success only when something was imported and every package was
	 * saved; otherwise "import_failed".
	 */
	FKolvexInstallResult MakeImportResult(FKolvexImportResult Import);

	/** The whole application in one call: imports source media, or installs and then enables plugins. Game thread. */
	FKolvexInstallResult ApplyChoices(const FKolvexPackageReport& Report, const FKolvexInstallChoices& Choices,
		const FKolvexInstallOrigin& Origin, const FKolvexEnablePlugins& EnablePlugins);
}
