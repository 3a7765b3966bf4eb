// Applying the user's install choices to a checked package: conflicts, the target, the engine switch, plugins.

#include "UI/KolvexInstallChoices.h"

#include "Package/KolvexDependencies.h"
#include "Package/KolvexEngineAssociation.h"
#include "Install/KolvexInstallExecutor.h"
#include "Install/KolvexInstallOrigin.h"
#include "Package/KolvexInstallPlanner.h"
#include "Package/KolvexPackageReport.h"
#include "Install/KolvexSourceImport.h"
#include "Misc/Paths.h"

namespace KolvexInstallChoicesPrivate
{
	/**
	 * The confirmation answered every destination that existed when the install window opened (its choices start
	 * from them), so one that exists now without a choice was made since: the project changed under the confirmed
	 * install. The user is told so, with those paths, rather than asked again about a project that may go on changing.
	 */
	void NameChangesAfterConfirmation(FKolvexExecuteResult& Execute)
	{
		if (Execute.Failure == EKolvexExecuteFailure::Conflicts)
		{
			Execute.Failure = EKolvexExecuteFailure::ProjectChanged;
			Execute.Error = TEXT("the project changed after the confirmation: ") + FString::Join(Execute.Conflicts, TEXT(", "));
		}
	}
}

namespace KolvexInstallDialog
{
	FKolvexInstallChoices MakeDefaultChoices(const FKolvexPackageReport& Report)
	{
		FKolvexInstallChoices Choices;
		Choices.bCancelled = false;
		Choices.Target = EKolvexInstallTarget::AddToThisProject;
		Choices.bSwitchEngine = false;
		for (const FString& Dest : KolvexInstall::FindConflicts(Report.Plan))
		{
			Choices.ItemChoices.Add(Dest, EKolvexConflictChoice::Skip);
		}
		// The plan keeps the project folder without a trailing separator, so its path is the folder holding the open
		// project: a new project lands beside it.
		Choices.ProjectFolder = FPaths::GetPath(Report.Plan.ProjectDir);
		Choices.bEnablePlugins = Report.Dependencies.GetPluginsToEnable().Num() > 0;
		return Choices;
	}

	FKolvexInstallResult InstallWithChoices(const FKolvexPackageReport& Report, const FKolvexInstallChoices& Choices,
		const FKolvexInstallOrigin& Origin, const FEngineVersion& Engine,
		const TFunction<void(int32, int32)>& Progress, const FKolvexStopFlag& CancelFlag, const FString& UserDataDir,
		const FKolvexInstallLockWait& OnLockWait)
	{
		FKolvexInstallResult Result;
		if (Choices.bCancelled || CancelFlag.IsRaised())
		{
			Result.bCancelled = true;
			return Result;
		}

		const FKolvexInstallPlan& Plan = Report.Plan;
		if (Choices.Target == EKolvexInstallTarget::OwnProject && !Plan.ProjectFile.IsEmpty())
		{
			const uint8 Relation = KolvexDetect::CompareEngineAssociation(Plan.ProjectFile, Engine);
			if (Relation == EKolvexAssociation::Newer)
			{
				// This editor could not open it; copying it would only leave an unusable folder behind.
				Result.Code = TEXT("project_too_new");
				return Result;
			}

			const FKolvexInstallPlan NewPlan = KolvexInstall::ClassifyAsNewProject(Plan, Choices.ProjectFolder);
			const FString NewProjectFile = FPaths::Combine(NewPlan.ProjectDir, FPaths::GetCleanFilename(Plan.ProjectFile));
			// The run makes the switch after its record, and its journal keeps it for a start that completes the run.
			FKolvexInstallFollowUp FollowUp;
			if (Choices.bSwitchEngine && Relation == EKolvexAssociation::Older)
			{
				FollowUp.ProjectFile = NewProjectFile;
				FollowUp.EngineAssociation = FString::Printf(TEXT("%d.%d"), static_cast<int32>(Engine.GetMajor()), static_cast<int32>(Engine.GetMinor()));
			}
			// A new folder has nothing to conflict with, so no item choice applies.
			// The open project keeps the lock and the journal of the run, since the new folder does not exist yet.
			Result.Execute = KolvexInstall::Execute(NewPlan, FKolvexConflictChoices(), Origin, Progress, CancelFlag, FKolvexInstallHost{ Plan.ProjectDir, UserDataDir }, FollowUp,
				OnLockWait);
			KolvexInstallChoicesPrivate::NameChangesAfterConfirmation(Result.Execute);
			if (Result.Execute.bCancelled)
			{
				Result.bCancelled = true;
			}
			else if (Result.Execute.bOk)
			{
				Result.bOk = true;
				Result.NewProjectFile = NewProjectFile;
			}
			else
			{
				Result.Code = TEXT("install_problems");
			}
			return Result;
		}

		// The plugins are enabled on the game thread after the run; a start that completes an interrupted run names them.
		FKolvexInstallFollowUp FollowUp;
		if (Choices.bEnablePlugins)
		{
			FollowUp.PluginsToEnable = Report.Dependencies.GetPluginsToEnable();
		}
		Result.Execute = KolvexInstall::Execute(Plan, Choices.ItemChoices, Origin, Progress, CancelFlag, FKolvexInstallHost{ Plan.ProjectDir, UserDataDir }, FollowUp, OnLockWait);
		KolvexInstallChoicesPrivate::NameChangesAfterConfirmation(Result.Execute);
		if (Result.Execute.bCancelled)
		{
			Result.bCancelled = true;
		}
		else if (Result.Execute.bOk)
		{
			Result.bOk = true;
			Result.MissingPlugins = Report.Dependencies.GetMissing();
		}
		else
		{
			Result.Code = TEXT("install_problems");
		}
		return Result;
	}

	void EnablePluginsAfterInstall(const FKolvexPackageReport& Report, const FKolvexInstallChoices& Choices,
		const FKolvexEnablePlugins& EnablePlugins, FKolvexInstallResult& Result)
	{
		// A new project is left to its own project file.
		if (!Result.bOk || !Result.NewProjectFile.IsEmpty())
		{
			return;
		}

		const TArray<FString> Names = Report.Dependencies.GetPluginsToEnable();
		if (Choices.bEnablePlugins && Names.Num() > 0 && EnablePlugins)
		{
			// A refusal is no install failure: the plugins stay as they were and nothing is reported as enabled.
			FString Error;
			if (EnablePlugins(Names, Result.ProjectFileBackup, Error))
			{
				Result.EnabledPlugins.Append(Names);
			}
		}
		// Plugins the package brought load only with a restart, as do the ones just enabled.
		Result.bRestartNeeded = Result.EnabledPlugins.Num() > 0 || Report.Plan.PluginNames.Num() > 0;
	}

	FKolvexInstallResult MakeImportResult(FKolvexImportResult Import)
	{
		FKolvexInstallResult Result;
		Result.DestinationPath = MoveTemp(Import.DestinationPath);
		Result.ImportedPackages = MoveTemp(Import.ImportedPackages);
		Result.FailedFiles = MoveTemp(Import.FailedFiles);
		// Packages that could not be saved exist only in memory and are gone with the editor: no success.
		Result.bOk = Result.ImportedPackages.Num() > 0 && !Import.bSaveFailed;
		Result.Code = Result.bOk ? FString() : FString(TEXT("import_failed"));
		return Result;
	}

	FKolvexInstallResult ApplyChoices(const FKolvexPackageReport& Report, const FKolvexInstallChoices& Choices,
		const FKolvexInstallOrigin& Origin, const FKolvexEnablePlugins& EnablePlugins)
	{
		FKolvexInstallResult Result;
		if (Choices.bCancelled)
		{
			Result.bCancelled = true;
			return Result;
		}

		if (Report.Plan.Contents == static_cast<uint8>(EKolvexPackageContent::SourceMedia))
		{
			return MakeImportResult(KolvexInstall::ImportSourceMedia(Report.Plan.SourceMedia, Origin.ResourceId));
		}

		Result = InstallWithChoices(Report, Choices, Origin, FEngineVersion::Current(), nullptr, FKolvexStopFlag());
		EnablePluginsAfterInstall(Report, Choices, EnablePlugins, Result);
		return Result;
	}
}
