#pragma once

#include "CoreMinimal.h"

/** How one range request ended, as far as its judging needs to know. */
struct FKolvexRangeAnswer
{
	/** The answer's HTTP status; 0 when no answer arrived. */
	int32 Status = 0;

	/**
	 * The manager stopped the answer itself because its body outgrew what the range can hold: the body is incomplete
	 * and the status unknown (Status is 0), so the answer is judged by its headers alone.
	 */
	bool bCut = false;

	/** The answer's Content-Range header; empty when absent. */
	FString ContentRange;

	/** The answer's ETag header; empty when absent. */
	FString ETag;

	/** Bytes of body that arrived. */
	int64 BodyLength = 0;
};

/** The range that was asked for, and what the job knew when it asked. */
struct FKolvexRangeAsked
{
	/** First byte of the range. */
	int64 First = 0;

	/** Bytes the range asked for. */
	int64 Length = 0;

	/** The file's size as the ticket gives it. */
	int64 FileSize = 0;

	/** The entity tag of the job's earlier answers; empty when none is known. */
	FString KnownETag;
};

/** What the manager does with a range answer. */
enum class EKolvexRangeVerdict : uint8
{
	/** The body is the range: append it to the part file and keep the answer's ETag when it has one. */
	Accept,

	/**
	 * A failed attempt after which the part file starts again from byte 0: the file changed (a whole file sent for a
	 * later range, another ETag), or a whole file sent for the first range could not be used (empty, or more than the
	 * range can hold).
	 */
	Restart,

	/** The download host refused the ticket: a fresh one is needed. */
	RenewTicket,

	/** The range lies past the end of a file already held whole: it only needs verifying. */
	Complete,

	/** Nothing usable: a failed attempt, tried again later from the same byte. */
	Retry,
};

namespace KolvexRangeVerdict
{
	/**
	 * Reads a Content-Range value "bytes <first>-<last>/<total or *>": Start is the first byte, Total the total or -1
	 * for "*". False when the form is wrong or the first byte is not a number.
	 */
	bool ParseContentRange(const FString& Header, int64& Start, int64& Total);

	/**
	 * Judges one range answer by its status, Content-Range, body length and ETag alone. A 206 is accepted when its
	 * range starts at the byte asked for, a 200 only for a range from byte 0; either must carry at least one byte and
	 * no more than the range, and a later range must keep the ETag known from earlier ones. An answer cut off for
	 * its length is never accepted: a Content-Range from the byte asked for makes it a range that ran over (tried
	 * again), no Content-Range makes it the whole file (started again from byte 0).
	 */
	EKolvexRangeVerdict Judge(const FKolvexRangeAnswer& Answer, const FKolvexRangeAsked& Asked);
}
