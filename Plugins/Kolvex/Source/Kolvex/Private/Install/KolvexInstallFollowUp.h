#pragma once

#include "CoreMinimal.h"

/**
 * What follows an install's record: the engine switch chosen for a new project, and the plugins the user chose to
 * enable in the open project. The run's journal keeps it, so a start that completes an interrupted run can do the
 * same. A plain value.
 */
struct FKolvexInstallFollowUp
{
	/** The new project's file whose "EngineAssociation" is switched; empty when there is no switch. */
	FString ProjectFile;

	/** The engine it is switched to, as "major.minor". */
	FString EngineAssociation;

	/** Plugins to enable in the open project (only the editor's game thread enables them). */
	TArray<FString> PluginsToEnable;
};

namespace KolvexInstall
{
	/**
	 * Makes the engine switch of FollowUp, when it has one: sets the project file's "EngineAssociation". True when
	 * there is no switch or it was made. Any thread.
	 */
	bool SwitchEngine(const FKolvexInstallFollowUp& FollowUp);
}
