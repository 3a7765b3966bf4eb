#pragma once

#include "CoreMinimal.h"
#include "Download/KolvexDownloadJob.h"
#include "Package/KolvexPackageReport.h"
#include "Misc/Guid.h"
#include "UI/KolvexInstallChoices.h"

/** Where a download job stands after its download, on its way to the project. */
enum class EKolvexInstallPhase : uint8
{
	/** No phase; never stored. */
	None = 0,
	/** The archive is being extracted. */
	Extracting = 1,
	/** The package is being checked against the editor. */
	Checking = 2,
	/** The confirmation is open. */
	ReadyToInstall = 3,
	/** Confirmed, queued behind another install. */
	WaitingToInstall = 4,
	/** The install runs; Done and Total count its steps. */
	Installing = 5,
	/** Loose source media are being imported. */
	Importing = 6,
	/** The install is under way but waits for another editor's install into this project to end. */
	WaitingForOtherInstall = 7,
};

/** The install phase of one job as the downloads panel, the tab and the notifications show it. A plain value. */
struct FKolvexItemState
{
	EKolvexInstallPhase Phase = EKolvexInstallPhase::None;

	/** The job's title, or its slug when the title is empty. */
	FString Name;

	/** Steps done; 0 unless Installing. */
	int32 Done = 0;

	/** Steps in all; 0 when unknown; for Importing the number of media files. */
	int32 Total = 0;
};

/** One confirmed install waiting for its turn. A plain value, handed whole to the install worker. */
struct FKolvexPendingInstall
{
	/** The download job's id. */
	FGuid Id;

	/** The staging folder holding the extracted package. */
	FString StageDir;

	/** A copy of the job taken at confirmation; an empty job when it was no longer known. */
	FKolvexDownloadJob Job;

	/** The package report the user confirmed. */
	FKolvexPackageReport Report;

	/** The user's choices. */
	FKolvexInstallChoices Choices;
};
