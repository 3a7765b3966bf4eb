#pragma once

#include "CoreMinimal.h"

/** The editor an install runs for: where the run takes its install lock and keeps its journal. A plain value. */
struct FKolvexInstallHost
{
	/**
	 * The open project: the plan's own folder, or the project beside which a new project is made. Its install lock is
	 * held while the run goes, and its journal is filed under it. Empty: a run without lock and journal.
	 */
	FString ProjectDir;

	/** The user's own data folder, which holds the journals; empty means KolvexFolders::GetUserDataDir(). */
	FString UserDataDir;
};
