#include "KolvexArchiveExtractor.h"

#include "Misc/Paths.h"

FKolvexArchiveProbe FKolvexArchiveExtractor::Probe(const TArray<FString>& VolumePaths)
{
	FKolvexArchiveProbe Result;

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

		// Decompress and discard: only a full read proves every block and checksum good.
		if (!Reader.ReadData([](const uint8*, int64) { return true; }))
		{
			Fail(Reader.ClassifyError());
			return Result;
		}
	}
}
