#pragma once

#include "CoreMinimal.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"
#include "Download/KolvexPartFileWriter.h"
#include "Download/KolvexRangeVerdict.h"
#include "Misc/Optional.h"

/** A finished range request as its slot held it, with the verdict on its answer. */
struct FKolvexRangeOutcome
{
	EKolvexRangeVerdict Verdict = EKolvexRangeVerdict::Retry;
	FHttpResponsePtr Response;
	FString ETag;
	TSharedPtr<FKolvexPartFileWriter, ESPMode::ThreadSafe> Writer;
	int64 RangeStart = 0;
};

/**
 * The transfer slot of one running job: held from the job's start until its ticket, range or verification answer has
 * been handled and the job is queued again, paused, completed or failed. A slot counts against the download limit
 * whatever it is waiting for.
 */
struct FKolvexActiveDownload
{
	/** The range request in flight; empty while the job waits for its ticket or its verification. */
	FHttpRequestPtr Request;

	/** The part-file writer of the range in flight; empty when there is no request. */
	TSharedPtr<FKolvexPartFileWriter, ESPMode::ThreadSafe> Writer;

	/** First byte of the range in flight. */
	int64 RangeStart = 0;

	/**
	 * Bytes the range in flight asked for. A body longer than this (and than the room always left for an error page)
	 * is cut off at the first progress report that shows it, so what a host sends within one frame past the range is
	 * still held until then.
	 */
	int64 RangeLength = 0;

	/**
	 * Set when the manager cut the answer off itself because its body outgrew the range. The cancelled request
	 * completes with the headers that had arrived but without a status, so the completion judges it by those.
	 */
	bool bCut = false;

	/**
	 * Identifies this wait for a ticket or a verification: a ticket or hash result that arrives for another wait (the
	 * job was paused and started again meanwhile) is stale and dropped.
	 */
	uint64 Serial = 0;

	/** The slot waits for the ticket provider. */
	bool bWaitingForTicket = false;

	/**
	 * The answer of the range in flight that came while the part file's worker was still adding the range before it to
	 * the running hash: it waits here (bWaitingForDisk) until that hash is done, so the bytes reach the part file and
	 * the hash in order and no more than two ranges are held in memory.
	 */
	TOptional<FKolvexRangeOutcome> HeldAnswer;

	/** The slot waits for the hash of the finished part file. */
	bool bVerifying = false;

	/**
	 * The slot waits for a worker that writes a range's body to the part file or hashes the bytes the part file
	 * already holds (or for an earlier worker of the job to let go of the file). A pause or cancel meanwhile is carried
	 * out when the worker reports back. Writer stays set while the body is written (or held), so the live count goes on.
	 */
	bool bWaitingForDisk = false;
};
