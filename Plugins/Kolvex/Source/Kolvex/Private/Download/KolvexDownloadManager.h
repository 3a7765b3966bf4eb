#pragma once

#include "CoreMinimal.h"
#include "Async/Future.h"
#include "Containers/Ticker.h"
#include "Interfaces/IHttpRequest.h"
#include "Download/KolvexActiveDownload.h"
#include "Download/KolvexDownloadJob.h"
#include "Download/KolvexPartFileWork.h"
#include "Download/KolvexRangeVerdict.h"
#include "Common/KolvexFileLock.h"
#include "Service/KolvexInstallTicket.h"
#include "Common/KolvexSaveQueue.h"
#include "Download/KolvexTransferState.h"
#include "Templates/SharedPointer.h"

/** Obtains an install ticket for (Slug, DeviceId); the future completes on the game thread (or is ready at once). */
typedef TFunction<TFuture<FKolvexTicketResult>(const FString& /*Slug*/, const FString& /*DeviceId*/)> FKolvexTicketProvider;

DECLARE_MULTICAST_DELEGATE_ThreeParams(FKolvexOnJobProgress, FGuid /*Id*/, int64 /*Received*/, int64 /*Size*/);
DECLARE_MULTICAST_DELEGATE_TwoParams(FKolvexOnJobCompleted, FGuid /*Id*/, const FString& /*File*/);
DECLARE_MULTICAST_DELEGATE_TwoParams(FKolvexOnJobFailed, FGuid /*Id*/, const FString& /*Code*/);

/** The locks of a job this editor works on: the job's own, and its staging folder's (null when none was taken). */
struct FKolvexJobHold
{
	TUniquePtr<FKolvexFileLock> Job;
	TUniquePtr<FKolvexFileLock> Staging;
};

/** A job's hold is shared with the record saves that must run before it is let go, on a worker: thread-safe. */
typedef TSharedPtr<FKolvexJobHold, ESPMode::ThreadSafe> FKolvexJobHoldPtr;

/**
 * The plugin's download queue: decides which jobs run (one slot, two for a member), fetches each job's file from the
 * download host in resumable ranges into its part file, verifies it and moves it to its finished name, and mirrors
 * every job to a small record in the download folder so unfinished downloads survive a restart.
 *
 * Lives on the game thread and must be made as a thread-safe shared object (MakeShared<..., ESPMode::ThreadSafe>):
 * the part file's workers (range writes, hashing, verification) copy and release a weak reference to it on the thread
 * pool. Every public function is for the game thread; events are broadcast there, and their handlers may call back
 * into the manager.
 */
class FKolvexDownloadManager : public TSharedFromThis<FKolvexDownloadManager, ESPMode::ThreadSafe>
{
public:
	/** Progress of a job: bytes received so far and its total size. */
	FKolvexOnJobProgress OnJobProgress;

	/** A job finished; File is the finished file's full path. Once per job. */
	FKolvexOnJobCompleted OnJobCompleted;

	/** A job failed with an error code (also broadcast for an id no longer known). */
	FKolvexOnJobFailed OnJobFailed;

	/**
	 * Makes InDownloadDir absolute (against the engine's base folder) and creates it with its parents, keeps the
	 * provider (may be empty: every start then fails with "not_logged_in") and starts the 0.25 s tick. No account,
	 * no membership, no jobs until Enqueue or LoadJobs.
	 */
	FKolvexDownloadManager(const FString& InDownloadDir, FKolvexTicketProvider InTicketProvider);

	/**
	 * Stops the tick, unbinds and cancels every range request in flight and closes the part files, then waits for the
	 * record saves and deletions still queued. Writes no new record: a running job is found as "downloading" at the
	 * next start and loaded as paused.
	 */
	~FKolvexDownloadManager();

	FKolvexDownloadManager(const FKolvexDownloadManager&) = delete;
	FKolvexDownloadManager& operator=(const FKolvexDownloadManager&) = delete;

	// Queue and job control.

	/**
	 * Queues a new job for the current account and returns its id. Checks nothing (the caller validated the request).
	 * A job that may start is already downloading (waiting for its ticket) when this returns.
	 */
	FGuid Enqueue(const FString& Slug, const FString& DeviceId);

	/** The manager's job, or null for an unknown id. Valid until the manager's job table changes. */
	const FKolvexDownloadJob* FindJob(const FGuid& Id) const;

	/**
	 * Copies of every job in queue order. A job with a range in flight reports the bytes that have arrived in it, so
	 * the copy never lags the transfer. May be called from inside an event handler.
	 */
	TArray<FKolvexDownloadJob> Snapshot() const;

	/** A queued or downloading job becomes paused (its running request is cancelled); other states are left alone. */
	void Pause(const FGuid& Id);

	/** A paused or failed job is queued again with its error and retry counts cleared; other states are left alone. */
	void Resume(const FGuid& Id);

	/**
	 * A job not yet cancelled becomes cancelled: its request is stopped, its cached ticket dropped and its files
	 * (part file, record, finished file) deleted. The job stays known to FindJob. A job that another editor of this
	 * user has taken up since it was listed here (its lock is held elsewhere) is forgotten instead, its files left.
	 */
	void Cancel(const FGuid& Id);

	/**
	 * Deletes the files of a job that holds no slot and is not downloading, and forgets the job; a job another editor
	 * has taken up is forgotten with its files left.
	 */
	void Remove(const FGuid& Id);

	/**
	 * Sets the current account and membership. Downloading jobs of other accounts without a device key are paused;
	 * queued ones stay queued but wait until their account is current again.
	 */
	void SetAccount(const FString& InAccountId, bool bInMember);

	/**
	 * The user's staging root (shared by every editor of the user): while this manager holds a job's lock it also
	 * holds the lock of the job's staging folder there (KolvexStaging::GetLockPath). Empty (the default): none.
	 */
	void SetStagingRoot(const FString& InStagingRoot);

	/** Lets go of the job's staging-folder lock once the pipeline is done with the folder; the job's own lock stays. */
	void ReleaseStaging(const FGuid& Id);

	// Records.

	/**
	 * Reads every job record of the download folder that the manager does not hold yet. Records of running jobs come
	 * back paused, records with an unknown state as failed; unreadable records are skipped and left alone. Starts
	 * nothing. Returns how many jobs of the whole table are paused and belong to the current account or carry a
	 * device key.
	 */
	int32 LoadJobs();

	/**
	 * Waits until every record save and deletion asked for so far is done. Records are written by a worker after the
	 * change they record, so whoever reads a record file after an action (a test) waits here first. Blocks the calling
	 * thread: never needed by the manager's own work.
	 */
	void FlushSaves() const;

	/** "<download folder>/<Id as 32 hexadecimal digits>.json". */
	FString GetRecordPath(const FGuid& Id) const;

	/** "<download folder>/<Id as 32 hexadecimal digits>.part". */
	FString GetPartPath(const FGuid& Id) const;

	/**
	 * Where the job's lock lives: "<id>.lock" beside its record. Another editor holds it while it transfers the job
	 * or installs from it; a job whose lock is taken is never loaded, started or cleaned here.
	 */
	FString GetLockPath(const FGuid& Id) const;

	/** The absolute download folder. */
	const FString& GetDownloadDir() const;

	/** The most that one range request of a job with this tier asks for: 16 MiB for "premium" (any case), else 8 MiB. */
	static int64 GetRangeSize(const FString& Tier);

	/**
	 * The name part of a finished file: the part after the last separator, at most 100 characters, every character
	 * but ASCII letters, digits, "-", "." and "_" replaced by "_", dots trimmed from both ends; "download" when
	 * nothing is left.
	 */
	static FString MakeSafeFileName(const FString& Name);

	/** Reads a Content-Range value; see KolvexRangeVerdict::ParseContentRange, which it forwards to. */
	static bool ParseContentRange(const FString& Header, int64& Start, int64& Total);

	/**
	 * The longest time a worker took to write one range's body to its part file since the manager was made, in
	 * seconds: what the disk costs a range, which the game thread never waits for. For the log and the benchmark.
	 */
	double GetLongestRangeWriteSeconds() const;

private:
	// Records (job records and part files).
	void SaveJob(const FKolvexDownloadJob& Job) const;
	void ReconcilePartFile(FKolvexDownloadJob& Job) const;
	/**
	 * Deletes the job's files on the record's worker; the job's lock, when this editor holds it, is kept until they
	 * are gone and then let go. For a job that is done here (cancelled, removed, dropped at load).
	 */
	void DeleteJobFiles(const FKolvexDownloadJob& Job);
	bool TakeJobLock(const FGuid& Id);
	/** Lets go of the job's lock once the record saves asked for so far are in (a job that stops here for now). */
	void LetGoOfJobLockAfterSave(const FGuid& Id);
	void ForgetJob(const FGuid& Id);
	void LeaveToOtherEditor(const FGuid& Id);
	bool IsInDownloadDir(const FString& Path) const;

	// Scheduling.
	void Pump();
	void ScheduleRetry(const FGuid& Id, float DelaySeconds);
	void FailJob(const FGuid& Id, const FString& Code);
	bool Tick(float DeltaTime);
	bool BelongsToCurrentAccount(const FKolvexDownloadJob& Job) const;
	bool MayRun(const FKolvexDownloadJob& Job) const;
	void PauseRunning(FKolvexDownloadJob& Job);
	void PauseAfterNetworkFailures(const FGuid& Id);
	int64 GetLiveReceived(const FKolvexActiveDownload& Slot) const;

	// Transfer.
	void StartJob(const FGuid& Id);
	void OnTicket(const FGuid& Id, uint64 Serial, const FKolvexTicketResult& Result);
	void RequestNextRange(const FGuid& Id);
	void OnRangeProgress(const FGuid& Id, const FHttpRequestPtr& Request, int64 BytesReceived);
	void OnRangeComplete(const FGuid& Id, const FHttpRequestPtr& Request);

	/** A finished range request as its slot held it, with the verdict on its answer. */
	using FRangeOutcome = FKolvexRangeOutcome;
	/** Takes the answer out of the job's slot (which stays taken, without a request) and judges it. */
	FRangeOutcome TakeRangeAnswer(const FKolvexDownloadJob& Job, FKolvexActiveDownload& Slot, const FHttpRequestPtr& Request);
	/**
	 * Closes the range's part file, whose accepted body a worker has written (StartRangeWrite), and moves the job's
	 * received count as the verdict says. True when the part file refused the body.
	 */
	bool ApplyRangeAnswer(const FGuid& Id, FKolvexDownloadJob& Job, const FRangeOutcome& Outcome, bool bCancelled);
	/** What follows a handled answer of a running job: a new ticket, a retry, the next range or the verification. */
	void ContinueAfterRange(const FGuid& Id, EKolvexRangeVerdict Verdict);
	/**
	 * Broadcasts the saved progress of a job that holds its slot after a range answer. False, after a Pump, when a
	 * handler paused, cancelled or restarted the job, which then must not go on.
	 */
	bool ReportRangeProgress(const FGuid& Id);
	void CountNetworkFailure(const FGuid& Id);
	void StartVerification(const FGuid& Id);
	void OnVerified(const FGuid& Id, uint64 Serial, const FString& Hash);
	void Finalize(const FGuid& Id);
	void RestartFromZero(FKolvexDownloadJob& Job);

	FString DownloadDir;
	FKolvexTicketProvider TicketProvider;
	FString AccountId;
	bool bMember = false;

	/** Every known job, by id. */
	TMap<FGuid, FKolvexDownloadJob> Jobs;

	/** Queue order: the order of Enqueue and LoadJobs. */
	TArray<FGuid> Order;

	/** The jobs that hold a slot; their number is what the slot limit counts. */
	TMap<FGuid, FKolvexActiveDownload> Active;

	/** The scheduler's guard against running nested. */
	bool bPumping = false;
	bool bPumpAgain = false;

	FDelegateHandle TickerHandle;

	/**
	 * The job lock of every job whose transfer this editor started: taken when the job starts, held until the job is
	 * removed or cancelled, fails or pauses after network failures (then only once its record is in), or the manager
	 * goes, so another editor of this user leaves the job and its staging folder alone meanwhile.
	 */
	TMap<FGuid, FKolvexJobHoldPtr> JobLocks;

	/**
	 * The holds handed to the record worker (LetGoOfJobLockAfterSave) until it lets go of them: a job taken up again
	 * meanwhile takes its hold back from here.
	 */
	TMap<FGuid, TWeakPtr<FKolvexJobHold, ESPMode::ThreadSafe>> LeavingHolds;

	/** See SetStagingRoot. */
	FString StagingRoot;

	/** What each job's transfer remembers between its starts: cached ticket, failure counts, retry time. */
	TMap<FGuid, FKolvexTransferState> Transfers;

	/** Source of slot serials. */
	uint64 NextSerial = 1;

	// The part file's workers: the range writes and the running hash.

	/** What the workers share of the job's part file, made on first use. */
	TSharedRef<FKolvexPartFileWork, ESPMode::ThreadSafe> GetPartFileWork(const FGuid& Id);
	/** Drops the job's running hash: its part file started over or lost bytes. */
	void StartHashOver(const FGuid& Id) const;
	/**
	 * Before a range request: waits for a worker that still holds the part file, brings the part file and Received
	 * into step, and makes sure the running hash covers the bytes the part file holds, hashing them from the disk on a
	 * worker when it does not. True when the request must wait for a worker (the slot then waits for the disk).
	 */
	bool PreparePartFile(const FGuid& Id);
	/** Hands an accepted body to a worker that appends it to the part file and then adds it to the running hash. */
	void StartRangeWrite(const FGuid& Id, const FRangeOutcome& Outcome);
	void OnRangeWritten(const FGuid& Id, uint64 Serial, const FRangeOutcome& Outcome, double WriteSeconds);
	/** The worker has added the written range to the running hash and hands it back; the part file's worker is free. */
	void OnRangeHashed(const FGuid& Id, uint32 Generation, const TSharedPtr<FKolvexSha256, ESPMode::ThreadSafe>& Hash);
	void OnPrefixHashed(const FGuid& Id, uint32 Generation, const TSharedPtr<FKolvexSha256, ESPMode::ThreadSafe>& Hash);
	/** A worker reported back: the job's part file is free again, and a hash it hands back is kept if still current. */
	void EndPartFileWorker(const FGuid& Id, uint32 Generation, const TSharedPtr<FKolvexSha256, ESPMode::ThreadSafe>& Hash);
	/** Carries on a slot that waited for the disk: the next range, or the pause or cancel that came meanwhile. */
	void ContinueAfterDisk(const FGuid& Id);
	/** The rest of a range answer once its body is in the part file (or was not to be written). */
	void FinishRangeAnswer(const FGuid& Id, FKolvexDownloadJob& Job, const FRangeOutcome& Outcome);
	/** A range answer whose turn has come (the part file's worker is free): an accepted body goes to a worker. */
	void HandleRangeAnswer(const FGuid& Id, FKolvexDownloadJob& Job, const FRangeOutcome& Outcome);

	/**
	 * Writes and deletes the job records off the game thread, one writer per record, in the order asked for, the
	 * newest state winning; a job's file deletion goes through its record's line, so a cancelled job's record cannot
	 * come back.
	 */
	TSharedRef<FKolvexSaveQueue, ESPMode::ThreadSafe> RecordSaves = MakeShared<FKolvexSaveQueue, ESPMode::ThreadSafe>();

	/** Each job's part file as the workers see it: its running hash and the worker that writes or reads it. */
	TMap<FGuid, TSharedRef<FKolvexPartFileWork, ESPMode::ThreadSafe>> PartFiles;

	/** See GetLongestRangeWriteSeconds. */
	double LongestRangeWriteSeconds = 0.0;
};
