#pragma once

#include "CoreMinimal.h"
#include "Misc/Guid.h"

/** Where a download job stands. The values are stored in job records by name (GetDownloadStateName). */
enum class EKolvexDownloadState : uint8
{
	/** Waiting for a free slot, or for its retry time. */
	Queued = 0,
	/** Holds a slot: waiting for a ticket, transferring a range, or being verified. */
	Downloading = 1,
	/** Stopped by the user, a change of account, repeated network failures or an editor restart. */
	Paused = 2,
	/** Verified and moved to its finished file. */
	Completed = 3,
	/** Ended with an error code. */
	Failed = 4,
	/** Cancelled by the user; its files are gone. */
	Cancelled = 5,
};

/**
 * The record name of a state ("queued", "downloading", "paused", "completed", "failed", "cancelled"); a value outside
 * the enumeration gives "failed". Any thread.
 */
const TCHAR* GetDownloadStateName(EKolvexDownloadState State);

/** The state a record name stands for, the other way round, ignoring case; Failed for a name it does not know. */
EKolvexDownloadState GetDownloadStateFromName(const FString& Name);

/**
 * One download job as the download manager keeps, persists and reports it. A plain value: the manager owns the live
 * copy, everyone else reads copies.
 */
struct FKolvexDownloadJob
{
	/** The job's identity; names its files in the download folder. */
	FGuid Id;

	/** The resource's slug as the page gave it. */
	FString Slug;

	/** The account that was current when the job was queued; may be empty. */
	FString AccountId;

	/** The device key of the install request (the user's own accelerator); empty when none. */
	FString DeviceId;

	EKolvexDownloadState State = EKolvexDownloadState::Queued;

	/** Total bytes of the file as the last ticket gives them; 0 before the first ticket. */
	int64 Size = 0;

	/** Bytes confirmed in the part file, counted from byte 0. */
	int64 Received = 0;

	/** Display title, from the ticket. */
	FString Title;

	/** Resource version, from the ticket. */
	FString Version;

	/** File name from the ticket; the finished file is named after it. */
	FString Filename;

	/** Expected SHA-256 of the whole file as hexadecimal text; empty when the ticket gives none. */
	FString Sha256;

	/** Entity tag of the download host's last accepted answer, sent back as If-Range. */
	FString ETag;

	/** Download tier from the ticket; "premium" (any case) is the full-speed tier. */
	FString Tier;

	/** Error code of the last failure, or "network" when repeated network failures paused the job. */
	FString Error;

	/** Full path of the finished file; set only when the job is completed. */
	FString File;

	/**
	 * Whether the job runs at the limited speed: before any ticket (empty Tier) exactly when the user is not a member,
	 * afterwards unless the tier is "premium" (ignoring case).
	 */
	bool IsLimited(bool bMember) const;
};
