#pragma once

#include "CoreMinimal.h"
#include "Service/KolvexInstallTicket.h"
#include "Misc/Optional.h"

/**
 * What the manager remembers about the transfer of one job between its starts, for as long as the editor runs: none
 * of it is written to the job's record.
 */
struct FKolvexTransferState
{
	/** The last accepted ticket, reused when the job starts again; unset until one is accepted or after a rejection. */
	TOptional<FKolvexInstallTicket> Ticket;

	/** Rejected-ticket answers since the job last got further. */
	int32 TicketRejections = 0;

	/** Failed range requests since the job last got further. */
	int32 NetworkRetries = 0;

	/**
	 * The furthest byte count reached since the part file last started over for a reason that is bounded elsewhere
	 * (verification, a new size). Bytes count as progress for the failure counts only beyond it, so a host that serves
	 * the first range and then forces a restart from byte 0 cannot keep a job looping for ever.
	 */
	int64 Furthest = 0;

	/** Earliest start time (FPlatformTime::Seconds) of a job that waits for a retry; unset when it waits for none. */
	TOptional<double> RetryAt;

	/** The job was already downloaded again once after a failed verification. */
	bool bVerifyRetried = false;

	/** Forgets the failure counts and the retry time, as a resume by the user does. */
	void ForgetFailures()
	{
		TicketRejections = 0;
		NetworkRetries = 0;
		RetryAt.Reset();
	}
};
