#pragma once

#include "CoreMinimal.h"
#include "Download/KolvexDownloadManager.h"
#include "KolvexTestSupport.h"

#include <gtest/gtest.h>

class FKolvexFakeServer;

using KolvexTestUtil::ToStd;

/**
 * The ticket provider of the tests: counts its calls and answers each with Answer (or, when bDefer is set, keeps the
 * promise for the test to fulfil later with ReleaseOne, as a slow service would).
 */
struct FTicketDesk
{
	int32 Calls = 0;
	TArray<FString> Slugs;
	TArray<FString> DeviceIds;
	bool bDefer = false;
	TArray<TSharedPtr<TPromise<FKolvexTicketResult>>> Pending;
	TFunction<FKolvexTicketResult()> Answer;

	/** Fulfils the oldest kept promise with Answer; false when none is kept. */
	bool ReleaseOne();
};

/** A provider that hands every call to the desk. The desk is held weakly: a provider outliving it answers "not ok". */
FKolvexTicketProvider MakeProvider(const TSharedRef<FTicketDesk>& Desk);

/**
 * A ticket for the fake service's payload, as its ticket route would grant it: a fresh token with the fake's uses per
 * ticket, its payload size and hash (TicketSha256 when set).
 */
FKolvexTicketResult MintFakeTicket(FKolvexFakeServer& Fake, const FString& Tier);

/** A refused ticket with the given code. */
FKolvexTicketResult RefusedTicket(const FString& Code);

/** Reads a file whole; empty when it cannot be read. */
TArray<uint8> ReadBytes(const FString& Path);

/** Writes text as plain bytes (UTF-8 without mark); creates the folder. */
void WriteText(const FString& Path, const FString& Text);

/**
 * One download folder of its own per test, removed afterwards, and a manager over it with a test ticket desk. The
 * account is "acct-1", not a member, unless a test says otherwise.
 */
class FDownloadTest : public testing::Test
{
protected:
	virtual void SetUp() override;
	virtual void TearDown() override;

	/** Replaces the manager by a fresh one over the same folder, as after an editor restart. Loads nothing. */
	void RecreateManager(bool bMember = false);

	/** Runs frames until Condition holds; fails the test after TimeoutSeconds of real time. */
	bool RunUntil(TFunction<bool()> Condition, double TimeoutSeconds = 20.0);

	/**
	 * Runs frames until the job is no longer queued, downloading or waiting for a retry. A job waiting for a retry has
	 * the clocks moved forward, so back-offs of seconds pass at once.
	 */
	EKolvexDownloadState RunToRest(const FGuid& Id, double TimeoutSeconds = 30.0);

	/**
	 * Waits until every thread-pool task queued so far has finished, then runs one frame, so the game-thread tasks
	 * they posted (a late hash result, say) have run. The pool runs its work in submission order, so once each of
	 * its workers holds one of the barrier's tasks, everything queued before them is done.
	 */
	void RunUntilWorkersIdle();

	/** The job's state; Failed for an unknown id (as the checks read it). */
	EKolvexDownloadState StateOf(const FGuid& Id) const;

	/** The job's copy; a default job for an unknown id. */
	FKolvexDownloadJob JobOf(const FGuid& Id) const;

	/** The number of jobs of the snapshot in the state. */
	int32 CountIn(EKolvexDownloadState State) const;

	/** Whether the file exists once the manager's queued record saves and deletions are done. */
	bool FileExists(const FString& Path) const;

	FString DownloadDir;
	TSharedRef<FTicketDesk> Desk = MakeShared<FTicketDesk>();
	TSharedPtr<FKolvexDownloadManager, ESPMode::ThreadSafe> Manager;
};
