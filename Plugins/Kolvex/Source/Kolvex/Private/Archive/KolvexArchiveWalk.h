#pragma once

#include "CoreMinimal.h"
#include "Archive/KolvexArchiveReader.h"
#include "Templates/Function.h"

/** One step of a walk over an archive's entries: what a visitor answers, and how the walk ended. */
enum class EKolvexEntryWalk : uint8
{
	/** From a visitor: go on to the next entry. */
	Next,
	/** From the walk: every entry was visited and the end of the archive reached. */
	End,
	/** The visitor stopped the walk and has recorded why. */
	Stopped,
	/** The reader failed, moving to an entry or reading its data: its ClassifyError and GetErrorString say why. */
	ReadFailed,
};

/** How reading one entry's data within a byte budget ended. */
enum class EKolvexBudgetedRead : uint8
{
	/** The data was read to its end, or the sink stopped (the sink knows why). */
	Done,
	/** The bytes read so far passed the budget; the block that passed it never reached the sink. */
	OverBudget,
	/** A read error: the reader's ClassifyError and GetErrorString say why. */
	ReadFailed,
};

/** The entry walk that the probe and extraction share. Stateless; each call blocks on the calling thread. */
namespace KolvexArchiveWalk
{
	/**
	 * Moves Reader from entry to entry (its Status must be Ok) and hands each ready entry to Visit, until the end of
	 * the archive (End), a visitor that answers Stopped or ReadFailed (that answer), or a failed move (ReadFailed).
	 */
	EKolvexEntryWalk VisitEntries(FKolvexArchiveReader& Reader, TFunctionRef<EKolvexEntryWalk()> Visit);

	/**
	 * Streams the current entry's data to Sink, adding each block to InOutTotalBytes before Sink sees it, so a bomb
	 * stops within one block once the total passes MaxTotalBytes (OverBudget; the total then includes that block).
	 */
	EKolvexBudgetedRead ReadWithinBudget(FKolvexArchiveReader& Reader, int64& InOutTotalBytes, int64 MaxTotalBytes,
		TFunctionRef<bool(const uint8* Data, int64 Count)> Sink);
}
