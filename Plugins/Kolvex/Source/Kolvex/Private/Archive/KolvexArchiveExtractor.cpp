// The extractor's probe: what an archive holds and whether it can be extracted safely, before anything is written.

#include "Archive/KolvexArchiveExtractor.h"

#include "Archive/KolvexArchiveWalk.h"
#include "Misc/Paths.h"

#include <limits>

namespace KolvexArchiveProbePrivate
{
	/** Marks the probe failed; a failed probe lists no entry. */
	static FKolvexArchiveProbe& Fail(FKolvexArchiveProbe& Result, const EKolvexArchiveStatus Status, const FString& Error)
	{
		Result.Status = Status;
		Result.Error = Error;
		Result.Entries.Reset();
		return Result;
	}

	/** Lists the reader's current entry and reads its data, counted into TotalBytes against MaxTotalBytes. */
	static EKolvexEntryWalk ProbeEntry(FKolvexArchiveReader& Reader, FKolvexArchiveProbe& Result, int64& TotalBytes,
		const int64 MaxTotalBytes)
	{
		if (Result.Format.IsEmpty())
		{
			Result.Format = Reader.GetFormatName();
		}
		if (Reader.IsEncrypted())
		{
			// Nothing after the first encrypted entry is looked at, and no entry is listed.
			Fail(Result, EKolvexArchiveStatus::Encrypted, TEXT("archive entry is encrypted"));
			return EKolvexEntryWalk::Stopped;
		}

		FKolvexArchiveEntry& Entry = Result.Entries.AddDefaulted_GetRef();
		Entry.Path = Reader.GetEntryPath();
		Entry.Size = Reader.GetEntrySize();
		Entry.bDirectory = Reader.IsDirectory();

		// Decompress and discard: only a full read proves every block and checksum good.
		const EKolvexBudgetedRead Read = KolvexArchiveWalk::ReadWithinBudget(Reader, TotalBytes, MaxTotalBytes,
			[](const uint8*, const int64)
			{
				return true;
			});
		if (Read == EKolvexBudgetedRead::OverBudget)
		{
			Fail(Result, EKolvexArchiveStatus::Failed, TEXT("archive unpacks to more than the size limit"));
			return EKolvexEntryWalk::Stopped;
		}
		return Read == EKolvexBudgetedRead::ReadFailed ? EKolvexEntryWalk::ReadFailed : EKolvexEntryWalk::Next;
	}
}

FKolvexArchiveProbe FKolvexArchiveExtractor::Probe(const TArray<FString>& VolumePaths)
{
	int64 TotalBytes = 0;
	return ProbeWithinBudget(VolumePaths, std::numeric_limits<int64>::max(), TotalBytes);
}

FKolvexArchiveProbe FKolvexArchiveExtractor::ProbeWithinBudget(const TArray<FString>& VolumePaths,
	const int64 MaxTotalBytes, int64& OutTotalBytes)
{
	using namespace KolvexArchiveProbePrivate;

	FKolvexArchiveProbe Result;
	OutTotalBytes = 0;

	for (const FString& Volume : VolumePaths)
	{
		if (!FPaths::FileExists(Volume))
		{
			Result.Status = EKolvexArchiveStatus::MissingVolume;
			Result.Error = Volume;
			return Result;
		}
	}

	FKolvexArchiveReader Reader(VolumePaths);
	if (Reader.Status != EKolvexArchiveStatus::Ok)
	{
		return Fail(Result, Reader.Status, Reader.GetErrorString());
	}
	const EKolvexEntryWalk End = KolvexArchiveWalk::VisitEntries(Reader, [&Reader, &Result, &OutTotalBytes, MaxTotalBytes]()
		{
			return ProbeEntry(Reader, Result, OutTotalBytes, MaxTotalBytes);
		});
	if (End == EKolvexEntryWalk::ReadFailed)
	{
		Fail(Result, Reader.ClassifyError(), Reader.GetErrorString());
	}
	return Result;
}
