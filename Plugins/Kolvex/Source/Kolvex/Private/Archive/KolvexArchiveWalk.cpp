// The entry walk and the budgeted data read that the archive probe and extraction share.
#include "Archive/KolvexArchiveWalk.h"

EKolvexEntryWalk KolvexArchiveWalk::VisitEntries(FKolvexArchiveReader& Reader, TFunctionRef<EKolvexEntryWalk()> Visit)
{
	for (;;)
	{
		const int32 Next = Reader.NextEntry();
		if (Next == FKolvexArchiveReader::EndOfArchive)
		{
			return EKolvexEntryWalk::End;
		}
		if (Next != FKolvexArchiveReader::EntryReady)
		{
			return EKolvexEntryWalk::ReadFailed;
		}
		const EKolvexEntryWalk Step = Visit();
		if (Step != EKolvexEntryWalk::Next)
		{
			return Step;
		}
	}
}

EKolvexBudgetedRead KolvexArchiveWalk::ReadWithinBudget(FKolvexArchiveReader& Reader, int64& InOutTotalBytes,
	const int64 MaxTotalBytes, TFunctionRef<bool(const uint8* Data, int64 Count)> Sink)
{
	bool bOverBudget = false;
	const bool bRead = Reader.ReadData([&InOutTotalBytes, &bOverBudget, MaxTotalBytes, Sink](const uint8* Data, const int64 Count)
		{
			InOutTotalBytes += Count;
			if (InOutTotalBytes > MaxTotalBytes)
			{
				bOverBudget = true;
				return false;
			}
			return Sink(Data, Count);
		});
	if (bOverBudget)
	{
		return EKolvexBudgetedRead::OverBudget;
	}
	return bRead ? EKolvexBudgetedRead::Done : EKolvexBudgetedRead::ReadFailed;
}
