#include "Archive/KolvexArchiveExtractor.h"

#include "Misc/Paths.h"

#include <limits>

FKolvexArchiveProbe FKolvexArchiveExtractor::Probe(const TArray<FString>& VolumePaths)
{
	int64 TotalBytes = 0;
	return ProbeWithinBudget(VolumePaths, std::numeric_limits<int64>::max(), TotalBytes);
}

FKolvexArchiveProbe FKolvexArchiveExtractor::ProbeWithinBudget(const TArray<FString>& VolumePaths,
	const int64 MaxTotalBytes, int64& OutTotalBytes)
{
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

	auto Fail = [&Result, &Reader](const EKolvexArchiveStatus Status)
	{
		Result.Status = Status;
		Result.Error = Reader.GetErrorString();
		Result.Entries.Reset();
	};

	if (Reader.Status != EKolvexArchiveStatus::Ok)
	{
		Fail(Reader.Status);
		return Result;
	}

	for (;;)
	{
		const int32 Next = Reader.NextEntry();
		if (Next == 1)
		{
			return Result;
		}
		if (Next != 0)
		{
			Fail(Reader.ClassifyError());
			return Result;
		}

		if (Result.Format.IsEmpty())
		{
			Result.Format = Reader.GetFormatName();
		}

		if (Reader.IsEncrypted())
		{
			// Nothing after the first encrypted entry is looked at, and no entry is listed.
			Result.Status = EKolvexArchiveStatus::Encrypted;
			Result.Error = TEXT("archive entry is encrypted");
			Result.Entries.Reset();
			return Result;
		}

		FKolvexArchiveEntry& Entry = Result.Entries.AddDefaulted_GetRef();
		Entry.Path = Reader.GetEntryPath();
		Entry.Size = Reader.GetEntrySize();
		Entry.bDirectory = Reader.IsDirectory();

		// Decompress and discard: only a full read proves every block and checksum good. Counted before the next
		// block is asked for, so a bomb costs at most one block beyond the budget.
		bool bOverBudget = false;
		const bool bRead = Reader.ReadData([&OutTotalBytes, &bOverBudget, MaxTotalBytes](const uint8*, const int64 Count)
		{
			OutTotalBytes += Count;
			bOverBudget = OutTotalBytes > MaxTotalBytes;
			return !bOverBudget;
		});
		if (bOverBudget)
		{
			Result.Status = EKolvexArchiveStatus::Failed;
			Result.Error = TEXT("archive unpacks to more than the size limit");
			Result.Entries.Reset();
			return Result;
		}
		if (!bRead)
		{
			Fail(Reader.ClassifyError());
			return Result;
		}
	}
}
