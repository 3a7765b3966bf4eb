#pragma once

#include "CoreMinimal.h"
#include "Input/Reply.h"
#include "Download/KolvexDownloadJob.h"
#include "Misc/Guid.h"
#include "Types/WidgetActiveTimerDelegate.h"
#include "UI/KolvexInstallQueue.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/Views/SListView.h"
#include "Widgets/Views/STableRow.h"
#include "Widgets/Views/STableViewBase.h"

class FKolvexController;
class FKolvexDownloadManager;

/** One measurement of a job's download speed on the user-interface clock. A plain value. */
struct FKolvexSpeedSample
{
	/** Seconds on the Slate clock when Bytes was read; -1 before the first sample. */
	double Time = -1.0;

	/** The job's received bytes at Time. */
	int64 Bytes = 0;

	/** The speed shown, in bytes per second; never negative. */
	double BytesPerSecond = 0.0;
};

/**
 * The next speed sample of a job that has received Bytes at Now. The first call only starts the window; later calls
 * keep the sample (and the speed shown) until at least 2 s have passed, then measure over the whole window, so a
 * single range arriving between two refreshes does not make the figure jump. A drop in bytes (a restart) reads 0.
 */
FKolvexSpeedSample SampleDownloadSpeed(const FKolvexSpeedSample& Sample, double Now, int64 Bytes);

/** The downloads panel's label for an item's install phase; empty for None. The item's name is not used. */
FText GetInstallPhaseLabel(const FKolvexItemState& Item, bool bChinese);

/** The badge of a download that runs at the limited speed. */
FText GetLimitedSpeedLabel(bool bChinese);

/**
 * The list of the user's downloads below the store page: every half second it brings its rows up to date from the
 * download manager's snapshot (the signed-in account's jobs and those with a device key), with each job's install
 * phase, measured speed and limited-speed badge, and offers Pause, Continue and Cancel per row. A job keeps its row,
 * and the row its widgets, while it is listed: a refresh rewrites the row's fields and the widgets read them, so a
 * tooltip or a click on a row outlives the refresh.
 *
 * Game thread. Holds the controller weakly: once it is gone the refresh timer ends and the last rows stay.
 */
class SKolvexDownloadsPanel : public SCompoundWidget
{
public:
	typedef TSharedPtr<FKolvexController, ESPMode::ThreadSafe> FControllerPtr;
	typedef TWeakPtr<FKolvexController, ESPMode::ThreadSafe> FWeakController;

	/** One job's row as shown: kept by job id while the job is listed, its fields written anew by every refresh. */
	struct FRow
	{
		/** A copy of the job from the snapshot. */
		FKolvexDownloadJob Job;

		/** A copy of the job's install phase; phase None when it has none. */
		FKolvexItemState Item;

		/** The measured speed in bytes per second. */
		double BytesPerSecond = 0.0;

		/** The job runs at the limited speed (with the account's membership at the time of the refresh). */
		bool bLimited = false;
	};

	typedef TSharedPtr<FRow> FRowPtr;

	SLATE_BEGIN_ARGS(SKolvexDownloadsPanel)
		{
		}
		SLATE_ARGUMENT(FControllerPtr, Controller)
	SLATE_END_ARGS()

	/** Keeps the controller weakly, builds the list and starts the 0.5 s refresh timer. */
	void Construct(const FArguments& InArgs);

	/**
	 * The timer's call: lists the rows in queue order, keeping the row of a job listed before, adding rows for new
	 * jobs and dropping those of jobs no longer listed; or ends the timer (rows kept) when the controller is gone.
	 */
	EActiveTimerReturnType RefreshRows(double CurrentTime, float DeltaTime);

	/**
	 * Makes the widgets of one row: name and badge, progress bar, status text, buttons. They read the row whenever
	 * they are drawn, so the list makes them once per job.
	 */
	TSharedRef<ITableRow> OnGenerateRow(FRowPtr Item, const TSharedRef<STableViewBase>& OwnerTable);

	/**
	 * A row button's click: calls Action on the controller's download manager with JobId when the controller still
	 * exists. Always handled; the row follows at the next refresh.
	 */
	static FReply OnRowActionClicked(FWeakController WeakController, FGuid JobId, void (FKolvexDownloadManager::*Action)(const FGuid&));

	/** The rows shown now, in queue order. */
	const TArray<FRowPtr>& GetRows() const
	{
		return Rows;
	}

private:
	FWeakController Controller;
	TArray<FRowPtr> Rows;
	TMap<FGuid, FKolvexSpeedSample> Samples;
	TSharedPtr<SListView<FRowPtr>> ListView;
};
